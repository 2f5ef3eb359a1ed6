// A session whose connection the server ends (what a restart looks like to the program): the step
// that finds it broken fails once with the German text, the next step opens the connection again
// with the session's settings, and a transaction that was open is reported as failed whole, with
// none of its steps run outside it.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgResult.h"
#include "framework/db/noxTransactionScope.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <functional>

namespace {

class TnoxReconnectTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ExecSQLCommand(Session(), QStringLiteral("CREATE TABLE wv_probe (nr integer)"));
    ExecSQLCommand(Session(), QStringLiteral("GRANT SELECT, INSERT ON wv_probe TO zrrole"));
    fDemo = NewDemoSession();
  }
  void TearDown() override
  {
    fDemo.reset();
    TDatabaseTest::TearDown();
  }

  int Pid() { return ExecSQL(*fDemo, QStringLiteral("SELECT pg_backend_pid()")); }

  // Ends the demo's server session from the owner's, as a restart of the server does, and waits
  // until it is gone.
  void Beenden(int pid)
  {
    ASSERT_EQ(ExecSQLString(Session(), QStringLiteral("SELECT pg_terminate_backend(?, 600000)::text"), {pid}),
              QStringLiteral("true"));
  }

  int Gespeichert() { return ExecSQL(Session(), QStringLiteral("SELECT count(*) FROM wv_probe")); }

  // The settings the program's session makes, as the server has them.
  QString Einstellungen()
  {
    return ExecSQLString(*fDemo, QStringLiteral("SELECT concat_ws('|', current_setting('DateStyle'), "
                                                "current_setting('search_path'), current_setting('mirandol.client', "
                                                "true), current_setting('application_name'))"));
  }

  std::unique_ptr<TnoxGlobals> fDemo;
};

TEST_F(TnoxReconnectTest, TheStepThatFindsTheConnectionLostFailsInGermanAndTheNextReconnects)
{
  const std::pair<const char*, std::function<void(TnoxGlobals&)>> schritte[] = {
      {"Wert", [](TnoxGlobals& s) { ExecSQL(s, QStringLiteral("SELECT 1")); }},
      {"Wert mit Parameter", [](TnoxGlobals& s) { ExecSQL(s, QStringLiteral("SELECT ?::int"), {1}); }},
      {"Zeilen", [](TnoxGlobals& s) { s.Run(QStringLiteral("SELECT 1")); }},
      {"libpq", [](TnoxGlobals& s) { TnoxPgResult(s, QStringLiteral("SELECT 1")); }},
      {"Wächter", [](TnoxGlobals& s) { ReadOnlyRows(s, QStringLiteral("SELECT 1")); }},
      {"Befehl", [](TnoxGlobals& s) { ExecSQLCommand(s, QStringLiteral("INSERT INTO wv_probe VALUES (1)")); }},
  };
  const QString einstellungen = Einstellungen();
  for (const auto& [name, schritt] : schritte) {
    SCOPED_TRACE(name);
    const int alt = Pid();
    Beenden(alt);
    const auto fehler = ExpectThrows<ENoxDatabaseError>([&] { schritt(*fDemo); });
    if (fehler) {
      EXPECT_EQ(fehler->Message(), TnoxGlobals::ConnectionLostText(false));
      EXPECT_EQ(fehler->SqlState(), QStringLiteral("08006"));
    }
    EXPECT_TRUE(fDemo->Connected());
    // the next step runs on a new server session, prepared as the first was
    EXPECT_NO_THROW(schritt(*fDemo));
    EXPECT_NE(Pid(), alt);
    EXPECT_EQ(Einstellungen(), einstellungen);
    EXPECT_FALSE(fDemo->InTransaction());
  }
  // only the command run after the reconnect was stored
  EXPECT_EQ(Gespeichert(), 1);
}

TEST_F(TnoxReconnectTest, ATransactionOpenAtTheLossFailsWholeAndNothingOfItRunsOutsideIt)
{
  const QString verloren = TnoxGlobals::ConnectionLostText(true);
  const auto meldung = [](const std::function<void()>& schritt) {
    try {
      schritt();
    } catch (const ENoxError& e) {
      return e.Message();
    }
    return QString();
  };
  {
    TTransactionScope vorgang(*fDemo);
    ExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO wv_probe VALUES (1)"));
    Beenden(Pid());
    EXPECT_EQ(meldung([&] { ExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO wv_probe VALUES (2)")); }), verloren);
    // the rest of the transaction fails as well: run on a new connection it would be stored alone
    EXPECT_FALSE(TryExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO wv_probe VALUES (3)")));
    EXPECT_EQ(meldung([&] { TTransactionScope teil(*fDemo); }), verloren);
    EXPECT_EQ(meldung([&] { ReadOnlyRows(*fDemo, QStringLiteral("SELECT 1")); }), verloren);
    EXPECT_EQ(meldung([&] { ExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO wv_probe VALUES (4)")); }), verloren);
    EXPECT_EQ(meldung([&] { vorgang.Commit(); }), verloren);
  }
  EXPECT_EQ(Gespeichert(), 0);
  EXPECT_FALSE(fDemo->InTransaction());

  // a nested level open at the loss ends with its transaction, and the next transaction is whole
  {
    TTransactionScope vorgang(*fDemo);
    TTransactionScope teil(*fDemo);
    Beenden(Pid());
    EXPECT_EQ(meldung([&] { ExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO wv_probe VALUES (5)")); }), verloren);
    EXPECT_EQ(meldung([&] { teil.Commit(); }), verloren);
  }
  EXPECT_EQ(ExecSQL(*fDemo, QStringLiteral("SELECT 1")), 1);
  {
    TTransactionScope vorgang(*fDemo);
    ExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO wv_probe VALUES (6)"));
    TTransactionScope teil(*fDemo);
    ExecSQLCommand(*fDemo, QStringLiteral("INSERT INTO wv_probe VALUES (7)"));
    teil.Rollback();
    vorgang.Commit();
  }
  EXPECT_EQ(ExecSQLString(Session(), QStringLiteral("SELECT string_agg(nr::text, ',') FROM wv_probe")),
            QStringLiteral("6"));
}

} // namespace
