// The unattended box-office run: the file moved into the working folder and imported through a
// stand-in import, the log mailed as the active company to a local mail server, and the exit code
// a scheduler sees. No run may open a window.

#include "BuiltProgram.h"
#include "ModalSequence.h"

#include "app/MainFormUnit.h"
#include "app/ProgramBlockUnit.h"
#include "app/SilentModeUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/BoxofficeImportFormUnit.h"
#include "settlement/engine/BoxofficeClassUnit.h"
#include "shell/FormServicesUnit.h"
#include "shell/SilentModeServices.h"
#include "shell/VerleihDataUnit.h"
#include "shell/VerleihMailUnit.h"
#include "support/DemoBeispiel.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"
#include "support/TestSmtpServer.h"
#include "support/WaitLimit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QSettings>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>

namespace {

QByteArray ReadBytes(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ReadText(const QString& path)
{
  return QString::fromUtf8(ReadBytes(path));
}

void WriteBytes(const QString& path, const QByteArray& data)
{
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(data);
}

QStringList AttachmentNames(const QJsonObject& mail)
{
  QStringList names;
  for (const QJsonValue& attachment : mail[QStringLiteral("attachments")].toArray())
    names.append(attachment.toObject()[QStringLiteral("filename")].toString());
  names.sort();
  return names;
}

// A file that nobody may delete, root included: the kernel's files refuse it.
const QString kUndeletable = QStringLiteral("/proc/version");

// A box-office import that records which files it was given and what they held when it ran.
struct TStandInImport
{
  TSilentImportResult Result{true, true, 3};
  bool Throws = false;
  QStringList Files;
  QList<QByteArray> Contents;

  void Install()
  {
    SilentModeServices().BoxofficeImport = [this](const QString& fileName) {
      Files.append(fileName);
      Contents.append(ReadBytes(fileName));
      if (Throws)
        throw ENoxError(QStringLiteral("Die Datei enthält keine Spielwoche."));
      return Result;
    };
  }
};

// ---- the import step alone -----------------------------------------------------------------------

// What stands in the way of the import, and what the step does then.
struct TImportCase
{
  const char* Name;
  enum { Nothing, NoImport, MissingFile, NoWorkingFolder, Undeletable, NotRead, NotWritten, Raises } Fault;
  bool Result;          // what BoxofficeImport returns
  bool Succeeded;       // ImportSucceeded afterwards
  bool Moved;           // the source is gone and its copy stands in the working folder
  const char* LogLines; // the whole log, lines joined by "|"; %1 source, %2 copy, %3 working folder
};

void PrintTo(const TImportCase& c, std::ostream* out)
{
  *out << c.Name;
}

class SilentImportTest : public TDatabaseTest, public ::testing::WithParamInterface<TImportCase>
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Session().SilentMode = true;
    Session().ZRLog().clear();
    // as at program start: failures reach the start-up log through the shell's error display
    InstallShellFormServices();
  }
  void TearDown() override
  {
    ResetFormServices();
    SilentModeServices() = {};
    TDatabaseTest::TearDown();
  }

  QTemporaryDir fFolder;
  TStandInImport fImport;
};

