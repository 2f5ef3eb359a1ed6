// The data module's routines: version and role tests (with roles of their own on the server), the
// follow-up week, the job-log purge, the report templates written from table Files, the row clone
// while another workstation inserts, the combo-box helpers and the small server and path helpers.

#include "framework/db/noxImplicitSession.h"
#include "shell/VerleihDataUnit.h"

#include "EinsatzTestData.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/ExpectThrow.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/WaitLimit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>
#include <QtCore/QUuid>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QComboBox>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// ---- versions --------------------------------------------------------------------------------

TEST(TVerleihDataVersionTest, ComparesEachPartAsANumber)
{
  struct TCase
  {
    const char* A;
    const char* B;
    bool AtLeast;
  };
  // The first part that differs decides, so 7.0.0 beats 6.999.9999. Compared as text, "6.501.10"
  // would sort below "6.501.9"; the first two cases rule that out.
  for (const TCase& c : {
           TCase{"6.501.10", "6.501.9", true},
           TCase{"6.501.9", "6.501.10", false},
           TCase{"6.501.1", "6.501.1", true},
           TCase{"6.500.99", "6.501.0", false},
           TCase{"6.501", "6.501.0", true}, // a missing build counts 0
           TCase{"6.501", "6.501.1", false},
           TCase{"6.x.5", "6.0.5", true}, // a part that is no number counts 0
           TCase{"6.x.5", "6.1.0", false},
           TCase{"7.0.0", "6.999.9999", true},
       })
    EXPECT_EQ(TVerleihData::IsVersionAtLeast(QString::fromLatin1(c.A), QString::fromLatin1(c.B)), c.AtLeast)
        << c.A << " >= " << c.B;
}

// ---- roles ----------------------------------------------------------------------------------

// Login roles made for one test under unique names; they are dropped again at the end, also when
// the test fails, and the database goes back to its owner first.
class TTestRoles
{
public:
  // Only a reference to the admin session is kept, so that session must outlive this object. The
  // database name goes into the statements unquoted.
  TTestRoles(TnoxGlobals& admin, QString database) : fAdmin(admin), fDatabase(std::move(database)) {}
  ~TTestRoles()
  {
    // An exception leaving a destructor would end the whole test program, so a failed clean-up is
    // reported as a test failure instead. Ownership goes back first because the server refuses to
    // drop a role that still owns a database.
    try {
      fAdmin.Run(QStringLiteral("ALTER DATABASE %1 OWNER TO postgres").arg(fDatabase));
      // Create notes a second name whether or not its statement makes that role, hence IF EXISTS.
      for (auto it = fNames.crbegin(); it != fNames.crend(); ++it)
        fAdmin.Run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(*it));
    } catch (const ENoxError& e) {
      ADD_FAILURE() << e.Message().toStdString();
    }
  }
  // A copy would drop the same roles again when destroyed, possibly while the original still needs
  // them.
  TTestRoles(const TTestRoles&) = delete;
  TTestRoles& operator=(const TTestRoles&) = delete;

  // A new name; `statement` creates it with %1 standing for the name and %2 for the database. A
  // second role may be made as %1_e.
  QString Create(const QString& statement)
  {
    // The name is lower case because the server folds unquoted names in CREATE ROLE, but not the
    // user name given at login; with capitals the two would differ.
    const QString name = QStringLiteral("vd_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12)).toLower();
    // Both names are noted before anything runs, so a statement that fails halfway still has its
    // roles dropped by the destructor.
    fNames << name << name + QStringLiteral("_e");
    // Each part between semicolons runs as a statement of its own, so "CREATE ROLE %1 LOGIN; ALTER
    // DATABASE %2 OWNER TO %1" becomes two calls. A semicolon inside a literal would be cut as
    // well.
    for (const QString& part : statement.arg(name, fDatabase).split(QLatin1Char(';'), Qt::SkipEmptyParts))
      fAdmin.Run(part);
    return name;
  }

private:
  TnoxGlobals& fAdmin;
  QString fDatabase;
  QStringList fNames;
};

