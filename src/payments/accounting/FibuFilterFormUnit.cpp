/*
 * Builds the tree of a filter dialog from constant definitions. Each definition ties an id and a
 * caption to a database field and a kind of value; those that offer a list add the query for its
 * entries and, for master data, the cache member of TnoxGlobals. The constructor hands the main
 * list to the base class in one call and then decides at run time whether the company criterion
 * joins it, because that depends on the loaded globals. A new criterion therefore needs an id in
 * FibuFilterID and an entry in the list, whose position sets its place in the tree.
 */
#include "payments/accounting/FibuFilterFormUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// Only where there is more than one company, and then first.
const TFilterKriteriumDef kFirma = {
    FibuFilterID::Firma,
    "Firma",
    "FirmaID",
    TFilterArt::IDListe,
    "SELECT VerleihID ID,VName Bezeichnung FROM VirtualVerleih WHERE IsFirma = 1 ORDER BY Sort COLLATE noxCOLLATION ",
    &TnoxGlobals::VTVerleih};

// In tree order after it, all under the root.
const std::initializer_list<TFilterKriteriumDef> kFibuKriterien = {
    {FibuFilterID::Konto, "Konto", "Konto", TFilterArt::Ganzzahl, nullptr},
    {FibuFilterID::Buchungsdatum, "Buchungsdatum", "Buchungsdatum", TFilterArt::KalenderDatum, nullptr},
    {FibuFilterID::Buchungsperiode, "Buchungsperiode", "Buchungsperiode", TFilterArt::IDListe,
     "SELECT DISTINCT Buchungsperiode ID, CAST(Buchungsperiode AS Varchar(10)) Bezeichnung FROM Fibu ORDER BY "
     "Buchungsperiode"},
    {FibuFilterID::Bearbeitungsdatum, "Bearbeitungsdatum", "Fibudatum", TFilterArt::KalenderDatum, nullptr},
    {FibuFilterID::Lizenzdatum, "Lizenzdatum", "Lizenzdatum", TFilterArt::KalenderDatum, nullptr},
    {FibuFilterID::LizenzdatumEinsatz, "Lizenzdatum (Einsatz)", "EinsatzLizenzdatum", TFilterArt::KalenderDatum,
     nullptr},
    {FibuFilterID::LizenzdatumBuH, "Lizenzdatum (BuH)", "FibuLizenzdatum", TFilterArt::KalenderDatum, nullptr},
    {FibuFilterID::Exportdatum, "Exportdatum", "Exportdatum", TFilterArt::Zeitstempel,
     "SELECT DISTINCT Exportdatum Bezeichnung FROM Fibu WHERE Exportdatum IS NOT NULL ORDER BY Exportdatum DESC",
     nullptr, true},
    {FibuFilterID::Titel, "Titel", "FilmID", TFilterArt::IDListe,
     "SELECT FilmID ID,Titel Bezeichnung FROM VirtualFilm ORDER BY Bezeichnung", &TnoxGlobals::VTFilm},
    {FibuFilterID::Kurztitel, "Kurztitel", "FilmID", TFilterArt::IDListe,
     "SELECT FilmID ID,Kurztitel Bezeichnung FROM VirtualFilm ORDER BY Bezeichnung", &TnoxGlobals::VTFilm},
    {FibuFilterID::Spielwoche, "Spielwoche (Donnerstag)", "Spielwoche", TFilterArt::SpielwochenDatum, nullptr},
    {FibuFilterID::TerminVon, "TerminVon", "TerminVon", TFilterArt::KalenderDatum, nullptr},
    {FibuFilterID::Fassung, "Fassung", "BasisfassungID", TFilterArt::IDListe,
     "SELECT DISTINCT BasisFassungID AS ID, BasisFassung AS Bezeichnung FROM VirtualFassung  ORDER BY Bezeichnung "
     "COLLATE noxCOLLATION ",
     &TnoxGlobals::VTFassung},
    {FibuFilterID::Dimension, "Dimension", "Dimension", TFilterArt::IDListe,
     " SELECT       2 ID, CAST('2D' as varchar) AS Bezeichnung UNION SELECT 3 ID, CAST('3D' as varchar) AS "
     "Bezeichnung"},
    {FibuFilterID::Sprachfassung, "Sprachfassung", "SprachfassungID", TFilterArt::IDListe,
     "SELECT DISTINCT SprachFassungID AS ID, SprachFassung AS Bezeichnung FROM VirtualFassung  ORDER BY Bezeichnung "
     "COLLATE noxCOLLATION ",
     &TnoxGlobals::VTFassung},
    {FibuFilterID::Vorstellungsart, "Vorstellungsart", "VorstellungsartID", TFilterArt::IDListe,
     "SELECT VorstellungsartID ID,Vorstellungsart Bezeichnung FROM VirtualVorstellungsart ORDER BY Bezeichnung "
     "COLLATE noxCOLLATION ",
     &TnoxGlobals::VTVorstellungsart},
    {FibuFilterID::Konzern, "Konzern", "KonzernID", TFilterArt::IDListe,
     "SELECT KonzernID ID,Konzern Bezeichnung FROM VirtualKonzern  ORDER BY Bezeichnung COLLATE noxCOLLATION ",
     &TnoxGlobals::VTKonzern},
    {FibuFilterID::Betreiber, "Betreiber", "BetreiberID", TFilterArt::IDListe,
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM VirtualBetreiber  ORDER BY Bezeichnung COLLATE noxCOLLATION ",
     &TnoxGlobals::VTBetreiber},
    {FibuFilterID::Kostenstelle1, "Kostenstelle1", "Kostenstelle1", TFilterArt::Ganzzahl,
     "SELECT DISTINCT Kostenstelle1 Result FROM Fibu ORDER BY Kostenstelle1"},
    {FibuFilterID::Kostenstelle2, "Kostenstelle2", "Kostenstelle2", TFilterArt::Ganzzahl,
     "SELECT DISTINCT Kostenstelle2 Result FROM Fibu ORDER BY Kostenstelle2"},
    {FibuFilterID::Verleihland, "Verleihland", "VerleihlandID", TFilterArt::IDListe,
     "SELECT VerleihlandID ID,Verleihland Bezeichnung FROM VirtualVerleihland  ORDER BY Bezeichnung COLLATE "
     "noxCOLLATION ",
     &TnoxGlobals::VTVerleihland},
    {FibuFilterID::Gruppe, "Gruppe", "GruppeID", TFilterArt::IDListe,
     " select 1 ID, 'Filmmiete' Bezeichnung  union select 2 ID, 'Nebenerlöse' Bezeichnung  union select 3 ID, "
     "'Zuschläge/Abzüge' Bezeichnung  union select 4 ID, 'Zahlungen' Bezeichnung  union select 5 ID, 'Besucher' "
     "Bezeichnung  union select 6 ID, 'Kasse' Bezeichnung "},
    {FibuFilterID::Belegart, "Belegart", "BelegartNr", TFilterArt::IDListe,
     " select 100 ID, 'Filmmiete' Bezeichnung  union select 200 ID, 'Nebenerlöse' Bezeichnung  union select "
     "300+VerrechnungartID ID, Verrechnungart Bezeichnung FROM Verrechnungart  union select 400+VerleihbankID ID, "
     "Verleihbank Bezeichnung FROM Verleihbank  union select 500 ID, 'Besucher' Bezeichnung FROM Verleihbank  union "
     "select 600 ID, 'Kasse' Bezeichnung FROM Verleihbank  ORDER BY Bezeichnung "},
    {FibuFilterID::MwStSatz, "MwSt-Satz", "MwStID", TFilterArt::IDListe,
     "SELECT MwStID ID,MwStSatzAnzeige Bezeichnung FROM MwSt ORDER BY MwStSatz"},
};

} // namespace

