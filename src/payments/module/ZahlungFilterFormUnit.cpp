/*
 * Defines the criteria of the payment filter and turns their conditions into one WHERE clause.
 * GetSQLWhere collects the SQL of the criteria by ID, and ComposeZahlungWhere joins it in an order
 * fixed in the code, so the clause does not depend on the order of the criteria in the window. The
 * booking date is handled apart from the others, because it can select a payment through another
 * payment of the same receipt.
 */
#include "payments/module/ZahlungFilterFormUnit.h"

#include "payments/module/ZahlungseingangFilterFormUnit.h"

#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"

#include <QtWidgets/QTreeWidget>

namespace {

// In tree order. The bank code and the account number pick an own bank account too: all three
// criteria restrict VerleihbankID.
const std::initializer_list<TFilterKriteriumDef> kZahlungKriterien = {
    {ZahlungFilterID::Konzern, "Konzern", "KonzernID", TFilterArt::IDListe,
     "SELECT KonzernID ID,Konzern Bezeichnung FROM Konzern"},
    {ZahlungFilterID::Betreiber, "Betreiber", "BetreiberID", TFilterArt::IDListe,
     "SELECT BetreiberID ID,Betreiber Bezeichnung FROM Betreiber"},
    {ZahlungFilterID::Verleihbank, "Verleihbank", "VerleihbankID", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,Verleihbank Bezeichnung FROM Verleihbank"},
    {ZahlungFilterID::BLZ, "BLZ", "VerleihbankID", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,BLZ Bezeichnung FROM Verleihbank ORDER BY BLZ"},
    {ZahlungFilterID::Kontonummer, "Kontonummer", "VerleihbankID", TFilterArt::IDListe,
     "SELECT VerleihbankID ID,Kontonummer Bezeichnung FROM Verleihbank ORDER BY Kontonummer"},
    {ZahlungFilterID::Belegdatum, "Belegdatum", "Belegdatum", TFilterArt::KalenderDatum, nullptr},
    {ZahlungFilterID::Buchungsdatum, "Buchungsdatum", "Buchungsdatum", TFilterArt::KalenderDatum, nullptr},
    {ZahlungFilterID::Betrag, "Betrag", "Betrag", TFilterArt::Dezimal, nullptr},
    {ZahlungFilterID::Zahlungseingangart, "Zahlungseingangart", "ZahlungseingangArtID", TFilterArt::IDListe,
     "SELECT ZahlungseingangArtID ID,Zahlungseingangart Bezeichnung FROM Zahlungseingangart"},
};

// The brackets keep an OR inside a condition from breaking up the AND chain around it: "a OR b"
// becomes " AND (a OR b) ".
QString Und(const QString& bedingung)
{
  return QStringLiteral(" AND (") + bedingung + QStringLiteral(") ");
}

} // namespace

QString ComposeZahlungWhere(const QMap<int, QString>& bedingungen)
{
  // The bracket opened here is closed in the return statement. The fixed first condition lets each
  // later part begin with AND, and it keeps the clause valid when no criterion is set.
  QString where = QStringLiteral(" WHERE (ZahlungID > 0 ");
  for (int gid :
       {ZahlungFilterID::Konzern, ZahlungFilterID::Betreiber, ZahlungFilterID::Verleihbank, ZahlungFilterID::BLZ,
        ZahlungFilterID::Kontonummer, ZahlungFilterID::Belegdatum, ZahlungFilterID::Betrag})
    if (const QString sql = bedingungen.value(gid); !sql.isEmpty())
      where += Und(sql);
  // The condition is inserted twice, once inside the subquery for payments of a receipt and once
  // directly for receipt 0. If receipt 7 has payments booked on 1 and 5 March, a filter on 5 March
  // puts receipt 7 into the subquery's result and so selects both. Without the separate branch for
  // receipt 0, one matching manual payment would bring in all the others.
  if (const QString sql = bedingungen.value(ZahlungFilterID::Buchungsdatum); !sql.isEmpty())
    where += QStringLiteral(" AND (ZahlungseingangID IN (SELECT ZahlungseingangID FROM qryZahlung "
                            "WHERE ZahlungseingangID > 0 AND (")
             + sql + QStringLiteral(")) OR (ZahlungseingangID = 0 AND (") + sql + QStringLiteral("))) ");
  if (const QString sql = bedingungen.value(ZahlungFilterID::Zahlungseingangart); !sql.isEmpty())
    where += Und(sql);
  return where + QStringLiteral(" )");
}

TZahlungFilterForm::TZahlungFilterForm(QWidget* parent) : TFilterForm(parent, QStringLiteral("ZahlungFilterForm"))
{
  setWindowTitle(QStringLiteral("Zahlungen filtern"));
  KriterienAufbauen(QStringLiteral("Filter"), kZahlungKriterien);
}

QString TZahlungFilterForm::GetSQLWhere()
{
  QMap<int, QString> bedingungen;
  // The map is keyed by the criterion's ID, so two criteria with the same ID would leave only the
  // condition inserted last.
  for (const TFilterKriterium* k : Kriterien())
    bedingungen.insert(k->GUID, k->FilterSQL);
  return ComposeZahlungWhere(bedingungen);
}
