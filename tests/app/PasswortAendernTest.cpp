/*
 * Tests how a user changes the own password, and the form that asks for the password at login. The
 * rule for new passwords is checked as a plain function, without a database. The tests with a
 * database get a role of their own: an administrator's session creates and drops it, while the
 * program's Session() is logged in as it. Actions for the dialogs are queued in a TModalSequence
 * before PasswortAendern() is called, because they run while that call is still waiting for its
 * windows. What really changed is then read from fresh logins, not from the dialog.
 */
#include "ModalSequence.h"

#include "app/PasswortAendernFormUnit.h"
#include "app/PasswortFormUnit.h"
#include "shell/VerleihDataUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_PasswortAendernForm.h"
#include "ui_PasswortForm.h"

#include <QtCore/QCoreApplication>
#include <QtSql/QSqlQuery>

#include <atomic>

namespace {

// Roles belong to the whole PostgreSQL server and not to one database, so tests running side by
// side could collide. The process id separates processes and this counter the tests within one:
// the first test of process 4711 uses pw_aendern_4711_1.
std::atomic<int> gRoleCounter{0};

// One row of the rule table: Superuser selects which rule applies, Ok is the expected verdict.
struct TRuleCase
{
  const char* Passwort;
  const char* Bestaetigung;
  bool Superuser;
  bool Ok;
};

// The blanks-only row would be long enough for a superuser if the length were taken first, so it
// pins the order: trim, then measure. In the same way " abcdefg1 " has 10 characters as typed and
// passes with the 8 that remain.
TEST(PasswortRegelTest, FollowsTheTableOfRules)
{
  const TRuleCase cases[] = {
      {"abcdef", "abcdef", true, true},        // postgres: 6 characters, no digit needed
      {"abcde", "abcde", true, false},         // postgres: too short
      {"abcdef", "abcdeg", true, false},       // entries differ
      {"abcdef1", "abcdef1", false, false},    // others: 7 characters with a digit
      {"abcdefgh", "abcdefgh", false, false},  // others: 8 without a digit
      {"abcdefg1", "abcdefg1", false, true},   // others: 8 with a digit
      {" abcdefg1 ", "abcdefg1", false, true}, // entries are trimmed
      {"        ", "        ", true, false},   // blanks only are empty
      {"", "", false, false},                  // empty
      {"abcdefg1", "abcdefg2", false, false},  // differ
  };
  for (const TRuleCase& c : cases)
    EXPECT_EQ(TPasswortAendernForm::PasswortGueltig(QString::fromUtf8(c.Passwort), QString::fromUtf8(c.Bestaetigung),
                                                    c.Superuser),
              c.Ok)
        << '"' << c.Passwort << "\" / \"" << c.Bestaetigung << "\" superuser " << c.Superuser;
}

// A password role of its own with a session logged in as it.
class PasswortAendernTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fAdmin = NewSession();
    fRole = QStringLiteral("pw_aendern_%1_%2").arg(QCoreApplication::applicationPid()).arg(++gRoleCounter);
    // A process id can come round again, so a role left by an aborted run may already have this
    // name and would make CREATE ROLE fail.
    fAdmin->Run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(fRole));
    fAdmin->Run(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'Alt12345' IN ROLE mirandol_passwort").arg(fRole));
    Session().Connect(Params(QStringLiteral("Alt12345")));
    fData.fUserName = fRole;
  }

  // The role is dropped through fAdmin, so that session has to outlive the DROP. Both sessions are
  // closed before the base class tears down.
  void TearDown() override
  {
    Session().Disconnect();
    fAdmin->Run(QStringLiteral("DROP ROLE IF EXISTS %1").arg(fRole));
    fAdmin.reset();
    TDatabaseTest::TearDown();
  }

  TnoxConnectionParams Params(const QString& password) const
  {
    TnoxConnectionParams params = fDatabase->Params();
    params.User = fRole;
    params.Password = password;
    return params;
  }

  // The server's SQLSTATE for a login with the password; empty when it succeeds.
  QString LoginState(const QString& password) const
  {
    // CheckConnection() reports a refused login by throwing. Only database errors become a state;
    // anything else passes through and fails the test.
    try {
      CheckConnection(Params(password));
      return {};
    } catch (const ENoxDatabaseError& error) {
      return error.SqlState();
    }
  }

  // Builds an action for TModalSequence::Then(). The text is captured by value because the action
  // runs long after Type() has returned, and the parameter's class tells the sequence which window
  // to expect.
  static auto Type(const QString& passwort)
  {
    return [passwort](TPasswortAendernForm* form) {
      form->Form().Edit1->setText(passwort);
      form->Form().Edit2->setText(passwort);
      ASSERT_TRUE(form->Form().OKButton->isEnabled());
      form->Form().OKButton->click();
    };
  }

  std::unique_ptr<TnoxGlobals> fAdmin;
  QString fRole;
  TVerleihData fData;
};