class TVerleihDataTest : public TDatabaseTest
{
protected:
  // Opens a second connection to the test's database that differs from the first only in the user.
  // The caller owns it, and it becomes current only through TUseSession.
  std::unique_ptr<TnoxGlobals> SessionAs(const QString& role) const
  {
    TnoxConnectionParams params = fDatabase->Params();
    params.User = role;
    auto session = std::make_unique<TnoxGlobals>();
    session->Connect(params);
    return session;
  }

  // Its routines take no session argument and work on the current one; the role test below relies
  // on this when it switches sessions around the same object.
  TVerleihData Data;
};

TEST_F(TVerleihDataTest, AdministratorsAreTheOwnerItsMembersAndSuperusersButNoPlainUser)
{
  struct TCase
  {
    const char* Who;
    const char* Statement; // creates role %1 on database %2
    bool Admin;
    bool ZRAdmin;
  };
  for (const TCase& c : {
           TCase{"Eigentümer der Datenbank", "CREATE ROLE %1 LOGIN; ALTER DATABASE %2 OWNER TO %1", true, false},
           TCase{"Mitglied des Eigentümers",
                 "CREATE ROLE %1_e NOLOGIN; ALTER DATABASE %2 OWNER TO %1_e; CREATE ROLE %1 LOGIN IN ROLE %1_e", true,
                 false},
           // a superuser holds the rights of every role, zradmin's too
           TCase{"Superuser", "CREATE ROLE %1 LOGIN SUPERUSER", true, true},
           TCase{"Benutzer des Programms", "CREATE ROLE %1 LOGIN IN ROLE zrrole", false, false},
           TCase{"Produktadministrator", "CREATE ROLE %1 LOGIN IN ROLE zrrole, zradmin", false, true},
       }) {
    SCOPED_TRACE(c.Who);
    // Declared inside the loop and before the session, so that each round ends by closing the
    // role's session, then handing the database back and dropping the roles. The next case thus
    // starts with the ownership undone.
    TTestRoles roles(Session(), fDatabase->Name());
    const std::unique_ptr<TnoxGlobals> session = SessionAs(roles.Create(QString::fromUtf8(c.Statement)));
    // IsAdmin and IsZRAdmin ask about the user of the current session; without this switch they
    // would answer for the test's own user.
    TUseSession use(*session);
    EXPECT_EQ(Data.IsAdmin(), c.Admin);
    EXPECT_EQ(Data.IsZRAdmin(), c.ZRAdmin);
  }
}

// ---- engagements and job log ------------------------------------------------------------------

class TVerleihDataEinsatzTest : public TEinsatzTest
{
protected:
  TVerleihData Data;
};

TEST_F(TVerleihDataEinsatzTest, ProlongedWhenTheNextWeekOfTheNumberIsNotCancelled)
{
  TEinsatzWoche woche;
  NewEinsatz(woche);
  woche.TBWoche = 2;
  woche.TerminVon = QDate(2031, 3, 13);
  const int woche2 = NewEinsatz(woche);
  // The question is always about the week after the one given: week 1 is prolonged because week 2
  // exists, while week 2 has no week 3. Another year or another number does not count.
  EXPECT_TRUE(Data.IsProlongiert(90001, 1, 2031));
  EXPECT_FALSE(Data.IsProlongiert(90001, 2, 2031));
  EXPECT_FALSE(Data.IsProlongiert(90001, 1, 2030));
  EXPECT_FALSE(Data.IsProlongiert(90002, 1, 2031));

  // The cancellation date alone, with the row still in place, is enough to make week 1 count as
  // not prolonged.
  Session().Run(QStringLiteral("UPDATE Einsatz SET Stornodatum = '2031-03-01' WHERE EinsatzID = ?"), {woche2});
  EXPECT_FALSE(Data.IsProlongiert(90001, 1, 2031));
}

