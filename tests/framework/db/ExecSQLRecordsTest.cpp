// ExecSQLRecords: the rows a window reads at every row change come in one round trip on the
// session's kept statement, each record as the driver would have made it (the windows' detail and
// the receipt's payments read their fields by type, length and precision), and through the driver
// while one of its queries still reads from the connection.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgResult.h"
#include "framework/db/noxStatementCache.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <gtest/gtest.h>

namespace {

class ExecSQLRecordsTest : public TDatabaseTest
{
protected:
  // One column of every kind a view hands a window, and a second row of NULLs.
  const QString fSql = QStringLiteral(
      "SELECT n AS Nummer, n::bigint * 10000000000 AS Gross, (n * 12.5)::numeric(18,2) AS Betrag, "
      "(n / 3.0)::numeric AS Anteil, 'Kino ' || n AS Name, ('Ort ' || n)::varchar(20) AS Ort, "
      "'DE'::char(3) AS Land, DATE '2024-05-02' + n AS Datum, TIMESTAMP '2024-05-02 10:30:15.250' AS Zeit, "
      "n > 1 AS Aktiv, '\\x0102'::bytea AS Daten, n / 4.0::float8 AS Quote "
      "FROM generate_series(?::integer, ?::integer) AS n "
      "UNION ALL SELECT NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL WHERE ? "
      "ORDER BY 1 NULLS LAST");

  // The same rows as the driver's records.
  std::vector<QSqlRecord> DriverRecords(const QVariantList& params)
  {
    std::vector<QSqlRecord> rows;
    QSqlQuery query = Session().Run(fSql, params);
    while (query.next())
      rows.push_back(query.record());
    return rows;
  }

  static void ExpectSameRecords(const std::vector<QSqlRecord>& read, const std::vector<QSqlRecord>& driver)
  {
    ASSERT_EQ(read.size(), driver.size());
    for (size_t row = 0; row < read.size(); ++row) {
      ASSERT_EQ(read[row].count(), driver[row].count());
      for (int column = 0; column < driver[row].count(); ++column) {
        const QSqlField ours = read[row].field(column);
        const QSqlField theirs = driver[row].field(column);
        SCOPED_TRACE(testing::Message() << "row " << row << ", " << theirs.name().toStdString());
        EXPECT_EQ(ours.name(), theirs.name());
        EXPECT_EQ(ours.metaType(), theirs.metaType());
        EXPECT_EQ(ours.typeID(), theirs.typeID());
        EXPECT_EQ(ours.length(), theirs.length());
        EXPECT_EQ(ours.precision(), theirs.precision());
        EXPECT_EQ(ours.isNull(), theirs.isNull());
        EXPECT_EQ(ours.value(), theirs.value());
      }
    }
  }

  // How often the session's connection holds a kept statement of this text.
  int KeptStatements()
  {
    return ExecSQL(Session(), QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE statement = ?"),
                   {TnoxPgResult::NumberedPlaceholders(fSql)});
  }
};

TEST_F(ExecSQLRecordsTest, EveryRowIsTheDriversRecordReadOnTheSessionsKeptStatement)
{
  // the session keeps a statement once it ran a few times: each row change after that runs it
  const QVariantList params{1, 3, true};
  for (int use = 0; use < TnoxStatementCache::kUsesBeforePrepare; ++use)
    ExpectSameRecords(ExecSQLRecords(Session(), fSql, params), DriverRecords(params));
  ASSERT_EQ(KeptStatements(), 1);
  const std::vector<QSqlRecord> read = ExecSQLRecords(Session(), fSql, params);
  ASSERT_EQ(read.size(), 4U);
  ExpectSameRecords(read, DriverRecords(params));

  // no row is no record
  EXPECT_TRUE(ExecSQLRecords(Session(), fSql, {5, 4, false}).empty());
  EXPECT_EQ(KeptStatements(), 1);
}

TEST_F(ExecSQLRecordsTest, WhileAQueryOfTheDriverStillReadsTheDriverReadsTheRows)
{
  QSqlQuery offen = Session().Run(QStringLiteral("SELECT n FROM generate_series(1, 5000) AS n ORDER BY n"));
  ASSERT_TRUE(offen.next());

  const QVariantList params{2, 3, false};
  const std::vector<QSqlRecord> read = ExecSQLRecords(Session(), fSql, params);
  ASSERT_EQ(read.size(), 2U);
  ExpectSameRecords(read, DriverRecords(params));
}

} // namespace
