/*
 * Runs the program's main window over a test database and checks it from outside: actions are
 * triggered and keys sent, then the MDI area, the window registry and the modal dialogs are
 * inspected. Most tests go through the fixture, whose Start builds a program block for one user
 * and waits for the start-up to end; some need only a bare TMirandolProgram. Tests register their
 * own factories or dialogs under an action's name and count how often these run. A modal dialog
 * blocks the call that opens it, so its answer has to be queued before the trigger. Program
 * settings outlive a program block, which is why they are cleared around the tests and can carry
 * values from one Start to the next.
 */
#include "ModalSequence.h"

#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/script/noxScripterClass.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/StammdatenDisplayForm.h"
#include "payments/accounting/AbrechnungenBuHFormUnit.h"
#include "payments/accounting/OffenePostenBuHFormUnit.h"
#include "payments/accounting/OffenePostenFilterDialogUnit.h"
#include "settlement/LizenzAgenturDruckenFormUnit.h"
#include "settlement/QuibrantAbschlussDruckenUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/ProtokollForm.h"
#include "shell/QueryExecutorForm.h"
#include "shell/ScriptViewerUnit.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/TBSuchenUnit.h"
#include "shell/VerleihDataUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TestRoles.h"
#include "support/UrlCatcher.h"
#include "support/WaitLimit.h"

#include "ui_MainForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QDesktopServices>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

namespace {

// Writes an executable shell script and returns its path.
QString WriteScript(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
  const QString path = dir.filePath(name);
  QFile file(path);
  // A failed open is reported here but does not stop the helper, so the calling test goes on and
  // fails again where it runs the script.
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("#!/bin/sh\n" + body + "\n");
  // Closing flushes the text, so the script is complete on disk before anyone runs it.
  file.close();
  // Adds the owner's execute bit to the permissions the file already has; without it the script
  // could not be started directly by its path.
  file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
  return path;
}

// A plain module window standing in for windows of later subsystems.
class TStandInWindow : public QWidget
{
public:
  explicit TStandInWindow(QWidget* parent = nullptr) : QWidget(parent)
  {
    // The scrolling test looks for this name to prove that the frame still holds the window itself
    // and not a wrapper around it.
    setObjectName(QStringLiteral("StandInForm"));
    // Small enough to fit an ordinary work area; tests about oversized windows enlarge it
    // themselves.
    resize(300, 200);
  }
};

// The program block over a test database, started as scripts/run starts it.
class MirandolProgramTest : public ::testing::Test
{
protected:
  // The clearing comes first, as it would otherwise wipe the version entry written after it. The
  // database must exist before a test calls Start, which takes its name for the login.
  void SetUp() override
  {
    ProgramSettings().clear();
    // the user has read this version's news: no what's-new window interrupts the start
    ProgramSettings().setValue(QStringLiteral("lastinfoversion"), TVerleihData::kVersion);
    fDatabase = std::make_unique<TTestDatabase>();
    // The routine captures the fixture, so it must not stay installed longer than the fixture
    // lives; TearDown takes it out.
    SetExitRoutine([this](int code) { fExitCodes.append(code); });
  }

  // Undoes SetUp in dependency order: the block goes while its database still exists, and the exit
  // routine is removed only afterwards, so an exit code reported during the block's destruction
  // still reaches the list. Clearing the settings keeps a test's addresses and flags out of the
  // next test.
  void TearDown() override
  {
    fBlock.reset();
    SetExitRoutine({});
    fDatabase.reset();
    ProgramSettings().clear();
  }

  // Can be called repeatedly in one test, for instance to log in as another user or to apply
  // changed settings. Returns false when the start-up does not finish within the limit, and also
  // when it finishes without a running session, so callers wrap it in ASSERT_TRUE.
  bool Start(const QString& user = QStringLiteral("postgres"))
  {
    // The old block is destroyed before the new one is built; assigning directly would construct
    // the second while the first still lived.
    fBlock.reset();
    // The second argument joins user and database, so user "mitglied" on database "x" becomes
    // "mitglied@x".
    fBlock = std::make_unique<TProgramBlock>(
        TnoxCommandLine({QStringLiteral("mirandol"), user + QLatin1Char('@') + fDatabase->Name(),
                         QStringLiteral("-s:") + TTestDatabase::AdminParams().Host, QStringLiteral("-w")}));
    Form().showMaximized();
    // The wait keeps the event loop running, which the start-up needs to progress. The session is
    // asked for only once the start-up reports its end.
    return QTest::qWaitFor([this] { return Form().StartupFinished(); }, kWaitLimitMs) && Form().SessionRunning();
  }

  // Dereferences the block, so this and the accessors built on it are valid only after a block has
  // been made.
  TMainForm& Form() { return fBlock->MainForm(); }
  Ui::MainForm& Ui() { return Form().Form(); }
  TMirandolProgram& Program() { return fBlock->Program(); }
  // Takes the same name under which windows and dialogs are registered, such as "FilmModulAction".
  QAction* Act(const char* name) { return Program().Action(QString::fromLatin1(name)); }
  QMdiArea* Mdi() { return Ui().MDIArea; }
  // The engagement window that the start-up made and that stands for the whole session.
  QWidget* StandingWindow() { return Program().ModuleWindow(QStringLiteral("Einsatz")); }
  // For a test that begins with an empty work area, as after the user closed the standing window.
  bool CloseStandingWindow()
  {
    // A guarded pointer, because the window is destroyed during the wait below and has to be seen
    // turning null.
    QPointer<QWidget> window = StandingWindow();
    if (!window)
      return false;
    // The widget's parent is its MDI frame; closing the frame is what a user does with the title
    // bar's button.
    window->parentWidget()->close();
    // Deletion happens through the event loop, hence the wait. The empty list is checked as well,
    // so that later counts of subwindows start from zero.
    return QTest::qWaitFor([&window] { return window.isNull(); }, kWaitLimitMs) && Mdi()->subWindowList().isEmpty();
  }

