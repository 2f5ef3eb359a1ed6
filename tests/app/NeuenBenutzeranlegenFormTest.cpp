// The new-user dialog: OK only for a password by the rule, and a user made through it logs in with
// its password and saves a district with its history, which proves the rights of a new user.

#include "app/NeuenBenutzeranlegenForm.h"
#include "app/BenutzerUnit.h"

#include "framework/util/noxTypes.h"
#include "shell/SQLScriptDataUnit.h"
#include "support/ExpectThrow.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/TestDatabase.h"
#include "support/TestRoles.h"

#include <QtGui/QAction>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// Gives the first column of the first row. Without a row it gives an invalid QVariant, which
// toInt() reads as 0, toString() as empty and toBool() as false. A count(*) query has a row in any
// case, so a 0 from it is a real count.
QVariant Value(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {})
{
  QSqlQuery query = session.Run(sql, params);
  return query.next() ? query.value(0) : QVariant();
}

// Counts the dialogs of this class that still exist. topLevelWidgets() lists hidden windows too,
// so 0 means that the dialog was destroyed and not merely closed.
int OpenDialogs()
{
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    count += qobject_cast<TNeuenBenutzeranlegenForm*>(widget) != nullptr;
  return count;
}

// One dialog serves all rows, so each row starts from the texts of the row before. The table mixes
// allowed and refused entries so that OK has to switch off again as well as on. Action and button
// are both checked, since either could be used to confirm.
TEST(TNeuenBenutzeranlegenFormRule, OKOnlyForSixEqualCharactersWithADigit)
{
  struct TCase
  {
    const char* Passwort1;
    const char* Passwort2;
    bool OK;
  };
  const TCase cases[] = {
      {"abcde1", "abcde1", true},
      {"  abcde1 ", "abcde1", true}, // trimmed before the rule
      {"ä'b c1", "ä'b c1", true},    // quote, blank and umlaut are characters like others
      {"", "", false},               // empty
      {"abcde1", "abcde2", false},   // differ
      {"abcde1", "", false},         // confirmation missing
      {"abcdef1", "abcdef1", false}, // 7 characters, equal
      {"abcd1", "abcd1", false},     // 5 characters
      {"abcdef", "abcdef", false},   // no digit
      {"abcde¹", "abcde¹", false},   // a superscript is no digit 0-9
  };
  TNeuenBenutzeranlegenForm dialog;
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Passwort1) + " / " + c.Passwort2);
    // The table is UTF-8, where "ä'b c1" takes 7 bytes but is 6 characters. Decoded in any other
    // way, the umlaut would become two characters and the row would break the length rule.
    dialog.PasswortEdit1()->setText(QString::fromUtf8(c.Passwort1));
    dialog.PasswortEdit2()->setText(QString::fromUtf8(c.Passwort2));
    EXPECT_EQ(dialog.OKAction()->isEnabled(), c.OK);
    EXPECT_EQ(dialog.OKButton()->isEnabled(), c.OK);
  }
}