TEST_P(SilentImportTest, MovesTheFileAndLogsEachStep)
{
  const TImportCase& c = GetParam();
  QString source = fFolder.filePath(QStringLiteral("eingang/kasse 12.csv"));
  QString working = fFolder.filePath(QStringLiteral("Service/boxofficeimport/2026-03-05 06-00-00/"));
  const QByteArray data = "Kasse;Do;Fr\n4711;120;80\n";
  WriteBytes(source, data);
  // An earlier copy of the same name is overwritten.
  WriteBytes(QDir(working).filePath(QFileInfo(source).fileName()), "alt");
  if (c.Fault != TImportCase::NoImport)
    fImport.Install();
  switch (c.Fault) {
  case TImportCase::MissingFile: source = fFolder.filePath(QStringLiteral("eingang/fehlt.csv")); break;
  case TImportCase::NoWorkingFolder:
    WriteBytes(fFolder.filePath(QStringLiteral("Datei")), "");
    working = fFolder.filePath(QStringLiteral("Datei/Service/"));
    break;
  case TImportCase::Undeletable: source = kUndeletable; break;
  case TImportCase::NotRead: fImport.Result = {false, false, 0}; break;
  case TImportCase::NotWritten: fImport.Result = {true, false, 0}; break;
  case TImportCase::Raises: fImport.Throws = true; break;
  default: break;
  }
  const QString copy = QDir(working).filePath(QFileInfo(source).fileName());

  TSilentModeData silent;
  EXPECT_EQ(silent.BoxofficeImport(source, working), c.Result);
  EXPECT_EQ(silent.ImportSucceeded(), c.Succeeded);

  const QStringList expected = QString::fromUtf8(c.LogLines)
                                   .replace(QStringLiteral("%1"), source)
                                   .replace(QStringLiteral("%2"), copy)
                                   .replace(QStringLiteral("%3"), working)
                                   .split(QLatin1Char('|'), Qt::KeepEmptyParts);
  EXPECT_EQ(Session().ZRLog(), expected);
  const bool imported = c.Fault != TImportCase::NoImport && c.Fault != TImportCase::MissingFile
                        && c.Fault != TImportCase::NoWorkingFolder;
  EXPECT_EQ(fImport.Files, imported ? QStringList{copy} : QStringList{});
  if (c.Moved) {
    EXPECT_EQ(QFileInfo::exists(source), c.Fault == TImportCase::Undeletable);
    // The import ran on the copy, which already held the source's bytes.
    ASSERT_EQ(fImport.Contents.size(), 1);
    EXPECT_EQ(fImport.Contents.at(0), ReadBytes(copy));
    if (c.Fault != TImportCase::Undeletable) {
      EXPECT_EQ(ReadBytes(copy), data);
    }
  } else if (c.Fault != TImportCase::MissingFile) {
    EXPECT_EQ(ReadBytes(source), data);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentImportTest,
    ::testing::Values(
        TImportCase{"Imported", TImportCase::Nothing, true, true, true,
                    "File %1 copied to %2||Starte Import|Datei enthielt Daten für 3 Einsätze"},
        TImportCase{"NoImportInstalledLeavesTheFile", TImportCase::NoImport, false, false, false,
                    "Der Boxoffice-Import ist noch nicht verfügbar."},
        TImportCase{"MissingFile", TImportCase::MissingFile, false, false, false, "File not found: %1"},
        TImportCase{"WorkingFolderCannotBeMade", TImportCase::NoWorkingFolder, false, false, false,
                    "Error creating %3"},
        TImportCase{"SourceCannotBeDeleted", TImportCase::Undeletable, true, true, true,
                    "File %1 copied to %2||Could not delete file %1|Starte Import|Datei enthielt Daten für 3 Einsätze"},
        TImportCase{"FileNotRead", TImportCase::NotRead, false, false, true, "File %1 copied to %2||Starte Import"},
        TImportCase{"ReadButNotWritten", TImportCase::NotWritten, true, false, true,
                    "File %1 copied to %2||Starte Import"},
        TImportCase{"ImportRaises", TImportCase::Raises, false, false, true,
                    "File %1 copied to %2||Starte Import|Die Datei enthält keine Spielwoche."}),
    [](const ::testing::TestParamInfo<TImportCase>& caseInfo) { return std::string(caseInfo.param.Name); });

// ---- whole silent runs ---------------------------------------------------------------------------

// The program block over a test database of its own whose active company mails through a local
// server over STARTTLS. Exit codes are recorded instead of ending the test.
class SilentRunTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    QDir(DataRoot()).removeRecursively();
    ProgramSettings().clear();
    fDatabase = std::make_unique<TTestDatabase>();
    fServer = std::make_unique<TTestSmtpServer>(TTestSmtpServer::TOptions{
        TTestSmtpServer::TMode::StartTLS, QStringLiteral("mirandol"), QStringLiteral("Kennwort1"), {}});
    ProgramSettings().setValue(QStringLiteral("Mail/CAFile"), fServer->CertFile());
    PointCompanyAtServer(fDatabase->Params(), fServer->Port());
    SetExitRoutine([this](int code) { fExitCodes.append(code); });
    fPause = MailRetryPause();
    MailRetryPause() = [](int) {};
    WriteBytes(fFiles.filePath(QStringLiteral("kasse.csv")), "Kasse;Do\n4711;120\n");
  }

  void TearDown() override
  {
    fBlock.reset();
    SilentModeServices() = {};
    MailRetryPause() = fPause;
    SetExitRoutine({});
    fServer.reset();
    fDatabase.reset();
    ProgramSettings().clear();
  }

  // The active company sends through 127.0.0.1:port over STARTTLS with a login whose password this
  // workstation keeps.
  static void PointCompanyAtServer(const TnoxConnectionParams& params, quint16 port)
  {
    TnoxGlobals admin;
    admin.Connect(params);
    const TUseSession use(admin);
    const int firma = ExecSQLInt(QStringLiteral("UPDATE Verleih SET SMTPServer = '127.0.0.1', UseSSL = 1, SSLPort = ?, "
                                                "SMTPUserName = ? WHERE IsActiveFirma = 1 RETURNING VerleihID"),
                                 {port, ScrambleText(QStringLiteral("mirandol"), noxScrambleKeyStored)});
    VerleihMailKennwortSetzen(firma, QStringLiteral("Kennwort1"));
  }

  static QString DataRoot()
  {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(QStringLiteral("Brasko"));
  }
  QString Source() const { return fFiles.filePath(QStringLiteral("kasse.csv")); }

  // The silent command line of the scheduler on this test's database, with more switches.
  QStringList Line(const QStringList& more) const
  {
    return QStringList{QStringLiteral("mirandol"), QStringLiteral("postgres@") + fDatabase->Name(),
                       QStringLiteral("-s:") + TTestDatabase::AdminParams().Host, QStringLiteral("-w"),
                       QStringLiteral("-boxoffice")}
           + more;
  }

  // Runs the program block with the stand-in import (when wanted) until its start-up has ended.
  // The stand-in goes in after the block is made, so that it replaces whatever the block installs.
  bool Run(const QStringList& switches, bool withImport = true)
  {
    fBlock = std::make_unique<TProgramBlock>(TnoxCommandLine(Line(switches)));
    if (withImport)
      fImport.Install();
    fBlock->MainForm().showMaximized();
    return QTest::qWaitFor([this] { return fBlock->MainForm().StartupFinished(); }, kWaitLimitMs);
  }

  QString WorkingFolder() { return fBlock->MainForm().WorkingFolder(); }
  QString LogFile() { return QDir(WorkingFolder()).filePath(QStringLiteral("log.txt")); }
  QStringList LogLines() { return ReadText(LogFile()).split(QLatin1Char('\n')); }

  std::unique_ptr<TTestDatabase> fDatabase;
  std::unique_ptr<TTestSmtpServer> fServer;
  std::unique_ptr<TProgramBlock> fBlock;
  TStandInImport fImport;
  QTemporaryDir fFiles;
  QList<int> fExitCodes;
  std::function<void(int)> fPause;
};