  // Declared first and therefore destroyed last: the roles outlive the database and the program
  // block that were used with them.
  TTestRoles fRoles;
  std::unique_ptr<TTestDatabase> fDatabase;
  std::unique_ptr<TProgramBlock> fBlock;
  QList<int> fExitCodes;
};

// ---- the action table --------------------------------------------------------------------------

TEST_F(MirandolProgramTest, QtsOwnDialogsSpeakGermanFromTheStart)
{
  // Built without a user, without being shown and without Start, so the German texts must already
  // be in place once the block is constructed.
  fBlock = std::make_unique<TProgramBlock>(TnoxCommandLine({QStringLiteral("mirandol")}));
  EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Save As"), QStringLiteral("Speichern unter"));
}

// Sorts the module actions into three groups: registered ones must be enabled, those with a
// handler of their own are left out of the enabled check, and the rest must be disabled and carry
// the notice as tool tip and status tip.
TEST_F(MirandolProgramTest, EveryActionIsConnectedRegisteredOrDisabledWithTheNotice)
{
  ASSERT_TRUE(Start());
  // These three are handled outside the registry, so IsRegistered is no measure for them.
  const QStringList ownHandlers = {QStringLiteral("PostItToggleAction"), QStringLiteral("DispochefAction"),
                                   QStringLiteral("SQLMonitorAction")};
  QStringList registered;
  // The list that scripts can reach; an action has to be in it exactly when it is scriptable.
  const QList<QAction*> scriptable = noxMainWindowServices().ActionList();
  for (TnoxAction* action : Program().ModulActionList()) {
    const QString name = action->objectName();
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(action->icon().isNull());
    EXPECT_EQ(scriptable.contains(action), action->Scriptable());
    if (Program().IsRegistered(name)) {
      registered.append(name);
      EXPECT_TRUE(action->isEnabled());
    } else if (!ownHandlers.contains(name)) {
      EXPECT_FALSE(action->isEnabled());
      EXPECT_EQ(action->toolTip(), kNochNichtVerfuegbar);
      EXPECT_EQ(action->statusTip(), kNochNichtVerfuegbar);
    }
  }
  // Two names are pinned, because the loop alone would also pass with an empty registry in which
  // each action carries the notice.
  EXPECT_TRUE(registered.contains(QStringLiteral("ProtokollModulAction")));
  EXPECT_TRUE(registered.contains(QStringLiteral("StammdatenModulAction")));

  // Every entry of the main menu either works or says why not.
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    // Submenus are descended into whatever their own state is. Separators and hidden entries are
    // passed over, as the user cannot choose them.
    for (QAction* entry : menu->actions()) {
      if (entry->menu()) {
        walk(entry->menu());
      } else if (!entry->isSeparator() && entry->isVisible() && !entry->isEnabled()) {
        EXPECT_FALSE(entry->toolTip().isEmpty()) << entry->text().toStdString();
      }
    }
  };
  // Each entry of the menu bar must have a menu, since walk uses the pointer without testing it.
  for (QAction* top : Ui().MainMenu->actions())
    walk(top->menu());
  // The module buttons follow their actions.
  for (QToolButton* button : Ui().Panel1->findChildren<QToolButton*>()) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_TRUE(button->isEnabled() || !button->toolTip().isEmpty());
  }
  EXPECT_TRUE(Ui().StammdatenButton->isEnabled());
  // The button keeps its own short text although the caption of its action is "Stammdaten".
  EXPECT_EQ(Ui().StammdatenButton->text(), QStringLiteral("Stm"));
  EXPECT_TRUE(Ui().EinsatzButton->isEnabled());
  EXPECT_TRUE(Ui().ReklameversandButton->isEnabled());
  EXPECT_TRUE(Ui().ZahlungseingangButton->isEnabled());
  EXPECT_EQ(Ui().KDMButton->text(), QStringLiteral("KDM"));
}

// Captions, shortcuts and script texts that scripts and users rely on.
TEST_F(MirandolProgramTest, ActionsCarryTheirCaptionShortcutAndScriptTexts)
{
  // The action table is complete after construction alone, so neither database nor main window is
  // needed here.
  TMirandolProgram program;
  // One row per action. An empty Shortcut stands for no shortcut and an empty ScriptName for an
  // action that scripts cannot reach. The script name cannot be derived by a rule:
  // "EinsatzModulAction" becomes "EinsatzModul", while "RADOModulAction" keeps its ending.
  struct TCase
  {
    const char* Name;
    const char* Caption;
    const char* Shortcut;
    const char* ScriptName;
    const char* Description;
  };
  const TCase cases[] = {
      {"EinsatzModulAction", "Einsätze", "Ctrl+1", "EinsatzModul", ""},
      {"DispobuchmodulAction", "Dispobuch", "Ctrl+9", "Dispobuchmodul", ""},
      {"StammdatenModulAction", "Stammdaten", "Ctrl+8", "StammdatenModul", ""},
      {"MahnungDruckenAction", "Mahnungen", "", "MahnungDrucken", "Erlaubt Menü 'Drucken/Mahnung'"},
      {"FFAMeldungAction", "FFA-Meldung", "", "FFAMeldungDrucken", "Erlaubt Menü 'Drucken' 'FFA-Meldung'"},
      {"BenutzerreportDruckenAction", "Benutzerreport", "", "BenutzerreportDrucken",
       "Erlaubt das Drucken von Benutzerreports"},
      {"RADOModulAction", "RADO", "", "RADOModulAction", ""},
      {"RuecklauflisteDruckenAction", "Rücklaufliste", "", "RuecklauflisteDrucken", ""},
      {"PostItToggleAction", "Pöstlis an/aus", "Ctrl+A", "", ""},
      {"eTransferExportAction", "Im eTransfer Format exportieren (TEST!)", "", "", ""},
      {"QueryExecutorModulAction", "Query Executor", "", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TnoxAction* action = program.Action(QString::fromLatin1(c.Name));
    // Fatal, because the lines below dereference the action; a missing name ends the test and the
    // later rows are not checked.
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QString::fromUtf8(c.Caption));
    // An empty text gives an empty key sequence, so the rows without a shortcut also prove that
    // none is set.
    EXPECT_EQ(action->shortcut(), QKeySequence(QString::fromLatin1(c.Shortcut)));
    // Looks at the first character: 'E' of "EinsatzModul" means scriptable, the terminating zero
    // of "" means not.
    EXPECT_EQ(action->Scriptable(), *c.ScriptName != 0);
    EXPECT_EQ(action->ScriptName(), QString::fromLatin1(c.ScriptName));
    EXPECT_EQ(action->ScriptDescription(), QString::fromUtf8(c.Description));
  }
  // The table above is only a sample; this count notices an action that was added or lost, and has
  // to be changed along with the action table.
  EXPECT_EQ(program.ModulActionList().size(), 43);
}

// ---- module windows ----------------------------------------------------------------------------

TEST_F(MirandolProgramTest, Ctrl8AndProtokollOpenTheirWindowsInTheMdiArea)
{
  ASSERT_TRUE(Start());
  // Without this the standing window would count in each of the sizes below.
  ASSERT_TRUE(CloseStandingWindow());
  Form().activateWindow();
  // Qt delivers shortcuts only in the active window, so the key has to wait for the activation.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
  // Goes in as a key press and not as a trigger, so that the shortcut itself is tested too.
  QTest::keyClick(&Form(), Qt::Key_8, Qt::ControlModifier);
  ASSERT_EQ(Mdi()->subWindowList().size(), 1);
  auto* browser = qobject_cast<TStammdatenDisplayForm*>(Mdi()->activeSubWindow()->widget());
  ASSERT_NE(browser, nullptr);
  // The registry files the window under "Stammdaten", not under the action's name
  // "StammdatenModulAction".
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Stammdaten")), browser);
  // Only the browser's tool bar shows.
  EXPECT_TRUE(Ui().StammdatenToolBar->isVisibleTo(&Form()));
  // isVisibleTo asks about the bar's own state relative to the form, so the answer does not depend
  // on whether the form is on screen.
  EXPECT_FALSE(Ui().EinsatzToolBar->isVisibleTo(&Form()));

  Act("ProtokollModulAction")->trigger();
  ASSERT_EQ(Mdi()->subWindowList().size(), 2);
  EXPECT_NE(qobject_cast<TProtokollForm*>(Mdi()->activeSubWindow()->widget()), nullptr);
  // The tool bars follow the active window: with the protocol window in front, the browser's bar
  // is gone again.
  EXPECT_FALSE(Ui().StammdatenToolBar->isVisibleTo(&Form()));
  // A second open request shows the browser there is.
  Act("StammdatenModulAction")->trigger();
  EXPECT_EQ(Mdi()->subWindowList().size(), 2);
  EXPECT_EQ(Mdi()->activeSubWindow()->widget(), browser);
  // Brings the protocol window to the front, so the browser closed next is not the active window.
  Act("ProtokollModulAction")->trigger();

  // Closing a window lets the action make a new one.
  Mdi()->subWindowList().at(0)->close();
  // The closed window is deleted through the event loop; without this pause the registry could
  // still name it.
  QTest::qWait(50);
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Stammdaten")), nullptr);
  Act("StammdatenModulAction")->trigger();
  // The protocol window and the newly made browser.
  EXPECT_EQ(Mdi()->subWindowList().size(), 2);
}

