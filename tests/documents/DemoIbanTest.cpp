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
  // the columns named for an IBAN (texts of any kind, citext too), and the statement lines' account
  // numbers, which hold the payer's IBAN where the bank sent one
  QSqlQuery spalten = Session().Run(QStringLiteral(
      "SELECT format('SELECT DISTINCT %1$I::text FROM %2$I WHERE btrim(%1$I::text) <> %3$L', a.attname, c.relname, '') "
      "       || CASE WHEN a.attname ILIKE '%iban%' THEN '' "
      "               ELSE format(' AND %I::text ~ %L', a.attname, '^[A-Za-z]{2}[0-9]{2}') END, "
      "       c.relname || '.' || a.attname "
      "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
      "WHERE c.relkind = 'r' AND pg_table_is_visible(c.oid) AND a.attnum > 0 AND NOT a.attisdropped "
      "  AND (a.attname ILIKE '%iban%' OR a.attname ILIKE 'kontonummer') "
      "ORDER BY 2"));
  // all statements first: the connection reads one result at a time
  QList<std::pair<QString, QString>> abfragen;
  while (spalten.next())
    abfragen.append({spalten.value(0).toString(), spalten.value(1).toString()});
  QStringList gelesen;
  int geprueft = 0;
  for (const auto& [sql, wo] : abfragen) {
    gelesen << wo;
    QSqlQuery werte = Session().Run(sql);
    while (werte.next()) {
      ++geprueft;
      const QString iban = werte.value(0).toString();
      EXPECT_TRUE(SepaIBANGueltig(iban)) << wo.toStdString() << ": " << iban.toStdString();
    }
  }
  // the test reads the places the demo fills, not an empty schema
  for (const char* spalte : {"betreiber.iban", "verleihbank.iban", "verleih.viban", "umsatz.kontonummer"})
    EXPECT_TRUE(gelesen.contains(QString::fromUtf8(spalte), Qt::CaseInsensitive))
        << spalte << " in " << gelesen.join(u' ').toStdString();
  EXPECT_GE(geprueft, 8);
}

} // namespace
