/*
 * Runs the login against a real PostgreSQL database and judges it by its result code, the windows
 * it shows and the state it leaves in the session and the data module. A test first prepares or
 * damages the database through a separate admin session, then queues the answers to the expected
 * windows, and only then starts the login, which waits in those windows. Tables of cases cover the
 * server's errors, the version check and the server aliases. The alias and address tests at the
 * end work on text and settings alone. Program settings are shared by the tests and are cleared
 * before use.
 */
#include "ModalSequence.h"

#include "app/LoginUnit.h"
#include "app/PasswortFormUnit.h"
#include "app/UpdateFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerleihDataUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_PasswortForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>

#include <atomic>

namespace {

// Roles belong to the whole PostgreSQL server and not to one database, so their names must differ
// between tests and between test processes running side by side. The process id and this counter
// give names such as pw_4711_1, pw_4711_2.
std::atomic<int> gRoleCounter{0};
const QString kRichtig = QStringLiteral("Richtig123");

// A login test: its own database, a password role (a superuser that must give its password, so
// that the checks after the connect can read everything), a data module, and an exit routine that
// records instead of ending the test.
class LoginTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // A successful login remembers user and server in the settings; without this a test would
    // start with what the one before it left.
    ProgramSettings().clear();
    // A session of its own, so that the database can be changed before the login under test
    // connects and the role dropped after it has disconnected.
    fAdmin = NewSession();
    fRole = QStringLiteral("pw_%1_%2").arg(QCoreApplication::applicationPid()).arg(++gRoleCounter);
    // Process ids are used again, so a run that broke off may have left a role of the same name
    // behind.
    Admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(fRole));
    // The membership in mirandol_passwort is what makes the server ask this role for its password;
    // other roles are let in without one.
    Admin(
        QStringLiteral("CREATE ROLE %1 LOGIN SUPERUSER PASSWORD '%2' IN ROLE mirandol_passwort").arg(fRole, kRichtig));
    fData = std::make_unique<TVerleihData>();
    // The routine records the code and returns, so the login carries on after it and still gives
    // its result. It captures this and has to be taken out again before the fixture goes.
    SetExitRoutine([this](int code) { fExitCodes.append(code); });
  }

  void TearDown() override
  {
    SetExitRoutine({});
    fData.reset();
    Session().Disconnect();
    // An exception leaving this point would skip the steps below, so it is turned into a test
    // failure and the cleanup goes on.
    try {
      Admin(QStringLiteral("DROP ROLE IF EXISTS %1").arg(fRole));
    } catch (const ENoxError& e) {
      ADD_FAILURE() << e.what();
    }
    // The admin session is needed for dropping the role and so closes last, but still before the
    // base class cleans up: PostgreSQL refuses to drop a database that has open connections.
    fAdmin.reset();
    TDatabaseTest::TearDown();
  }

  void Admin(const QString& sql) { fAdmin->Run(sql); }
  QString Socket() const { return TTestDatabase::AdminParams().Host; }

  // The command line: "user@database", the server switch and what follows.
  TnoxCommandLine Line(const QString& user, const QStringList& more = {}, const QString& database = {}) const
  {
    // Builds for example: mirandol pw_4711_1@name -s:/folder. The first argument stands for the
    // program's name, and an empty database means the test's own.
    QStringList arguments{QStringLiteral("mirandol"),
                          user + QLatin1Char('@') + (database.isEmpty() ? fDatabase->Name() : database),
                          QStringLiteral("-s:") + Socket()};
    return TnoxCommandLine(arguments + more);
  }

  // Logs in as postgres through the operating-system login, as scripts/run does.
  int OsLogin()
  {
    TLogin login(*fData, Line(QStringLiteral("postgres"), {QStringLiteral("-w")}));
    return login.Login();
  }

  std::unique_ptr<TnoxGlobals> fAdmin;
  QString fRole;
  std::unique_ptr<TVerleihData> fData;
  QList<int> fExitCodes;
};

// Types the password into the login dialog and presses OK.
auto TypePassword(const QString& password)
{
  // The password is captured by value because the handler runs later, when the dialog opens, and
  // the caller's string may be gone by then.
  return [password](TPasswortForm* form) {
    form->Form().PasswortEdit->setText(password);
    form->Form().OKButton->click();
  };
}