TEST_F(MirandolProgramTest, QueryExecutorRunsAStatementForAnAdministrator)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(CloseStandingWindow());
  // Start logs in as postgres here, and the entry has to be visible for that user.
  ASSERT_TRUE(Act("QueryExecutorModulAction")->isVisible());
  Act("QueryExecutorModulAction")->trigger();
  ASSERT_EQ(Mdi()->subWindowList().size(), 1);
  auto* executor = qobject_cast<TQueryExecutorForm*>(Mdi()->activeSubWindow()->widget());
  ASSERT_NE(executor, nullptr);
  EXPECT_TRUE(Ui().QueryExecutorToolBar->isVisibleTo(&Form()));
  // Reads no table, so the result does not depend on the contents of the test database.
  executor->Memo()->setPlainText(QStringLiteral("SELECT 4711 AS zahl UNION ALL SELECT 4712"));
  executor->ExecuteAction->trigger();
  // Fatal, since the row checks below go through the model that the run has to deliver.
  ASSERT_NE(executor->ResultModel(), nullptr);
  EXPECT_EQ(executor->ResultModel()->rowCount(), 2);
  EXPECT_EQ(executor->ResultModel()->index(0, 0).data().toInt(), 4711);
  // The second activation shows the same window.
  Act("QueryExecutorModulAction")->trigger();
  EXPECT_EQ(Mdi()->subWindowList().size(), 1);
}

TEST_F(MirandolProgramTest, MinimisedWindowIsRestoredNotDuplicated)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(CloseStandingWindow());
  int made = 0;
  // Registering under an existing action replaces what that action opens and enables both the
  // action and its button. The factory keeps a reference to the local counter, so the action must
  // not be run once the test body has ended.
  Program().RegisterModuleWindow(QStringLiteral("FilmModulAction"), [&made](QWidget* parent) -> QWidget* {
    ++made;
    return new TStandInWindow(parent);
  });
  EXPECT_TRUE(Act("FilmModulAction")->isEnabled());
  EXPECT_TRUE(Ui().FilmButton->isEnabled());
  // The first opening goes through the button and the second through the action; both must lead to
  // the same frame.
  Ui().FilmButton->click();
  ASSERT_EQ(Mdi()->subWindowList().size(), 1);
  QMdiSubWindow* frame = Mdi()->subWindowList().at(0);
  frame->showMinimized();
  ASSERT_TRUE(frame->isMinimized());
  Act("FilmModulAction")->trigger();
  // The factory did not run again: the second request only restored and activated the existing
  // frame.
  EXPECT_EQ(made, 1);
  EXPECT_EQ(Mdi()->subWindowList().size(), 1);
  EXPECT_FALSE(frame->isMinimized());
  EXPECT_EQ(Mdi()->activeSubWindow(), frame);
}

// Other windows reach the one window of a kind through the registry: made once on first use and
// not shown, then the same window for every request and for the action; a window that stands
// beside the work area (a kept dialog) gets no frame in it.
TEST_F(MirandolProgramTest, RegistryGivesTheOneWindowOfAKind)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(CloseStandingWindow());
  // An unknown name yields null instead of an error, so callers can ask for a window that may not
  // exist.
  EXPECT_EQ(Program().Window(QStringLiteral("GibtEsNicht")), nullptr);
  int made = 0;
  // The first pass uses a window inside the work area, the second one that stands beside it. Both
  // follow the same sequence, and only the frame and the subwindow count differ.
  for (const bool inWorkArea : {true, false}) {
    SCOPED_TRACE(inWorkArea);
    TMirandolProgram::TModuleWindow entry;
    entry.Factory = [&made](QWidget* parent) -> QWidget* {
      ++made;
      return new TStandInWindow(parent);
    };
    entry.InWorkArea = inWorkArea;
    // "StandInDialog" is no action of the program, which is why the window is shown through
    // Execute further down and not through an action.
    const QString name = inWorkArea ? QStringLiteral("FilmModulAction") : QStringLiteral("StandInDialog");
    Program().RegisterModuleWindow(name, entry);
    made = 0;
    // This first request creates the window. The guarded pointer would turn null if a later
    // request replaced it by another.
    QPointer<QWidget> window = Program().Window(name);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->isVisible());
    // A window in the work area has an MDI frame as parent at once, even while it is still hidden.
    EXPECT_EQ(qobject_cast<QMdiSubWindow*>(window->parentWidget()) != nullptr, inWorkArea);
    EXPECT_EQ(Program().Window(name), window.data());
    // Shows the window that Window has already made; the count of one below proves that no second
    // one was created.
    Program().Execute(name);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(Program().Window(name), window.data());
    EXPECT_EQ(made, 1);
    EXPECT_EQ(Mdi()->subWindowList().size(), inWorkArea ? 1 : 0);
    // Deletes the widget without its frame. The emptied frame has to disappear by itself, and the
    // next pass needs the area empty for its count of zero.
    delete window.data();
    EXPECT_TRUE(QTest::qWaitFor([this] { return Mdi()->subWindowList().isEmpty(); }, kWaitLimitMs));
  }
}

// Windows wider or taller than the work area (a browser's row of button boxes) open with their
// corner inside it, no larger than the area unless their minimum size says otherwise; the second of
// two such windows is not pushed past the area's edge.
TEST_F(MirandolProgramTest, WideWindowsOpenInsideTheWorkArea)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(CloseStandingWindow());
  // Measured at the viewport, the part of the area in which frames are placed, and taken once so
  // that both windows are judged by the same size.
  const QSize room = Mdi()->viewport()->size();
  // Returns a factory for a window that asks for 400 pixels more width and 300 more height than
  // the area. With an area of 1000 by 700 it asks for 1400 by 1000; minimum 0 lets it shrink to
  // fit, minimum 1100 keeps it wider than the area.
  const auto breit = [room](int minimum) {
    // The size is captured by value, because the inner factory runs after breit has returned.
    return [room, minimum](QWidget* parent) -> QWidget* {
      auto* window = new TStandInWindow(parent);
      window->resize(room.width() + 400, room.height() + 300);
      window->setMinimumWidth(minimum);
      return window;
    };
  };
  Program().RegisterModuleWindow(QStringLiteral("FilmModulAction"), breit(0));
  Program().RegisterModuleWindow(QStringLiteral("OrtModulAction"), breit(room.width() + 100));
  for (const char* action : {"FilmModulAction", "OrtModulAction"}) {
    SCOPED_TRACE(action);
    Act(action)->trigger();
    // The geometry of the frame, title bar and border included, not that of the window within it.
    const QRect frame = Mdi()->activeSubWindow()->geometry();
    EXPECT_GE(frame.x(), 0);
    EXPECT_GE(frame.y(), 0);
    EXPECT_LE(frame.height(), room.height());
  }
  // The list is in order of creation, so index 0 is the window that can shrink and index 1 the one
  // with the large minimum width.
  const QList<QMdiSubWindow*> frames = Mdi()->subWindowList();
  ASSERT_EQ(frames.size(), 2);
  // QRect::right() is x + width - 1, so in an area 1000 wide the last column inside is 999.
  EXPECT_LE(frames.at(0)->geometry().right(), room.width() - 1) << "fitted to the area";
  EXPECT_EQ(frames.at(1)->x(), 0) << "wider than the area by its minimum: the left edge stays in reach";
}