TEST_F(TVerleihDataTest, PurgeDeletesOnlyJobLogRowsOlderThanFourteenDays)
{
  // The rows sit close to the limit on both sides: 'alt' is one minute past 14 days, 'knapp' an
  // hour short of it, which leaves room for the test's own running time.
  Session().Run(QStringLiteral(
      "INSERT INTO Protokoll (Titel, Zeitstempel) VALUES "
      "('alt', localtimestamp - interval '14 days 1 minute'), ('sehr alt', localtimestamp - interval '400 days'), "
      "('knapp', localtimestamp - interval '13 days 23 hours'), ('heute', localtimestamp)"));
  ASSERT_GT(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE Zeitstempel < localtimestamp - "
                                      "interval '14 days' AND Titel NOT IN ('alt', 'sehr alt')")),
            0)
      << "the demo data brings old rows of its own";
  // Counted from 13 days, so 'knapp' with its 13 days 23 hours is not included; it is checked by
  // title after the purge.
  const int recent = ExecSQLInt(
      QStringLiteral("SELECT count(*) FROM Protokoll WHERE Zeitstempel >= localtimestamp - interval '13 days'"));

  Data.PurgeUserLog();

  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE Zeitstempel < localtimestamp - interval "
                                      "'14 days'")),
            0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE Titel IN ('knapp', 'heute')")), 2);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Protokoll WHERE Zeitstempel >= localtimestamp - interval "
                                      "'13 days'")),
            recent);
}

// ---- report templates -------------------------------------------------------------------------

class TReportTemplateTest : public TVerleihDataTest
{
protected:
  // The server's localtimestamp is the start of the transaction, so rows added by separate calls
  // get rising times. The tests use the order of these calls as the age of the rows. Name and
  // content are bound as parameters, so quotes, backslashes and wildcards arrive unchanged.
  void AddFile(const QString& name, const QByteArray& data)
  {
    Session().Run(QStringLiteral("INSERT INTO Files (Filepattern, Filename, LastModified, DATA) "
                                 "VALUES ('*.rav', ?, localtimestamp, ?)"),
                  {name, data});
  }
  QString Local(const QString& relative) const { return QDir(Data.ReportPath()).filePath(relative); }
  // A file that cannot be opened gives "<fehlt>", which keeps it apart from an existing but empty
  // file.
  static QByteArray Content(const QString& path)
  {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
  }
  // Looks at the permission bits instead of trying to open the file, so the answer does not depend
  // on the rights of the account running the tests.
  static bool Writable(const QString& path)
  {
    return (QFile::permissions(path) & (QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther))
           != 0;
  }

  // Downloading a whole folder returns an empty string on success and on failure alike; only the
  // errors collected here tell the two apart.
  TFormServicesRecorder Recorder;
};