TEST_F(LoginTest, CommandLinePasswordLogsInWithoutDialogAndFillsTheSession)
{
  // An empty sequence: no window is expected, and any that did open would be listed in Shown().
  TModalSequence none;
  TLogin login(*fData, Line(fRole, {QStringLiteral("-pwd:") + kRichtig}));
  ASSERT_EQ(login.Login(), LoginErfolg) << none.Shown().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(none.Shown().isEmpty());
  EXPECT_EQ(Session().Connection().userName(), fRole);
  EXPECT_EQ(fData->fUserName, fRole);
  EXPECT_EQ(fData->AliasName, fDatabase->Name());
  EXPECT_EQ(fData->FDBName, fDatabase->Name());
  // The role list holds names in capitals, although the role was created in small letters.
  EXPECT_TRUE(Session().Rolelist().contains(QStringLiteral("MIRANDOL_PASSWORT")));
  EXPECT_TRUE(Session().UserIsAdmin());
  EXPECT_EQ(Session().Datenbankname(), fDatabase->Name());
  EXPECT_EQ(Session().Passwort(), kRichtig);
  EXPECT_EQ(Session().Datenbankversion(), TVerleihData::kDBVersion);
  EXPECT_EQ(Session().Programmversion(), TVerleihData::kVersion);
  EXPECT_EQ(fData->Version, TVerleihData::kVersion + QStringLiteral(" - ") + Session().Verleihname());
  EXPECT_EQ(Session().MwStDefaultID, 1);
  EXPECT_EQ(Session().MwStVollID, 5);
  // The caption joins server, database and user with dots, while the title of the password dialog
  // puts a slash between server and database.
  EXPECT_EQ(Session().MainFormCaption, QStringLiteral("Mirandol ") + Session().VersionWithMinor()
                                           + QStringLiteral(" - ") + Socket() + QLatin1Char('.') + fDatabase->Name()
                                           + QLatin1Char('.') + fRole);
  // Remembered for the next start under the settings root.
  EXPECT_EQ(ProgramSettings().value(QStringLiteral("user")).toString(), fRole);
  EXPECT_EQ(ProgramSettings().value(QStringLiteral("server")).toString(), Socket());
}

TEST_F(LoginTest, DialogAsksAgainAfterAWrongPasswordAndLogsInWithTheRightOne)
{
  // Three windows in this order: the dialog with the wrong password, the refusal's message, the
  // dialog again. The answers are used up one by one, so their order here is the order of the
  // login.
  TModalSequence modals;
  modals
      .Then([this](TPasswortForm* form) {
        EXPECT_EQ(form->Benutzer(), fRole);
        EXPECT_EQ(form->Datenbank(), fDatabase->Name());
        EXPECT_EQ(form->windowTitle(), QStringLiteral("Mirandol ") + Session().VersionWithMinor()
                                           + QStringLiteral(" - ") + Socket() + QLatin1Char('/') + fDatabase->Name());
        TypePassword(QStringLiteral("Falsch123"))(form);
      })
      .ThenOk()
      .Then([this](TPasswortForm* form) {
        // The retry shows what was typed last.
        EXPECT_EQ(form->Benutzer(), fRole);
        TypePassword(kRichtig)(form);
      });
  // LoginLoop repeats as long as an attempt asks for it; TLogin::Login alone makes a single
  // attempt and returns LoginWiederholen instead.
  ASSERT_TRUE(LoginLoop(*fData, Line(fRole)));
  ASSERT_EQ(modals.Shown().size(), 3);
  EXPECT_EQ(modals.Shown().at(1),
            QStringLiteral("Meldung: Die Anmeldung wurde abgelehnt: Das Kennwort ist falsch oder abgelaufen. (28P01)"))
      << modals.Shown().at(1).toStdString();
  EXPECT_EQ(Session().Connection().userName(), fRole);
}

TEST_F(LoginTest, CancelledDialogAbortsAndAnEmptyPasswordAsksAgain)
{
  // The request for a password is a message that the recorder takes, so no window has to be
  // answered for it. The server's refusals in other tests do open a window even with a recorder in
  // place.
  TFormServicesRecorder recorder;
  {
    TModalSequence modals;
    modals.Then([](TPasswortForm* form) { form->Form().AbbrechenButton->click(); });
    TLogin login(*fData, Line(fRole));
    EXPECT_EQ(login.Login(), LoginAbbruch);
  }
  TModalSequence modals;
  modals.Then(TypePassword(QString()));
  TLogin login(*fData, Line(fRole));
  // One attempt only: the result asks for another, but the second dialog would be opened by the
  // loop. No connection was tried without a password.
  EXPECT_EQ(login.Login(), LoginWiederholen);
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Bitte Passwort eingeben!")});
  EXPECT_FALSE(Session().Connected());
}