// A window whose layout needs more room than the work area gives (a browser's button row, a tall
// form) fits the area and scrolls: the button at its far corner is reached by scrolling, and the
// window stays the frame's widget, so that the windows that look for their frame still find it.
TEST_F(MirandolProgramTest, WindowLargerThanTheWorkAreaScrollsInsideIt)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(CloseStandingWindow());
  const QSize room = Mdi()->viewport()->size();
  // Set by the factory when the action runs, and checked for null before it is used.
  QPointer<QPushButton> button;
  Program().RegisterModuleWindow(QStringLiteral("FilmModulAction"), [room, &button](QWidget* parent) -> QWidget* {
    auto* window = new TStandInWindow(parent);
    auto* layout = new QGridLayout(window);
    auto* inhalt = new QWidget(window);
    // Larger than the area in both directions, so no arrangement of the layout could fit without
    // scrolling.
    inhalt->setMinimumSize(room.width() + 300, room.height() + 200);
    layout->addWidget(inhalt, 0, 0);
    // Placed diagonally below the content in cell 1,1, the button starts outside the visible part
    // both to the right and downwards.
    button = new QPushButton(QStringLiteral("e-Delivery"), window);
    layout->addWidget(button, 1, 1);
    return window;
  });
  Act("FilmModulAction")->trigger();
  QMdiSubWindow* frame = Mdi()->activeSubWindow();
  ASSERT_NE(frame, nullptr);
  // The whole frame must lie in the area, although the content alone is larger than it.
  EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(frame->geometry()));
  EXPECT_EQ(frame->widget()->objectName(), QStringLiteral("StandInForm"));
  // The scroll area is a child inside the window and is found by its fixed name.
  auto* scroll = frame->widget()->findChild<QScrollArea*>(kScrollAreaName);
  ASSERT_NE(scroll, nullptr);
  ASSERT_NE(button, nullptr);
  EXPECT_TRUE(button->isVisible());
  // isVisible is also true for a widget that is scrolled out of view, so the button's position is
  // checked only after scrolling to it.
  scroll->ensureWidgetVisible(button);
  // The button's rectangle in the coordinates of the viewport, directly comparable with the area.
  const QRect shown(button->mapTo(Mdi()->viewport(), QPoint(0, 0)), button->size());
  EXPECT_TRUE(QRect(QPoint(0, 0), room).contains(shown)) << shown.x() << "," << shown.y();
}

TEST_F(MirandolProgramTest, ReentrancyGuardHoldsDuringCreationAndClearsAfterAnError)
{
  // A bare program suffices, as the guard belongs to the registry and needs neither a session nor
  // a main window.
  TMirandolProgram program;
  int made = 0;
  bool fail = true;
  // The chain, operator and cinema actions share one window and one flag.
  TMirandolProgram::TModuleWindow window;
  // The common key makes both actions share one window; the registry files it under "Konzern" and
  // not under either action's name.
  window.Window = QStringLiteral("Konzern");
  window.Factory = [&](QWidget* parent) -> QWidget* {
    // Counted before the nested triggers: if the guard let one through, the factory would enter
    // itself again and the count would pass 1.
    ++made;
    // Messages processed while the window is made may run the actions again.
    program.Action(QStringLiteral("KonzernModulAction"))->trigger();
    program.Action(QStringLiteral("TheaterModulAction"))->trigger();
    if (fail)
      throw ENoxError(QStringLiteral("Fenster kaputt"));
    return new TStandInWindow(parent);
  };
  program.RegisterModuleWindow(QStringLiteral("KonzernModulAction"), window);
  program.RegisterModuleWindow(QStringLiteral("TheaterModulAction"), window);

  TModalSequence modals;
  // Queued before the trigger, because the error message is modal and would otherwise wait for an
  // answer.
  modals.ThenOk();
  program.Action(QStringLiteral("KonzernModulAction"))->trigger();
  // One activation and two nested requests, yet a single run of the factory.
  EXPECT_EQ(made, 1);
  EXPECT_TRUE(modals.Done());
  ASSERT_EQ(modals.Shown().size(), 1);
  EXPECT_TRUE(modals.Shown().at(0).contains(QStringLiteral("Fenster kaputt")));
  // The failed attempt leaves no entry behind, so the next request starts afresh.
  EXPECT_EQ(program.ModuleWindow(QStringLiteral("Konzern")), nullptr);

  // The error cleared the flag: the next activation makes the window.
  fail = false;
  // Goes through the other action on purpose: the flag was set by the chain action and has to be
  // clear for both.
  program.Action(QStringLiteral("TheaterModulAction"))->trigger();
  EXPECT_EQ(made, 2);
  QWidget* made2 = program.ModuleWindow(QStringLiteral("Konzern"));
  ASSERT_NE(made2, nullptr);
  program.Action(QStringLiteral("KonzernModulAction"))->trigger();
  EXPECT_EQ(made, 2);
  // No main window owns this widget, so the test deletes it itself.
  delete made2;
}

// An info panel that shows nothing but itself.
class TStandInPanel : public TPostIt
{
public:
  explicit TStandInPanel(QWidget* owner) : TPostIt(owner) { SetPostItName(QStringLiteral("Film")); }
};

TEST_F(MirandolProgramTest, PrintDialogsHideThePanelsWhileTheyShowAlsoWhenTheyFail)
{
  // Comes before Start, since the start-up is where the main window gets its panels.
  RegisterPostItKind(TPostItSlot::Film, [](QWidget* owner) -> TPostIt* { return new TStandInPanel(owner); });
  // The table of kinds is not part of the program block, so the entry would stay for later tests.
  // The guard also runs when an ASSERT leaves the test early.
  const auto unregister = qScopeGuard([] { PostItKinds()[size_t(TPostItSlot::Film)] = {}; });
  ASSERT_TRUE(Start());
  TPostItList* panels = Form().PostItList();
  ASSERT_NE(panels, nullptr);
  // Counts the panels visible at the moment of the call; the dialogs below use it to record what
  // the user sees while they run.
  const auto visiblePanels = [panels] {
    int count = 0;
    for (const TPostIt* panel : panels->Panels())
      count += panel->isVisible() ? 1 : 0;
    return count;
  };
  for (TPostIt* panel : panels->Panels())
    panel->SetHidden(false); // as the user left it on
  panels->ShowAll();
  const int shown = visiblePanels();
  // With no panel visible beforehand, the zeros expected below would prove nothing.
  ASSERT_GT(shown, 0);
  QList<int> visibleDuring;
  bool fail = false;
  // The final argument asks for the panels to be hidden while this dialog runs; the second
  // registration leaves it out.
  Program().RegisterDialog(
      QStringLiteral("MahnungDruckenAction"),
      [&](QWidget*) {
        visibleDuring.append(visiblePanels());
        if (fail)
          throw ENoxError(QStringLiteral("Drucker fehlt"));
      },
      true);
  Program().RegisterDialog(QStringLiteral("EinsatzlisteDruckenAction"),
                           [&](QWidget*) { visibleDuring.append(visiblePanels()); });
  Act("MahnungDruckenAction")->trigger();
  EXPECT_EQ(visiblePanels(), shown);
  fail = true;
  // Created only for the failing run: the first run shows no message, while the error of this one
  // has to be confirmed.
  TModalSequence modals;
  modals.ThenOk();
  Act("MahnungDruckenAction")->trigger();
  // The panels come back although the dialog was left by an exception.
  EXPECT_EQ(visiblePanels(), shown);
  Act("EinsatzlisteDruckenAction")->trigger();
  // First run with hiding, failing run with hiding, then the dialog registered without it, during
  // which the panels stayed as they were.
  EXPECT_EQ(visibleDuring, (QList<int>{0, 0, shown}));
}