TEST_F(TReportTemplateTest, WritesTheNewestRowOfEachTargetReadOnlyBelowItsFolder)
{
  AddFile(QStringLiteral("Reports\\Liste.rav"), "alt");
  AddFile(QStringLiteral("Reports\\Ordner\\Teil.rav"), "Teil");
  AddFile(QStringLiteral("Reports\\Liste.rav"), "neu");
  AddFile(QStringLiteral("Reports\\Benutzer\\Eigene.rav"), "eigen");
  AddFile(QStringLiteral("ReportsAlt.rav"), "kein Ordner"); // "\" must be an ordinary character
  // a file of an earlier download is read-only and is replaced all the same
  QDir().mkpath(Data.ReportPath());
  QFile old(Local(QStringLiteral("Liste.rav")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("vorher");
  old.close();
  QFile::setPermissions(old.fileName(), QFileDevice::ReadOwner);

  EXPECT_EQ(Data.DownloadRaveReportTemplates4Quibrant(QString(), false, false), QString());

  EXPECT_EQ(Content(Local(QStringLiteral("Liste.rav"))), "neu");
  EXPECT_EQ(Content(Local(QStringLiteral("Ordner/Teil.rav"))), "Teil");
  EXPECT_EQ(Content(Local(QStringLiteral("Theaterliste.rav"))).left(5), "<?xml") << "the demo's shared template";
  for (const char* path : {"Liste.rav", "Ordner/Teil.rav"})
    EXPECT_FALSE(Writable(Local(QString::fromLatin1(path)))) << path;
  // Names under "Reports\Benutzer\" also start with "Reports\", yet a call with false as second
  // argument must leave them out, while other subfolders such as Ordner are included. The call
  // with true further down fetches them.
  EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("Benutzer/Eigene.rav"))));
  // If the prefix were matched without its backslash, ReportsAlt.rav would be taken for a template
  // and land either beside the report folder or, with the prefix cut off, as Alt.rav inside it.
  EXPECT_FALSE(QFileInfo::exists(QDir(Data.ReportPath()).filePath(QStringLiteral("../ReportsAlt.rav"))));
  EXPECT_FALSE(QFileInfo::exists(Local(QStringLiteral("Alt.rav"))));

  EXPECT_EQ(Data.DownloadRaveReportTemplates4Quibrant(QString(), true, false), QString());
  EXPECT_EQ(Content(Local(QStringLiteral("Benutzer/Eigene.rav"))), "eigen");
  EXPECT_FALSE(Writable(Local(QStringLiteral("Benutzer/Eigene.rav"))));
  EXPECT_TRUE(QFileInfo::exists(Local(QStringLiteral("Benutzer/Dispoliste Anna.rav")))) << "the demo's own template";
  EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(QLatin1Char('|')).toStdString();
}

