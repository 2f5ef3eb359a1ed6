#include "BuiltProgram.h"
#include "ModalSequence.h"

#include "app/InfoForm.h"
#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/PasswortFormUnit.h"
#include "app/ProgramBlockUnit.h"
#include "app/VersionsInfoForm.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/PostItListUnit.h"
#include "shell/VerleihDataUnit.h"
#include "shell/VerleihMailUnit.h"
#include "support/MenuTexts.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TestRoles.h"
#include "support/WaitLimit.h"
#include "support/WindowPlaces.h"

#include "ui_MainForm.h"
#include "ui_PasswortForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

// Writes an empty file, with its folders; where the start-up wants a folder, that folder cannot be
// made then.
void WriteEmptyFile(const QString& path)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

// The program block over a test database of its own, started as the program is: the main window
// shown, the start-up run after its first paint. Exit codes are recorded instead of ending the test.
class MainFormTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QDir(DataRoot()).removeRecursively();
    ProgramSettings().clear();
    // the user has read this version's news: no what's-new window interrupts the start
    ProgramSettings().setValue(QStringLiteral("lastinfoversion"), TVerleihData::kVersion);
    fDatabase = std::make_unique<TTestDatabase>();
    SetExitRoutine([this](int code) { fExitCodes.append(code); });
  }

  void TearDown() override
  {
    fBlock.reset();
    SetExitRoutine({});
    fDatabase.reset();
    ProgramSettings().clear();
  }

  static QString DataRoot()
  {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Brasko"));
  }
  static QString ZRFolder() { return QDir(DataRoot()).filePath(QStringLiteral("ZR")); }
  QString Socket() const { return TTestDatabase::AdminParams().Host; }
  // The data folder of the test database's user, known before any login.
  QString UserDataFolder() const
  {
    const QString name = fDatabase->Name();
    return QDir(ZRFolder()).filePath(name.startsWith(QStringLiteral("zr"), Qt::CaseInsensitive) ? name.mid(2) : name);
  }

  // The command line of scripts/run on this test's database, with more switches.
  QStringList Line(const QStringList& more = {}, const QString& user = QStringLiteral("postgres")) const
  {
    return QStringList{QStringLiteral("mirandol"), user + QLatin1Char('@') + fDatabase->Name(),
                       QStringLiteral("-s:") + Socket(), QStringLiteral("-w")}
           + more;
  }

  // Builds the program block and shows its main window; true once the start-up has ended.
  bool Start(const QStringList& arguments, const QLocale& locale = QLocale())
  {
    fBlock.reset();
    fBlock = std::make_unique<TProgramBlock>(TnoxCommandLine(arguments));
    Form().SetRegionalLocale(locale);
    Form().show(); // as the program shows it: the size and place it was closed with
    return QTest::qWaitFor([this] { return Form().StartupFinished(); }, kWaitLimitMs);
  }

  TMainForm& Form() { return fBlock->MainForm(); }
  Ui::MainForm& Ui() { return Form().Form(); }
  // An action of the program module.
  QAction* Act(const char* name) { return fBlock->Program().Action(QString::fromLatin1(name)); }

  // Runs a statement on the test database from a second session.
  void Admin(const QString& sql)
  {
    TnoxGlobals admin;
    admin.Connect(fDatabase->Params());
    admin.Run(sql);
  }

  TTestRoles fRoles; // declared first: the roles go after the database
  std::unique_ptr<TTestDatabase> fDatabase;
  std::unique_ptr<TProgramBlock> fBlock;
  QList<int> fExitCodes;
};

TEST_F(MainFormTest, InteractiveStartShowsTheSessionAndTheShortModuleCaptions)
{
  TModalSequence none;
  ASSERT_TRUE(Start(Line()));
  EXPECT_TRUE(none.Shown().isEmpty()) << none.Shown().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(fExitCodes.isEmpty());
  EXPECT_TRUE(Form().SessionRunning());
  EXPECT_TRUE(noxGlobals->Connected());
  EXPECT_EQ(Form().windowTitle(), noxGlobals->MainFormCaption);
  EXPECT_TRUE(Form().windowTitle().startsWith(QStringLiteral("Mirandol ")));
  EXPECT_TRUE(Form().isMaximized());
  EXPECT_EQ(Ui().EinsatzButton->text(), QStringLiteral("TB"));
  EXPECT_EQ(Ui().XMLButton->text(), QStringLiteral("RADO"));
  EXPECT_EQ(Ui().KDMButton->text(), QStringLiteral("KDM"));
  // The caches are loaded and the company count is known.
  EXPECT_GT(noxGlobals->VTVerleih->RecordCount(), 0);
  EXPECT_GT(noxGlobals->FirmaCount, 0);
  EXPECT_NE(Form().PopupMenuForm(), nullptr);
  EXPECT_TRUE(Ui().ControlBar->isVisible());
  // the engagement window stands in the work area, active, with its tool bar
  QWidget* einsatz = fBlock->Program().ModuleWindow(QStringLiteral("Einsatz"));
  ASSERT_NE(einsatz, nullptr);
  ASSERT_NE(Ui().MDIArea->activeSubWindow(), nullptr);
  EXPECT_EQ(Ui().MDIArea->activeSubWindow()->widget(), einsatz);
  EXPECT_TRUE(Ui().EinsatzToolBar->isVisible());
  EXPECT_FALSE(Ui().FilmToolBar->isVisible());
  EXPECT_FALSE(Ui().SQLMonitorPanel->isVisible());
  // The internal report templates were written to the local cache.
  EXPECT_FALSE(
      noxGlobals->ZRLog().contains(QStringLiteral("Das Herunterladen der Report-Vorlagen ist noch nicht verfügbar.")));
  EXPECT_TRUE(QFileInfo::exists(QDir(GetUserTempFolder()).filePath(QStringLiteral("RADO/Fast/Vorlagen/Internal"))));
  // Other windows reach the main window and its list tool bars by name.
  EXPECT_EQ(noxMainWindowServices().MainForm(), &Form());
  EXPECT_EQ(noxMainWindowServices().ToolBar(QStringLiteral("FilmToolBar")), Ui().FilmToolBar);
  EXPECT_EQ(noxMainWindowServices().ToolBar(QStringLiteral("BuHToolBar")), nullptr);
  EXPECT_EQ(noxMainWindowServices().ReklameButton()->objectName(), QStringLiteral("ReklameButton"));
}

