// The session object: its stores, login values, customer flags and the process-wide transactions
// against the real server.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <memory>

namespace {

// Exercises TnoxGlobals in two settings. The first tests build a bare session without a connection
// and check what it keeps or derives in memory or in the settings store. The later ones use a
// fixture that creates the table Probe in a test database, and judge transactions by the rows left
// in it. Free functions such as ExecSQL and Insert take no session argument, so they run on the
// implicit one, which TUseSession switches for a block. The value returned by StartTransaction has
// to be handed back to Commit or Rollback, as it tells which level is ended.
TEST(TnoxGlobalsStore, NameWithEqualsSignRoundTripsUnderMarker)
{
  TnoxGlobals session;
  session.SetString(QStringLiteral("a=b"), QStringLiteral("wert=1"));
  EXPECT_EQ(session.GetString(QStringLiteral("a=b")), QStringLiteral("wert=1"));
  // Each entry is a line of name, equals sign and value, so an equals sign inside the name is
  // swapped for the marker. The one in the value can stay, because the first plain equals sign
  // ends the name.
  EXPECT_EQ(session.Text(), QStringLiteral("a<---!!!GLEICH---!!!>b=wert=1"));
  // Without the marker the line would read a=b=wert=1, and a lookup of "a" would wrongly find
  // "b=wert=1".
  EXPECT_TRUE(session.GetString(QStringLiteral("a")).isEmpty());
}

TEST(TnoxGlobalsStore, EmptyValueRemovesAndRepeatedValueKeepsOneLine)
{
  TnoxGlobals session;
  session.SetServername(QStringLiteral("db1"));
  session.SetServername(QStringLiteral("db1"));
  session.SetDatenbankname(QStringLiteral("zrtest"));
  EXPECT_EQ(session.Text(), QStringLiteral("Servername=db1\nDatenbankname=zrtest"));
  // Setting an empty value takes out the whole line, so the text does not keep a bare
  // "Servername=".
  session.SetServername(QString());
  EXPECT_EQ(session.Text(), QStringLiteral("Datenbankname=zrtest"));
  EXPECT_TRUE(session.Servername().isEmpty());
  // names are found without regard to case, as the login values are read under several spellings
  EXPECT_EQ(session.GetString(QStringLiteral("DATENBANKNAME")), QStringLiteral("zrtest"));
}

TEST(TnoxGlobalsStore, PointersCarryTheirObjects)
{
  TnoxGlobals session;
  QObject a;
  QObject b;
  EXPECT_EQ(session.GetPointer(QStringLiteral("Connection")), nullptr);
  session.SetPointer(QStringLiteral("Connection"), &a);
  // A second pointer under the same name replaces the first. Both objects live on the stack, so
  // the session may only hold their addresses and must not delete them.
  session.SetPointer(QStringLiteral("Connection"), &b);
  EXPECT_EQ(session.GetPointer(QStringLiteral("connection")), &b);
}

TEST(TnoxGlobalsStore, MetaConnectionIsKeptBesideTheConnection)
{
  TnoxGlobals session;
  EXPECT_FALSE(session.MetaConnection().isValid());
  // addDatabase only registers the connection and loads its driver, nothing is opened. isValid
  // therefore tells here whether a driver is present, not whether a server answers.
  session.SetMetaConnection(QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("meta-test")));
  EXPECT_EQ(session.MetaConnection().connectionName(), QStringLiteral("meta-test"));
  EXPECT_TRUE(session.MetaConnection().isValid());
  EXPECT_FALSE(session.Connection().isValid());
  QSqlDatabase::removeDatabase(QStringLiteral("meta-test"));
}

