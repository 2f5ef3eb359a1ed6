#include "payments/accounting/FibuFilterFormUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

using namespace FibuFilterID;
using A = TFilterArt;
using G = TnoxGlobals;

// In tree order, all under the root.
struct TKriterium
{
  const char* Caption;
  int GID;
  A Typ;
  const char* Feld;
  const char* ListSQL;
  TnoxVirtualTable* G::*Cache = nullptr;
  bool EinWert = false;
};

const TKriterium kKriterien[] = {
    {"Firma", Firma, A::IDListe, "FirmaID",
     "SELECT VerleihID ID,VName Bezeichnung FROM VirtualVerleih WHERE IsFirma = 1 ORDER BY Sort COLLATE noxCOLLATION ",
     &G::VTVerleih},
    {"Konto", Konto, A::Ganzzahl, "Konto", ""},
    {"Buchungsdatum", Buchungsdatum, A::KalenderDatum, "Buchungsdatum", ""},
    {"Buchungsperiode", Buchungsperiode, A::IDListe, "Buchungsperiode",
     "SELECT DISTINCT Buchungsperiode ID, CAST(Buchungsperiode AS Varchar(10)) Bezeichnung FROM Fibu ORDER BY "
     "Buchungsperiode"},
    {"Bearbeitungsdatum", Bearbeitungsdatum, A::KalenderDatum, "Fibudatum", ""},
    {"Lizenzdatum", Lizenzdatum, A::KalenderDatum, "Lizenzdatum", ""},
    {"Lizenzdatum (Einsatz)", LizenzdatumEinsatz, A::KalenderDatum, "EinsatzLizenzdatum", ""},
    {"Lizenzdatum (BuH)", LizenzdatumBuH, A::KalenderDatum, "FibuLizenzdatum", ""},
    {"Exportdatum", Exportdatum, A::Zeitstempel, "Exportdatum",
     "SELECT DISTINCT Exportdatum Bezeichnung FROM Fibu WHERE Exportdatum IS NOT NULL ORDER BY Exportdatum DESC",
     nullptr, true},
    {"Titel", Titel, A::IDListe, "FilmID", "SELECT FilmID ID,Titel Bezeichnung FROM VirtualFilm ORDER BY Bezeichnung",
     &G::VTFilm},
    {"Kurztitel", Kurztitel, A::IDListe, "FilmID",
     "SELECT FilmID ID,Kurztitel Bezeichnung FROM VirtualFilm ORDER BY Bezeichnung", &G::VTFilm},
    {"Spielwoche (Donnerstag)", Spielwoche, A::SpielwochenDatum, "Spielwoche", ""},
    {"TerminVon", TerminVon, A::KalenderDatum, "TerminVon", ""},
    {"Fassung", Fassung, A::IDListe, "BasisfassungID",
     "SELECT DISTINCT BasisFassungID AS ID, BasisFassung AS Bezeichnung FROM VirtualFassung  ORDER BY Bezeichnung "
     "COLLATE noxCOLLATION ",
     &G::VTFassung},
    {"Dimension", Dimension, A::IDListe, "Dimension",
     " SELECT       2 ID, CAST('2D' as varchar) AS Bezeichnung UNION SELECT 3 ID, CAST('3D' as varchar) AS "
     "Bezeichnung"},
    {"Sprachfassung", Sprachfassung, A::IDListe, "SprachfassungID",
     "SELECT DISTINCT SprachFassungID AS ID, SprachFassung AS Bezeichnung FROM VirtualFassung  ORDER BY Bezeichnung "
     "COLLATE noxCOLLATION ",
     &G::VTFassung},
    {"Vorstellungsart", Vorstellungsart, A::IDListe, "VorstellungsartID",
     "SELECT VorstellungsartID ID,Vorstellungsart Bezeichnung FROM VirtualVorstellungsart ORDER BY Bezeichnung "
     "COLLATE noxCOLLATION ",
     &G::VTVorstellungsart},
    {"Konzern", Konzern, A::IDListe, "KonzernID",
     "SELECT KonzernID ID,Konzern Bezeichnung FROM VirtualKonzern  ORDER BY Bezeichnung COLLATE noxCOLLATION ",
     &G::VTKonzern},
    {"Betreiber", Betreiber, A::IDListe, "BetreiberID",
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM VirtualBetreiber  ORDER BY Bezeichnung COLLATE noxCOLLATION ",
     &G::VTBetreiber},
    {"Kostenstelle1", Kostenstelle1, A::Ganzzahl, "Kostenstelle1",
     "SELECT DISTINCT Kostenstelle1 Result FROM Fibu ORDER BY Kostenstelle1"},
    {"Kostenstelle2", Kostenstelle2, A::Ganzzahl, "Kostenstelle2",
     "SELECT DISTINCT Kostenstelle2 Result FROM Fibu ORDER BY Kostenstelle2"},
    {"Verleihland", Verleihland, A::IDListe, "VerleihlandID",
     "SELECT VerleihlandID ID,Verleihland Bezeichnung FROM VirtualVerleihland  ORDER BY Bezeichnung COLLATE "
     "noxCOLLATION ",
     &G::VTVerleihland},
    {"Gruppe", Gruppe, A::IDListe, "GruppeID",
     " select 1 ID, 'Filmmiete' Bezeichnung  union select 2 ID, 'Nebenerlöse' Bezeichnung  union select 3 ID, "
     "'Zuschläge/Abzüge' Bezeichnung  union select 4 ID, 'Zahlungen' Bezeichnung  union select 5 ID, 'Besucher' "
     "Bezeichnung  union select 6 ID, 'Kasse' Bezeichnung "},
    {"Belegart", Belegart, A::IDListe, "BelegartNr",
     " select 100 ID, 'Filmmiete' Bezeichnung  union select 200 ID, 'Nebenerlöse' Bezeichnung  union select "
     "300+VerrechnungartID ID, Verrechnungart Bezeichnung FROM Verrechnungart  union select 400+VerleihbankID ID, "
     "Verleihbank Bezeichnung FROM Verleihbank  union select 500 ID, 'Besucher' Bezeichnung FROM Verleihbank  union "
     "select 600 ID, 'Kasse' Bezeichnung FROM Verleihbank  ORDER BY Bezeichnung "},
    {"MwSt-Satz", MwStSatz, A::IDListe, "MwStID",
     "SELECT MwStID ID,MwStSatzAnzeige Bezeichnung FROM MwSt ORDER BY MwStSatz"},
};

} // namespace

TFibuFilterForm::TFibuFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("FibuFilterForm"))
{
  setWindowTitle(QStringLiteral("BuH-Filter"));
  TFilterTreeItem* root = NewRoot();
  // one company needs no choice of company
  const bool firmen = noxGlobals && noxGlobals->FirmaCount > 1;
  for (const TKriterium& k : kKriterien) {
    if (k.GID == Firma && !firmen)
      continue;
    AddKriterium(root, QString::fromUtf8(k.Caption), k.GID, QString::fromLatin1(k.Feld), QString::fromUtf8(k.ListSQL),
                 k.Typ, k.EinWert, noxGlobals && k.Cache ? noxGlobals->*k.Cache : nullptr);
  }
  TreeView()->expandAll();
  TreeView()->setCurrentItem(root);
}