TEST_F(LoginTest, OperatingSystemLoginNeedsNoDialog)
{
  TModalSequence none;
  ASSERT_EQ(OsLogin(), LoginErfolg) << none.Shown().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(none.Shown().isEmpty());
  EXPECT_EQ(fData->fUserName, QStringLiteral("postgres"));
  EXPECT_TRUE(fData->FUsePostgres);
  EXPECT_EQ(Session().Connection().userName(), QStringLiteral("postgres"));
}

// What failed, and what the login answers: the message it shows starts with the text given.
struct TErrorCase
{
  const char* Name;
  bool OsLogin;
  // What is broken before the login. WrongPassword together with OsLogin means that no password is
  // given at all.
  enum { WrongPassword, ExpiredPassword, UnknownRole, UnknownDatabase, NoServer, MissingTable } Fault;
  int Result;
  // Searched for anywhere in the shown text, so a case can also name a middle or end part, such as
  // the words after the name of the unknown database.
  const char* Message;
};

// GoogleTest finds this function by the argument's type and prints the case's name in its output
// instead of the bytes of the struct.
void PrintTo(const TErrorCase& c, std::ostream* out)
{
  *out << c.Name;
}

// The fixture is already a test class, so only the parameter interface is added; TestWithParam
// would bring in a second test base.
class LoginErrorTest : public LoginTest, public ::testing::WithParamInterface<TErrorCase>
{};

TEST_P(LoginErrorTest, JudgesTheServersStateNotItsLanguage)
{
  const TErrorCase& c = GetParam();
  TFormServicesRecorder recorder;
  QString database = fDatabase->Name();
  QString socket = Socket();
  // The role's name is unique, so the database name made from it is one that the server does not
  // have.
  if (c.Fault == TErrorCase::UnknownDatabase)
    database = QStringLiteral("gibt_es_nicht_") + fRole;
  if (c.Fault == TErrorCase::NoServer)
    socket = QStringLiteral("/nonexistent/socket");
  // The connection itself succeeds here; the login fails afterwards, when it reads table DB.
  if (c.Fault == TErrorCase::MissingTable)
    Admin(QStringLiteral("ALTER TABLE DB RENAME TO db_weg"));
  // the right password of a role whose login ran out yesterday
  if (c.Fault == TErrorCase::ExpiredPassword)
    Admin(QStringLiteral("ALTER ROLE %1 VALID UNTIL '%2'")
              .arg(fRole, QDate::currentDate().addDays(-1).toString(Qt::ISODate)));
  // The password role: typed wrong in the dialog, or not given at all with -w; a role the server
  // does not know (it trusts every other role, so the password does not matter).
  QString user = QStringLiteral("postgres");
  if (c.Fault == TErrorCase::WrongPassword || c.Fault == TErrorCase::ExpiredPassword)
    user = fRole;
  else if (c.Fault == TErrorCase::UnknownRole)
    user = QStringLiteral("niemand_") + fRole;
  // Put together by hand because Line() always names the real socket, and the case without a
  // server needs another one.
  QStringList arguments{QStringLiteral("mirandol"), user + QLatin1Char('@') + database, QStringLiteral("-s:") + socket};
  if (c.OsLogin)
    arguments << QStringLiteral("-w");
  TModalSequence modals;
  if (!c.OsLogin)
    modals.Then(TypePassword(c.Fault == TErrorCase::ExpiredPassword ? kRichtig : QStringLiteral("Falsch123")));
  // The refusals open a message window that needs an OK. The renamed table is reported through the
  // form services instead, so the recorder holds that text and nothing is queued.
  if (c.Fault != TErrorCase::MissingTable)
    modals.ThenOk();
  TLogin login(*fData, TnoxCommandLine(arguments));
  EXPECT_EQ(login.Login(), c.Result);
  // The message is the second window after the password dialog, index 1, or the first one with the
  // operating-system login, index 0. value() gives an empty text if it never came, which fails the
  // check below without reading past the list.
  const QString shown = c.Fault == TErrorCase::MissingTable ? recorder.Errors.join(QLatin1Char('\n'))
                                                            : modals.Shown().value(c.OsLogin ? 0 : 1);
  EXPECT_TRUE(shown.contains(QString::fromUtf8(c.Message))) << shown.toStdString();
  // Fails when a queued answer was not used, that is, when a window that belongs to the case did
  // not open.
  EXPECT_TRUE(modals.Done());
}