// An area's memory for one session lasts while it is asked for with that session, and starts
// afresh for a new one, also one made after the first ended.
TEST(TnoxGlobalsValues, SessionMemoryStartsAfreshForEveryNewSession)
{
  // The defaults 0 and true are what a fresh session has to show. The test stores 6 and false,
  // which differ from both, so anything carried over would be noticed.
  struct TMerker
  {
    int Wochen = 0;
    bool Exportieren = true;
  };
  TnoxSessionMemory<TMerker> memory;
  auto first = std::make_unique<TnoxGlobals>();
  memory.For(*first) = TMerker{6, false};
  EXPECT_EQ(memory.For(*first).Wochen, 6);
  EXPECT_NE(first->Serial(), 0u);
  TnoxGlobals second;
  EXPECT_NE(second.Serial(), first->Serial());
  EXPECT_EQ(memory.For(second).Wochen, 0);
  EXPECT_TRUE(memory.For(second).Exportieren);
  memory.For(second).Wochen = 3;
  first.reset();
  // Made after the first session ended and after the second stored 3, so reading 0 shows that
  // neither the 6 nor the 3 was handed on.
  TnoxGlobals third;
  EXPECT_EQ(memory.For(third).Wochen, 0);
}

TEST(TnoxGlobalsValues, ProgramVersionWithMinor)
{
  TnoxGlobals session;
  session.SetProgrammversion(QStringLiteral("6.501.1"));
  // The short form keeps the first digit of the second part, so 6.501.1 gives 6.5, followed by the
  // full version in brackets.
  EXPECT_EQ(session.VersionWithMinor(), QStringLiteral("6.5 (v6.501.1)"));
  // A text stored under this name wins over the derived one, and setting the program version again
  // does not replace it.
  session.SetString(QStringLiteral("ProgrammversionWithMinor"), QStringLiteral("unverändert"));
  session.SetProgrammversion(QStringLiteral("6.501.1"));
  EXPECT_EQ(session.VersionWithMinor(), QStringLiteral("unverändert"));
}

// One row of the parameterized test: a customer number and the invoice number mode and flags that
// must follow from it.
struct TCustomerCase
{
  int Nummer;
  noxRechnungsnummerModus Modus;
  bool Demo;
  bool Datacenter;
};

// Needs no database, since mode, flags and names follow from the number alone.
class TnoxGlobalsCustomer : public ::testing::TestWithParam<TCustomerCase>
{};

TEST_P(TnoxGlobalsCustomer, NumberSetsModeAndFlags)
{
  const TCustomerCase& c = GetParam();
  TnoxGlobals session;
  session.SetNoxKundennummer(c.Nummer);
  EXPECT_EQ(session.noxKundennummer(), c.Nummer);
  EXPECT_EQ(session.RechnungsnummerModus(), c.Modus);
  EXPECT_EQ(session.ZRDemo(), c.Demo);
  EXPECT_EQ(session.ZRDatacenterKunde(), c.Datacenter);
  if (c.Demo) {
    EXPECT_EQ(session.Verleihname(), QStringLiteral("Mirandol Demo"));
    EXPECT_EQ(session.Verleihkurzname(), QStringLiteral("Demo Verleih"));
  } else {
    EXPECT_FALSE(session.Verleihname().isEmpty());
  }
}

// 15 is the one row with the mode Verleih, 0 and 99 are demo numbers, 9 sets only the datacenter
// flag and 7 sets neither flag. The number becomes part of the test's name, for example Kunde15,
// so it must not occur twice.
INSTANTIATE_TEST_SUITE_P(Numbers, TnoxGlobalsCustomer,
                         ::testing::Values(TCustomerCase{15, noxRechnungsnummerModus::Verleih, false, true},
                                           TCustomerCase{0, noxRechnungsnummerModus::Jahr, true, false},
                                           TCustomerCase{9, noxRechnungsnummerModus::Jahr, false, true},
                                           TCustomerCase{7, noxRechnungsnummerModus::Jahr, false, false},
                                           TCustomerCase{99, noxRechnungsnummerModus::Jahr, true, false}),
                         [](const auto& c) { return "Kunde" + std::to_string(c.param.Nummer); });

TEST(TnoxGlobalsValues, RolesAndDatabaseCompareWithoutCase)
{
  TnoxGlobals session;
  // Rolelist hands out the session's own list, so a role can be added without a login. With a copy
  // the next check would fail.
  session.Rolelist().append(QStringLiteral("ZRADMIN"));
  EXPECT_TRUE(session.IsMemberOf(QStringLiteral("zradmin")));
  EXPECT_FALSE(session.IsMemberOf(QStringLiteral("db_owner")));
  session.SetDatenbankname(QStringLiteral("ZRKino"));
  EXPECT_TRUE(session.IsDatabase(QStringLiteral("zrkino")));
  session.SetUserIsAdmin(true);
  EXPECT_TRUE(session.UserIsZRAdmin());
}