// The news of a program version the user has not acknowledged ("lastinfoversion" older or absent)
// open once, modally, as soon as the standing engagement window stands and the start-up has ended;
// an acknowledged version starts without them, and so does a fresh profile without an address for
// the version page: a setting never made is no error to show at every start.
TEST_F(MainFormTest, WhatsNewOpensWithTheEngagementWindowUnlessThisVersionWasAcknowledged)
{
  QTemporaryDir folder;
  const QString page = folder.filePath(QStringLiteral("neu.html"));
  {
    QFile file(page);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<blockquote class=\"blogcontent restore floatcontainer\">Neu</blockquote>");
  }
  const QString address = QUrl::fromLocalFile(page).toString();
  struct TCase
  {
    const char* Name;
    QVariant LastInfo;
    QString Url;
    bool Shown;
  };
  const TCase cases[] = {
      {"NeverAcknowledged", QVariant(), address, true},
      {"OlderVersion", QStringLiteral("6.500.9"), address, true},
      {"ThisVersion", TVerleihData::kVersion, address, false},
      {"FreshProfileWithoutAddress", QVariant(), QString(), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fBlock.reset();
    if (c.LastInfo.isValid())
      ProgramSettings().setValue(QStringLiteral("lastinfoversion"), c.LastInfo);
    else
      ProgramSettings().remove(QStringLiteral("lastinfoversion"));
    if (c.Url.isEmpty())
      ProgramSettings().remove(QStringLiteral("Einstellungen/VersionsInfoURL"));
    else
      ProgramSettings().setValue(QStringLiteral("Einstellungen/VersionsInfoURL"), c.Url);
    bool einsatzStood = false;
    TModalSequence modals;
    if (c.Shown)
      modals.Then([&](TVersionsInfoForm* form) {
        einsatzStood = fBlock->Program().ModuleWindow(QStringLiteral("Einsatz")) != nullptr;
        // the start-up has run to its end: the news hold nothing up
        EXPECT_TRUE(Form().SessionRunning());
        EXPECT_EQ(Form().windowTitle(), noxGlobals->MainFormCaption);
        EXPECT_EQ(form->parentWidget(), &Form());
        EXPECT_TRUE(form->FOpenOK) << form->HTMLText()->toPlainText().toStdString();
        form->OKButton()->click();
      });
    ASSERT_TRUE(Start(Line()));
    EXPECT_TRUE(Form().SessionRunning());
    // the news follow once the window stands
    EXPECT_TRUE(
        QTest::qWaitFor([&modals] { return modals.Done() && !QApplication::activeModalWidget(); }, kWaitLimitMs));
    QTest::qWait(100);
    EXPECT_EQ(modals.Shown(),
              c.Shown ? QStringList{QStringLiteral("TVersionsInfoForm: Was gibt es Neues?")} : QStringList());
    EXPECT_EQ(einsatzStood, c.Shown);
    EXPECT_EQ(noxGlobals->LastInfo, c.LastInfo.toString());
    EXPECT_NE(fBlock->Program().ModuleWindow(QStringLiteral("Einsatz")), nullptr);
  }
}

TEST_F(MainFormTest, EntriesWithoutTheirFunctionAreDisabledWithTheNotice)
{
  ASSERT_TRUE(Start(Line()));
  // Captions of entries that the start-up and other windows find by name.
  const QList<QPair<QAction*, const char*>> captions = {
      {Ui().MenuBeenden, "Beenden"},
      {Ui().EnterMenu, "Enter-Taste schließt Dialog"},
      {Ui().FilterProlongationMenu, "Filterung nach Prolongation beibehalten"},
      {Ui().Symbolleisteeingeblendet1, "Symbolleiste eingeblendet"},
      {Ui().AutoProlongationMenu, "Automatische Prolongation nach Spieltagen"},
      {Ui().GespeicherteFensteerpositionenzurcksetzen1, "Gespeicherte Fensterpositionen zurücksetzen"},
      {Ui().QuibrantAbschluesseMenu, "Quibrant - Abschlüsse (ab Jahr 2018)"},
      {Act("PostItToggleAction"), "Pöstlis an/aus"},
      {Ui().ProgrammInfoMenu, "Programm"},
      {Ui().Wasistneu1, "Was gibt es Neues?"},
  };
  for (const auto& [action, caption] : captions)
    EXPECT_EQ(action->text(), QString::fromUtf8(caption)) << action->objectName().toStdString();
  EXPECT_EQ(Ui().KonfigurationMenu->title(), QStringLiteral("Konfiguration"));
  EXPECT_EQ(Ui().PoestliMenu->title(), QStringLiteral("Pöstli"));

  // the database export is registered; the entry refuses users without the rights itself
  EXPECT_TRUE(Ui().DB2XMLExportMenu->isEnabled());
  EXPECT_TRUE(Ui().ZahlungseingangButton->isEnabled());
  EXPECT_TRUE(Ui().EinsatzButton->isEnabled());
  for (QAction* built : {Ui().ProgrammInfoMenu, Ui().Wasistneu1, Ui().KonfigurierenMenu, Act("PostItToggleAction"),
                         Act("MahnungDruckenAction")})
    EXPECT_TRUE(built->isEnabled()) << built->objectName().toStdString();
  EXPECT_TRUE(Ui().MenuBeenden->isEnabled());
  EXPECT_TRUE(Ui().EnterMenu->isEnabled());
  EXPECT_TRUE(Ui().DateiMenu->toolTipsVisible());
}