TEST(TNeuenBenutzeranlegenFormLook, ShowsItsGermanTextsUncut)
{
  TNeuenBenutzeranlegenForm dialog;
  dialog.show();
  TPictures pictures;
  const QImage picture = pictures.Take(dialog, QStringLiteral("NeuenBenutzeranlegenForm.png"));
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Neuen Benutzer anlegen"));
  EXPECT_EQ(dialog.PasswortEdit1()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(dialog.PasswortEdit2()->echoMode(), QLineEdit::Password);
  EXPECT_TRUE(dialog.OKButton()->isDefault());
  // Nothing has been typed yet, so OK has to start disabled and not only become so after the first
  // edit.
  EXPECT_FALSE(dialog.OKButton()->isEnabled());
  const std::pair<const char*, const char*> texts[] = {
      {"NameLabel", "Name:"},
      {"PasswortLabel1", "Passwort"},
      {"PasswortLabel2", "Passwort bestätigen"},
      {"HinweisLabel", "Das Passwort muss genau 6 Zeichen lang sein."},
  };
  for (const auto& [name, text] : texts) {
    const auto* label = dialog.findChild<QLabel*>(QString::fromLatin1(name));
    // ASSERT ends the test here, because the checks below dereference the label.
    ASSERT_NE(label, nullptr) << name;
    EXPECT_EQ(label->text(), QString::fromUtf8(text));
    ExpectSeen(label, picture);
    ExpectTextFits(label, label->text(), 0);
  }
  for (const char* name : {"OKButton", "AbbruchButton"}) {
    const auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
    ASSERT_NE(button, nullptr) << name;
    ExpectSeen(button, picture);
    ExpectSizeHintFits(button);
  }
  EXPECT_EQ(dialog.findChild<QPushButton*>(QStringLiteral("AbbruchButton"))->text(), QStringLiteral("Abbruch"));
}

// Runs the dialog against the test's database. SQLScriptData is a global pointer that leads to
// this fixture's fScript only between SetUp and TearDown; it has to be cleared before the fixture
// is destroyed, or it would dangle into the next test.
class TNeuenBenutzerAnlegen : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    SQLScriptData = &fScript;
  }
  void TearDown() override
  {
    SQLScriptData = nullptr;
    TDatabaseTest::TearDown();
  }

  // Fills the dialog when it shows and presses OK, which must be enabled.
  static void Ausfuellen(TNeuenBenutzeranlegenForm* dialog, const QString& name, const QString& passwort)
  {
    dialog->NameEdit()->setText(name);
    dialog->PasswortEdit1()->setText(passwort);
    dialog->PasswortEdit2()->setText(passwort);
    // ASSERT returns from this function only, not from the test. The dialog would then stay open,
    // which the TModalDriver that called the action reports as a failure, and it closes the window
    // so that the test does not hang.
    ASSERT_TRUE(dialog->OKButton()->isEnabled());
    dialog->OKButton()->click();
  }

  // Opens a second session to the test's database with only user and password exchanged, leaving
  // the fixture's own session as it is. A refused login leaves through the exception of Connect(),
  // and the unique_ptr then frees the half-made session.
  std::unique_ptr<TnoxGlobals> Anmelden(const QString& user, const QString& passwort) const
  {
    TnoxConnectionParams params = fDatabase->Params();
    params.User = user;
    params.Password = passwort;
    auto session = std::make_unique<TnoxGlobals>();
    session->Connect(params);
    return session;
  }

  TSQLScriptData fScript;
  TTestRoles fRoles; // ends after the test's database
};