// Ctrl+1 ... Ctrl+9 load a list window's saved filter while it has the focus, and open the module
// otherwise; Ctrl+A in an edit selects its text.
TEST_F(MirandolProgramTest, CtrlDigitGoesToTheActiveListWindowBeforeTheModule)
{
  ASSERT_TRUE(Start());
  int einsatzWindows = 0;
  // Registered after the start-up has made its own engagement window, so the counter stays at zero
  // until a key really asks for a new one.
  Program().RegisterModuleWindow(QStringLiteral("EinsatzModulAction"), [&](QWidget* parent) -> QWidget* {
    ++einsatzWindows;
    return new TStandInWindow(parent);
  });
  Act("ProtokollModulAction")->trigger();
  auto* protokoll = qobject_cast<TProtokollForm*>(Mdi()->activeSubWindow()->widget());
  ASSERT_NE(protokoll, nullptr);
  // The window's own action for filter 1, which competes with the module action for Ctrl+1.
  QAction* loadFilter1 = protokoll->findChild<QAction*>(QStringLiteral("FilterLaden1Menu"));
  ASSERT_NE(loadFilter1, nullptr);
  QSignalSpy loaded(loadFilter1, &QAction::triggered);
  Form().activateWindow();
  protokoll->ListView->setFocus();
  // The focus arrives through the event loop. The key goes to the focus widget, because its place
  // decides which of the two actions may take it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == static_cast<QWidget*>(protokoll->ListView); },
                              kWaitLimitMs));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_EQ(einsatzWindows, 0);

  // Ctrl+A inside an edit selects its text and leaves the panels alone.
  auto* edit = new QLineEdit(QStringLiteral("Kinosaal"), protokoll);
  // A child added to a window that is already shown stays hidden until told otherwise, and a
  // hidden edit cannot take the focus.
  edit->show();
  edit->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == edit; }, kWaitLimitMs));
  // Starts from no selection, so the selected text below can only come from the key.
  edit->deselect();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(edit->selectedText(), QStringLiteral("Kinosaal"));
  // Ctrl+A is also the shortcut of PostItToggleAction; the panels would be hidden now if the key
  // had got through to it.
  EXPECT_FALSE(Form().PostItList()->Hidden());

  // No list window: the module opens.
  Mdi()->closeAllSubWindows();
  // Lets the closed windows be deleted, the standing engagement window among them; otherwise
  // Ctrl+1 could find that one instead of calling the factory.
  QTest::qWait(50);
  Form().setFocus();
  QTest::keyClick(&Form(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(einsatzWindows, 1);
  // Still the one load from the beginning: the filter action did not react to the second key
  // press.
  EXPECT_EQ(loaded.count(), 1);
}

// The standing engagement window holds its saved filters on Ctrl+1 ... Ctrl+0, the same keys as the
// modules: while the focus is in the window its own filter loads and no module opens; minimised it
// claims no key, and the module key opens its module.
TEST_F(MirandolProgramTest, StandingEngagementWindowTakesCtrlDigitWhileItHasTheFocus)
{
  ASSERT_TRUE(Start());
  QWidget* einsatz = StandingWindow();
  ASSERT_NE(einsatz, nullptr);
  // Number 8 is chosen so that both outcomes can be told apart: the module behind Ctrl+8 is not
  // open yet, so its window appears only if the key went past the filter.
  auto* loadFilter8 = einsatz->findChild<QAction*>(QStringLiteral("LadenFilter8Menu"));
  ASSERT_NE(loadFilter8, nullptr);
  QSignalSpy loaded(loadFilter8, &QAction::triggered);
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
  // as the start left it: the engagement window active, its list with the focus
  ASSERT_TRUE(QTest::qWaitFor([&] { return einsatz->isAncestorOf(QApplication::focusWidget()); }, kWaitLimitMs));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_8, Qt::ControlModifier);
  EXPECT_EQ(loaded.count(), 1);
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Stammdaten")), nullptr);
  // Only the standing window: the key was used up by its filter.
  EXPECT_EQ(Mdi()->subWindowList().size(), 1);

  // minimised, the window keeps no key for itself
  QMdiSubWindow* frame = Mdi()->subWindowList().at(0);
  frame->showMinimized();
  // Minimising moves the focus away with some delay, and the key must not be sent while the focus
  // is still inside.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !einsatz->isAncestorOf(QApplication::focusWidget()); }, kWaitLimitMs));
  // There may be no focus widget at all after minimising; the main window then receives the key.
  QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &Form();
  QTest::keyClick(target, Qt::Key_8, Qt::ControlModifier);
  EXPECT_EQ(loaded.count(), 1);
  auto* browser = qobject_cast<TStammdatenDisplayForm*>(Program().ModuleWindow(QStringLiteral("Stammdaten")));
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(Mdi()->activeSubWindow()->widget(), browser);
  // The minimised window has neither been closed nor replaced by the module that opened.
  EXPECT_EQ(StandingWindow(), einsatz);
}

// ---- operations ----------------------------------------------------------------------------------

TEST(MirandolProgramOperations, PipeExeRunReportsExitCodeOutputTimeoutAndRefusedScripts)
{
  // Removes itself with the scripts in it when the test ends.
  QTemporaryDir dir;
  struct TCase
  {
    const char* Name;
    QString Exe;
    bool Result;
    int Code;
    QString Message; // "" not checked; "*name" contains the file name
  };
  // An exit code other than zero gives false but hands on code and output: "exit 3" yields 3 and
  // "teilweise" with its line break. A timeout and the refused scripts report code 1. The .VBS and
  // .ps1 files are not created, so their message must come from the name alone, and the capital
  // letters check that the case of the ending does not matter.
  const TCase cases[] = {
      {"ExitCode3", WriteScript(dir, QStringLiteral("drei.sh"), "echo teilweise; exit 3"), false, 3,
       QStringLiteral("teilweise\n")},
      {"Success", WriteScript(dir, QStringLiteral("gut.sh"), "echo \"$1\""), true, 0, QStringLiteral("Kino\n")},
      {"Timeout", WriteScript(dir, QStringLiteral("lang.sh"), "sleep 5"), false, 1, QStringLiteral("Timeout")},
      {"VbsNotRun", dir.filePath(QStringLiteral("Export.VBS")), false, 1, QStringLiteral("*Export.VBS")},
      {"Ps1NotRun", dir.filePath(QStringLiteral("abgleich.ps1")), false, 1, QStringLiteral("*abgleich.ps1")},
      {"Missing", dir.filePath(QStringLiteral("gibtsnicht")), false, 1, QString()},
  };
  TMirandolProgram program;
  // 500 milliseconds against a script that sleeps five seconds: the timeout is certain, and the
  // test does not have to wait for the script.
  program.SetPipeExeTimeout(500);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A value no row expects, so a run that leaves the code unset is noticed.
    int code = -1;
    QString message;
    // "Kino" is the script's first parameter; the successful script echoes it, which proves that
    // it was passed on.
    EXPECT_EQ(program.PipeExeRun(c.Exe, QStringLiteral("Kino"), code, message, false), c.Result);
    EXPECT_EQ(code, c.Code);
    if (c.Message.startsWith(QLatin1Char('*'))) {
      // mid(1) drops the star, so "*Export.VBS" asks for "Export.VBS" somewhere in the message.
      EXPECT_TRUE(message.contains(c.Message.mid(1))) << message.toStdString();
      EXPECT_TRUE(message.contains(QStringLiteral("nicht ausgeführt"))) << message.toStdString();
    } else if (!c.Message.isEmpty()) {
      EXPECT_EQ(message, c.Message);
    } else {
      EXPECT_FALSE(message.isEmpty());
    }
  }
}

