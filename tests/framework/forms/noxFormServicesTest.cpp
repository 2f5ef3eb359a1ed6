// The framework's own question boxes, used until the shell installs its routines: the button the
// user clicks is the answer, and in silent mode no box opens and the default answer is taken.

#include "framework/forms/noxFormServices.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/forms/noxReportServices.h"
#include "framework/forms/noxRunStep.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QInputDialog>
#include <QtWidgets/QMessageBox>

#include <memory>
#include <stdexcept>
#include <thread>

namespace {

// Clicks the standard button of the message box and notes its text and title.
struct TBoxClick
{
  QMessageBox::StandardButton Button;
  QString Text;
  QString Title;
  std::function<void(QWidget*)> Action()
  {
    return [this](QWidget* dialog) {
      auto* box = qobject_cast<QMessageBox*>(dialog);
      ASSERT_NE(box, nullptr);
      Text = box->text();
      Title = box->windowTitle();
      ASSERT_NE(box->button(Button), nullptr);
      box->button(Button)->click();
    };
  }
};

TEST(noxFormServices, DefaultQuestionBoxesAnswerWithTheClickedButton)
{
  ResetFormServices();
  TnoxGlobals session;
  TUseSession use(session);
  struct TCase
  {
    QMessageBox::StandardButton Button;
    TnoxAntwort Expected;
  };
  const TCase cases[] = {{QMessageBox::Yes, TnoxAntwort::Ja},
                         {QMessageBox::No, TnoxAntwort::Nein},
                         {QMessageBox::Cancel, TnoxAntwort::Abbrechen}};
  for (const TCase& c : cases) {
    TBoxClick click{c.Button, {}, {}};
    TModalDriver driver(click.Action());
    EXPECT_EQ(noxFormServices().AskYesNoCancel(QStringLiteral("Überschreiben?"), QStringLiteral("Achtung!")),
              c.Expected)
        << int(c.Button);
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(click.Text, QStringLiteral("Überschreiben?"));
    EXPECT_EQ(click.Title, QStringLiteral("Achtung!"));
    if (c.Button == QMessageBox::Cancel)
      continue; // the yes/no box has no Cancel
    TBoxClick yesNo{c.Button, {}, {}};
    TModalDriver yesNoDriver(yesNo.Action());
    EXPECT_EQ(noxFormServices().AskYesNo(QStringLiteral("Löschen?"), QStringLiteral("Achtung!")),
              c.Expected == TnoxAntwort::Ja);
    EXPECT_TRUE(yesNoDriver.Shown());
  }
}

TEST(noxFormServices, DefaultQuestionsInSilentModeOpenNoBoxAndTakeTheSafeAnswer)
{
  ResetFormServices();
  TnoxGlobals session;
  TUseSession use(session);
  session.SilentMode = true;
  TModalDriver none([](QWidget* dialog) { dialog->close(); });
  EXPECT_FALSE(noxFormServices().AskYesNo(QStringLiteral("Löschen?"), QStringLiteral("Achtung!")));
  EXPECT_EQ(noxFormServices().AskYesNoCancel(QStringLiteral("Überschreiben?"), QStringLiteral("Achtung!")),
            TnoxAntwort::Abbrechen);
  EXPECT_TRUE(
      noxFormServices()
          .AskText(QStringLiteral("Name der Filterung:"), QStringLiteral("Filterung speichern"), QStringLiteral("Alt"))
          .isEmpty());
  EXPECT_FALSE(none.Shown());
}

// The text question offers the current text; OK gives the typed text, Cancel the empty one.
TEST(noxFormServices, DefaultTextQuestionGivesTheTypedTextOrNothing)
{
  ResetFormServices();
  TnoxGlobals session;
  TUseSession use(session);
  for (const bool accept : {true, false}) {
    QString offered;
    TModalDriver driver([&](QWidget* dialog) {
      auto* input = qobject_cast<QInputDialog*>(dialog);
      ASSERT_NE(input, nullptr);
      offered = input->textValue();
      input->setTextValue(QStringLiteral("Neu"));
      accept ? input->accept() : input->reject();
    });
    const QString answer = noxFormServices().AskText(QStringLiteral("Name der Filterung:"),
                                                     QStringLiteral("Filterung speichern"), QStringLiteral("Alt"));
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(offered, QStringLiteral("Alt"));
    EXPECT_EQ(answer, accept ? QStringLiteral("Neu") : QString());
  }
}

// The one failure route of the windows: a failing step is shown once through the error display
// with the caller's prefix, a report run the user ended shows nothing more, and only a step that
// ran through counts as done.
TEST(noxFormServices, RunStepShowsAFailureOnceAndAnEndedReportRunNotAtAll)
{
  struct TCase
  {
    const char* Name;
    std::function<void()> Step;
    QString Prefix;
    bool Done;
    QStringList Errors;
  };
  int runs = 0;
  const TCase cases[] = {
      {"ran through", [&] { ++runs; }, QStringLiteral("Speichern: "), true, {}},
      {"database error",
       [&] {
         ++runs;
         throw ENoxDatabaseError(QStringLiteral("doppelter Schlüssel"), QStringLiteral("23505"),
                                 QStringLiteral("ERROR: duplicate key"), QStringLiteral("INSERT ..."));
       },
       QStringLiteral("Speichern: "),
       false,
       {QStringLiteral("Speichern: doppelter Schlüssel")}},
      {"other failure",
       [&] {
         ++runs;
         throw std::runtime_error("Platte voll");
       },
       QString(),
       false,
       {QStringLiteral("Platte voll")}},
      {"report run ended by the user",
       [&] {
         ++runs;
         throw EReportRunEnded(QStringLiteral("Abgebrochen"));
       },
       QStringLiteral("Speichern: "),
       false,
       {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TFormServicesRecorder recorder;
    runs = 0;
    EXPECT_EQ(RunStep(c.Step, c.Prefix), c.Done);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(recorder.Errors, c.Errors);
    EXPECT_TRUE(recorder.Messages.isEmpty());
    EXPECT_TRUE(recorder.Warnings.isEmpty());
  }
}

} // namespace

namespace {

class TWaitCursorTest : public TDatabaseTest
{
protected:
  void TearDown() override
  {
    TnoxSqlMonitor::Uninstall();
    TDatabaseTest::TearDown();
  }
};

// The program's wait cursor is the hourglass while a statement runs and is gone after it; a session
// of another thread leaves the cursor alone.
TEST_F(TWaitCursorTest, InstalledCursorShowsTheHourglassWhileAStatementRuns)
{
  InstallCoreWindowServices();
  QList<int> shapes; // the override cursor's shape at each statement, -1 for none
  TnoxSqlMonitor::Install([&](const QString&, const QVariantList&) {
    const QCursor* cursor = QGuiApplication::overrideCursor();
    shapes << (cursor ? int(cursor->shape()) : -1);
  });
  Session().Run(QStringLiteral("SELECT 1"));
  ExecSQL(QStringLiteral("SELECT ?::int"), {2});
  EXPECT_EQ(shapes, (QList<int>{Qt::WaitCursor, Qt::WaitCursor}));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  std::unique_ptr<TnoxGlobals> other = NewSession();
  shapes.clear();
  std::thread([&] { other->Run(QStringLiteral("SELECT 3")); }).join();
  EXPECT_EQ(shapes, QList<int>{-1});
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

} // namespace