// Goes the whole way twice, once per server kind: create the user through the dialog, fail to log
// in with a wrong password, log in with the right one, then write as that user. SetZRDemo() has to
// be set before the user is created, because it decides whether the login password is the typed
// text alone or the typed text followed by Suffix.
TEST_F(TNeuenBenutzerAnlegen, NewUserLogsInWithItsPasswordAndSavesADistrictWithHistory)
{
  struct TCase
  {
    bool Hosted;
    const char* Suffix; // what the login then gives after the typed password
  };
  for (const TCase& c : {TCase{false, ""}, TCase{true, "#4QW7TMH2P"}}) {
    SCOPED_TRACE(c.Hosted ? "hosted" : "own server");
    Session().SetZRDemo(c.Hosted);
    // Apostrophe, blank and umlaut make the name fail wherever it is put into SQL without proper
    // quoting.
    const QString name = fRoles.NewName(QStringLiteral("O'Brien Müller"));
    const QString typed = QStringLiteral("ä'b c1");
    // The driver has to exist before the call below, which returns only after the dialog has
    // closed. The blanks added around the name and before the password must be gone afterwards,
    // since the logins below use both without them.
    TModalDriver driver([&](TNeuenBenutzeranlegenForm* dialog) {
      Ausfuellen(dialog, QStringLiteral("  ") + name + QStringLiteral(" "), QStringLiteral(" ") + typed);
    });
    NeuenBenutzerAnlegen();
    ASSERT_TRUE(driver.Shown());
    EXPECT_EQ(OpenDialogs(), 0);

    // The private server asks members of mirandol_passwort for their password.
    TTestRoles::Admin(QStringLiteral("SELECT format('GRANT mirandol_passwort TO %I', ?::text)"), {name}, true);
    const QString passwort = typed + QString::fromLatin1(c.Suffix);
    // The wrong password comes first to show that the server checks passwords for this user at
    // all. If it let everyone in, the successful login below would prove nothing about the
    // password.
    const auto wrong = ExpectThrows<ENoxDatabaseError>([&] { Anmelden(name, typed + QStringLiteral("x")); });
    ASSERT_TRUE(wrong);
    EXPECT_THAT(wrong->Message().toStdString(), testing::HasSubstr("password authentication failed"));

    const auto user = Anmelden(name, passwort);
    EXPECT_EQ(Value(*user, QStringLiteral("SELECT session_user")).toString(), name);
    EXPECT_FALSE(Value(*user, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = session_user")).toBool());
    // RETURNING hands back the new key, which the update and the history query need. Each round
    // inserts its own district, so the rounds do not see each other's history.
    const int id = Value(*user, QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES ('Neubezirk', 1) "
                                               "RETURNING BezirkID"))
                       .toInt();
    user->Run(QStringLiteral("UPDATE Bezirk SET Bezirk = 'Neuer Bezirk' WHERE BezirkID = ?"), {id});
    EXPECT_EQ(Value(*user,
                    QStringLiteral("SELECT string_agg(Typ || ':' || Bezirk, ',' ORDER BY Zeitstempel, Typ) "
                                   "FROM backup.Bezirk WHERE BezirkID = ? AND Benutzer = session_user"),
                    {id})
                  .toString(),
              QStringLiteral("I:Neubezirk,U:Neuer Bezirk"));
  }
}

// The role exists before the dialog opens, so creating it fails with SQLSTATE 42710, duplicate
// object. The error has to leave NeuenBenutzerAnlegen() with the dialog destroyed, and the
// existing role must have gained neither a membership nor the typed password.
TEST_F(TNeuenBenutzerAnlegen, AnExistingNameCreatesNothingAndTheErrorReachesTheCaller)
{
  const QString existing = fRoles.Create(QStringLiteral("mirandol_schon_da"), QString());
  TModalDriver driver(
      [&](TNeuenBenutzeranlegenForm* dialog) { Ausfuellen(dialog, existing, QStringLiteral("abcde1")); });
  const auto e = ExpectThrows<ENoxDatabaseError>([] { NeuenBenutzerAnlegen(); });
  ASSERT_TRUE(driver.Shown());
  ASSERT_TRUE(e);
  EXPECT_EQ(e->SqlState(), QStringLiteral("42710"));
  EXPECT_EQ(OpenDialogs(), 0);
  EXPECT_EQ(Value(Session(),
                  QStringLiteral("SELECT count(*) FROM pg_auth_members m JOIN pg_roles r ON r.oid = m.member "
                                 "WHERE r.rolname = ?"),
                  {existing})
                .toInt(),
            0);
  // If the role itself had vanished, there would be no row and Value() would turn into false, so
  // this also proves that the role is still there.
  EXPECT_TRUE(
      Value(Session(), QStringLiteral("SELECT rolpassword IS NULL FROM pg_authid WHERE rolname = ?"), {existing})
          .toBool());
}

// The entries are complete and follow the password rule, so that pressing Abbruch is the only
// reason why no role appears.
TEST_F(TNeuenBenutzerAnlegen, CancelCreatesNothing)
{
  const QString name = fRoles.NewName(QStringLiteral("mirandol_abbruch"));
  TModalDriver driver([&](TNeuenBenutzeranlegenForm* dialog) {
    dialog->NameEdit()->setText(name);
    dialog->PasswortEdit1()->setText(QStringLiteral("abcde1"));
    dialog->PasswortEdit2()->setText(QStringLiteral("abcde1"));
    dialog->findChild<QPushButton*>(QStringLiteral("AbbruchButton"))->click();
  });
  NeuenBenutzerAnlegen();
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(OpenDialogs(), 0);
  EXPECT_EQ(Value(Session(), QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {name}).toInt(), 0);
}

} // namespace