// ---- how a start ends ------------------------------------------------------------------------------

// What goes wrong, whether the run is silent, the exit code and where log.txt is written.
struct TEndCase
{
  const char* Name;
  bool Silent;
  enum { Nothing, NoWorkingFolder, WrongLocale, LoginCancelled, LoginRetry, UnknownDatabase, NoLocalFolders } Fault;
  int ExitCode;
  enum { NoLog, LogInWorkingFolder, LogInDataFolder } Log;
  const char* LogLine; // a line the log holds
};

void PrintTo(const TEndCase& c, std::ostream* out)
{
  *out << c.Name;
}

class MainFormEndTest : public MainFormTest, public ::testing::WithParamInterface<TEndCase>
{};

TEST_P(MainFormEndTest, EndsThroughTheExitRoutineWithItsCode)
{
  const TEndCase& c = GetParam();
  QStringList arguments = Line(c.Silent ? QStringList{QStringLiteral("-boxoffice")} : QStringList{});
  QLocale locale;
  TModalSequence modals;
  switch (c.Fault) {
  case TEndCase::Nothing: break;
  case TEndCase::NoWorkingFolder: WriteEmptyFile(QDir(ZRFolder()).filePath(QStringLiteral("Service"))); break;
  case TEndCase::WrongLocale:
    locale = QLocale(QLocale::English, QLocale::UnitedStates);
    if (!c.Silent)
      modals.ThenOk();
    break;
  case TEndCase::LoginCancelled:
    arguments.removeAll(QStringLiteral("-w"));
    modals.Then([](TPasswortForm* form) { form->Form().AbbrechenButton->click(); });
    break;
  case TEndCase::LoginRetry: Admin(QStringLiteral("ALTER TABLE DB RENAME TO db_weg")); break;
  case TEndCase::UnknownDatabase: arguments[1] = QStringLiteral("postgres@gibt_es_nicht"); break;
  case TEndCase::NoLocalFolders:
    WriteEmptyFile(QDir(UserDataFolder()).filePath(QStringLiteral("Reports")));
    if (!c.Silent)
      modals.ThenOk();
    break;
  }
  ASSERT_TRUE(Start(arguments, locale));
  EXPECT_EQ(fExitCodes, QList<int>{c.ExitCode});
  EXPECT_FALSE(Form().SessionRunning());
  EXPECT_TRUE(modals.Done()) << modals.Shown().join(QLatin1Char('\n')).toStdString();
  if (c.Silent) {
    EXPECT_TRUE(modals.Shown().isEmpty()) << modals.Shown().join(QLatin1Char('\n')).toStdString();
  }

  QString logFile;
  if (c.Log == TEndCase::LogInWorkingFolder) {
    ASSERT_FALSE(Form().WorkingFolder().isEmpty());
    EXPECT_TRUE(
        Form().WorkingFolder().startsWith(QDir(ZRFolder()).filePath(QStringLiteral("Service/boxofficeimport/"))))
        << Form().WorkingFolder().toStdString();
    logFile = QDir(Form().WorkingFolder()).filePath(QStringLiteral("log.txt"));
  } else if (c.Log == TEndCase::LogInDataFolder) {
    logFile = QDir(GetUserDataFolder()).filePath(QStringLiteral("log.txt"));
  }
  if (logFile.isEmpty())
    return;
  const QStringList lines = ReadFileText(logFile).split(QLatin1Char('\n'));
  ASSERT_GE(lines.size(), 3) << logFile.toStdString();
  EXPECT_TRUE(lines.contains(QString::fromUtf8(c.LogLine))) << ReadFileText(logFile).toStdString();
  EXPECT_EQ(lines.at(lines.size() - 3), QStringLiteral("Programm wird beendet"));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MainFormEndTest,
    ::testing::Values(
        TEndCase{"SilentRunFinishedWithoutFile", true, TEndCase::Nothing, 2, TEndCase::LogInWorkingFolder,
                 "Missing Parameter: filename"},
        TEndCase{"SilentWithoutWorkingFolder", true, TEndCase::NoWorkingFolder, 1, TEndCase::NoLog, ""},
        TEndCase{"WrongRegionalSettings", false, TEndCase::WrongLocale, 1, TEndCase::LogInDataFolder,
                 "Programm wird beendet"},
        TEndCase{"WrongRegionalSettingsSilent", true, TEndCase::WrongLocale, 1, TEndCase::LogInWorkingFolder,
                 "Umwandlung von Datums - und Zahlenformaten nicht möglich.  Bitte überprüfen Sie die "
                 "Regionseinstellungen Ihrer Windowsinstallation unter  \"Systemsteuerung/Zeit und "
                 "Region/Region/Datums-, Uhrzeit- oder Zahlenformat ändern\"  Wenden Sie sich im Zweifelsfall an "
                 "Ihren Systemadministrator.  Das Programm wird beendet."},
        TEndCase{"LoginCancelled", false, TEndCase::LoginCancelled, 1, TEndCase::NoLog, ""},
        TEndCase{"SilentLoginRetryIsNotRepeated", true, TEndCase::LoginRetry, 1, TEndCase::LogInWorkingFolder,
                 "BoxofficeImport"},
        TEndCase{"SilentLoginAborted", true, TEndCase::UnknownDatabase, 1, TEndCase::LogInWorkingFolder,
                 "BoxofficeImport"},
        TEndCase{"NoLocalFolders", false, TEndCase::NoLocalFolders, 1, TEndCase::NoLog, ""},
        TEndCase{"NoLocalFoldersSilent", true, TEndCase::NoLocalFolders, 1, TEndCase::LogInWorkingFolder,
                 "BoxofficeImport"}),
    [](const ::testing::TestParamInfo<TEndCase>& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(MainFormTest, WrongRegionalSettingsEndBeforeAnyLogin)
{
  TModalSequence modals;
  modals.ThenOk();
  ASSERT_TRUE(Start(Line(), QLocale(QLocale::English, QLocale::UnitedKingdom)));
  EXPECT_EQ(fExitCodes, QList<int>{1});
  ASSERT_EQ(modals.Shown().size(), 1);
  EXPECT_TRUE(modals.Shown().at(0).startsWith(
      QStringLiteral("Meldung: Umwandlung von Datums - und Zahlenformaten nicht möglich.")));
  EXPECT_FALSE(noxGlobals->Connected());
}

TEST(RegionalSettingsTest, OnlySettingsThatWriteWhatTheProgramReadsPass)
{
  EXPECT_TRUE(RegionalSettingsOk(QLocale(QLocale::German, QLocale::Germany)));
  EXPECT_TRUE(RegionalSettingsOk(QLocale(QLocale::German, QLocale::Austria)));
  EXPECT_FALSE(RegionalSettingsOk(QLocale(QLocale::English, QLocale::UnitedStates))); // 1000.11 and 1/1/00
  EXPECT_FALSE(RegionalSettingsOk(QLocale(QLocale::French, QLocale::France)));        // 01/01/2000
}

// ---- the command line ----------------------------------------------------------------------------

// The first argument: who logs in to which database.
struct TArgumentCase
{
  const char* Name;
  const char* Argument; // "" none; "*" stands for the test database
  const char* User;
  const char* Database; // "*": the test database
  // The operating-system login of a silent run connects as the system's user unless the argument
  // names one: only "postgres" exists on the test server.
  bool Connects;
};

void PrintTo(const TArgumentCase& c, std::ostream* out)
{
  *out << c.Name;
}

class MainFormArgumentTest : public MainFormTest, public ::testing::WithParamInterface<TArgumentCase>
{};

TEST_P(MainFormArgumentTest, FirstArgumentNamesUserAndDatabase)
{
  const TArgumentCase& c = GetParam();
  // Without an argument the login takes what the last login stored.
  {
    QSettings settings = ProgramSettings();
    settings.setValue(QStringLiteral("server"), Socket());
    settings.setValue(QStringLiteral("db"), fDatabase->Name());
    settings.setValue(QStringLiteral("user"), QStringLiteral("postgres"));
  }
  QStringList arguments{QStringLiteral("mirandol")};
  if (*c.Argument) {
    arguments.append(QString::fromUtf8(c.Argument).replace(QLatin1Char('*'), fDatabase->Name()));
    ProgramSettings().remove(QStringLiteral("user"));
  }
  arguments += QStringList{QStringLiteral("-w"), QStringLiteral("-boxoffice")};
  ASSERT_TRUE(Start(arguments));
  const QString database = qstrcmp(c.Database, "*") == 0 ? fDatabase->Name() : QString::fromUtf8(c.Database);
  EXPECT_EQ(fBlock->VerleihData().fZRParams.value(QStringLiteral("user")), QString::fromUtf8(c.User));
  EXPECT_EQ(fBlock->VerleihData().fZRParams.value(QStringLiteral("db")), database);
  // A run that connects finishes, but without a file to import.
  EXPECT_EQ(fExitCodes, QList<int>{c.Connects ? 2 : 1}) << noxGlobals->ZRLog().join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Table, MainFormArgumentTest,
                         ::testing::Values(TArgumentCase{"UserAtDatabase", "anna@kino", "anna", "kino", false},
                                           TArgumentCase{"DatabaseAlone", "kino", "", "kino", false},
                                           TArgumentCase{"UserAtTheTestDatabase", "postgres@*", "postgres", "*", true},
                                           TArgumentCase{"NoArgumentKeepsTheStoredLogin", "", "postgres", "*", false}),
                         [](const ::testing::TestParamInfo<TArgumentCase>& caseInfo) {
                           return std::string(caseInfo.param.Name);
                         });

// The silent switch in either spelling, the mail address after ":" or as the next argument.
TEST_F(MainFormTest, SilentSwitchAndMailAddressInEitherSpelling)
{
  const QList<QStringList> spellings = {{QStringLiteral("-boxoffice"), QStringLiteral("-mailto:x")},
                                        {QStringLiteral("/BOXOFFICE"), QStringLiteral("-mailto"), QStringLiteral("x")}};
  // The mail to x does not go out; its attempts need no pauses here.
  const auto pause = qScopeGuard([pause = std::exchange(MailRetryPause(), [](int) {})] { MailRetryPause() = pause; });
  for (const QStringList& switches : spellings) {
    SCOPED_TRACE(switches.join(QLatin1Char(' ')).toStdString());
    fExitCodes.clear();
    TModalSequence none;
    ASSERT_TRUE(Start(Line(switches + QStringList{QStringLiteral("-filename:kasse.csv")})));
    EXPECT_TRUE(noxGlobals->SilentMode);
    EXPECT_EQ(noxGlobals->GetString(QStringLiteral("silent_command")), QStringLiteral("boxofficeimport"));
    EXPECT_EQ(noxGlobals->GetString(QStringLiteral("silent_command_mailto")), QStringLiteral("x"));
    // Nothing imported, and the demo company's mail server is not there.
    EXPECT_EQ(fExitCodes, QList<int>{2});
    EXPECT_TRUE(none.Shown().isEmpty());
    const QStringList log =
        ReadFileText(QDir(Form().WorkingFolder()).filePath(QStringLiteral("log.txt"))).split(QLatin1Char('\n'));
    ASSERT_GE(log.size(), 6);
    EXPECT_EQ(log.at(1), QStringLiteral("Mirandol - Version: ") + TVerleihData::kVersion);
    EXPECT_EQ(log.at(2), QStringLiteral("BoxofficeImport"));
    EXPECT_EQ(log.at(3), QStringLiteral("mailto: x"));
    EXPECT_TRUE(log.contains(QStringLiteral("filename: kasse.csv")));
    // the program's import is there; the file is not
    EXPECT_TRUE(log.contains(QStringLiteral("File not found: kasse.csv")));
    // No window of the interactive session was made.
    EXPECT_EQ(Form().PopupMenuForm(), nullptr);
  }
}

// The environment of a program started without any display, its settings and data below `home`.
QProcessEnvironment WithoutDisplay(const QTemporaryDir& home)
{
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
    environment.remove(QString::fromLatin1(name));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
  return environment;
}

// A silent run of the real program, without any display: the log lands in its working folder.
TEST_F(MainFormTest, SilentRunOfTheProgramNeedsNoDisplay)
{
  QTemporaryDir home;
  const QProcessEnvironment environment = WithoutDisplay(home);
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(BuiltProgram(), Line({QStringLiteral("-boxoffice")}).mid(1));
  ASSERT_TRUE(program.waitForFinished(kWaitLimitMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  // Without a file to import the run finishes with 2.
  EXPECT_EQ(program.exitCode(), 2) << program.readAllStandardError().toStdString();
  const QDir runs(home.filePath(QStringLiteral("data/Brasko/ZR/Service/boxofficeimport")));
  const QStringList folders = runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(folders.size(), 1);
  const QString log = ReadFileText(QDir(runs.filePath(folders.at(0))).filePath(QStringLiteral("log.txt")));
  EXPECT_TRUE(log.contains(QStringLiteral("\nMissing Parameter: filename\n"))) << log.toStdString();
  EXPECT_TRUE(log.contains(QStringLiteral("\nProgramm wird beendet\n"))) << log.toStdString();
}

// Another run of this user holds the folder of this run's second (every second of the next
// minute, so whichever second this run starts in): this run makes a folder of its own beside it and
// leaves the other's log alone.
TEST_F(MainFormTest, SilentRunBesideAnotherOfTheSameSecondHasAFolderOfItsOwn)
{
  const QDir runs(QDir(ZRFolder()).filePath(QStringLiteral("Service/boxofficeimport")));
  const QDateTime now = QDateTime::currentDateTime();
  QStringList others;
  for (int second = 0; second < 60; ++second) {
    const QString folder = runs.filePath(now.addSecs(second).toString(QStringLiteral("yyyy-MM-dd hh-mm-ss")));
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile log(QDir(folder).filePath(QStringLiteral("log.txt")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("anderer Lauf\n");
    others << QDir(folder).absolutePath();
  }
  ASSERT_TRUE(Start(Line({QStringLiteral("-boxoffice")})));
  EXPECT_EQ(fExitCodes, QList<int>{2});
  const QString own = QDir(Form().WorkingFolder()).absolutePath();
  EXPECT_FALSE(others.contains(own)) << own.toStdString();
  EXPECT_EQ(QFileInfo(own).absolutePath(), runs.absolutePath());
  EXPECT_TRUE(QFileInfo(own).fileName().endsWith(QStringLiteral(" (2)"))) << own.toStdString();
  EXPECT_TRUE(
      ReadFileText(QDir(own).filePath(QStringLiteral("log.txt"))).contains(QStringLiteral("Missing Parameter")));
  for (const QString& other : std::as_const(others))
    EXPECT_EQ(ReadFileText(QDir(other).filePath(QStringLiteral("log.txt"))), QStringLiteral("anderer Lauf\n"))
        << other.toStdString();
}

// Two silent runs of the real program started together: two folders, each with its whole log.
TEST_F(MainFormTest, TwoSilentRunsStartedTogetherKeepBothLogs)
{
  QTemporaryDir home;
  const QProcessEnvironment environment = WithoutDisplay(home);
  QProcess first;
  QProcess second;
  for (QProcess* program : {&first, &second}) {
    program->setProcessEnvironment(environment);
    program->start(BuiltProgram(), Line({QStringLiteral("-boxoffice")}).mid(1));
  }
  for (QProcess* program : {&first, &second}) {
    ASSERT_TRUE(program->waitForFinished(kWaitLimitMs));
    EXPECT_EQ(program->exitCode(), 2) << program->readAllStandardError().toStdString();
  }
  const QDir runs(home.filePath(QStringLiteral("data/Brasko/ZR/Service/boxofficeimport")));
  const QStringList folders = runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  ASSERT_EQ(folders.size(), 2) << folders.join(QLatin1Char(' ')).toStdString();
  for (const QString& folder : folders) {
    const QString log = ReadFileText(QDir(runs.filePath(folder)).filePath(QStringLiteral("log.txt")));
    EXPECT_EQ(log.count(QStringLiteral("\nMissing Parameter: filename\n")), 1) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("\nProgramm wird beendet\n")), 1) << log.toStdString();
  }
}

// ---- menu rules ----------------------------------------------------------------------------------

TEST_F(MainFormTest, MemberSeesNeitherSQLMonitorNorQueryExecutor)
{
  const QString member = fRoles.Create(QStringLiteral("mitglied"), QStringLiteral("zrrole"));
  for (const QString& user : {QStringLiteral("postgres"), member}) {
    SCOPED_TRACE(user.toStdString());
    ASSERT_TRUE(Start(Line({}, user)));
    ASSERT_TRUE(Form().SessionRunning());
    const bool admin = user == QStringLiteral("postgres");
    EXPECT_EQ(Act("SQLMonitorAction")->isVisible(), admin);
    EXPECT_EQ(Act("SQLMonitorAction")->isEnabled(), admin);
    EXPECT_EQ(Act("QueryExecutorModulAction")->isVisible(), admin);
    EXPECT_FALSE(Ui().SQLMonitorPanel->isVisible());
    // Neither server here hosts customers: no password entries.
    EXPECT_FALSE(Ui().PasswortAendernMenu->isVisible());
    EXPECT_FALSE(Ui().NeuenBenutzeranlegenMenu->isVisible());
    EXPECT_FALSE(Ui().ZRAPIServerStartenMenu->isVisible());
    Form().close();
  }
}

TEST_F(MainFormTest, SQLMonitorShowsTheSessionsStatementsWhileItsActionIsOn)
{
  ASSERT_TRUE(Start(Line()));
  Act("SQLMonitorAction")->trigger();
  EXPECT_TRUE(Ui().SQLMonitorPanel->isVisible());
  noxGlobals->Run(QStringLiteral("UPDATE DB SET ModifyDummy = ? WHERE DBID = 1"), {7});
  EXPECT_TRUE(Ui().Memo->toPlainText().contains(QStringLiteral("UPDATE DB SET ModifyDummy = 7 WHERE DBID = 1")))
      << Ui().Memo->toPlainText().toStdString();
  // Reading statements show only with "mit SELECT".
  noxGlobals->Run(QStringLiteral("SELECT 4711"));
  EXPECT_FALSE(Ui().Memo->toPlainText().contains(QStringLiteral("4711")));
  Ui().SQLMonitorWithSELECTCheckBox->click();
  EXPECT_TRUE(noxGlobals->SQLMonitorWithSELECT);
  noxGlobals->Run(QStringLiteral("SELECT 4711"));
  EXPECT_TRUE(Ui().Memo->toPlainText().contains(QStringLiteral("SELECT 4711")));

  Act("SQLMonitorAction")->trigger();
  EXPECT_FALSE(Ui().SQLMonitorPanel->isVisible());
  EXPECT_TRUE(Ui().Memo->toPlainText().isEmpty());
  noxGlobals->Run(QStringLiteral("SELECT 4712"));
  EXPECT_TRUE(Ui().Memo->toPlainText().isEmpty());
}

TEST_F(MainFormTest, InfoMenuOpensTheInformationAndWhatsNewWindows)
{
  ASSERT_TRUE(Start(Line()));
  TModalDriver info([](TInfoForm* form) { form->accept(); });
  Ui().ProgrammInfoMenu->trigger();
  EXPECT_TRUE(info.Shown());
  TModalDriver news([](TVersionsInfoForm* form) { form->accept(); });
  Ui().Wasistneu1->trigger();
  EXPECT_TRUE(news.Shown());
}

TEST_F(MainFormTest, PanelMenuWorksOnTheSessionsPanelList)
{
  ASSERT_TRUE(Start(Line()));
  TPostItList* panels = Form().PostItList();
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(TPostItList::Current(), panels);
  EXPECT_FALSE(panels->Hidden());
  Act("PostItToggleAction")->trigger();
  EXPECT_TRUE(panels->Hidden());
  Act("PostItToggleAction")->trigger();
  EXPECT_FALSE(panels->Hidden());
  Ui().KonfigurierenMenu->trigger();
  ASSERT_NE(panels->SetupForm(), nullptr);
  EXPECT_TRUE(panels->SetupForm()->isVisible());
  Form().close();
  EXPECT_EQ(Form().PostItList(), nullptr);
}

TEST_F(MainFormTest, CustomerNumbersDecideThePrintEntries)
{
  ASSERT_TRUE(Start(Line()));
  const QString userReports = QDir(fBlock->VerleihData().ReportPath()).filePath(QStringLiteral("Benutzer"));
  QDir().mkpath(userReports);
  WriteEmptyFile(QDir(userReports).filePath(QStringLiteral("Umsatz je Kino.rav")));
  struct TCustomer
  {
    int Number;
    bool Quibrant;
    bool Monatsauswertung;
  };
  for (const TCustomer& customer : {TCustomer{7, true, false}, TCustomer{16, false, false}, TCustomer{17, false, false},
                                    TCustomer{1, false, false}}) {
    SCOPED_TRACE(customer.Number);
    noxGlobals->SetNoxKundennummer(customer.Number);
    Form().ApplyMenuRules();
    EXPECT_EQ(Act("WeeklyBillingsAction")->isVisible(), customer.Quibrant);
    EXPECT_EQ(Ui().QuibrantAbschluesseMenu->isVisible(), customer.Quibrant);
    EXPECT_EQ(Act("MonatsauswertungDruckenAction")->isVisible(), customer.Monatsauswertung);
    // customer 7's user report is an entry of its own, ready to run
    QList<bool> appended;
    for (QAction* action : Ui().DruckenMenu->actions())
      if (action->text() == QStringLiteral("Umsatz je Kino"))
        appended.append(action->isEnabled());
    EXPECT_EQ(appended, customer.Quibrant ? QList<bool>{true} : QList<bool>{});
  }
}

TEST_F(MainFormTest, MissingApiServerSwitchesItsSettingOff)
{
  ProgramSettings().setValue(QStringLiteral("Einstellungen/ZRAPIServer_Start"), true);
  QTemporaryDir programFolder;
  fBlock = std::make_unique<TProgramBlock>(TnoxCommandLine(Line()));
  Form().SetProgramFolder(programFolder.path());
  Form().showMaximized();
  ASSERT_TRUE(QTest::qWaitFor([this] { return Form().StartupFinished(); }, kWaitLimitMs));
  EXPECT_FALSE(ProgramSettings().value(QStringLiteral("Einstellungen/ZRAPIServer_Start")).toBool());
  EXPECT_EQ(noxGlobals->ZRAPIServerPath, QDir(programFolder.path()).filePath(QStringLiteral("ZRAPIServer")));
}

// ---- settings across starts --------------------------------------------------------------------

TEST_F(MainFormTest, EnterSettingStartsCheckedAndClosingWritesItBack)
{
  ProgramSettings().setValue(QStringLiteral("Einstellungen/Enter"), true);
  ASSERT_TRUE(Start(Line()));
  EXPECT_TRUE(Ui().EnterMenu->isChecked());
  EXPECT_TRUE(noxGlobals->EnterMenuChecked);
  EXPECT_TRUE(noxGlobals->AutoBuchungsdatum);
  ProgramSettings().setValue(QStringLiteral("Einstellungen/Enter"), false);
  Ui().MenuBeenden->trigger();
  EXPECT_FALSE(Form().isVisible());
  EXPECT_TRUE(ProgramSettings().value(QStringLiteral("Einstellungen/Enter")).toBool());
  EXPECT_TRUE(fExitCodes.isEmpty());
}

TEST_F(MainFormTest, ShutdownWritesTheSettingsAndTheNextStartReadsThemBack)
{
  ASSERT_TRUE(Start(Line()));
  Ui().EnterMenu->trigger();
  Ui().InternePDFAnzeigeMenu->trigger();
  Ui().Symbolleisteeingeblendet1->trigger();
  EXPECT_FALSE(Ui().ControlBar->isVisible());
  Form().showNormal();
  Form().move(30, 20);
  // wide enough for the tool bars of the main window and of the standing engagement window in a row
  Form().resize(760, 480);
  const QString tempFile = QDir(GetUserTempFolder()).filePath(QStringLiteral("rest.tmp"));
  WriteEmptyFile(tempFile);
  Form().close();
  EXPECT_FALSE(noxGlobals->Connected());
  EXPECT_FALSE(QFile::exists(tempFile));
  EXPECT_TRUE(QDir(GetUserTempFolder()).exists());
  {
    const QSettings settings = ProgramSettings();
    EXPECT_TRUE(settings.value(QStringLiteral("Einstellungen/Enter")).toBool());
    EXPECT_TRUE(settings.value(QStringLiteral("Einstellungen/InternalPDFViewer")).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("Einstellungen/SymbolleisteEingeblendet"), true).toBool());
    EXPECT_FALSE(settings.value(QStringLiteral("Forms/Main_Geometry")).toByteArray().isEmpty());
  }

  ASSERT_TRUE(Start(Line()));
  EXPECT_TRUE(Ui().EnterMenu->isChecked());
  EXPECT_TRUE(noxGlobals->EnterMenuChecked);
  EXPECT_TRUE(Ui().InternePDFAnzeigeMenu->isChecked());
  EXPECT_TRUE(noxGlobals->InternePDFAnzeigeMenuChecked);
  EXPECT_TRUE(noxGlobals->AutoBuchungsdatum);
  EXPECT_FALSE(Ui().Symbolleisteeingeblendet1->isChecked());
  EXPECT_FALSE(Ui().ControlBar->isVisible());
  EXPECT_FALSE(Form().isMaximized());
  EXPECT_EQ(Form().pos(), QPoint(30, 20));
  EXPECT_EQ(Form().size(), QSize(760, 480));
}

TEST_F(MainFormTest, FirstStartTakesTheScreensAvailableArea)
{
  ASSERT_TRUE(Start(Line()));
  EXPECT_TRUE(Form().isMaximized());
  EXPECT_EQ(Form().frameGeometry(), Form().screen()->availableGeometry());
}

TEST_F(MainFormTest, MaximisedAtCloseOpensMaximisedAgain)
{
  ASSERT_TRUE(Start(Line()));
  Form().showNormal();
  Form().setGeometry(40, 30, 760, 500);
  Form().showMaximized();
  Form().close();
  ASSERT_TRUE(Start(Line()));
  EXPECT_TRUE(Form().isMaximized());
  EXPECT_EQ(Form().normalGeometry(), QRect(40, 30, 760, 500));
}

TEST_F(MainFormTest, StoredGeometryOffEveryScreenIsMovedOntoTheScreen)
{
  {
    QWidget gone;
    gone.setGeometry(100000, 10, 760, 480);
    ProgramSettings().setValue(QStringLiteral("Forms/Main_Geometry"), gone.saveGeometry());
  }
  ASSERT_TRUE(Start(Line()));
  EXPECT_TRUE(Form().screen()->availableGeometry().intersects(Form().frameGeometry()));
  EXPECT_EQ(Form().size(), QSize(760, 480));
}

TEST_F(MainFormTest, AutoProlongationFollowsTheSessionBothWays)
{
  ProgramSettings().setValue(QStringLiteral("Einstellungen/AutoProlongation"), true);
  ASSERT_TRUE(Start(Line()));
  EXPECT_TRUE(noxGlobals->AutoProlongation());
  Q_EMIT Ui().KonfigurationMenu->aboutToShow();
  EXPECT_TRUE(Ui().AutoProlongationMenu->isChecked());
  Ui().AutoProlongationMenu->trigger();
  EXPECT_FALSE(noxGlobals->AutoProlongation());
  EXPECT_FALSE(ProgramSettings().value(QStringLiteral("Einstellungen/AutoProlongation")).toBool());
}

TEST_F(MainFormTest, ResettingWindowPositionsRemovesThemAndCloses)
{
  ASSERT_TRUE(Start(Line()));
  ProgramSettings().setValue(QStringLiteral("Forms/EinsatzForm/Left"), 5);
  TModalSequence modals;
  modals.ThenOk();
  Ui().GespeicherteFensteerpositionenzurcksetzen1->trigger();
  EXPECT_EQ(modals.Shown(), QStringList{QStringLiteral("Meldung: Die Fensterpositionen wurden zurückgesetzt.\r\n\r\n"
                                                       "Mirandol wird nun geschlossen. Bitte starten Sie es erneut.")});
  EXPECT_FALSE(Form().isVisible());
  EXPECT_FALSE(noxGlobals->FormdatenSpeichern);
  const QSettings settings = ProgramSettings();
  EXPECT_FALSE(settings.contains(QStringLiteral("Forms/EinsatzForm/Left")));
  // The shutdown that follows stores the main window again.
  EXPECT_TRUE(settings.contains(QStringLiteral("Forms/Main_Geometry")));
}

TEST_F(MainFormTest, WindowArrangementsUseTheScreen)
{
  ASSERT_TRUE(Start(Line()));
  const QRect screen = Form().screen()->geometry();
  Ui().Mirandollinksausrichten1->trigger();
  EXPECT_FALSE(Form().isMaximized());
  EXPECT_EQ(Form().pos(), screen.topLeft());
  EXPECT_EQ(Form().size(), QSize(1048, screen.height() - screen.height() / 8));
  Ui().Mirandolzentrieren1->trigger();
  EXPECT_EQ(Form().size(), QSize(1458, 820));
  EXPECT_EQ(Form().pos(), QPoint(screen.x() + (screen.width() - 1458) / 2, screen.y() + (screen.height() - 820) / 2));
}

// ---- module windows in the work area -------------------------------------------------------------

// The program in a main window of the given size, the standing engagement window active in its
// work area.
class MainFormWindowsTest : public MainFormTest
{
protected:
  void StartAt(const QSize& size)
  {
    ASSERT_TRUE(Start(Line()));
    ASSERT_TRUE(Form().SessionRunning());
    Form().showNormal();
    Form().setGeometry(QRect(QPoint(0, 0), size));
    QApplication::processEvents();
  }

  // The frame of the module window of that singleton name while it exists.
  QMdiSubWindow* Frame(const char* window)
  {
    QWidget* content = fBlock->Program().ModuleWindow(QString::fromLatin1(window));
    return content ? qobject_cast<QMdiSubWindow*>(content->parentWidget()) : nullptr;
  }

  QMdiSubWindow* Topmost()
  {
    const QList<QMdiSubWindow*> frames = Ui().MDIArea->subWindowList(QMdiArea::StackingOrder);
    return frames.isEmpty() ? nullptr : frames.last();
  }

  // Where each module button and the work area stand in the main window.
  QStringList Places() { return ModulePlaces(Form(), *Ui().Panel1, *Ui().MDIArea); }

  static QString Title(const QMdiSubWindow* frame) { return frame ? frame->windowTitle() : QString(); }
};

// The module buttons open their window in front of the one the user worked in, inside the work
// area, also where the window system reports the main window active only after the click (the
// user came from another window): the keyboard then returns to the window just opened, which must
// not bring the previous one back on top. A window that exists comes back to the front.
TEST_F(MainFormWindowsTest, ModuleButtonOpensItsWindowInFrontInsideTheWorkArea)
{
  StartAt(QSize(1600, 1000));
  const std::pair<QToolButton * Ui::MainForm::*, const char*> clicks[] = {
      {&Ui::MainForm::BoxofficeButton, "Boxoffice"}, {&Ui::MainForm::eTransferButton, "eTransfer"},
      {&Ui::MainForm::FilmButton, "Film"},           {&Ui::MainForm::ZahlungseingangButton, "Zahlungseingang"},
      {&Ui::MainForm::FilmButton, "Film"},           {&Ui::MainForm::EinsatzButton, "Einsatz"}};
  QWidget elsewhere;
  elsewhere.setWindowTitle(QStringLiteral("anderes Programm"));
  for (const auto& [button, window] : clicks) {
    SCOPED_TRACE(window);
    QMdiSubWindow* before = Ui().MDIArea->activeSubWindow();
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before, Frame(window));
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere, kWaitLimitMs));
    (Ui().*button)->click();
    Form().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
    QApplication::processEvents();

    QMdiSubWindow* frame = Frame(window);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(Title(Ui().MDIArea->activeSubWindow()), Title(frame));
    EXPECT_EQ(Title(Topmost()), Title(frame));
    const QRect area(QPoint(0, 0), Ui().MDIArea->viewport()->size());
    EXPECT_TRUE(area.contains(frame->geometry())) << frame->x() << "," << frame->y() << " " << frame->width() << "x"
                                                  << frame->height() << " in " << area.width() << "x" << area.height();
  }
}