TEST(MirandolProgramOperations, AcknowledgementsAndPathsAreRemembered)
{
  // This test does not use the fixture, so it clears the settings itself here and again at its
  // end.
  ProgramSettings().clear();
  EXPECT_FALSE(TMirandolProgram::GetUserAcknowledge(QStringLiteral("HinweisGelesen")));
  TMirandolProgram::SetUserAcknowledge(QStringLiteral("HinweisGelesen"));
  EXPECT_TRUE(TMirandolProgram::GetUserAcknowledge(QStringLiteral("HinweisGelesen")));
  // Read past the accessor to pin the key under which the value is stored; a changed key would
  // make users confirm their notices again.
  EXPECT_TRUE(ProgramSettings().value(QStringLiteral("Acknowledge/HinweisGelesen")).toBool());
  EXPECT_FALSE(TMirandolProgram::GetUserAcknowledge(QStringLiteral("Anderes")));

  // A path that was never stored comes back empty.
  EXPECT_TRUE(TMirandolProgram::GetPathFromRegistry(QStringLiteral("Export")).isEmpty());
  TMirandolProgram::SetPathToRegistry(QStringLiteral("Export"), QStringLiteral("/tmp/ausgabe"));
  EXPECT_EQ(TMirandolProgram::GetPathFromRegistry(QStringLiteral("Export")), QStringLiteral("/tmp/ausgabe"));
  ProgramSettings().clear();
}

TEST_F(MirandolProgramTest, SqlLogIsSavedCopiedAndEmptied)
{
  ASSERT_TRUE(Start());
  // Replaces the whole log, so the statements of the start-up are not in it. The umlaut checks
  // that the text survives the way through the file.
  noxGlobals->SQLLog() = QStringList{QStringLiteral("SELECT 1"), QStringLiteral("UPDATE Film SET Titel = 'ä'")};
  // A file left from an earlier run must not be able to satisfy the comparison.
  QFile::remove(TMirandolProgram::SQLLogFileName());
  Program().SQLLogSaveActionExecute();
  EXPECT_EQ(TMirandolProgram::SQLLogFileName(), QDir(QDir::tempPath()).filePath(QStringLiteral("SQLLog.txt")));
  // In the file each statement ends with a line break, the last one included; the clipboard text
  // further down has breaks only between the statements.
  EXPECT_EQ(ReadFileText(TMirandolProgram::SQLLogFileName()),
            QStringLiteral("SELECT 1\nUPDATE Film SET Titel = 'ä'\n"));
  Program().SQLLogClipboardActionExecute();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("SELECT 1\nUPDATE Film SET Titel = 'ä'"));
  Program().SQLLogEmptyActionExecute();
  EXPECT_TRUE(noxGlobals->SQLLog().isEmpty());
  QFile::remove(TMirandolProgram::SQLLogFileName());
}

TEST_F(MirandolProgramTest, ApiServerGetsServerDatabaseAndForAPasswordLoginTheScrambledPassword)
{
  ASSERT_TRUE(Start());
  QTemporaryDir dir;
  const QString argsFile = dir.filePath(QStringLiteral("args.txt"));
  noxGlobals->ZRAPIServerPath = WriteScript(dir, QStringLiteral("ZRAPIServer"),
                                            QStringLiteral("printf '%s|' \"$@\" > '%1'").arg(argsFile).toUtf8());
  Program().StartZRAPIServer(&Form());
  // The server runs as a process of its own. The shell creates the file empty before printf fills
  // it, so the wait is for content and not for existence.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !ReadFileText(argsFile).isEmpty(); }, kWaitLimitMs));
  // This login passes no user and no password: two names with their values, and nothing after
  // them.
  EXPECT_EQ(ReadFileText(argsFile),
            QStringLiteral("-server|%1|-database|%2|").arg(noxGlobals->Servername(), noxGlobals->Datenbankname()));

  // A login with a password passes user and password, scrambled with the command-line key.
  fBlock->VerleihData().fZRParams[QStringLiteral("winauth")] = QStringLiteral("0");
  noxGlobals->SetPasswort(QStringLiteral("geheim"));
  // Built from the global login data at the moment of the call, so the changes above take effect
  // without a restart.
  const QStringList arguments = TMirandolProgram::ZRAPIServerArguments();
  // Server, database, user and password, each as a name followed by its value; fatal because of
  // the fixed indexes below.
  ASSERT_EQ(arguments.size(), 8);
  EXPECT_EQ(arguments.at(4), QStringLiteral("-username"));
  EXPECT_EQ(arguments.at(5), noxGlobals->Username());
  EXPECT_EQ(arguments.at(6), QStringLiteral("-password"));
  // Compared after unscrambling, so the test depends on the key and not on the exact scrambled
  // text.
  EXPECT_EQ(UnscrambleText(arguments.at(7), noxScrambleKeyCommandLine), QStringLiteral("geheim"));
}

TEST_F(MirandolProgramTest, DispochefNeedsTheRoleAndTheEngagementWindow)
{
  // Create returns the name to log in with; the roles differ only in the right that the dispatch
  // module asks for.
  const QString chef = fRoles.Create(QStringLiteral("chef"), QStringLiteral("zrrole,zrdispochef"));
  const QString member = fRoles.Create(QStringLiteral("mitglied"), QStringLiteral("zrrole"));
  struct TCase
  {
    QString User;
    bool EinsatzWindow;
    QString Message;
  };
  const QString refused =
      QStringLiteral("Meldung: Sie haben nicht die erforderliche Berechtigung, dieses Modul aufzurufen");
  // The order of the checks shows in the rows: a member without the engagement window is told
  // about the right, not about the window. postgres passes the check of the right without having
  // been given the role here.
  const TCase cases[] = {
      {member, false, refused},
      {member, true, refused},
      {chef, false, QStringLiteral("Meldung: EinsatzModul muss geöffnet sein")},
      {chef, true, QStringLiteral("TDispochefForm: DispochefForm")},
      {QStringLiteral("postgres"), false, QStringLiteral("Meldung: EinsatzModul muss geöffnet sein")},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(QString(c.User + (c.EinsatzWindow ? QStringLiteral(" mit Einsatzfenster") : QString())).toStdString());
    // Each row gets a fresh program, because the rights belong to the login.
    ASSERT_TRUE(Start(c.User));
    // the start-up made the engagement window; the user may have closed it
    ASSERT_NE(StandingWindow(), nullptr);
    if (!c.EinsatzWindow) {
      ASSERT_TRUE(CloseStandingWindow());
    }
    TModalSequence modals;
    // The expected text also decides the answer: message boxes are confirmed, whereas the real
    // dialog is rejected.
    if (c.Message.startsWith(QLatin1String("Meldung: ")))
      modals.ThenOk();
    else
      modals.Then([](QDialog* dialog) { dialog->reject(); });
    Act("DispochefAction")->trigger();
    // Compares the whole list, so a second message after the expected one would fail as well.
    EXPECT_EQ(modals.Shown(), QStringList{c.Message});
    Form().close();
  }
}