TEST(TnoxGlobalsValues, AutoProlongationIsStoredAndClearsApproval)
{
  TnoxGlobals session;
  // Set beforehand so that the reset by SetAutoProlongation can be seen.
  session.AutoProlongationApproved = true;
  session.SetAutoProlongation(true);
  EXPECT_FALSE(session.AutoProlongationApproved);
  // A separate QSettings object with the same organisation and application name reads the value
  // back, which shows that it was stored outside the session.
  QSettings settings(QStringLiteral("Brasko"), QStringLiteral("Mirandol"));
  EXPECT_TRUE(settings.value(QStringLiteral("Einstellungen/AutoProlongation")).toBool());
}

// ---- transactions against the server -------------------------------------------------------

class TnoxGlobalsTransaction : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // citext makes the unique key ignore case, so "EINS" collides with "eins". The identity column
    // numbers the rows as they are inserted, which lets later tests list the names in that order.
    ExecSQLCommand(QStringLiteral("CREATE TABLE Probe (ProbeID integer GENERATED BY DEFAULT AS IDENTITY "
                                  "PRIMARY KEY, Name citext NOT NULL UNIQUE)"));
  }
  // Runs on the implicit session, so inside an open transaction it would count that transaction's
  // unsaved rows too.
  static int Count() { return ExecSQL(QStringLiteral("SELECT count(*) FROM Probe")); }
  static void Insert(const QString& name)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Probe (Name) VALUES (?)"), {name});
  }
};

TEST_F(TnoxGlobalsTransaction, NestedCommitKeepsOuterOpenAndOuterRollbackUndoesAll)
{
  // Returns whether a transaction was already open: false for the outermost level, true for a
  // nested one.
  EXPECT_FALSE(Session().StartTransaction());
  Insert(QStringLiteral("aussen"));
  const bool nested = Session().StartTransaction();
  EXPECT_TRUE(nested);
  Insert(QStringLiteral("innen"));
  Session().Commit(nested);
  EXPECT_TRUE(Session().InTransaction());
  // False ends the whole transaction. "innen" goes as well, although its own level was committed,
  // because a nested commit only hands its work to the level above.
  Session().Rollback(false);
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(Count(), 0);
}

TEST_F(TnoxGlobalsTransaction, InnerFailureRollsBackOnlyItsOwnWork)
{
  const bool outer = Session().StartTransaction();
  Insert(QStringLiteral("eins"));
  const bool nested = Session().StartTransaction();
  // The second insert throws, so the commit in this block is not reached and the nested level is
  // still open afterwards.
  const auto duplicate = ExpectThrows<ENoxDatabaseError>([&] {
    Insert(QStringLiteral("zwei"));
    Insert(QStringLiteral("EINS")); // unique without regard to case: fails
    Session().Commit(nested);
  });
  ASSERT_TRUE(duplicate);
  // 23505 is PostgreSQL's code for a unique violation.
  EXPECT_EQ(duplicate->SqlState(), QStringLiteral("23505"));
  // After an error PostgreSQL refuses further statements in the transaction until the failed part
  // is rolled back. Undoing the nested level drops "zwei" and makes the insert of "drei" possible,
  // while "eins" stays.
  Session().Rollback(nested);
  Insert(QStringLiteral("drei"));
  Session().Commit(outer);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Name::text, ',' ORDER BY ProbeID) FROM Probe")),
            QStringLiteral("eins,drei"));
}

TEST_F(TnoxGlobalsTransaction, CommitAfterFailedStatementRaisesAndSavesNothing)
{
  const bool outer = Session().StartTransaction();
  Insert(QStringLiteral("eins"));
  EXPECT_THROW(Insert(QStringLiteral("eins")), ENoxDatabaseError);
  EXPECT_TRUE(Session().TransactionFailed());
  // PostgreSQL answers a COMMIT of a failed transaction with a rollback and no error, so Commit
  // has to raise on its own or the loss would pass unnoticed. The transaction is over all the
  // same, as the next check shows.
  EXPECT_THROW(Session().Commit(outer), ENoxError);
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(Count(), 0);
}