// The module buttons and the work area stay where they are whichever window is active, with its
// tool bar or without one (the eTransfer window has none), on the largest and the smallest screen:
// a click aimed at a button while another window becomes active hits that button.
TEST_F(MainFormWindowsTest, ModuleButtonsStayInPlaceWhicheverWindowIsActive)
{
  for (const QSize& screen : {QSize(1600, 1000), QSize(1280, 800)}) {
    SCOPED_TRACE(screen.width());
    StartAt(screen);
    ASSERT_TRUE(Ui().EinsatzToolBar->isVisible());
    const QStringList places = Places();
    const std::pair<const char*, QToolBar * Ui::MainForm::*> actions[] = {
        {"FilmModulAction", &Ui::MainForm::FilmToolBar},
        {"eTransferModulAction", nullptr},
        {"BoxofficeModuleAction", &Ui::MainForm::BoxofficeToolBar},
        {"EinsatzModulAction", &Ui::MainForm::EinsatzToolBar}};
    for (const auto& [action, toolBar] : actions) {
      SCOPED_TRACE(action);
      Act(action)->trigger();
      QApplication::processEvents();
      EXPECT_EQ(Places(), places);
      // the window's own tool bar follows the buttons in the same row
      if (toolBar) {
        const QToolBar* bar = Ui().*toolBar;
        EXPECT_TRUE(bar->isVisible());
        EXPECT_GE(bar->mapTo(&Form(), QPoint(0, 0)).x(),
                  Ui().Panel1->mapTo(&Form(), QPoint(0, 0)).x() + Ui().Panel1->width());
        EXPECT_GT(bar->width(), 0);
      }
    }
    Form().close();
  }
}

// Every entry of the main menu and of the engagement window's menus is German.
TEST_F(MainFormWindowsTest, MenusSpeakGerman)
{
  StartAt(QSize(1600, 1000));
  EXPECT_EQ(EnglishMenuEntries(*Form().menuBar()), QStringList());
  QWidget* einsatz = fBlock->Program().ModuleWindow(QStringLiteral("Einsatz"));
  ASSERT_NE(einsatz, nullptr);
  EXPECT_EQ(EnglishMenuEntries(*einsatz), QStringList());
}

} // namespace
