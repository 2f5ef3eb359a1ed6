#include "payments/module/ZahlungseingangFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

using namespace ZahlungseingangFilterID;

// In tree order.
const std::initializer_list<TFilterKriteriumDef> kKriterien = {
    {Konzern, "Konzern", "KonzernID", TFilterArt::IDListe,
     "SELECT KonzernID ID,Konzern Bezeichnung FROM Konzern order by Konzern asc"},
    {Betreiber, "Betreiber", "BetreiberID", TFilterArt::IDListe,
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber Order by Betreiber asc"},
    {Kontoinhaber, "Kontoinhaber", "Kontoinhaber", TFilterArt::Text,
     "SELECT DISTINCT Kontoinhaber Bezeichnung FROM qryZahlungseingang ORDER BY Kontoinhaber"},
    {Verleihbank, "Verleihbank", "VerleihbankID", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,Verleihbank Bezeichnung FROM Verleihbank"},
    {Belegdatum, "Belegdatum", "Belegdatum", TFilterArt::KalenderDatum, nullptr},
    {Belegnummer, "Belegnummer", "Belegnummer", TFilterArt::Text,
     "SELECT DISTINCT Belegnummer Bezeichnung FROM Zahlungseingang ORDER BY Belegnummer"},
    {Betrag, "Betrag", "Betrag", TFilterArt::Dezimal, nullptr},
    {Restbetrag, "Restbetrag", "Restbetrag", TFilterArt::Dezimal, nullptr},
    {Stornodatum, "Stornodatum", "Stornodatum", TFilterArt::KalenderDatum, nullptr},
    {Bearbeitungsdatum, "Bearbeitungsdatum", "Bearbeitungsdatum", TFilterArt::KalenderDatum, nullptr},
    {Zahlungseingangart, "Zahlungseingangart", "ZahlungseingangArtID", TFilterArt::IDListe,
     "SELECT ZahlungseingangArtID ID,Zahlungseingangart Bezeichnung FROM Zahlungseingangart"},
};

} // namespace

TZahlungseingangFilterForm::TZahlungseingangFilterForm(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("ZahlungseingangFilterForm"))
{
  setWindowTitle(QStringLiteral("ZahlungseingangFilterForm"));
  KriterienAufbauen(QStringLiteral("Filter"), kKriterien);
}