// Works in a fixed order: the common criteria first, which yields the root item, then the optional
// company criterion under that root, and the view state last, when the tree is complete.
TFibuFilterForm::TFibuFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("FibuFilterForm"))
{
  setWindowTitle(QStringLiteral("BuH-Filter"));
  // The returned root is the parent for whatever is added later, so this call has to come before
  // AddKriterium.
  TFilterTreeItem* root = KriterienAufbauen(QStringLiteral("Filter"), kFibuKriterien);
  // Without loaded globals there is neither a company count nor a cache to pass on, so the pointer
  // is tested before FirmaCount is read. With exactly one company the criterion could not narrow
  // anything and stays out.
  if (noxGlobals && noxGlobals->FirmaCount > 1) {
    // Takes kFirma apart by hand, and the arguments stand in another order than in the definition:
    // caption before id, query before kind. The cache comes from the live noxGlobals object here,
    // while the definition merely names the member.
    AddKriterium(root, QString::fromUtf8(kFirma.Caption), kFirma.GID, QString::fromLatin1(kFirma.Feld),
                 QString::fromUtf8(kFirma.SQL), kFirma.Art, false, noxGlobals->VTVerleih);
    // The company criterion was appended last and moves to the top. With the 24 common criteria in
    // place it sits at index 24 of 25 children; takeChild(24) detaches it without deleting it and
    // insertChild(0) gives it back to the root, so ownership never lapses.
    root->insertChild(0, root->takeChild(root->childCount() - 1));
  }
  // Expanding acts on the items present at this moment, so it follows the last insertion and move.
  TreeView()->expandAll();
  // Starting on the root means that no single criterion is preselected when the dialog opens.
  TreeView()->setCurrentItem(root);
}