TEST_F(MirandolProgramTest, PaymentCallbacksPresetTheBookingNumberAndShowTheEngagementsPayments)
{
  ASSERT_TRUE(Start());
  // A plain window takes the place of the payments window, so the test depends only on the
  // callbacks.
  Program().RegisterModuleWindow(QStringLiteral("ZahlungseingangModulAction"),
                                 [](QWidget* parent) -> QWidget* { return new TStandInWindow(parent); });
  QStringList presets;
  QList<int> shown;
  bool ok = false;
  // Its result tells the caller whether a payment was entered. The variable is captured by
  // reference, so the test can change the answer between the two calls.
  Program().PaymentCallbacks().NeuerZahlungseingang = [&](QWidget*, const QString& text) {
    presets.append(text);
    return ok;
  };
  Program().PaymentCallbacks().ShowEinsatz = [&](QWidget* window, int id) {
    // The payments window has to exist and be registered before the engagement is shown in it.
    EXPECT_EQ(window, Program().ModuleWindow(QStringLiteral("Zahlungseingang")));
    shown.append(id);
  };
  // The entry is declined here, so the payments of engagement 17 must not be shown.
  Program().ExternalZEKomplettActionExecute(nullptr, 17, QStringLiteral("4711"), QStringLiteral("12"),
                                            QStringLiteral("2024"));
  EXPECT_TRUE(shown.isEmpty());
  ok = true;
  Program().ExternalZEKomplettActionExecute(nullptr, 17, QStringLiteral("4711"), QStringLiteral("12"),
                                            QStringLiteral("2024"));
  // The three parts are joined by hyphens in the order given; the declined call has received the
  // same preset.
  EXPECT_EQ(presets, (QStringList{QStringLiteral("4711-12-2024"), QStringLiteral("4711-12-2024")}));
  EXPECT_EQ(shown, QList<int>{17});
  // the one payments window beside the standing engagement window
  EXPECT_EQ(Mdi()->subWindowList().size(), 2);
}

// ---- menu commands of the main window ------------------------------------------------------------

TEST_F(MirandolProgramTest, AllScriptsAreShownToProductAdministratorsOnly)
{
  const QString member = fRoles.Create(QStringLiteral("mitglied"), QStringLiteral("zrrole"));
  ASSERT_TRUE(Start(member));
  {
    // The block ends the sequence before the second half installs its own drivers for modal
    // dialogs.
    TModalSequence modals;
    modals.ThenOk();
    Ui().AlleSkripteAnzeigenMenu->trigger();
    EXPECT_EQ(modals.Shown(), QStringList{QStringLiteral("Meldung: Für diese Anzeige sind "
                                                         "Administrationsberechtigungen auf der Datenbank nötig.")});
  }
  ASSERT_TRUE(Start());
  QList<QWidget*> viewers;
  for (int i = 0; i < 2; ++i) {
    // Needs setting up anew for each trigger. It notes the form's address and closes it, so that
    // trigger returns.
    TModalDriver viewer([&](TScriptViewerForm* form) {
      viewers.append(form);
      form->reject();
    });
    Ui().AlleSkripteAnzeigenMenu->trigger();
    EXPECT_TRUE(viewer.Shown());
  }
  ASSERT_EQ(viewers.size(), 2);
  EXPECT_EQ(viewers.at(0), viewers.at(1)); // made once and kept
}

TEST_F(MirandolProgramTest, DatabaseExportWaitsForItsDialogAndAsksOthersToWriteToSupport)
{
  // Written before Start, and expected again at the end of the refusal message.
  ProgramSettings().setValue(QStringLiteral("Einstellungen/SupportEMail"), QStringLiteral("hilfe@kino.example"));
  const QString member = fRoles.Create(QStringLiteral("mitglied"), QStringLiteral("zrrole"));
  // Differs from the plain member only in the export role.
  const QString exporter = fRoles.Create(QStringLiteral("exporteur"), QStringLiteral("zrrole,zrdb2xmlexporter"));
  ASSERT_TRUE(Start(member));
  // the export dialog is registered; the entry itself refuses those without the rights
  EXPECT_TRUE(Ui().DB2XMLExportMenu->isEnabled());
  // the booking-number search is registered by the install list
  EXPECT_TRUE(Ui().SuchenMenu->isEnabled());
  {
    TModalSequence modals;
    modals.ThenOk();
    Form().DB2XMLExportMenuClick();
    EXPECT_EQ(modals.Shown(),
              QStringList{QStringLiteral("Meldung: Für den Datenbankexport sind spezielle Berechtigungen auf der "
                                         "Datenbank nötig.\r\nUm diese für einen oder mehrer Benutzer "
                                         "freizuschalten, wenden Sie sich bitte an hilfe@kino.example")});
  }
  // Two ways to the right: the exporter has it through the role, postgres without having been
  // given that role.
  for (const QString& user : {exporter, QStringLiteral("postgres")}) {
    SCOPED_TRACE(user.toStdString());
    ASSERT_TRUE(Start(user));
    int runs = 0;
    // Replaces the real export dialog by a counter, so a permitted choice can be recognised
    // without an export.
    Program().RegisterDialog(QStringLiteral("DB2XMLExportMenu"), [&runs](QWidget*) { ++runs; });
    // Works out the state of the entries again after the registration has changed.
    Form().ApplyMenuRules();
    EXPECT_TRUE(Ui().DB2XMLExportMenu->isEnabled());
    Ui().DB2XMLExportMenu->trigger();
    EXPECT_EQ(runs, 1);
  }
}

TEST_F(MirandolProgramTest, SuchenShowsTheOneBookingNumberSearch)
{
  ASSERT_TRUE(Start());
  // Keeps the first run's dialog for comparison, and would turn null if that dialog were deleted
  // in between.
  QPointer<TTBSuchenDialog> first;
  for (int run = 0; run < 2; ++run) {
    TModalDriver driver([&first](TTBSuchenDialog* dialog) {
      if (!first)
        first = dialog;
      EXPECT_EQ(dialog, first.data()); // made once and kept
      dialog->AbbrechenButtonClick();
    });
    Ui().SuchenMenu->trigger();
    EXPECT_TRUE(driver.Shown());
  }
  // the windows that offer the search reach the same dialog; it stands beside the work area
  EXPECT_EQ(TBSuchenDialog(), first.data());
  // Its parent is no MDI frame, so it takes no place among the subwindows.
  EXPECT_EQ(qobject_cast<QMdiSubWindow*>(first->parentWidget()), nullptr);
}