TEST_F(TnoxGlobalsTransaction, NestedCommitOfFailedWorkRaises)
{
  const bool outer = Session().StartTransaction();
  const bool nested = Session().StartTransaction();
  Insert(QStringLiteral("eins"));
  EXPECT_THROW(Insert(QStringLiteral("eins")), ENoxDatabaseError);
  // The failure must surface at the nested level already, before the outer level could take the
  // work for saved.
  EXPECT_THROW(Session().Commit(nested), ENoxDatabaseError);
  Session().Rollback(outer);
  EXPECT_EQ(Count(), 0);
}

TEST_F(TnoxGlobalsTransaction, TolerableFailureKeepsTransactionUsable)
{
  const bool outer = Session().StartTransaction();
  Insert(QStringLiteral("eins"));
  // Reports the duplicate as false instead of throwing, and undoes only its own statement.
  // Otherwise the next insert and the commit would fail too.
  EXPECT_FALSE(TryExecSQLCommand(QStringLiteral("INSERT INTO Probe (Name) VALUES ('eins')")));
  EXPECT_TRUE(TryExecSQLCommand(QStringLiteral("INSERT INTO Probe (Name) VALUES ('zwei')")));
  Session().Commit(outer);
  EXPECT_EQ(Count(), 2);
}

TEST_F(TnoxGlobalsTransaction, ScopeEndsExactlyItsOwnLevel)
{
  {
    // Stands for a caller that already has a transaction open, so each scope below is a nested
    // level and must leave this one open.
    TTransactionScope caller(*noxGlobals);
    {
      TTransactionScope level(*noxGlobals);
      Insert(QStringLiteral("eins"));
      {
        TTransactionScope kept(*noxGlobals);
        Insert(QStringLiteral("zwei"));
        kept.Commit();
      }
      try {
        TTransactionScope unwound(*noxGlobals);
        Insert(QStringLiteral("drei"));
        // The scope is destroyed without a commit while the exception unwinds, which rolls back
        // "drei" only.
        throw ENoxError(QStringLiteral("Abbruch"));
      } catch (const ENoxError&) {
      }
      {
        TTransactionScope undone(*noxGlobals);
        Insert(QStringLiteral("vier"));
        undone.Rollback();
        // A repeated rollback must do nothing. If it ended one more level, "eins" and "zwei" would
        // be lost.
        undone.Rollback(); // the level above keeps its work
      }
      level.Commit();
    }
    EXPECT_TRUE(Session().InTransaction());
    caller.Commit();
  }
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Name::text, ',' ORDER BY ProbeID) FROM Probe")),
            QStringLiteral("eins,zwei"));
}

TEST_F(TnoxGlobalsTransaction, TwoSessionsEachReadBackTheirOwnKey)
{
  std::unique_ptr<TnoxGlobals> other = NewSession();
  int first = 0;
  int second = 0;
  {
    TUseSession use(Session());
    // Left open beyond this block, so the other session's insert falls between this session's
    // insert and its reading of the key.
    Session().StartTransaction();
    Insert(QStringLiteral("von eins"));
  }
  {
    TUseSession use(*other);
    other->StartTransaction();
    // The name must differ from the first one. An equal name would wait for the first session's
    // open transaction, which only this same thread can end.
    Insert(QStringLiteral("von zwei"));
    second = GetIdentCurrent(QStringLiteral("Probe"));
    other->Commit(false);
  }
  {
    TUseSession use(Session());
    // Must still give the key of "von eins", although the other session has drawn a later one
    // since. A value shared by the whole server would return the second key here.
    first = GetIdentCurrent(QStringLiteral("Probe"));
    Session().Commit(false);
  }
  EXPECT_NE(first, second);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Name FROM Probe WHERE ProbeID = ?"), {first}),
            QStringLiteral("von eins"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Name FROM Probe WHERE ProbeID = ?"), {second}),
            QStringLiteral("von zwei"));
}

TEST_F(TnoxGlobalsTransaction, IdentCurrentWithoutInsertRaises)
{
  // Without a table name the answer is -1 and no error.
  EXPECT_EQ(GetIdentCurrent(QString()), -1);
  // The table exists, but this session has inserted nothing into it, so it has no key to report.
  EXPECT_THROW(GetIdentCurrent(QStringLiteral("Probe")), ENoxDatabaseError);
}

