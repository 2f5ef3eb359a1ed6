/*
 * Builds the filter tree for invoices from a table of criteria, which the constructor adds below
 * one root in the order given. A criterion of type IDListe brings a statement that returns the
 * columns ID and Bezeichnung, and names the cached table it belongs to. The statements and tables
 * are settled when the form is created, so the film list reflects the distributors permitted at
 * that moment.
 */
#include "settlement/RechnungFilterFormUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// In tree order, all under the root.
struct TKriterium
{
  const char* Caption;
  int GID;
  TFilterArt Typ;
  const char* Feld;
  // Empty for criteria that have no list to choose from, such as a date or a whole number.
  QString ListSQL;
  // Points to a member of TnoxGlobals, not to a table, so the criteria can be put together even
  // when noxGlobals is null. The constructor resolves it.
  TnoxVirtualTable* TnoxGlobals::*Cache = nullptr;
};

// Appended directly after the sort column, so it must stay the last part of a statement. The
// leading space keeps it apart from the column name.
const QString kSortiert = QStringLiteral(" COLLATE noxCOLLATION ");

// An empty list of permitted distributors means no restriction, so the WHERE part is left out
// altogether; "IN()" would not be valid SQL. With "3,8" the statement contains "WHERE VerleihID
// IN(3,8)".
QString FilmListe()
{
  // a restricted user's permitted distributors are whole numbers of the session, never typed text
  const QString erlaubt = noxGlobals ? noxGlobals->GetPermittedVerleihIDs() : QString();
  return QStringLiteral("SELECT FilmID ID,Titel Bezeichnung FROM VirtualFilm ")
         + (erlaubt.isEmpty() ? QString() : QStringLiteral("WHERE VerleihID IN(") + erlaubt + QStringLiteral(") "))
         + QStringLiteral("ORDER BY Bezeichnung") + kSortiert;
}

// Built anew on each call, because FilmListe depends on the session. The two country criteria
// share one list but filter different fields, LandID and VerleihlandID. For the customer numbers,
// COALESCE and DISTINCT gather all operators without a number in a single entry 0, and sorting by
// ID keeps 9 ahead of 10, which sorting by the text would not.
std::vector<TKriterium> RechnungKriterien()
{
  return {
      {"Verleih", RechnungFilterID::Verleih, TFilterArt::IDListe, "VerleihID",
       QStringLiteral("SELECT VerleihID ID,VKurzname Bezeichnung FROM VirtualVerleih WHERE IsVerleih = 1 "
                      "ORDER BY Bezeichnung")
           + kSortiert,
       &TnoxGlobals::VTVerleih},
      {"Rechnungsdatum", RechnungFilterID::Rechnungsdatum, TFilterArt::KalenderDatum, "Rechnungsdatum", QString()},
      {"Rechnungsnummer", RechnungFilterID::Rechnungsnummer, TFilterArt::Ganzzahl, "Rechnungsnummer", QString()},
      {"Rechnungsjahr", RechnungFilterID::Rechnungsjahr, TFilterArt::Ganzzahl, "Rechnungsjahr", QString()},
      {"Titel", RechnungFilterID::Titel, TFilterArt::IDListe, "FilmID", FilmListe(), &TnoxGlobals::VTFilm},
      {"Konzern", RechnungFilterID::Konzern, TFilterArt::IDListe, "KonzernID",
       QStringLiteral("SELECT KonzernID ID,Konzern Bezeichnung FROM VirtualKonzern ORDER BY Bezeichnung") + kSortiert,
       &TnoxGlobals::VTKonzern},
      {"Betreiber", RechnungFilterID::Betreiber, TFilterArt::IDListe, "BetreiberID",
       QStringLiteral("SELECT BetreiberID ID,Betreiber Bezeichnung FROM VirtualBetreiber ORDER BY Bezeichnung")
           + kSortiert,
       &TnoxGlobals::VTBetreiber},
      {"Theater", RechnungFilterID::Theater, TFilterArt::IDListe, "TheaterID",
       QStringLiteral("SELECT TheaterID ID,TheaterMitOrt Bezeichnung FROM VirtualTheater ORDER BY Bezeichnung")
           + kSortiert,
       &TnoxGlobals::VTTheater},
      {"Kundennummer", RechnungFilterID::Kundennummer, TFilterArt::IDListe, "Kundennummer",
       QStringLiteral("SELECT DISTINCT COALESCE(Kundennummer,0) ID, CAST(COALESCE(Kundennummer,0) AS VARCHAR(255)) "
                      "Bezeichnung  FROM VirtualBetreiber ORDER BY ID"),
       &TnoxGlobals::VTBetreiber},
      {"Land (Betreiber)", RechnungFilterID::LandBetreiber, TFilterArt::IDListe, "LandID",
       QStringLiteral("SELECT VerleihlandID ID,Verleihland Bezeichnung FROM VirtualVerleihland ORDER BY Bezeichnung")
           + kSortiert,
       &TnoxGlobals::VTVerleihland},
      {"Land (Theater)", RechnungFilterID::LandTheater, TFilterArt::IDListe, "VerleihlandID",
       QStringLiteral("SELECT VerleihlandID ID,Verleihland Bezeichnung FROM VirtualVerleihland ORDER BY Bezeichnung")
           + kSortiert,
       &TnoxGlobals::VTVerleihland},
  };
}

} // namespace

TRechnungFilterForm::TRechnungFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("RechnungFilterForm"))
{
  setWindowTitle(QStringLiteral("Rechnungen"));
  TFilterTreeItem* root = NewRoot();
  // A criterion without a cached table, or a form created without noxGlobals, passes a null table.
  for (const TKriterium& k : RechnungKriterien())
    AddKriterium(root, QString::fromUtf8(k.Caption), k.GID, QString::fromLatin1(k.Feld), k.ListSQL, k.Typ, false,
                 noxGlobals && k.Cache ? noxGlobals->*k.Cache : nullptr);
  // Has to follow the loop, as expandAll only reaches items that are already in the tree.
  TreeView()->expandAll();
  TreeView()->setCurrentItem(root);
}