TEST_F(SilentRunTest, ImportedFileAndLogGoOutByMailInTheirOrder)
{
  TModalSequence none;
  ASSERT_TRUE(Run({QStringLiteral("-mailto"), QStringLiteral("dispo@kino.example; chef@kino.example"),
                   QStringLiteral("-filename:") + Source()}));
  EXPECT_EQ(fExitCodes, QList<int>{0}) << ReadText(LogFile()).toStdString();
  EXPECT_TRUE(none.Shown().isEmpty()) << none.Shown().join(QLatin1Char('\n')).toStdString();

  // The file moved into the working folder and was imported there.
  const QString copy = QDir(WorkingFolder()).filePath(QStringLiteral("kasse.csv"));
  EXPECT_FALSE(QFileInfo::exists(Source()));
  EXPECT_EQ(fImport.Files, QStringList{copy});

  const QStringList log = LogLines();
  ASSERT_GE(log.size(), 12) << ReadText(LogFile()).toStdString();
  EXPECT_EQ(log.mid(1, 3), (QStringList{QStringLiteral("Mirandol - Version: ") + TVerleihData::kVersion,
                                        QStringLiteral("BoxofficeImport"),
                                        QStringLiteral("mailto: dispo@kino.example; chef@kino.example")}));
  const qsizetype file = log.indexOf(QStringLiteral("filename: ") + Source());
  ASSERT_GT(file, 3) << ReadText(LogFile()).toStdString();
  EXPECT_EQ(log.mid(file + 1, 5),
            (QStringList{QStringLiteral("File ") + Source() + QStringLiteral(" copied to ") + copy, QString(),
                         QStringLiteral("Starte Import"), QStringLiteral("Datei enthielt Daten für 3 Einsätze"),
                         QStringLiteral("Programm wird beendet")}));
  EXPECT_TRUE(QDateTime::fromString(log.at(file + 6), QStringLiteral("dd.MM.yyyy hh:mm:ss")).isValid());

  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  const QJsonObject& mail = mails[0];
  EXPECT_EQ(mail[QStringLiteral("rcpt_tos")].toArray(),
            QJsonArray({QStringLiteral("dispo@kino.example"), QStringLiteral("chef@kino.example")}));
  EXPECT_EQ(mail[QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString(),
            QStringLiteral("Mirandol boxofficeimport"));
  EXPECT_EQ(mail[QStringLiteral("body")].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")).trimmed(),
            ReadText(LogFile()).trimmed());
  EXPECT_EQ(AttachmentNames(mail), (QStringList{QStringLiteral("kasse.csv"), QStringLiteral("log.txt")}));
  for (const QJsonValue& attachment : mail[QStringLiteral("attachments")].toArray()) {
    const QString name = attachment.toObject()[QStringLiteral("filename")].toString();
    EXPECT_EQ(ReadBytes(attachment.toObject()[QStringLiteral("path")].toString()),
              ReadBytes(QDir(WorkingFolder()).filePath(name)))
        << name.toStdString();
  }
}

// How a run that got through its start ends: the exit code, a line of log.txt and what was mailed.
struct TRunCase
{
  const char* Name;
  bool Mailto;
  enum { File, NoFile, Undeletable } Source;
  enum { Imports, NotRead, NotWritten, NoImport } Import;
  int ExitCode;
  const char* LogLine;     // a line of log.txt; %1 the source
  const char* Attachments; // the mail's attachments joined by ";"; "-" for no mail at all
};

void PrintTo(const TRunCase& c, std::ostream* out)
{
  *out << c.Name;
}

class SilentRunEndTest : public SilentRunTest, public ::testing::WithParamInterface<TRunCase>
{};

TEST_P(SilentRunEndTest, ExitCodeTellsWhetherImportAndMailSucceeded)
{
  const TRunCase& c = GetParam();
  QStringList switches;
  if (c.Mailto)
    switches << QStringLiteral("-mailto:dispo@kino.example");
  const QString source = c.Source == TRunCase::Undeletable ? kUndeletable : Source();
  if (c.Source != TRunCase::NoFile)
    switches << QStringLiteral("-filename") << source;
  if (c.Import == TRunCase::NotRead)
    fImport.Result = {false, false, 0};
  if (c.Import == TRunCase::NotWritten)
    fImport.Result = {true, false, 0};

  TModalSequence none;
  ASSERT_TRUE(Run(switches, c.Import != TRunCase::NoImport));
  EXPECT_EQ(fExitCodes, QList<int>{c.ExitCode});
  EXPECT_TRUE(none.Shown().isEmpty()) << none.Shown().join(QLatin1Char('\n')).toStdString();
  const QStringList log = LogLines();
  EXPECT_TRUE(log.contains(QString::fromUtf8(c.LogLine).arg(source))) << ReadText(LogFile()).toStdString();

  if (qstrcmp(c.Attachments, "-") == 0) {
    EXPECT_EQ(fServer->MessageCount(), 0);
    return;
  }
  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(AttachmentNames(mails[0]).join(QLatin1Char(';')), QString::fromUtf8(c.Attachments));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SilentRunEndTest,
    ::testing::Values(
        TRunCase{"WithoutMailtoNothingIsSent", false, TRunCase::File, TRunCase::Imports, 0,
                 "Datei enthielt Daten für 3 Einsätze", "-"},
        TRunCase{"WithoutFilenameOnlyTheLogIsAttached", true, TRunCase::NoFile, TRunCase::Imports, 2,
                 "Missing Parameter: filename", "log.txt"},
        TRunCase{"UndeletableSourceIsImportedAnyway", true, TRunCase::Undeletable, TRunCase::Imports, 0,
                 "Could not delete file %1", "log.txt;version"},
        TRunCase{"FileNotRead", true, TRunCase::File, TRunCase::NotRead, 2, "Starte Import", "kasse.csv;log.txt"},
        TRunCase{"FileReadButNotWritten", true, TRunCase::File, TRunCase::NotWritten, 2, "Starte Import",
                 "kasse.csv;log.txt"},
        // the program's own import: the file holds no data record, its log files stand beside it
        TRunCase{"ProgramsOwnImport", true, TRunCase::File, TRunCase::NoImport, 0,
                 "Datei enthielt Daten für 0 Einsätze", "kasse.csv;kasse_log1.txt;kasse_log2.txt;log.txt"}),
    [](const ::testing::TestParamInfo<TRunCase>& caseInfo) { return std::string(caseInfo.param.Name); });

TEST_F(SilentRunTest, FailedMailIsLoggedIntoTheSavedLog)
{
  fServer->Stop();
  TModalSequence none;
  ASSERT_TRUE(Run({QStringLiteral("-mailto:dispo@kino.example"), QStringLiteral("-filename:") + Source()}));
  EXPECT_EQ(fExitCodes, QList<int>{2});
  EXPECT_TRUE(none.Shown().isEmpty()) << none.Shown().join(QLatin1Char('\n')).toStdString();
  const QStringList log = LogLines();
  const qsizetype end = log.indexOf(QStringLiteral("Programm wird beendet"));
  ASSERT_GT(end, 0);
  // After the end time: the mail routine's message, its line breaks flattened.
  ASSERT_GT(log.size(), end + 2) << ReadText(LogFile()).toStdString();
  EXPECT_TRUE(log.at(end + 2).startsWith(QStringLiteral("Fehler bei der SMTP - Verbindung für Verleih : ")))
      << ReadText(LogFile()).toStdString();
  EXPECT_EQ(noxGlobals->LastMailError.section(QLatin1Char('\n'), 0, 0),
            QStringLiteral("Fehler bei der SMTP - Verbindung für Verleih :"));
}

TEST_F(SilentRunTest, LoginFailureMailsTheLogWithoutAttachmentsAndEndsWithOne)
{
  // The server is reached, but the database is not the program's: the login gives up.
  {
    TnoxGlobals admin;
    admin.Connect(fDatabase->Params());
    admin.Run(QStringLiteral("ALTER TABLE DB RENAME TO db_weg"));
  }
  TModalSequence none;
  ASSERT_TRUE(Run({QStringLiteral("-mailto:dispo@kino.example"), QStringLiteral("-filename:") + Source()}));
  EXPECT_EQ(fExitCodes, QList<int>{1});
  EXPECT_TRUE(none.Shown().isEmpty()) << none.Shown().join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(fImport.Files.isEmpty());
  EXPECT_TRUE(QFileInfo::exists(Source()));

  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  EXPECT_TRUE(AttachmentNames(mails[0]).isEmpty());
  const QString body = mails[0][QStringLiteral("body")].toString();
  EXPECT_TRUE(body.contains(QStringLiteral("BoxofficeImport"))) << body.toStdString();
  // The login's own message, translated and logged instead of shown.
  EXPECT_TRUE(body.contains(QStringLiteral("SELECT Wartung FROM DB"))) << body.toStdString();
  EXPECT_TRUE(body.contains(QStringLiteral("(42P01)"))) << body.toStdString();
  EXPECT_TRUE(body.contains(QStringLiteral("Programm wird beendet"))) << body.toStdString();
  EXPECT_FALSE(body.contains(QStringLiteral("filename: "))) << body.toStdString();
  EXPECT_TRUE(ReadText(LogFile()).contains(QStringLiteral("\nProgramm wird beendet\n")));
}

// The demo's box-office sample file, as the installation wrote it for the demo's weeks.
QString DemoBeispiel(const TnoxConnectionParams& params)
{
  TnoxGlobals session;
  session.Connect(params);
  return DemoBeispiel(session, QStringLiteral("fnDemoBoxofficeBeispiel"));
}

// The demo's box-office file with an invalid line added, under the name the scheduler gives it.
QString DemoDatei(const TnoxConnectionParams& params, const QTemporaryDir& folder, const QString& name)
{
  const QString path = folder.filePath(name);
  QByteArray data = DemoBeispiel(params).toLatin1();
  data += "D60000000000 kaputt\r\n";
  WriteBytes(path, data);
  return path;
}

// What the demo file brings, per engagement of its three bookings: the admissions of the seven
// weekdays (Thursday first), NULL as "-".
QStringList DemoBesucher(TnoxGlobals& session)
{
  QSqlQuery query = session.Run(QStringLiteral(
      "SELECT e.TBNr, e.TBWoche, concat_ws(' ', COALESCE(b.BesDo::text, '-'), COALESCE(b.BesFr::text, '-'), "
      "COALESCE(b.BesSa::text, '-'), COALESCE(b.BesSo::text, '-'), COALESCE(b.BesMo::text, '-'), "
      "COALESCE(b.BesDi::text, '-'), COALESCE(b.BesMi::text, '-')) FROM Einsatz e JOIN Boxoffice b ON b.EinsatzID = "
      "e.EinsatzID WHERE e.TBNr BETWEEN 7501 AND 7503 AND e.TerminVon BETWEEN fnDemoSpielwoche() - 14 AND "
      "fnDemoSpielwoche() - 7 ORDER BY e.TBNr, e.TBWoche"));
  QStringList rows;
  while (query.next())
    rows.append(query.value(0).toString() + QLatin1Char('-') + query.value(1).toString() + QLatin1Char(' ')
                + query.value(2).toString());
  return rows;
}

const QStringList kDemoBesucher{QStringLiteral("7501-1 142 195 301 252 72 66 80"),
                                QStringLiteral("7502-1 0 - 145 160 - 40 35"), QStringLiteral("7503-1 - - - - 45 42 44"),
                                QStringLiteral("7503-2 110 125 180 155 - - -")};

// A program started as the scheduler starts it, with no display, on this test's database.
class TProgramRun
{
public:
  // The program finds the settings of this workstation as the test made them.
  explicit TProgramRun(const QStringList& line)
  {
    QSettings config(fHome.filePath(QStringLiteral("config/Brasko/Mirandol.conf")), QSettings::IniFormat);
    const QSettings workstation = ProgramSettings();
    for (const QString& key : workstation.allKeys())
      config.setValue(key, workstation.value(key));
    config.sync();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), fHome.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), fHome.filePath(QStringLiteral("config")));
    fProgram.setProcessEnvironment(environment);
    fProgram.start(BuiltProgram(), line.mid(1));
  }
  QProcess& Program() { return fProgram; }
  // The folder of the run below the program's data folder.
  QString Folder()
  {
    const QDir runs(fHome.filePath(QStringLiteral("data/Brasko/ZR/Service/boxofficeimport")));
    const QStringList folders = runs.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    return folders.size() == 1 ? runs.filePath(folders.at(0)) : QString();
  }