TEST_F(TnoxGlobalsTransaction, ServerSessionIsPrepared)
{
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT current_setting('application_name')::varchar")),
            QStringLiteral("Mirandol"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT fnHostName()")), QStringLiteral("testhost"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT current_setting('search_path')::varchar")),
            QStringLiteral("public, dbo"));
  // German date literals are read day first
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT '03.02.2024'::date")).date(), QDate(2024, 2, 3));
  // no statement waits for the compiler: a wide one spent seconds there
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT current_setting('jit')::varchar")), QStringLiteral("off"));
}

TEST_F(TnoxGlobalsTransaction, ASuccessfulConnectOpensOneServerSession)
{
  // The server counts the sessions of this database; an ended session reports itself as it ends.
  const auto sessions = [] {
    ExecSQLCommand(QStringLiteral("SELECT pg_stat_force_next_flush()"));
    return ExecSQL(QStringLiteral("SELECT sessions::int FROM pg_stat_database WHERE datname = current_database()"));
  };
  const int before = sessions();
  {
    // The inner block ends this session before the waiting starts, because its end is what brings
    // the count up to date.
    TnoxGlobals other;
    other.Connect(fDatabase->Params());
    EXPECT_TRUE(other.Connected());
  }
  // Waits until the count has moved and then stayed for a while.
  int counted = sessions();
  QElapsedTimer waited;
  waited.start();
  // The first pass starts the quiet period, since the timer is not valid yet, and each change of
  // the count starts it again. The loop ends once the count is above the old one and unchanged for
  // 500 ms, so a second server session reported a little later is still counted. With no change at
  // all it gives up after 10 seconds.
  for (QElapsedTimer still; !waited.hasExpired(10000);) {
    QThread::msleep(20);
    const int now = sessions();
    if (now != counted || !still.isValid()) {
      counted = now;
      still.start();
    } else if (now > before && still.hasExpired(500)) {
      break;
    }
  }
  EXPECT_EQ(counted - before, 1);
}

TEST_F(TnoxGlobalsTransaction, PostingLimitsComeFromDB)
{
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = NULL, MinBuchungsdatumZahlung = NULL"));
  // NULL in the column comes back as an invalid date, meaning no limit is set.
  EXPECT_FALSE(Session().MinBuchungsdatum().isValid());
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = DATE '2024-02-01', "
                                "MinBuchungsdatumZahlung = DATE '2024-03-01'"));
  // The same session sees the new value at once, so the limits must be read from the table on each
  // call and not kept from the first one.
  EXPECT_EQ(Session().MinBuchungsdatum(), QDate(2024, 2, 1));
  EXPECT_EQ(Session().MinBuchungsdatumZahlung(), QDate(2024, 3, 1));
}

TEST_F(TnoxGlobalsTransaction, InterestValuesComeCheckedFromCompanyOne)
{
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.08, VerzugszinsAb = 2.19 WHERE VerleihID = 1"));
  // 0.08 is 80000 millionths, and 2.19 below is 219 cents. Both are compared as whole units, so no
  // rounding can hide a difference.
  EXPECT_EQ(Session().Verzugszinssatz(), TnoxSatz::FromMillionths(80000));
  EXPECT_EQ(Session().VerzugszinsAb(), TnoxBetrag::FromCents(219));
  // every stored place of the rate, as the numeric holds it
  for (const char* satz : {"0.0812", "0.05125", "0.087125", "0.999999"}) {
    ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = ?::numeric WHERE VerleihID = 1"),
                   {QString::fromLatin1(satz)});
    EXPECT_EQ(Session().Verzugszinssatz(), TnoxSatz::FromText(QString::fromLatin1(satz))) << satz;
  }
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0, VerzugszinsAb = 0 WHERE VerleihID = 1"));
  EXPECT_EQ(Session().Verzugszinssatz(), TnoxSatz());

  // a column that is no number is refused by the server's cast, not read as some number
  ExecSQLCommand(QStringLiteral("ALTER TABLE Verleih RENAME COLUMN VerzugszinsAb TO VerzugszinsAbAlt"));
  // The new column takes the old name but holds text with a decimal comma, which PostgreSQL does
  // not accept as a number.
  ExecSQLCommand(QStringLiteral("ALTER TABLE Verleih ADD COLUMN VerzugszinsAb citext DEFAULT '2,19'"));
  EXPECT_THROW(Session().VerzugszinsAb(), ENoxError);

  // without company record 1 there is no rate to read, not a rate of 0
  ExecSQLCommand(QStringLiteral("SET session_replication_role = replica"));
  ExecSQLCommand(QStringLiteral("DELETE FROM Verleih WHERE VerleihID = 1"));
  EXPECT_THROW(Session().Verzugszinssatz(), ENoxError);
  EXPECT_THROW(Session().VerzugszinsAb(), ENoxError);
}