// A name holding a wildcard or a quote selects only its own row, never a newer one it would match
// as a pattern.
TEST_F(TReportTemplateTest, ANamedTemplateIsMatchedLiterally)
{
  struct TCase
  {
    const char* Name;
    const char* Other; // a newer row the name would match as a LIKE pattern
    bool Benutzer;
  };
  // As a LIKE pattern, "50%.rav" covers "50 Prozent.rav", and in "Mein_%.rav" the underscore takes
  // the blank and the percent sign "Bericht". The name with the quote would meet its .bak
  // neighbour only if the match were open at the end; it also breaks any statement that pastes the
  // name in unescaped.
  for (const TCase& c : {
           TCase{"50%.rav", "50 Prozent.rav", false},
           TCase{"a_b.rav", "axb.rav", false},
           TCase{"O'Neil.rav", "O'Neil.rav.bak", false},
           TCase{"Mein_%.rav", "Mein Bericht.rav", true},
       }) {
    SCOPED_TRACE(c.Name);
    const QString prefix = c.Benutzer ? QStringLiteral("Reports\\Benutzer\\") : QStringLiteral("Reports\\");
    const QString folder = c.Benutzer ? QStringLiteral("Benutzer/") : QString();
    const QString name = QString::fromUtf8(c.Name);
    // The order matters: the other row is added second and is therefore the newer one, so a loose
    // match would prefer it and "fremde Zeile" would turn up in the file.
    AddFile(prefix + name, "eigene Zeile");
    AddFile(prefix + QString::fromUtf8(c.Other), "fremde Zeile");

    // With a name given, the result is the full local path of the file written, unlike the empty
    // string of a whole download.
    const QString path = Data.DownloadRaveReportTemplates4Quibrant(name, c.Benutzer, true);

    EXPECT_EQ(path, Local(folder + name));
    EXPECT_EQ(Content(path), "eigene Zeile");
    EXPECT_FALSE(Writable(path));
    EXPECT_FALSE(QFileInfo::exists(Local(folder + QString::fromUtf8(c.Other))));
  }
  // An unknown name is no error: the result is empty and, as the next check shows, nothing is
  // reported.
  EXPECT_EQ(Data.DownloadRaveReportTemplates4Quibrant(QStringLiteral("gibt es nicht.rav"), false, false), QString());
  EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(TReportTemplateTest, AFailureIsShownAndTheRowsWrittenBeforeStay)
{
  // The two parent steps lead out of the report folder, so this row has to be refused. Being the
  // older one, it is reached only after Gut.rav has been written, which shows that a failure does
  // not take back earlier files.
  AddFile(QStringLiteral("Reports\\..\\..\\ausserhalb.rav"), "boese"); // older: comes last
  AddFile(QStringLiteral("Reports\\Gut.rav"), "gut");

  EXPECT_EQ(Data.DownloadRaveReportTemplates4Quibrant(QString(), false, false), QString());

  // An ASSERT, since the next check reads the first entry and must not run on an empty list.
  ASSERT_EQ(Recorder.Errors.size(), 1);
  EXPECT_TRUE(Recorder.Errors[0].contains(QLatin1String("kann nicht geschrieben werden")))
      << Recorder.Errors[0].toStdString();
  EXPECT_EQ(Content(Local(QStringLiteral("Gut.rav"))), "gut");
  EXPECT_FALSE(QFileInfo::exists(QDir(Data.ReportPath()).filePath(QStringLiteral("../../ausserhalb.rav"))));

  // a database error is shown the same way
  Recorder.Errors.clear();
  // With the column renamed the query itself fails. The routine has to report this through the
  // recorder and return an empty string, not let the exception out.
  Session().Run(QStringLiteral("ALTER TABLE Files RENAME COLUMN DATA TO Inhalt"));
  EXPECT_EQ(Data.DownloadRaveReportTemplates4Quibrant(QStringLiteral("Gut.rav"), false, false), QString());
  EXPECT_EQ(Recorder.Errors.size(), 1);
}

// ---- row clone ----------------------------------------------------------------------------------

TEST_F(TVerleihDataTest, CloneOfAUniqueNameInsertsTheRenamedCopyOnly)
{
  const int rows = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land"));
  // The arguments are table, key column, name column and the key of the row to copy; the result is
  // the key of the copy, or 0 if there is no such row. The prefix "Kopie von " keeps the copy from
  // clashing with the original under a unique name.
  const int id = Data.CloneDataRow(QStringLiteral("Land"), QStringLiteral("LandID"), QStringLiteral("Land"), 1);
  EXPECT_GT(id, 6);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Land FROM Land WHERE LandID = ?"), {id}),
            QStringLiteral("Kopie von Deutschland"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land")), rows + 1);
  // The clone has to close the transaction it opened itself.
  EXPECT_FALSE(Session().InTransaction());

  // no such row: no copy
  EXPECT_EQ(Data.CloneDataRow(QStringLiteral("Land"), QStringLiteral("LandID"), QStringLiteral("Land"), 9999), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land")), rows + 1);
}

// Every column but the key and the ones the server computes is copied; quoted names with capitals
// and blanks work, and so does a key given by the server only.
TEST_F(TVerleihDataTest, CloneCopiesEveryOtherColumnOfATableWithQuotedNames)
{
  // The server refuses explicit values both for a key GENERATED ALWAYS and for a stored computed
  // column, so the clone's insert must leave out Nr and Doppelt. Betrag, Notiz and Doppelt are
  // unquoted and stored in lower case, the other two with their capitals.
  Session().Run(QStringLiteral("CREATE TABLE \"Meine Sätze\" (\"Nr\" integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY, "
                               "\"Name\" citext NOT NULL, Betrag numeric(18,2), Notiz text, "
                               "Doppelt numeric(18,2) GENERATED ALWAYS AS (Betrag * 2) STORED)"));
  Session().Run(
      QStringLiteral("INSERT INTO \"Meine Sätze\" (\"Name\", Betrag, Notiz) VALUES ('Satz', 12.34, 'mit Notiz')"));

  // The table name brings its own quotes, the column names come without, although Nr and Name need
  // them on the server. In the Land tests the same parameters name columns stored in lower case,
  // so both kinds must be found.
  const int id = Data.CloneDataRow(QStringLiteral("\"Meine Sätze\""), QStringLiteral("Nr"), QStringLiteral("Name"), 1);

  ASSERT_EQ(id, 2);
  QSqlQuery row =
      noxGlobals->Run(QStringLiteral("SELECT \"Name\", Betrag, Notiz, Doppelt FROM \"Meine Sätze\" WHERE \"Nr\" = 2"));
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toString(), QStringLiteral("Kopie von Satz"));
  EXPECT_EQ(row.value(1).toString(), QStringLiteral("12.34"));
  EXPECT_EQ(row.value(2).toString(), QStringLiteral("mit Notiz"));
  // Twice 12.34, computed by the server for the new row.
  EXPECT_EQ(row.value(3).toString(), QStringLiteral("24.68"));
}

TEST_F(TVerleihDataTest, AFailingCloneLeavesNothingAndTheCallersTransactionGoesOn)
{
  const int rows = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land"));
  struct TCase
  {
    const char* Why;
    const char* NameField;
    int ID;
  };
  // This first copy succeeds and occupies the name "Kopie von Österreich", so that cloning row 2
  // again hits the unique name.
  Data.CloneDataRow(QStringLiteral("Land"), QStringLiteral("LandID"), QStringLiteral("Land"), 2);
  // 45 characters still fit the column, but the ten of "Kopie von " make it 55, which is too long.
  Session().Run(QStringLiteral("INSERT INTO Land (Land) VALUES (repeat('x', 45))"));
  const int lang = ExecSQLInt(QStringLiteral("SELECT LandID FROM Land WHERE Land = repeat('x', 45)"));
  for (const TCase& c : {
           TCase{"the copy's name exists", "Land", 2},
           TCase{"the copy's name is too long", "Land", lang},
           TCase{"no such column", "Landname", 3},
       }) {
    SCOPED_TRACE(c.Why);
    const int before = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land"));
    ExpectThrows<ENoxDatabaseError>([&] {
      Data.CloneDataRow(QStringLiteral("Land"), QStringLiteral("LandID"), QString::fromLatin1(c.NameField), c.ID);
    });
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land")), before);
    EXPECT_FALSE(Session().InTransaction());
  }

  // inside a caller's transaction only the copy is undone: the caller's row is committed
  const bool external = Session().StartTransaction();
  Session().Run(QStringLiteral("INSERT INTO Land (Land) VALUES ('Schweden')"));
  // After a failed statement the server rejects everything else in a transaction until a rollback.
  // The clone therefore has to return to a savepoint of its own; otherwise the commit below would
  // lose 'Schweden'.
  ExpectThrows<ENoxDatabaseError>(
      [&] { Data.CloneDataRow(QStringLiteral("Land"), QStringLiteral("LandID"), QStringLiteral("Land"), 2); });
  Session().Commit(external);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land WHERE Land = 'Schweden'")), 1);
  // Three rows more than at the start: the first copy of row 2, the row of 45 characters and
  // 'Schweden'. None of the failed clones left one.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land")), rows + 3);
}

// Another workstation inserts rows into the same table all the while: each clone returns its own
// copy, and no row of the other workstation is renamed.
TEST_F(TVerleihDataTest, CloneWhileAnotherSessionInsertsRenamesOnlyItsOwnRow)
{
  std::atomic<bool> stop{false};
  std::atomic<int> inserted{0};
  std::atomic<bool> failed{false};
  const TnoxConnectionParams params = fDatabase->Params();
  // The thread opens a connection of its own because a Qt database connection may be used only in
  // the thread that created it.
  std::thread other([&] {
    const QString connection = QStringLiteral("vd-andere-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    {
      QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connection);
      db.setHostName(params.Host);
      db.setPort(params.Port);
      db.setDatabaseName(params.Database);
      db.setUserName(params.User);
      if (!db.open()) {
        // Setting stop as well keeps the loop below from running, so the thread still reaches its
        // clean-up and can be joined.
        failed = true;
        stop = true;
      }
      QSqlQuery query(db);
      for (int i = 1; !stop; ++i) {
        if (!query.exec(QStringLiteral("INSERT INTO Land (Land) VALUES ('Fremd %1')").arg(i))) {
          failed = true;
          break;
        }
        ++inserted;
      }
    }
    // The block above has ended by now, so the database and query objects are gone; Qt requires
    // this before a connection is removed.
    QSqlDatabase::removeDatabase(connection);
  });
  // Returns once the count is reached, the other thread has failed or the time limit is over. It
  // reports nothing itself, so the assertions after the join decide whether the inserts really
  // went on.
  const auto waitFor = [&](int count) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    while (inserted < count && !failed && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  };
  waitFor(1);
  const int start = inserted;

  // three generations of copies of the six demo countries: Kopie von Kopie von ...
  QList<QPair<int, QString>> clones;
  // Each generation copies the copy before it, so row 1 gives "Kopie von Deutschland", then "Kopie
  // von Kopie von Deutschland" and so on: 18 clones from six rows, all with different names.
  for (int source = 1; source <= 6; ++source) {
    int id = source;
    QString name = ExecSQLString(QStringLiteral("SELECT Land FROM Land WHERE LandID = ?"), {source});
    for (int generation = 0; generation < 3; ++generation) {
      id = Data.CloneDataRow(QStringLiteral("Land"), QStringLiteral("LandID"), QStringLiteral("Land"), id);
      name = QStringLiteral("Kopie von ") + name;
      clones.append({id, name});
      // the other workstation inserts between every two clones, however the threads are scheduled
      waitFor(inserted + 1);
    }
  }
  const int during = inserted;
  stop = true;
  // Joined before the first ASSERT: a failing ASSERT leaves the function, and destroying a thread
  // that is still joinable ends the program. After the join the insert counter is also final.
  other.join();
  ASSERT_FALSE(failed);
  ASSERT_GT(during, start) << "the other session inserted while the clones ran";

  for (const auto& [id, name] : clones)
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Land FROM Land WHERE LandID = ?"), {id}), name) << id;
  // The two counts together catch a mix-up: had a clone renamed a row of the other session, there
  // would be a copy too many here and a 'Fremd' row too few in the next check.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land WHERE Land LIKE 'Kopie von %'")), clones.size());
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Land WHERE Land ~ '^Fremd [0-9]+$'")), inserted.load());
}

// ---- combo boxes and helpers ------------------------------------------------------------------

TEST_F(TVerleihDataTest, ComboBoxListsTheRowsAfterTheNoChoiceEntryAndSelectsByID)
{
  QComboBox combo;
  combo.addItem(QStringLiteral("von vorher"), 77);
  // The query must deliver its columns under the names ID and Bezeichnung. The entry put in before
  // has to disappear: three rows and the no-choice entry make four, with the ids 2, 4 and 6 at
  // positions 1 to 3.
  TVerleihData::FillComboBox(&combo, QStringLiteral("SELECT LandID AS ID, Land AS Bezeichnung FROM Land "
                                                    "WHERE LandID IN (2, 4, 6) ORDER BY LandID"));
  ASSERT_EQ(combo.count(), 4);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("<keine Auswahl>"));
  EXPECT_EQ(combo.itemText(1), QStringLiteral("Österreich"));
  EXPECT_EQ(combo.itemData(3).toInt(), 6);
  EXPECT_EQ(combo.currentIndex(), 0);
  // The no-choice entry carries the id 0, so setting the id 0 further down selects it again.
  EXPECT_EQ(TVerleihData::ComboBoxGetID(&combo), 0);

  // The result is the position selected, not the id: id 4 stands at position 2.
  EXPECT_EQ(TVerleihData::ComboBoxSetID(&combo, 4), 2);
  EXPECT_EQ(TVerleihData::ComboBoxGetID(&combo), 4);
  EXPECT_EQ(TVerleihData::ComboBoxSetID(&combo, 5), 2) << "no entry with the id: the selection stays";
  EXPECT_EQ(TVerleihData::ComboBoxGetID(&combo), 4);
  EXPECT_EQ(TVerleihData::ComboBoxSetID(&combo, 0), 0);
  combo.addItem(QStringLiteral("noch einmal USA"), 4);
  EXPECT_EQ(TVerleihData::ComboBoxSetID(&combo, 4), 2) << "the first entry with the id";

  // An empty statement is not sent to the server; the box is left with the no-choice entry alone.
  TVerleihData::FillComboBox(&combo, QString());
  ASSERT_EQ(combo.count(), 1);
  EXPECT_EQ(combo.itemText(0), QStringLiteral("<keine Auswahl>"));
  EXPECT_EQ(combo.currentIndex(), 0);

  ExpectThrows<ENoxDatabaseError>([&] { TVerleihData::FillComboBox(&combo, QStringLiteral("SELECT * FROM Fehlt")); });
  EXPECT_EQ(combo.count(), 1);
}

