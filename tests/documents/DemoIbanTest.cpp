// Every IBAN the demo database holds (operators, own accounts, the company, bank statement lines,
// stored direct-debit runs) passes the check the SEPA writer applies to its rows, so a direct-debit
// run over demo data is not refused for a wrong check digit.

#include "documents/outputs/SepaLastschriftWriter.h"
#include "framework/db/noxGlobalsUnit.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>

namespace {

class TDemoIbanTest : public TDatabaseTest
{};

TEST_F(TDemoIbanTest, EveryIbanOfTheDemoPassesTheSepaCheck)
{
  // the text columns named for an IBAN, and the statement lines' account numbers, which hold the
  // payer's IBAN where the bank sent one
  QSqlQuery spalten = Session().Run(QStringLiteral(
      "SELECT format('SELECT DISTINCT %1$I FROM %2$I WHERE btrim(%1$I) <> %3$L', c.column_name, c.table_name, '') "
      "       || CASE WHEN c.column_name ILIKE '%iban%' THEN '' "
      "               ELSE format(' AND %I ~ %L', c.column_name, '^[A-Za-z]{2}[0-9]{2}') END, "
      "       c.table_name || '.' || c.column_name "
      "FROM information_schema.columns c JOIN information_schema.tables t "
      "  ON t.table_schema = c.table_schema AND t.table_name = c.table_name "
      "WHERE c.table_schema = 'public' AND t.table_type = 'BASE TABLE' "
      "  AND c.data_type IN ('text', 'character varying', 'character') "
      "  AND (c.column_name ILIKE '%iban%' OR c.column_name ILIKE 'kontonummer') "
      "ORDER BY 2"));
  QStringList gelesen;
  int geprueft = 0;
  while (spalten.next()) {
    const QString wo = spalten.value(1).toString();
    gelesen << wo;
    QSqlQuery werte = Session().Run(spalten.value(0).toString());
    while (werte.next()) {
      ++geprueft;
      const QString iban = werte.value(0).toString();
      EXPECT_TRUE(SepaIBANGueltig(iban)) << wo.toStdString() << ": " << iban.toStdString();
    }
  }
  // the test reads the places the demo fills, not an empty schema
  for (const char* spalte : {"betreiber.iban", "verleihbank.iban", "verleih.viban", "umsatz.kontonummer"})
    EXPECT_TRUE(gelesen.contains(QString::fromUtf8(spalte), Qt::CaseInsensitive)) << spalte;
  EXPECT_GE(geprueft, 8);
}

} // namespace