TEST_F(PasswortAendernTest, QuoteBlankAndUmlautReachTheServerAsTyped)
{
  // Ten characters with digits, so the rule for ordinary users accepts it. Only the outer blanks
  // added below may be trimmed; the two inside belong to the password.
  const QString neu = QStringLiteral("O'Brä 12 x");
  TFormServicesRecorder recorder;
  TModalSequence modals;
  modals.Then(Type(QStringLiteral("  ") + neu + QStringLiteral(" ")));
  // One queued action is enough: the success message goes to the recorder and opens no window that
  // would need an answer.
  EXPECT_TRUE(PasswortAendern(fData));
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral(
                                   "Das Passwort wurde erfolgreich geändert\r\nBitte starten Sie Mirandol erneut.")});
  EXPECT_EQ(LoginState(neu), QString());
  // 28P01 is PostgreSQL's state for a wrong password, so the old one has stopped working.
  EXPECT_EQ(LoginState(QStringLiteral("Alt12345")), QStringLiteral("28P01"));
  // The server keeps a verifier, never the password.
  QSqlQuery stored = fAdmin->Run(QStringLiteral("SELECT rolpassword FROM pg_authid WHERE rolname = ?"), {fRole});
  ASSERT_TRUE(stored.next());
  EXPECT_TRUE(stored.value(0).toString().startsWith(QStringLiteral("SCRAM-SHA-256$")));
}

TEST_F(PasswortAendernTest, WrongOldPasswordShowsTheDialogAgainAndChangesNothing)
{
  // Someone else changed the password since this session logged in.
  fAdmin->Run(QStringLiteral("ALTER ROLE %1 PASSWORD 'Anders123'").arg(fRole));
  TModalSequence modals;
  // Three windows are expected in turn: the dialog, the box with the refusal, and the dialog
  // again, which is cancelled. No recorder is made here, so the message shows as a real box and
  // needs ThenOk().
  modals.Then(Type(QStringLiteral("Neues1234"))).ThenOk().Then([](TPasswortAendernForm* form) {
    form->Form().AbbruchButton->click();
  });
  EXPECT_FALSE(PasswortAendern(fData));
  // ASSERT, because at(1) and at(2) below need all three entries.
  ASSERT_EQ(modals.Shown().size(), 3);
  EXPECT_EQ(modals.Shown().at(1),
            QStringLiteral("Meldung: Die Anmeldung wurde abgelehnt: Das Kennwort ist falsch oder abgelaufen. (28P01)"));
  EXPECT_EQ(modals.Shown().at(2), QStringLiteral("TPasswortAendernForm: Passwort ändern"));
  EXPECT_EQ(LoginState(QStringLiteral("Anders123")), QString());
  EXPECT_EQ(LoginState(QStringLiteral("Neues1234")), QStringLiteral("28P01"));
}

TEST_F(PasswortAendernTest, BadInputKeepsOKDisabled)
{
  TPasswortAendernForm form;
  // Types both entries and returns the state of OK that results from them.
  const auto ok = [&form](const QString& a, const QString& b) {
    form.Form().Edit1->setText(a);
    form.Form().Edit2->setText(b);
    return form.Form().OKButton->isEnabled();
  };
  // This session's login is not postgres: 8 characters and a digit.
  EXPECT_FALSE(ok(QString(), QString()));
  EXPECT_FALSE(ok(QStringLiteral("abcdefg1"), QStringLiteral("abcdefg2")));
  EXPECT_FALSE(ok(QStringLiteral("abcdef1"), QStringLiteral("abcdef1")));
  EXPECT_TRUE(ok(QStringLiteral("abcdefg1"), QStringLiteral("abcdefg1")));
  // postgres may take 6 characters without a digit.
  Session().Connect(fDatabase->Params());
  // The form was made while the session belonged to the ordinary role. That it now accepts 6
  // characters shows that the rule follows the current login and is not fixed when the form is
  // created.
  EXPECT_TRUE(ok(QStringLiteral("abcdef"), QStringLiteral("abcdef")));
}

// The form has to be shown first, since isVisible() is false for every child of a hidden window.
TEST(PasswortFormTest, CollapsesExpandsAndFollowsServerAndDatabaseInTheCaption)
{
  TPasswortForm form;
  form.SetBenutzer(QStringLiteral("anna"));
  form.show();
  EXPECT_FALSE(form.Expanded());
  EXPECT_FALSE(form.Form().AdvancedPanel->isVisible());
  EXPECT_FALSE(form.Form().CapsLabel->isVisible()); // offscreen: no keyboard indicator to read
  EXPECT_EQ(form.Form().AdvancedButton->text(), QStringLiteral("Erweitern..."));
  EXPECT_EQ(form.focusWidget(), form.Form().PasswortEdit);
  const int collapsed = form.height();
  // The 40 pixels hold for 96 dpi and grow with the screen: at 144 dpi they become 60.
  EXPECT_EQ(collapsed, form.Form().BasicPanel->sizeHint().height() + qRound(40 * form.logicalDpiY() / 96.0));
  form.Form().AdvancedButton->click();
  EXPECT_TRUE(form.Form().AdvancedPanel->isVisible());
  EXPECT_EQ(form.Form().AdvancedButton->text(), QStringLiteral("Verkleinern..."));
  EXPECT_GT(form.height(), collapsed);
  form.Form().ServerEdit->setText(QStringLiteral("srv"));
  form.Form().DatenbankEdit->setText(QStringLiteral("kino"));
  EXPECT_TRUE(form.windowTitle().endsWith(QStringLiteral(" - srv/kino"))) << form.windowTitle().toStdString();
  form.Form().AdvancedButton->click();
  // Collapsing has to restore the exact first height, so that repeated clicks do not make the
  // window creep.
  EXPECT_EQ(form.height(), collapsed);
}

} // namespace