TEST_F(TVerleihDataTest, ServerTimePathsAndSmallHelpers)
{
  // Both times come from the server, so a workstation clock that is off cannot upset the
  // comparison.
  const QDateTime before = ExecSQLDateTime(QStringLiteral("SELECT localtimestamp"));
  const QDateTime now = Data.ServerNow();
  EXPECT_LE(before, now);
  EXPECT_LT(before.msecsTo(now), 60000);
  EXPECT_EQ(Data.ServerDate(), ExecSQLDateTime(QStringLiteral("SELECT current_date::timestamp")).date());

  // country 1 starts its play week on Thursday
  const QDateTime woche = Data.AktuelleSpielwoche();
  EXPECT_EQ(woche.date().dayOfWeek(), Qt::Thursday);
  // Together with the next check this pins the latest Thursday up to today: on a Thursday it is
  // today itself, on a Wednesday it lies six days back.
  EXPECT_LE(woche.date(), Data.ServerDate());
  EXPECT_GT(woche.date().addDays(7), Data.ServerDate());

  EXPECT_EQ(QDir(Data.LocalPath()), QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
  // Without a trailing slash, so whoever builds a path from it has to add the separator.
  EXPECT_FALSE(Data.LocalPath().endsWith(QLatin1Char('/')));
  EXPECT_EQ(QFileInfo(Data.ReportPath()).fileName(), QStringLiteral("Reports"));
  EXPECT_EQ(QDir(QFileInfo(Data.ReportPath()).path()), QDir(GetUserDataFolder()));

  // The statement is used as a subselect here, so it must stay a single SELECT without a closing
  // semicolon.
  EXPECT_GT(ExecSQLInt(QStringLiteral("SELECT count(*) FROM (") + Data.VerleihListSQL() + QStringLiteral(") v")), 0);

  // This call returns the query's value as a number; ExecSQLDirectDLL below runs a statement for
  // its effect and lets a database error through as an exception.
  EXPECT_EQ(Data.ExecSQLDLL(QStringLiteral("SELECT count(*) FROM Land WHERE LandID <= 3")), 3);
  Data.ExecSQLDirectDLL(QStringLiteral("UPDATE Land SET Land = 'Dänemark (DK)' WHERE LandID = 5"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Land FROM Land WHERE LandID = 5")), QStringLiteral("Dänemark (DK)"));
  ExpectThrows<ENoxDatabaseError>([&] { Data.ExecSQLDirectDLL(QStringLiteral("UPDATE Fehlt SET x = 1")); });

  // Expected are braces around lower-case hex digits in groups of 8, 4, 4, 4 and 12, and a new
  // value on every call.
  const QString guid = TVerleihData::CreateGUID();
  EXPECT_TRUE(
      QRegularExpression(QStringLiteral("^\\{[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}\\}$")).match(guid).hasMatch())
      << guid.toStdString();
  EXPECT_NE(TVerleihData::CreateGUID(), guid);
}

} // namespace