private:
  QTemporaryDir fHome;
  QProcess fProgram;
};

// The built program itself, as a scheduler starts it, with no display, on the demo's box-office
// file: the figures are stored, the invalid line is logged, the log and the file with its two log
// files are mailed, and the run ends with 0.
TEST_F(SilentRunTest, ProgramRunImportsMailsItsLogAndEndsWithTheCode)
{
  const QString source = DemoDatei(fDatabase->Params(), fFiles, QStringLiteral("boxoffice.txt"));
  TProgramRun run(Line({QStringLiteral("-mailto"), QStringLiteral("dispo@kino.example;chef@kino.example"),
                        QStringLiteral("-filename"), source}));
  QProcess& program = run.Program();
  ASSERT_TRUE(program.waitForFinished(kWaitLimitMs));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_FALSE(QFileInfo::exists(source));

  const QString folder = run.Folder();
  ASSERT_FALSE(folder.isEmpty());
  const QString logFile = QDir(folder).filePath(QStringLiteral("log.txt"));
  const QString log = ReadText(logFile);
  for (const QString& line : QStringList{
           QStringLiteral("\nmailto: dispo@kino.example;chef@kino.example\n"),
           QStringLiteral("\nfilename: ") + source + QLatin1Char('\n'),
           QLatin1Char('\n') + DemoBeispiel(fDatabase->Params()).section(QLatin1Char('\r'), 0, 0) + QLatin1Char('\n'),
           QStringLiteral("\nUngültige Zeile: D60000000000 kaputt\n"),
           QStringLiteral("\nDatei enthielt Daten für 5 Einsätze\n"), QStringLiteral("\nProgramm wird beendet\n")})
    EXPECT_TRUE(log.contains(line)) << line.toStdString() << "\n" << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("noch nicht verfügbar")));

  TnoxGlobals session;
  session.Connect(fDatabase->Params());
  EXPECT_EQ(DemoBesucher(session), kDemoBesucher);

  const QList<QJsonObject> mails = fServer->Messages(1);
  ASSERT_EQ(mails.size(), 1);
  EXPECT_TRUE(mails[0][QStringLiteral("tls")].toBool());
  EXPECT_EQ(mails[0][QStringLiteral("rcpt_tos")].toArray(),
            QJsonArray({QStringLiteral("dispo@kino.example"), QStringLiteral("chef@kino.example")}));
  EXPECT_EQ(mails[0][QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString(),
            QStringLiteral("Mirandol boxofficeimport"));
  EXPECT_EQ(AttachmentNames(mails[0]),
            (QStringList{QStringLiteral("boxoffice.txt"), QStringLiteral("boxoffice_log1.txt"),
                         QStringLiteral("boxoffice_log2.txt"), QStringLiteral("log.txt")}));
  EXPECT_TRUE(ReadText(QDir(folder).filePath(QStringLiteral("boxoffice_log1.txt")))
                  .contains(QStringLiteral("Theater 5999 nicht gefunden.")));
}