// "Lizenz/Agentur" and customer 7's "Quibrant - Abschlüsse (ab Jahr 2018)" each show their dialog
// modally and free it afterwards.
TEST_F(MirandolProgramTest, LicenceAndClosingReportsOpenFromTheirEntries)
{
  ASSERT_TRUE(Start());
  noxGlobals->SetNoxKundennummer(7);
  // The entry depends on the customer number, which was changed after the start-up, so the rules
  // have to be applied once more.
  Form().ApplyMenuRules();
  ASSERT_TRUE(Ui().QuibrantAbschluesseMenu->isVisible());
  EXPECT_TRUE(Ui().QuibrantAbschluesseMenu->isEnabled());
  EXPECT_TRUE(Act("LizAgenturAction")->isEnabled());
  QPointer<QWidget> liz, abschluss;
  {
    // The pointer is taken while the dialog is open, since the dialog cannot be reached after
    // trigger has returned.
    TModalDriver driver([&liz](TLizDorvasseForm* dialog) {
      liz = dialog;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Lizenz-& Agenturabrechnung"));
      dialog->reject();
    });
    Act("LizAgenturAction")->trigger();
    EXPECT_TRUE(driver.Shown());
  }
  {
    TModalDriver driver([&abschluss](TQuibrantAbschlussReportForm* dialog) {
      abschluss = dialog;
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Abschlüsse"));
      dialog->reject();
    });
    Ui().QuibrantAbschluesseMenu->trigger();
    EXPECT_TRUE(driver.Shown());
  }
  // Guarded pointers turn null when their object is destroyed; both being null proves that the
  // dialogs were freed and not merely hidden.
  EXPECT_TRUE(liz.isNull());
  EXPECT_TRUE(abschluss.isNull());
}

// The bookkeeping lists open from their entries; the settlement dialog is the one shared instance,
// in print mode; the script function builds the settlement table with the program's builder.
TEST_F(MirandolProgramTest, BookkeepingListsOpenFromTheirEntriesAndTheScriptBuilds)
{
  ASSERT_TRUE(Start());
  const std::pair<const char*, const char*> dialoge[] = {{"OffenePostenDruckenAction", "Offene Posten - Filter"},
                                                         {"OffenePostenBuHAction", "Offene Posten (Buchhaltungsmodul)"},
                                                         {"AbrechnungenBuHAction", "Abrechnungen (Buchhaltungsmodul)"}};
  for (const auto& [aktion, titel] : dialoge) {
    SCOPED_TRACE(aktion);
    ASSERT_TRUE(Act(aktion)->isEnabled());
    // The title is copied into the lambda under its own name, as a structured binding cannot be
    // captured directly in C++17, and is decoded from UTF-8 on the way.
    TModalDriver driver([titel = QString::fromUtf8(titel)](QDialog* dialog) {
      EXPECT_EQ(dialog->windowTitle(), titel);
      dialog->reject();
    });
    Act(aktion)->trigger();
    EXPECT_TRUE(driver.Shown());
  }
  TAbrechnungenBuHForm* geteilt = AbrechnungenBuHFormInstanz();
  // The print mode still stands on the shared instance after its dialog was closed.
  EXPECT_TRUE(geteilt->DruckModus);
  // Frees the shared form here, so that it does not stay on after the test.
  AbrechnungenBuHFormFreigeben();

  TnoxScripterClass host(
      QStringLiteral("procedure Run; begin CreateAbrechnungenBuHTempTable('tmp_SkriptBuH', 0, 0, 0, 2026, 1); end;"));
  host.PascalScripter().Run(QStringLiteral("Run"));
  // The table must hold one row per engagement. Year 2026 without a closer limit reaches to period
  // 202612, that is 2026 * 100 + 12, and postings of group 4 do not count.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_SkriptBuH")),
            ExecSQL(QStringLiteral("SELECT count(DISTINCT EinsatzID) FROM Fibu WHERE Buchungsperiode <= 202612 AND "
                                   "GruppeID <> 4")));
}

TEST_F(MirandolProgramTest, WebEntriesAndSupportMailUseTheirSettings)
{
  // Set up before anything can open an address; it collects the three schemes, so neither browser
  // nor mail program starts.
  TUrlCatcher urls(QStringList{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("mailto")});
  ASSERT_TRUE(Start());
  // No addresses set: the web entries and the help button say so; support mail has its default.
  for (QAction* entry : {Ui().MirandolHomeMenu, Ui().MirandolHandbuchMenu}) {
    // Without an address the entry is disabled but must still offer a tool tip.
    EXPECT_FALSE(entry->isEnabled());
    EXPECT_FALSE(entry->toolTip().isEmpty());
  }
  EXPECT_FALSE(Ui().HelpButton->isEnabled());
  Ui().MailSupportMenu->trigger();
  ASSERT_EQ(urls.Opened.size(), 1);
  EXPECT_EQ(urls.Opened.at(0).toString(), QStringLiteral("mailto:support@brasko.de"));

  {
    // The inner block ends the settings object before the restart, so its values are written out
    // by then.
    QSettings settings = ProgramSettings();
    settings.setValue(QStringLiteral("Einstellungen/HomeURL"), QStringLiteral("https://kino.example/"));
    settings.setValue(QStringLiteral("Einstellungen/HandbuchURL"), QStringLiteral("https://kino.example/handbuch"));
    settings.setValue(QStringLiteral("Einstellungen/SupportEMail"), QStringLiteral("hilfe@kino.example"));
  }
  // A new start, so that the entries are set up with the addresses just stored.
  ASSERT_TRUE(Start());
  // Drops the mail opened before the restart, so the list below holds only the new calls.
  urls.Opened.clear();
  Ui().MirandolHomeMenu->trigger();
  Ui().MirandolHandbuchMenu->trigger();
  Ui().HelpButton->click();
  Ui().MailSupportMenu->trigger();
  // In the order of the triggers; the handbook address appears twice, because the help button
  // opens the same page as the menu entry.
  EXPECT_EQ(urls.Opened, (QList<QUrl>{QUrl(QStringLiteral("https://kino.example/")),
                                      QUrl(QStringLiteral("https://kino.example/handbuch")),
                                      QUrl(QStringLiteral("https://kino.example/handbuch")),
                                      QUrl(QStringLiteral("mailto:hilfe@kino.example"))}));
  EXPECT_EQ(SupportMailAddress(), QStringLiteral("hilfe@kino.example"));
}

// A picture of the main window with the "Modul" menu open over the active master-data browser, for a
// person to look at: written where MIRANDOL_SCREENSHOTS names a folder.
TEST_F(MirandolProgramTest, MainWindowPictureWithMenuOpenAndModuleWindowActive)
{
  ASSERT_TRUE(Start());
  // Gives the picture the same size whatever the screen, after Start had shown the form maximised.
  Form().resize(1280, 800);
  Act("ProtokollModulAction")->trigger();
  // Triggered last, so the browser is the active window in the picture.
  Act("StammdatenModulAction")->trigger();
  QMdiSubWindow* frame = Mdi()->activeSubWindow();
  ASSERT_NE(frame, nullptr);
  QMenu* menu = Ui().ModulMenu;
  // Opens at the lower left corner of its title, where a click would open it. popup returns at
  // once, whereas exec would block until the menu closes.
  menu->popup(Ui().MainMenu->mapToGlobal(Ui().MainMenu->actionGeometry(menu->menuAction()).bottomLeft()));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, kWaitLimitMs));
  // Gives menu and windows time to paint after they have appeared.
  QTest::qWait(100);
  // grab draws only the form and its children. The open menu is a top-level window of its own and
  // is therefore painted in separately.
  QImage picture = Form().grab().toImage();
  {
    QPainter painter(&picture);
    // The menu's position is in screen coordinates and has to be mapped to the form, whose upper
    // left corner is the picture's origin.
    painter.drawImage(Form().mapFromGlobal(menu->pos()), menu->grab().toImage());
  }
  menu->close();
  EXPECT_FALSE(picture.isNull());
  // If the variable is empty or the folder cannot be made, nothing is written and the test only
  // checks that there is a picture.
  const QString folder = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
  if (!folder.isEmpty() && QDir().mkpath(folder))
    picture.save(QDir(folder).filePath(QStringLiteral("main-window-modul-menu.png")));
}

} // namespace
