// Statements sent over and over run by a prepared name: the results stay those of the unnamed
// statement, a changed table or a new connection never breaks a statement that worked before, and
// a failed transaction is not made worse by a prepare.

#include "framework/db/noxStatementCache.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

namespace {

class TnoxStatementCacheTest : public TDatabaseTest
{
protected:
  int Prepared()
  {
    return ExecSQL(QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE name LIKE 'nox_stmt_%'"));
  }
};

constexpr int kOften = TnoxStatementCache::kUsesBeforePrepare + 2;

TEST_F(TnoxStatementCacheTest, RepeatedStatementIsPreparedOnceAndGivesTheSameResults)
{
  const QString sql = QStringLiteral("SELECT ?::int * 2 + ?");
  for (int i = 0; i < kOften; ++i)
    EXPECT_EQ(ExecSQL(sql, {i, 1}), i * 2 + 1);
  EXPECT_EQ(Session().Statements().PreparedCount(), 1);
  EXPECT_EQ(Prepared(), 1);
  // a null keeps its meaning by name as well
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT COALESCE(?::int, -1)"), {QVariant()}), -1);
}

TEST_F(TnoxStatementCacheTest, TextsSentOnceOrTwiceStayUnnamed)
{
  for (int i = 0; i < 20; ++i)
    ExecSQL(QStringLiteral("SELECT %1 + ?").arg(i), {1});
  ExecSQL(QStringLiteral("SELECT 1 + ?"), {1});
  EXPECT_EQ(Session().Statements().PreparedCount(), 0);
}

// A session's temporary table made anew with other columns changes the result the name was
// prepared for: outside a transaction the statement still runs, unnamed from then on.
TEST_F(TnoxStatementCacheTest, TableMadeAnewWithOtherColumnsStillRuns)
{
  const QString sql = QStringLiteral("SELECT * FROM tmp_wechsel WHERE a >= ?");
  ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_wechsel (a integer)"));
  ExecSQLCommand(QStringLiteral("INSERT INTO tmp_wechsel VALUES (7)"));
  for (int i = 0; i < kOften; ++i)
    EXPECT_EQ(ExecSQL(sql, {0}), 7);
  ASSERT_EQ(Session().Statements().PreparedCount(), 1);

  ExecSQLCommand(QStringLiteral("DROP TABLE tmp_wechsel"));
  ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_wechsel (a integer, b integer)"));
  ExecSQLCommand(QStringLiteral("INSERT INTO tmp_wechsel VALUES (8, 9)"));
  EXPECT_EQ(ExecSQL(sql, {0}), 8);
  EXPECT_EQ(ExecSQL(sql, {0}), 8);
  EXPECT_FALSE(Session().InTransaction());
}

TEST_F(TnoxStatementCacheTest, NoPrepareInsideAFailedTransaction)
{
  const QString sql = QStringLiteral("SELECT ?::int + 5");
  ExecSQL(sql, {1});
  ExecSQL(sql, {1});
  Session().StartTransaction();
  EXPECT_ANY_THROW(ExecSQLCommand(QStringLiteral("SELECT 1/0")));
  // the third use would prepare; the transaction refuses statements, and the error is the server's
  EXPECT_ANY_THROW(ExecSQL(sql, {1}));
  Session().Rollback(false);
  EXPECT_EQ(ExecSQL(sql, {1}), 6);
  EXPECT_EQ(Session().Statements().PreparedCount(), 1);
}

TEST_F(TnoxStatementCacheTest, NewConnectionStartsWithoutNames)
{
  const QString sql = QStringLiteral("SELECT ?::int + 10");
  for (int i = 0; i < kOften; ++i)
    ExecSQL(sql, {1});
  ASSERT_EQ(Session().Statements().PreparedCount(), 1);
  Session().Connect(fDatabase->Params());
  EXPECT_EQ(ExecSQL(sql, {2}), 12);
  EXPECT_EQ(Session().Statements().PreparedCount(), 0);
  EXPECT_EQ(Prepared(), 0);
}

TEST_F(TnoxStatementCacheTest, StatementsWithErrorsReportThemByNameToo)
{
  const QString sql = QStringLiteral("SELECT 10 / ?::int");
  for (int i = 0; i < kOften; ++i)
    EXPECT_EQ(ExecSQL(sql, {5}), 2);
  ASSERT_EQ(Session().Statements().PreparedCount(), 1);
  const auto e = ExpectThrows<ENoxDatabaseError>([&] { ExecSQL(sql, {0}); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->SqlState(), QStringLiteral("22012"));
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(ExecSQL(sql, {10}), 1);
}

} // namespace
