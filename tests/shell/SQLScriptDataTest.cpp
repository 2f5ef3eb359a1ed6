// The SQL script module: scripts split at the statements' ends only and run all or nothing, and new
// logins made in one transaction from text the server quotes.

#include "shell/SQLScriptDataUnit.h"

#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"
#include "support/TestRoles.h"

#include <QtSql/QSqlQuery>

namespace {

QVariant Value(const QString& sql, const QVariantList& params = {})
{
  QSqlQuery query = noxGlobals->Run(sql, params);
  return query.next() ? query.value(0) : QVariant();
}

TEST(TSQLScriptSplit, SplitsOnlyWhereAStatementEnds)
{
  struct TCase
  {
    const char* Script;
    QStringList Statements;
  };
  const TCase cases[] = {
      {"SELECT 1; SELECT 2", {"SELECT 1", "SELECT 2"}},
      {"  ;; SELECT 1 ;\n  ; ", {"SELECT 1"}},
      {"SELECT 'a;b'; SELECT 'it''s;'", {"SELECT 'a;b'", "SELECT 'it''s;'"}},
      {"SELECT E'\\';' ; SELECT 2", {"SELECT E'\\';'", "SELECT 2"}},
      {"SELECT \"x;\"\"y\" FROM t; SELECT 2", {"SELECT \"x;\"\"y\" FROM t", "SELECT 2"}},
      {"DO $$ BEGIN PERFORM 1; END $$; SELECT 2", {"DO $$ BEGIN PERFORM 1; END $$", "SELECT 2"}},
      {"DO $f$ BEGIN RAISE NOTICE '$$;'; END $f$; SELECT 2", {"DO $f$ BEGIN RAISE NOTICE '$$;'; END $f$", "SELECT 2"}},
      {"SELECT $1; SELECT a$b FROM t", {"SELECT $1", "SELECT a$b FROM t"}},
      {"SELECT 1 -- first; still\n; SELECT 2", {"SELECT 1 -- first; still", "SELECT 2"}},
      // the server ends a comment at CR as at LF: what follows runs
      {"SELECT 1 --\r; COMMIT; SELECT 2", {"SELECT 1 --", "COMMIT", "SELECT 2"}},
      {"SELECT 1 -- a\r\n; SELECT 2", {"SELECT 1 -- a", "SELECT 2"}},
      {"SELECT /* a /* nested; */ ; */ 1; SELECT 2", {"SELECT /* a /* nested; */ ; */ 1", "SELECT 2"}},
      {"-- only a comment;\n/* and; another */", {}},
      {"CREATE RULE r AS ON INSERT TO t DO ALSO (INSERT INTO l VALUES (1); INSERT INTO l VALUES (2)); SELECT 3",
       {"CREATE RULE r AS ON INSERT TO t DO ALSO (INSERT INTO l VALUES (1); INSERT INTO l VALUES (2))", "SELECT 3"}},
      {"SELECT 'open;", {"SELECT 'open;"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    EXPECT_EQ(TSQLScriptData::SplitStatements(QString::fromUtf8(c.Script)), c.Statements);
  }
}

class TSQLScriptDataTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    noxGlobals->Run(QStringLiteral("CREATE TABLE Skript (Nr integer PRIMARY KEY, Text citext)"));
  }

  QString Rows()
  {
    return Value(QStringLiteral("SELECT COALESCE(string_agg(Nr::text, ',' ORDER BY Nr), '') FROM Skript")).toString();
  }

  TSQLScriptData fScript;
  TTestRoles fRoles; // ends after the test's database
};

const QString kScript = QStringLiteral("INSERT INTO Skript VALUES (1, 'eins; zwei');\n"
                                       "INSERT INTO Skript VALUES (2, 'zwei');\n"
                                       "INSERT INTO Skript VALUES (1, 'doppelt');\n"
                                       "INSERT INTO Skript VALUES (3, 'drei');");

TEST_F(TSQLScriptDataTest, StopsAtTheFirstFailingStatementAndKeepsNothingOfTheScript)
{
  fScript.ExecSQLBatchDirect(QStringLiteral("INSERT INTO Skript VALUES (7, 'a'); UPDATE Skript SET Text = 'b;c'"));
  EXPECT_FALSE(fScript.Error());
  EXPECT_EQ(Value(QStringLiteral("SELECT Text FROM Skript WHERE Nr = 7")).toString(), QStringLiteral("b;c"));
  EXPECT_FALSE(noxGlobals->InTransaction());
  noxGlobals->Run(QStringLiteral("DELETE FROM Skript"));

  // The third statement fails: the two before it go back with it, the fourth never runs.
  const auto e = ExpectThrows<ENoxDatabaseError>([&] { fScript.ExecSQLBatchDirect(kScript); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->SqlState(), QStringLiteral("23505"));
  EXPECT_TRUE(fScript.Error());
  EXPECT_EQ(Rows(), QString());
  EXPECT_FALSE(noxGlobals->InTransaction());

  // The next script starts afresh.
  fScript.ExecSQLBatchDirect(QStringLiteral("INSERT INTO Skript VALUES (4, 'vier')"));
  EXPECT_FALSE(fScript.Error());
  EXPECT_EQ(Rows(), QStringLiteral("4"));
}

TEST_F(TSQLScriptDataTest, InTheCallersTransactionAFailureTakesBackOnlyTheScript)
{
  {
    TTransactionScope transaction(*noxGlobals);
    noxGlobals->Run(QStringLiteral("INSERT INTO Skript VALUES (9, 'vom Aufrufer')"));
    fScript.ExecSQLBatchDirect(QStringLiteral("INSERT INTO Skript VALUES (5, 'fünf')"));
    EXPECT_THROW(fScript.ExecSQLBatchDirect(kScript), ENoxDatabaseError);
    EXPECT_FALSE(noxGlobals->TransactionFailed());
    transaction.Commit();
  }
  EXPECT_EQ(Rows(), QStringLiteral("5,9"));

  // A caller that rolls back takes a successful script with it.
  {
    TTransactionScope transaction(*noxGlobals);
    fScript.ExecSQLBatchDirect(QStringLiteral("INSERT INTO Skript VALUES (6, 'sechs')"));
  }
  EXPECT_EQ(Rows(), QStringLiteral("5,9"));
}

// Whether the role exists, its password is stored as a SCRAM verifier, and of which of the
// program's groups it is a member.
QString RoleState(const QString& name)
{
  return Value(
             QStringLiteral(
                 "SELECT CASE WHEN rolpassword LIKE 'SCRAM-SHA-256$%' THEN 'scram' ELSE 'other' END "
                 "|| CASE WHEN rolcanlogin THEN ' login' ELSE '' END "
                 "|| CASE WHEN rolsuper OR rolcreaterole OR rolcreatedb THEN ' admin' ELSE '' END "
                 "|| COALESCE((SELECT ' ' || string_agg(g.rolname, ' ' ORDER BY g.rolname) FROM pg_auth_members m "
                 "JOIN pg_roles g ON g.oid = m.roleid WHERE m.member = a.oid), '') "
                 "|| CASE WHEN has_database_privilege(a.oid, current_database(), 'CONNECT') THEN ' connect' ELSE '' END "
                 "FROM pg_authid a WHERE rolname = ?"),
             {name})
      .toString();
}

TEST_F(TSQLScriptDataTest, NewUserIsAnOrdinaryMemberWithAScramPassword)
{
  const QString name = fRoles.NewName(QStringLiteral("Neu'er Nützer"));
  fScript.NeuenBenutzerAnlegen(name, QStringLiteral("a'b ü1"), fDatabase->Name());
  EXPECT_EQ(RoleState(name), QStringLiteral("scram login pg_read_all_stats zrrole connect"));
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TSQLScriptDataTest, AFailingStepCreatesNothing)
{
  // The name exists already: its memberships and password stay as they were.
  const QString existing = fRoles.Create(QStringLiteral("mirandol_vorhanden"), QString());
  const QString before = RoleState(existing);
  const auto e = ExpectThrows<ENoxDatabaseError>(
      [&] { fScript.NeuenBenutzerAnlegen(existing, QStringLiteral("abcde1"), fDatabase->Name()); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->SqlState(), QStringLiteral("42710"));
  EXPECT_THAT(e->Message().toStdString(), testing::HasSubstr(existing.toStdString()));
  EXPECT_EQ(RoleState(existing), before);

  // A step after the role was made fails: the role goes too.
  const QString name = fRoles.NewName(QStringLiteral("mirandol_halb"));
  EXPECT_THROW(fScript.NeuenBenutzerAnlegen(name, QStringLiteral("abcde1"), QStringLiteral("gibt_es_nicht")),
               ENoxDatabaseError);
  EXPECT_EQ(RoleState(name), QString());
  EXPECT_FALSE(noxGlobals->InTransaction());
}

} // namespace