// The program imports the demo file while this session imports the same file: the program's run
// waits for this one's writing step, then finds every weekday filled and adds nothing.
TEST_F(SilentRunTest, ProgramAndSessionImportingTheSameFileAtOnceStoreTheFiguresOnce)
{
  TnoxGlobals session;
  session.Connect(fDatabase->Params());
  session.SilentMode = true;
  TUseSession use(session);
  const bool aussen = session.StartTransaction();
  BoxofficeImportSperren(session);

  TProgramRun run(
      Line({QStringLiteral("-filename"), DemoDatei(fDatabase->Params(), fFiles, QStringLiteral("programm.txt"))}));
  // The program's writing step waits for this session's lock.
  TnoxGlobals beobachter;
  beobachter.Connect(fDatabase->Params());
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        QSqlQuery wartend = beobachter.Run(QStringLiteral(
            "SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND wait_event_type = 'Lock' "
            "AND wait_event = 'advisory'"));
        return wartend.next() && wartend.value(0).toInt() > 0;
      },
      kWaitLimitMs));

  const TSilentImportResult result =
      BoxofficeImportStill(DemoDatei(fDatabase->Params(), fFiles, QStringLiteral("sitzung.txt")));
  EXPECT_TRUE(result.Imported);
  EXPECT_EQ(result.Einsaetze, 5);
  session.Commit(aussen);

  ASSERT_TRUE(run.Program().waitForFinished(kWaitLimitMs));
  EXPECT_EQ(run.Program().exitCode(), 0) << run.Program().readAllStandardError().toStdString();
  EXPECT_EQ(DemoBesucher(beobachter), kDemoBesucher);
  QSqlQuery laeufe =
      beobachter.Run(QStringLiteral("SELECT count(DISTINCT Zeitstempel), count(*) FROM BoxofficeImportLauf"));
  ASSERT_TRUE(laeufe.next());
  EXPECT_EQ(laeufe.value(0).toInt(), 2);
  EXPECT_EQ(laeufe.value(1).toInt(), 2);
}

} // namespace