TEST_F(TnoxGlobalsTransaction, RestrictedUserSeesOnlyPermittedDistributors)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO Verleih (VerleihID, VName, VKurzname, IsVerleih) "
                                "VALUES (42, 'Zweiundvierzig Verleih', 'Z42', 1)"));
  // distributor 8 and its login "jxxerqmqfvhvxylpw" come with the demo data
  for (const char* login : {"nhmbqsqznhnidlul"}) {
    // roles belong to the whole server: another test may have created them already
    ExecSQLCommand(
        QStringLiteral("DO $$ BEGIN CREATE ROLE %1 LOGIN; EXCEPTION WHEN duplicate_object OR unique_violation "
                       "THEN NULL; END $$")
            .arg(QLatin1String(login)));
    // Kept apart from creating the role: the role may be left from another test, but the rights on
    // these tables belong to this database and are needed each time.
    ExecSQLCommand(QStringLiteral("GRANT SELECT ON Verleih, DB TO %1").arg(QLatin1String(login)));
  }
  // Read from the table, so the expected full list follows whatever the demo data contains,
  // including the new distributor 42.
  const QString all = ExecSQLString(
      QStringLiteral("SELECT string_agg(VerleihID::text, ',' ORDER BY VerleihID) FROM Verleih WHERE IsVerleih = 1"));
  // Each restricted login is limited only under its own customer number, 0 for the first and 17
  // for the second. With the numbers exchanged, and for postgres, the full list is expected.
  const struct
  {
    const char* Login;
    int Kunde;
    const char* Permitted;
    QString Listed;
  } cases[] = {
      {"jxxerqmqfvhvxylpw", 0, "8", QStringLiteral("8")},
      {"nhmbqsqznhnidlul", 17, "42", QStringLiteral("42")},
      {"jxxerqmqfvhvxylpw", 17, "", all},
      {"nhmbqsqznhnidlul", 0, "", all},
      {"postgres", 0, "", all},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Login) + " / " + std::to_string(c.Kunde));
    // the installation's customer number decides, not the one a session was told
    ExecSQLCommand(QStringLiteral("UPDATE DB SET Kundennummer = ?"), {c.Kunde});
    TnoxGlobals session;
    // the demo login's password; the trusted logins are not asked for it
    TnoxConnectionParams params = fDatabase->RestrictedDemoParams();
    params.User = QString::fromLatin1(c.Login);
    session.Connect(params);
    // Tells the session the opposite of what the table holds, 17 for 0 and 0 for 17. If this
    // number decided, the restricted logins would get the wrong list.
    session.SetNoxKundennummer(c.Kunde == 0 ? 17 : 0);
    EXPECT_EQ(session.GetPermittedVerleihIDs(), QString::fromLatin1(c.Permitted));
    // Restricted is expected exactly when the case names a permitted distributor.
    EXPECT_EQ(session.UserIsRestricted(), *c.Permitted != 0);
    QSqlQuery query = session.Run(session.VerleihListSQL());
    QList<int> ids;
    while (query.next())
      ids << query.value(QStringLiteral("ID")).toInt();
    // Sorted as numbers to match the ORDER BY of the expected list, so the test does not depend on
    // the order in which the query delivers its rows.
    std::sort(ids.begin(), ids.end());
    QStringList listed;
    for (int id : ids)
      listed << QString::number(id);
    EXPECT_EQ(listed.join(QLatin1Char(',')), c.Listed);
  }
}

} // namespace
