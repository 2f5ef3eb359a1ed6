// ExecSQLRow: the first row of a look-up with bound values: typed values, no row, a NULL, and a connection that
// a query of the driver has been reading from.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "support/TestDatabase.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <gtest/gtest.h>

namespace {

class ExecSQLRowTest : public TDatabaseTest
{
protected:
  const QString fSql = QStringLiteral(
      "SELECT n, DATE '2024-05-02' + n, 'Kino ' || n, NULLIF(n, ?) FROM generate_series(?::integer, ?::integer) AS n ORDER BY n");
};

TEST_F(ExecSQLRowTest, GivesTheFirstRowTypedAndNothingWithoutARow)
{
  const QVariantList zeile = ExecSQLRow(Session(), fSql, {7, 7, 9});
  ASSERT_EQ(zeile.size(), 4);
  EXPECT_EQ(zeile[0].toInt(), 7);
  EXPECT_EQ(zeile[1].toDate(), QDate(2024, 5, 9));
  EXPECT_EQ(zeile[2].toString(), QStringLiteral("Kino 7"));
  EXPECT_TRUE(zeile[3].isNull());

  EXPECT_TRUE(ExecSQLRow(Session(), fSql, {0, 9, 7}).isEmpty());
}

TEST_F(ExecSQLRowTest, ALookUpWhileAQueryOfTheDriverStillReadsIsAnswered)
{
  QSqlQuery offen = Session().Run(QStringLiteral("SELECT n FROM generate_series(1, 5000) AS n ORDER BY n"));
  ASSERT_TRUE(offen.next());
  EXPECT_EQ(offen.value(0).toInt(), 1);

  const QVariantList zeile = ExecSQLRow(Session(), fSql, {0, 3, 4});
  ASSERT_EQ(zeile.size(), 4);
  EXPECT_EQ(zeile[0].toInt(), 3);
  EXPECT_EQ(zeile[1].toDate(), QDate(2024, 5, 5));
  EXPECT_EQ(zeile[3].toInt(), 3);
  // and the connection is free again for the one round trip
  EXPECT_EQ(ExecSQLRow(Session(), fSql, {0, 5, 6}).at(0).toInt(), 5);
}

} // namespace
