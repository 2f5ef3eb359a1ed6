/*
 * Builds the criteria tree of the box-office filter from a constant table. The constructor walks
 * the table once, opens a group node whenever the group caption changes and adds one criterion per
 * row, then appends the category criteria as a last group. To add a plain criterion, add a row
 * next to its group and an ID in the header.
 */
#include "settlement/BoxofficeFilterFormV2Unit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// In tree order; a group node is made when the group caption first appears.
struct TKriterium
{
  const char* Gruppe;
  const char* Caption;
  // The IDs need not follow the tree order: Kurztitel has 110023 but stands between Titel (110006)
  // and Fassung (110007).
  int GID;
  TFilterArt Typ;
  // Column the criterion tests. Two rows may share one, as Titel and Kurztitel both select by
  // FilmID and differ only in the text listed.
  const char* Feld;
  // Empty for the date criteria, which have no list to choose from. The list queries name their
  // two result columns ID and Bezeichnung.
  const char* ListSQL;
  // the film criteria read the in-memory copy of the films
  bool FilmCache = false;
};

const TKriterium kKriterien[] = {
    {"Disposition", "Spielwoche (Donnerstag)", BoxofficeFilterID::Spielwoche, TFilterArt::SpielwochenDatum,
     "Spielwoche", ""},
    {"Disposition", "TerminVon", BoxofficeFilterID::TerminVon, TFilterArt::KalenderDatum, "TerminVon", ""},
    {"Disposition", "TerminBis", BoxofficeFilterID::TerminBis, TFilterArt::KalenderDatum, "TerminBis", ""},
    {"Disposition", "Vorstellungsart", BoxofficeFilterID::Vorstellungsart, TFilterArt::IDListe, "VorstellungsartID",
     "SELECT VorstellungsartID ID,Vorstellungsart Bezeichnung FROM qryVorstellungsart ORDER BY Bezeichnung"},
    {"Film", "Verleih", BoxofficeFilterID::Verleih, TFilterArt::IDListe, "VerleihID",
     "SELECT VerleihID ID,VKurzname Bezeichnung FROM Verleih ORDER BY VKurzname"},
    {"Film", "Titel", BoxofficeFilterID::Titel, TFilterArt::IDListe, "FilmID",
     "SELECT FilmID ID,Titel Bezeichnung FROM VirtualFilm ORDER BY Bezeichnung", true},
    {"Film", "Kurztitel", BoxofficeFilterID::Kurztitel, TFilterArt::IDListe, "FilmID",
     "SELECT FilmID ID,Kurztitel Bezeichnung FROM VirtualFilm ORDER BY Bezeichnung", true},
    {"Film", "Fassung", BoxofficeFilterID::Fassung, TFilterArt::IDListe, "FassungID",
     "SELECT FassungID ID,Fassung Bezeichnung FROM qryFassung ORDER BY FassungID"},
    {"Ort", "Bezirk", BoxofficeFilterID::Bezirk, TFilterArt::IDListe, "BezirkID",
     "SELECT BezirkID ID,Bezirk Bezeichnung FROM Bezirk ORDER BY Bezirk"},
    {"Ort", "Ort", BoxofficeFilterID::Ort, TFilterArt::IDListe, "OrtID",
     "SELECT OrtID ID,Ort Bezeichnung FROM Ort ORDER BY Ort"},
    {"Theater", "Konzern", BoxofficeFilterID::Konzern, TFilterArt::IDListe, "KonzernID",
     "SELECT KonzernID ID,Konzern Bezeichnung FROM Konzern ORDER BY Konzern"},
    {"Theater", "Betreiber", BoxofficeFilterID::Betreiber, TFilterArt::IDListe, "BetreiberID",
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber ORDER BY Betreiber"},
    {"Theater", "Theater", BoxofficeFilterID::Theater, TFilterArt::IDListe, "TheaterID",
     "SELECT TheaterID ID,Theater Bezeichnung FROM Theater ORDER BY Theater"},
    {"Theater", "Bearbeiter", BoxofficeFilterID::Bearbeiter, TFilterArt::IDListe, "BearbeiterID",
     "SELECT BearbeiterID ID,Bearbeiter Bezeichnung FROM Bearbeiter ORDER BY Bearbeiter"},
};

} // namespace

TBoxofficeFilterFormV2::TBoxofficeFilterFormV2(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("BoxofficeFilterFormV2"))
{
  setWindowTitle(QStringLiteral("Boxoffice"));
  TFilterTreeItem* root = NewRoot();
  // Stays null without a session, and the film criteria are then created without the in-memory
  // table.
  TnoxVirtualTable* filme = noxGlobals ? noxGlobals->VTFilm : nullptr;
  TFilterTreeItem* gruppe = nullptr;
  QString gruppenName;
  for (const TKriterium& k : kKriterien) {
    // Only the previous row's group is compared, so rows of one group must stay together. A Film
    // row placed after the Theater rows would open a second Film node.
    if (!gruppe || gruppenName != QLatin1String(k.Gruppe)) {
      gruppenName = QString::fromLatin1(k.Gruppe);
      gruppe = AddGruppe(root, gruppenName);
    }
    AddKriterium(gruppe, QString::fromUtf8(k.Caption), k.GID, QString::fromLatin1(k.Feld),
                 QString::fromLatin1(k.ListSQL), k.Typ, false, k.FilmCache ? filme : nullptr);
  }
  // The 3 asks for three category criteria, whose IDs 110020 to 110022 start at Kategorie1, so
  // that range must stay free of other criteria. They test EinsatzID instead of a column of their
  // own.
  AddKategorieKriterien(AddGruppe(root, QStringLiteral("Kategorie")), BoxofficeFilterID::Kategorie1, 3,
                        QStringLiteral("EinsatzID"), kBoxofficeKategorienGruppe);
  TreeView()->setCurrentItem(root);
}