// A refusal by the server can be retried from the dialog, but ends a login without one, since the
// same attempt would fail again. A server that cannot be reached ends both. The case names become
// parts of the test names and must therefore be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Table, LoginErrorTest,
    ::testing::Values(
        // the server's refusals in German, with the state for the support
        TErrorCase{"WrongPasswordRetries", false, TErrorCase::WrongPassword, LoginWiederholen,
                   "Meldung: Die Anmeldung wurde abgelehnt: Das Kennwort ist falsch oder abgelaufen. (28P01)"},
        TErrorCase{"MissingPasswordOfOsLoginEnds", true, TErrorCase::WrongPassword, LoginAbbruch,
                   "Meldung: Die Anmeldung wurde abgelehnt: Das Kennwort ist falsch oder abgelaufen. (28P01)"},
        TErrorCase{"ExpiredPasswordRetries", false, TErrorCase::ExpiredPassword, LoginWiederholen,
                   "Meldung: Die Anmeldung wurde abgelehnt: Das Kennwort ist falsch oder abgelaufen. (28P01)"},
        TErrorCase{"UnknownRoleRetries", false, TErrorCase::UnknownRole, LoginWiederholen,
                   "Meldung: Die Anmeldung wurde abgelehnt: Den Benutzer gibt es auf dem Server nicht, oder er darf "
                   "sich an dieser Datenbank nicht anmelden. (28000)"},
        TErrorCase{"UnknownDatabaseRetries", false, TErrorCase::UnknownDatabase, LoginWiederholen,
                   "Meldung: Die Datenbank „gibt_es_nicht_"},
        TErrorCase{"UnknownDatabaseOfOsLoginEnds", true, TErrorCase::UnknownDatabase, LoginAbbruch,
                   "“ gibt es auf dem Server nicht. Bitte prüfen Sie den Namen der Datenbank in der Anmeldung. "
                   "(3D000)"},
        TErrorCase{"NoServerEnds", false, TErrorCase::NoServer, LoginAbbruch,
                   "Meldung: Der PostgreSQL Server ist nicht erreichbar.\r\nBitte überprüfen Sie die Firewall "
                   "Einstellungen oder den Eintrag \"Server\" in der Anmeldung/Erweitert.\r\n(Fehler: 08001)"},
        TErrorCase{"NoServerOfOsLoginEnds", true, TErrorCase::NoServer, LoginAbbruch, "(Fehler: 08001)"},
        TErrorCase{"OtherErrorsAreTranslatedAndRetry", true, TErrorCase::MissingTable, LoginWiederholen, "db"}),
    [](const ::testing::TestParamInfo<TErrorCase>& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(LoginTest, MaintenanceEndsTheProgramWithCodeZero)
{
  Admin(QStringLiteral("UPDATE DB SET Wartung = 1"));
  TModalSequence modals;
  modals.ThenOk();
  EXPECT_EQ(OsLogin(), LoginAbbruch);
  // The exit routine was called exactly once and with 0: maintenance counts as a normal end, not
  // as an error.
  EXPECT_EQ(fExitCodes, QList<int>{0});
  EXPECT_EQ(modals.Shown(), QStringList{QStringLiteral(
                                "Meldung: Die Datenbank wird gerade gewartet. Bitte versuchen Sie es später erneut.")});
  EXPECT_FALSE(Session().Connected());
}

// The rows of table DB against this program's versions: what shows and whether the login goes on.
struct TVersionCase
{
  const char* Name;
  const char* DBVersion;
  // The program version entered in the database; empty when none is entered, and then the database
  // version alone decides.
  const char* ZRVersion;
  int Result;
  const char* Shown; // "" nothing, else the start of the one window's line
  // Caption of the update window's button; empty when no window or a plain message is expected.
  const char* Button;
};

void PrintTo(const TVersionCase& c, std::ostream* out)
{
  *out << c.Name;
}

class LoginVersionTest : public LoginTest, public ::testing::WithParamInterface<TVersionCase>
{};

TEST_P(LoginVersionTest, FollowsTheVersionMatrix)
{
  const TVersionCase& c = GetParam();
  fAdmin->Run(QStringLiteral("UPDATE DB SET DBVersion = ?, ZRVersion = ?"),
              {QString::fromUtf8(c.DBVersion), QString::fromUtf8(c.ZRVersion)});
  TModalSequence modals;
  QString info;
  QString button;
  // Shown also selects the answer: a text beginning with TUpdateForm needs a handler for that
  // window, any other text is a message to be confirmed, and an empty one queues nothing.
  if (*c.Shown) {
    if (QString::fromUtf8(c.Shown).startsWith(QStringLiteral("TUpdateForm")))
      modals.Then([&](TUpdateForm* form) {
        // Both texts are copied while the window is open, because the form is not available after
        // the login.
        info = form->InfoText();
        button = form->ButtonCaption();
        form->accept();
      });
    else
      modals.ThenOk();
  }
  EXPECT_EQ(OsLogin(), c.Result);
  if (!*c.Shown) {
    EXPECT_TRUE(modals.Shown().isEmpty()) << modals.Shown().join(QLatin1Char('\n')).toStdString();
    return;
  }
  ASSERT_EQ(modals.Shown().size(), 1);
  EXPECT_TRUE(modals.Shown().at(0).startsWith(QString::fromUtf8(c.Shown))) << modals.Shown().at(0).toStdString();
  EXPECT_EQ(button, QString::fromUtf8(c.Button));
  // Among the cases only the version conflict both ends the login and shows the update window, and
  // its text must name the version that is needed.
  if (c.Result == LoginAbbruch && !button.isEmpty()) {
    EXPECT_TRUE(info.contains(QStringLiteral("benötigen Sie aber die Version 6.502."))) << info.toStdString();
  }
}

// An entered version equal to the program's passes whatever the database version is, even 9.9.9.
// If it differs, the database version decides: 6.501.0 goes on, with a window when the entry is
// newer and silently when it is older, while 6.502.0 is a conflict. Without an entry, 6.500.0 is
// refused with a plain message.
INSTANTIATE_TEST_SUITE_P(
    Matrix, LoginVersionTest,
    ::testing::Values(
        TVersionCase{"NoProgramVersionSameDatabase", "6.501.0", "", LoginErfolg, "", ""},
        TVersionCase{"NoProgramVersionOtherDatabase", "6.500.0", "", LoginAbbruch,
                     "Meldung: Die Version ihrer Datenbank lautet V6.500.0.\r\nBenötigt wird jedoch V6.501.0.", ""},
        TVersionCase{"EqualProgramVersionPassesAnyDatabase", "9.9.9", "6.501.1", LoginErfolg, "", ""},
        TVersionCase{"NewerProgramShowsWindowAndGoesOn", "6.501.0", "6.502.0", LoginErfolg,
                     "TUpdateForm: Neue Version verfügbar", "Weiter"},
        TVersionCase{"OlderProgramInDatabaseGoesOnSilently", "6.501.0", "6.501.0", LoginErfolg, "", ""},
        TVersionCase{"OtherDatabaseVersionIsAConflict", "6.502.0", "6.502.0", LoginAbbruch,
                     "TUpdateForm: Versionskonfilikt", "Schließen"}),
    [](const ::testing::TestParamInfo<TVersionCase>& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(LoginTest, DisabledTriggerIsRefusedWithBothCounts)
{
  QSqlQuery count = fAdmin->Run(QStringLiteral("SELECT fnInstallTriggerAnzahl()"));
  ASSERT_TRUE(count.next());
  const int expected = count.value(0).toInt();
  QSqlQuery trigger = fAdmin->Run(QStringLiteral(
      "SELECT format('ALTER TABLE %I.%I DISABLE TRIGGER %I', n.nspname, c.relname, t.tgname) FROM pg_trigger t "
      "JOIN pg_class c ON c.oid = t.tgrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
      "WHERE NOT t.tgisinternal AND n.nspname = 'public' LIMIT 1"));
  ASSERT_TRUE(trigger.next());
  Admin(trigger.value(0).toString());
  TModalSequence modals;
  modals.ThenOk();
  EXPECT_EQ(OsLogin(), LoginAbbruch);
  ASSERT_EQ(modals.Shown().size(), 1);
  // A disabled trigger counts as absent, so the message gives one less than needed. arg() binds
  // before +, so it fills only the last literal and a percent sign in the database name would do
  // no harm.
  EXPECT_EQ(modals.Shown().at(0),
            QStringLiteral("Meldung: Die Datenbank \"") + fDatabase->Name()
                + QStringLiteral("\" ist auf dem Server nicht korrekt installiert.\r\n\r\nAnzahl der vorhandenen "
                                 "Trigger: %1\r\nAnzahl der benötigten Trigger: %2\r\n\r\nDas Programm kann nicht "
                                 "gestartet werden")
                      .arg(expected - 1)
                      .arg(expected));
}

TEST_F(LoginTest, NonGermanDatabaseLocaleIsRefused)
{
  // The check asks fnDatenbankLocale; this database pretends to have been made with en-US.
  Admin(QStringLiteral("CREATE OR REPLACE FUNCTION fnDatenbankLocale() RETURNS citext LANGUAGE sql STABLE AS "
                       "$$ SELECT 'en-US'::citext $$"));
  TModalSequence modals;
  modals.ThenOk();
  EXPECT_EQ(OsLogin(), LoginAbbruch);
  ASSERT_EQ(modals.Shown().size(), 1);
  EXPECT_TRUE(modals.Shown().at(0).endsWith(QStringLiteral("auf \"Deutsch\" eingestellt sein.\r\nIm Moment "
                                                           "eingestellt: \"en-US\"")))
      << modals.Shown().at(0).toStdString();
}

TEST_F(LoginTest, MissingCollationIsRefusedTooAndTheRealLocaleIsGerman)
{
  // Checked before anything is changed: the untouched test database passes as de-DE, so the
  // refusal below comes from the renamed collation alone.
  QSqlQuery real = fAdmin->Run(QStringLiteral("SELECT Locale::text, OK FROM fnLocaleCheck()"));
  ASSERT_TRUE(real.next());
  EXPECT_EQ(real.value(0).toString(), QStringLiteral("de-DE"));
  EXPECT_EQ(real.value(1).toInt(), 1);
  Admin(QStringLiteral("ALTER COLLATION noxCOLLATION RENAME TO nox_weg"));
  TModalSequence modals;
  modals.ThenOk();
  EXPECT_EQ(OsLogin(), LoginAbbruch);
  ASSERT_EQ(modals.Shown().size(), 1);
  // The locale itself is still right; the message adds the absent collation to it, so the two
  // causes can be told apart.
  EXPECT_TRUE(modals.Shown().at(0).contains(QStringLiteral("\"de-DE, ohne Sortierung noxCOLLATION\"")));
}

// The checks after the connect read their values in one statement. A database that lacks a part
// of what that statement reads still gets every check in its order, and the missing part fails
// where it is needed.
TEST_F(LoginTest, MissingPartOfTheInstallationStillGetsTheChecksInTheirOrder)
{
  // From here on, the combined statement fails on this database in both halves of the test; they
  // differ only in the locale that is reported.
  Admin(QStringLiteral("ALTER FUNCTION dbo.getdbname() RENAME TO getdbname_weg"));
  {
    // The locale check comes before the database name is read: its message shows, nothing else.
    Admin(QStringLiteral("CREATE OR REPLACE FUNCTION fnDatenbankLocale() RETURNS citext LANGUAGE sql STABLE AS "
                         "$$ SELECT 'en-US'::citext $$"));
    TFormServicesRecorder recorder;
    TModalSequence modals;
    modals.ThenOk();
    EXPECT_EQ(OsLogin(), LoginAbbruch);
    ASSERT_EQ(modals.Shown().size(), 1);
    EXPECT_TRUE(modals.Shown().at(0).endsWith(QStringLiteral("Im Moment eingestellt: \"en-US\"")))
        << modals.Shown().at(0).toStdString();
    // The failed combined statement must not surface as an error while an earlier check already
    // refuses the login.
    EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
    // The user's rights are known although the login was refused, so they are read before the
    // locale check.
    EXPECT_TRUE(Session().UserIsAdmin());
  }
  // With the locale right, the missing function ends the login with the server's error.
  Admin(QStringLiteral("CREATE OR REPLACE FUNCTION fnDatenbankLocale() RETURNS citext LANGUAGE sql STABLE AS "
                       "$$ SELECT 'de-DE'::citext $$"));
  fData = std::make_unique<TVerleihData>(); // a first start again, not a retry
  TFormServicesRecorder recorder;
  TModalSequence none;
  EXPECT_EQ(OsLogin(), LoginAbbruch);
  EXPECT_TRUE(none.Shown().isEmpty()) << none.Shown().join(QLatin1Char('\n')).toStdString();
  // Now the locale passes and the login gets as far as the database name. The error comes through
  // the form services, not as a message window, and names the function.
  ASSERT_EQ(recorder.Errors.size(), 1);
  EXPECT_TRUE(recorder.Errors.at(0).contains(QStringLiteral("getdbname"))) << recorder.Errors.at(0).toStdString();
  EXPECT_FALSE(Session().Connected());
}

TEST_F(LoginTest, SwitchPIsRefused)
{
  TModalSequence modals;
  modals.ThenOk();
  // A password is given as well, so no dialog opens and the refusal of /p is the only window.
  TLogin login(*fData, Line(QStringLiteral("postgres"), {QStringLiteral("-pwd:x"), QStringLiteral("/p")}));
  EXPECT_EQ(login.Login(), LoginAbbruch);
  ASSERT_EQ(modals.Shown().size(), 1);
  EXPECT_TRUE(modals.Shown().at(0).startsWith(
      QStringLiteral("Meldung: Parameter /p wird derzeit nicht unterstützt. Bitte wenden Sie sich an ")));
}

TEST_F(LoginTest, ServerSwitchKeepsInstanceAndPortAndConnectsToTheHost)
{
  // The socket folder does not exist: the switch's parts are kept, the connection fails as
  // unreachable with the port of the switch.
  TModalSequence modals;
  modals.ThenOk();
  // The doubled backslash is a single one in the text: /nonexistent\inst,1433 splits into the host
  // /nonexistent, the instance inst and the port 1433, while FServer and the server parameter keep
  // the whole text.
  TLogin login(*fData, TnoxCommandLine({QStringLiteral("mirandol"), QStringLiteral("postgres@kino"),
                                        QStringLiteral("-s:/nonexistent\\inst,1433"), QStringLiteral("-w")}));
  EXPECT_EQ(login.Login(), LoginAbbruch);
  EXPECT_EQ(fData->fZRParams.value(QStringLiteral("server")), QStringLiteral("/nonexistent\\inst,1433"));
  EXPECT_EQ(fData->fZRParams.value(QStringLiteral("instance")), QStringLiteral("inst"));
  EXPECT_EQ(fData->fZRParams.value(QStringLiteral("port")), QStringLiteral("1433"));
  EXPECT_EQ(fData->FServer, QStringLiteral("/nonexistent\\inst,1433"));
  ASSERT_EQ(modals.Shown().size(), 1);
  EXPECT_TRUE(modals.Shown().at(0).endsWith(QStringLiteral("(Fehler: 08001)")));
}

TEST_F(LoginTest, HostedAliasWithBlanksIsProbedBeforeTheLogin)
{
  // Nothing listens on port 1 of the loopback address: the probe fails at once.
  ProgramSettings().setValue(QStringLiteral("Server/Datacenter"), QStringLiteral("127.0.0.1,1"));
  TModalSequence modals;
  modals
      .Then([](TPasswortForm* form) {
        // Typed with a blank and mixed case on purpose: the alias has to be recognized all the
        // same.
        form->SetServer(QStringLiteral("ZR DataCenter"));
        TypePassword(QStringLiteral("abc"))(form);
      })
      .ThenOk();
  // Neither this user nor this database has to exist, because the probe fails before any login is
  // sent.
  TLogin login(*fData, TnoxCommandLine({QStringLiteral("mirandol"), QStringLiteral("anna@kino")}));
  EXPECT_EQ(login.Login(), LoginAbbruch);
  EXPECT_TRUE(Session().ZRDatacenter());
  // For the hosted server the password parameter is the typed text with a suffix; rawpassword
  // keeps what was typed.
  EXPECT_EQ(fData->fZRParams.value(QStringLiteral("password")), QStringLiteral("abc") + kHostedPasswordSuffix);
  EXPECT_EQ(fData->fZRParams.value(QStringLiteral("rawpassword")), QStringLiteral("abc"));
  ASSERT_EQ(modals.Shown().size(), 2);
  // The message names the host and port from the settings, not the alias the user typed.
  EXPECT_EQ(modals.Shown().at(1), QStringLiteral("Meldung: Der ZRDatacenter Server ist nicht erreichbar.\r\nBitte "
                                                 "überprüfen Sie Ihre Firewall Einstellungen für IP 127.0.0.1 und den "
                                                 "Port 1"));
}

// Server text typed (blanks and case as typed), settings, and what the alias resolves to.
struct TAliasCase
{
  const char* Name;
  const char* Server;
  // Whether the settings hold addresses for the aliases; without them an alias that needs one has
  // to be refused.
  bool Configured;
  const char* FServer; // "" when refused
  bool Datacenter;
  bool Demo;
  bool Developer;
};

void PrintTo(const TAliasCase& c, std::ostream* out)
{
  *out << c.Name;
}

class ServerAliasTest : public ::testing::TestWithParam<TAliasCase>
{};

TEST_P(ServerAliasTest, ResolvesFromTheSettings)
{
  const TAliasCase& c = GetParam();
  TnoxGlobals session;
  // The login sets its flags on the session in use, so this one must be in place before the login
  // is made. Nothing here connects.
  TUseSession use(session);
  ProgramSettings().clear();
  if (c.Configured) {
    QSettings settings = ProgramSettings();
    settings.setValue(QStringLiteral("Server/Datacenter"), QStringLiteral("127.0.0.5, 1444"));
    settings.setValue(QStringLiteral("Server/DatacenterVPN"), QStringLiteral("127.0.0.6,1555"));
    settings.setValue(QStringLiteral("Server/Developer"), QStringLiteral("127.0.0.8,1666"));
    settings.setValue(QStringLiteral("Server/DatacenterAlt1"), QStringLiteral("127.0.0.7"));
  }
  TVerleihData data;
  // Brings the typed text into the form that is resolved, without blanks and in small letters: "ZR
  // DATACENTER" becomes "zrdatacenter".
  data.FServer = QString::fromUtf8(c.Server).remove(QLatin1Char(' ')).toLower();
  TLogin login(data, TnoxCommandLine({QStringLiteral("mirandol")}));
  const QString refusal = login.ResolveServerAlias();
  // An empty answer means resolved. Exactly the cases without an expected address have to return a
  // refusal.
  EXPECT_EQ(refusal.isEmpty(), *c.FServer != 0) << refusal.toStdString();
  if (*c.FServer) {
    EXPECT_EQ(data.FServer, QString::fromUtf8(c.FServer));
  } else {
    // The refusal must point to the settings group in which the address is to be entered.
    EXPECT_TRUE(refusal.contains(QStringLiteral("Server/"))) << refusal.toStdString();
  }
  EXPECT_EQ(session.ZRDatacenter(), c.Datacenter);
  EXPECT_EQ(session.ZRDemo(), c.Demo);
  EXPECT_EQ(data.fZRDeveloper, c.Developer);
  ProgramSettings().clear();
}

INSTANTIATE_TEST_SUITE_P(
    Aliases, ServerAliasTest,
    ::testing::Values(
        TAliasCase{"Local", "(Local)", false, "127.0.0.1", false, false, false},
        TAliasCase{"HostedInAnyCaseWithBlanks", "ZR DATACENTER", true, "127.0.0.5,1444", true, false, false},
        TAliasCase{"HostedShortName", "datacenter", true, "127.0.0.5,1444", true, false, false},
        TAliasCase{"HostedWithoutAddressIsRefused", "zrdatacenter", false, "", false, false, false},
        TAliasCase{"Vpn", "zrdatacenter_vpn", true, "127.0.0.6,1555", true, false, false},
        TAliasCase{"VpnAddressTypedLiterally", "127.0.0.6, 1555", true, "127.0.0.6,1555", true, false, false},
        TAliasCase{"Developer", "ZRDeveloper", true, "127.0.0.8,1666", false, false, true},
        TAliasCase{"DeveloperWithoutAddressIsRefused", "zrdeveloper_vpn", false, "", false, false, false},
        TAliasCase{"Demo", "zrdemo", true, "127.0.0.5,1444", true, true, false},
        TAliasCase{"FormerHostedAddress", "127.0.0.7,1433", true, "127.0.0.5,1433", false, false, false},
        TAliasCase{"OtherServerUnchanged", "My Server,5433", true, "myserver,5433", false, false, false}),
    [](const ::testing::TestParamInfo<TAliasCase>& caseInfo) { return std::string(caseInfo.param.Name); });

TEST(ServerAddressTest, HostIsBeforeBackslashOrCommaAndPortAfterComma)
{
  // The instance after the backslash is dropped from the host. Without a port, or with one that is
  // not a number as in "srv,abc", PostgreSQL's usual 5432 applies, also for an empty text.
  struct
  {
    const char* Text;
    const char* Host;
    int Port;
  } cases[] = {{"srv\\inst,1433", "srv", 1433},
               {"srv", "srv", 5432},
               {"srv,abc", "srv", 5432},
               {"/var/run/postgresql", "/var/run/postgresql", 5432},
               {"/tmp/sock,5433", "/tmp/sock", 5433},
               {"", "", 5432}};
  for (const auto& c : cases) {
    const TServerAddress address = ServerAddress(QString::fromUtf8(c.Text));
    EXPECT_EQ(address.Host, QString::fromUtf8(c.Host)) << c.Text;
    EXPECT_EQ(address.Port, c.Port) << c.Text;
  }
}

} // namespace
