/*
 * Builds the criteria tree of the receipt filter from one static table. Each row joins a fixed id
 * with a caption, the column the condition is put on, the kind of criterion and the statement that
 * supplies the values to choose from. Id lists select ID and Bezeichnung, text criteria
 * Bezeichnung alone, and date and decimal criteria carry nullptr because they have no list of
 * values. The constructor hands the whole table to the framework, so a further criterion needs
 * only an id in the header and a row here.
 */
#include "payments/module/ZahlungseingangFilterFormUnit.h"

#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// In tree order.
const std::initializer_list<TFilterKriteriumDef> kZahlungseingangKriterien = {
    {ZahlungseingangFilterID::Konzern, "Konzern", "KonzernID", TFilterArt::IDListe,
     "SELECT KonzernID ID,Konzern Bezeichnung FROM Konzern order by Konzern asc"},
    {ZahlungseingangFilterID::Betreiber, "Betreiber", "BetreiberID", TFilterArt::IDListe,
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber Order by Betreiber asc"},
    {ZahlungseingangFilterID::Kontoinhaber, "Kontoinhaber", "Kontoinhaber", TFilterArt::Text,
     "SELECT DISTINCT Kontoinhaber Bezeichnung FROM qryZahlungseingang ORDER BY Kontoinhaber"},
    {ZahlungseingangFilterID::Verleihbank, "Verleihbank", "VerleihbankID", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,Verleihbank Bezeichnung FROM Verleihbank"},
    {ZahlungseingangFilterID::Belegdatum, "Belegdatum", "Belegdatum", TFilterArt::KalenderDatum, nullptr},
    {ZahlungseingangFilterID::Belegnummer, "Belegnummer", "Belegnummer", TFilterArt::Text,
     "SELECT DISTINCT Belegnummer Bezeichnung FROM Zahlungseingang ORDER BY Belegnummer"},
    {ZahlungseingangFilterID::Betrag, "Betrag", "Betrag", TFilterArt::Dezimal, nullptr},
    {ZahlungseingangFilterID::Restbetrag, "Restbetrag", "Restbetrag", TFilterArt::Dezimal, nullptr},
    {ZahlungseingangFilterID::Stornodatum, "Stornodatum", "Stornodatum", TFilterArt::KalenderDatum, nullptr},
    {ZahlungseingangFilterID::Bearbeitungsdatum, "Bearbeitungsdatum", "Bearbeitungsdatum", TFilterArt::KalenderDatum,
     nullptr},
    {ZahlungseingangFilterID::Zahlungseingangart, "Zahlungseingangart", "ZahlungseingangArtID", TFilterArt::IDListe,
     "SELECT ZahlungseingangArtID ID,Zahlungseingangart Bezeichnung FROM Zahlungseingangart"},
};

} // namespace

TZahlungseingangFilterForm::TZahlungseingangFilterForm(QWidget* parent)
    : TFilterForm(parent, QStringLiteral("ZahlungseingangFilterForm"))
{
  setWindowTitle(QStringLiteral("ZahlungseingangFilterForm"));
  // Called in the body because the base form must be constructed before it can take criteria; the
  // order of the rows is the order in the tree.
  KriterienAufbauen(QStringLiteral("Filter"), kZahlungseingangKriterien);
}
