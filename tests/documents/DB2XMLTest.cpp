// The database export to XML: one file per definition of folder 800028 in the chosen folder, with
// its schema when asked, failures logged and skipped, nothing written or remembered after "Nein".

#include "documents/designer/DB2XMLFormUnit.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/XMLDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_DB2XMLForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// Compared as a whole with the questions the recorder collected, so the wording here has to match
// the form's letter for letter.
const QString kFrage =
    QStringLiteral("Achtung: Alle vorhanden Dateien im Exportordner werden überschrieben! Weitermachen?");

// Each test gets a temporary folder of its own and a fresh path setting. The form's save dialog is
// replaced by a hook and its message boxes are answered by the recorder, so the export runs
// without a user and is judged by its log, its files and the stored setting.
class TDB2XMLTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    InstallXMLData();
    // The folder remembered under this key must be empty at the start: one test expects the dialog
    // to be offered no folder, another that "Nein" leaves the setting empty.
    WritePathSetting(QStringLiteral("DB2XML"), QString());
    // The slash at the end counts, because the expected log lines append the file name directly.
    // The extra level "export" leaves room above the target, where a name such as "../Film" would
    // land.
    fFolder = fDir.filePath(QStringLiteral("export")) + QLatin1Char('/');
    QDir().mkpath(fFolder);
  }
  void TearDown() override
  {
    // The instance outlives the test, so its steps go back to their defaults before the next one
    // starts.
    TGRIMData::Instance().Steps = TGRIMSteps();
    WritePathSetting(QStringLiteral("DB2XML"), QString());
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // The form with its save dialog answered by a file name in the export folder.
  void Prepare(TDB2XMLForm& form)
  {
    // Notes the folder the form offers, then returns a path whose last part is only a placeholder;
    // the log shows the folder alone being used. The hook captures the fixture, so the form must
    // not outlive it.
    form.ChooseFile = [this](QWidget*, const QString& folder) -> QString {
      fOfferedFolder = folder;
      return fFolder + QStringLiteral("Ordner wählen (Dateiname wird ignoriert)");
    };
  }

  // One entry per line of the memo, so a message that runs over several lines takes several
  // entries.
  static QStringList Log(const TDB2XMLForm& form)
  {
    return form.Controls().LogMemo->toPlainText().split(QLatin1Char('\n'));
  }

  QStringList Files() const { return QDir(fFolder).entryList(QDir::Files, QDir::Name); }

  // Replaces the definitions of the folder; an empty list just clears it. Name and statement are
  // bound as parameters, so "../Film" is stored unchanged.
  static void OnlyDefinitions(const QList<QPair<QString, QString>>& definitions)
  {
    ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800028"));
    for (const auto& [name, sql] : definitions)
      ExecSQLCommand(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, SQLNoContext, "
                                    "UseXML, XMLRootname, XMLRowname) VALUES (?, 800028, 100, ?, 1, 'Daten', 'Zeile')"),
                     {name, sql});
  }

  QTemporaryDir fDir;
  QString fFolder;
  QString fOfferedFolder;
};

} // namespace

TEST_F(TDB2XMLTest, ExportsEveryDefinitionOfTheFolderWithItsSchema)
{
  TFormServicesRecorder recorder;
  recorder.Answers = {true};
  TDB2XMLForm form;
  Prepare(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Datenbank nach XML exportieren"));
  EXPECT_TRUE(form.Controls().XSDCheckBox->isChecked());
  EXPECT_EQ(form.Controls().XSDCheckBox->text(), QStringLiteral("xsd Datei erzeugen"));
  form.ExportButtonClick();
  EXPECT_TRUE(fOfferedFolder.isEmpty());
  EXPECT_EQ(recorder.Questions, QStringList{kFrage});
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();

  // Read in the order of RADOQueryID, which is the order the log is expected to follow.
  const QStringList names = [] {
    QStringList list;
    for (const QVariantList& row : ReadOnlyRows(
             QStringLiteral("SELECT RADOQueryName FROM RADOQuery WHERE RADOFolderID = 800028 ORDER BY RADOQueryID")))
      list << row.at(0).toString();
    return list;
  }();
  // Without definitions the loop below would check no table at all.
  ASSERT_GE(names.size(), 10);
  QStringList expectedLog{QStringLiteral("Ordner ") + fFolder + QStringLiteral(" als Exportordner festgelegt.")};
  QStringList expectedFiles;
  for (const QString& name : names) {
    expectedLog << QStringLiteral("Tabelle ") + fFolder + name + QStringLiteral(".xml exportiert");
    expectedFiles << name + QStringLiteral(".xml") << name + QStringLiteral(".xsd");
  }
  expectedLog << QStringLiteral("Vorgang abgeschlossen");
  // The list was built in definition order, while Files() returns names sorted.
  expectedFiles.sort();
  EXPECT_EQ(Log(form), expectedLog);
  EXPECT_EQ(Files(), expectedFiles);
  EXPECT_FALSE(form.Controls().ExportButton->isEnabled());

  // plain XML with the rows of the table
  QFile einsatz(fFolder + QStringLiteral("Einsatz.xml"));
  ASSERT_TRUE(einsatz.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(einsatz.readAll());
  EXPECT_TRUE(xml.contains(QStringLiteral("<ROWS")));
  // Both spellings are counted, with and without attributes; searching for "<ROW" alone would also
  // count the "<ROWS" element.
  EXPECT_EQ(xml.count(QStringLiteral("<ROW>")) + xml.count(QStringLiteral("<ROW ")),
            ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz")));

  form.resize(640, 480);
  QCoreApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("DB2XML.png"));

  // the folder is remembered and offered next time
  EXPECT_EQ(ReadPathSetting(QStringLiteral("DB2XML")), fFolder);
  TDB2XMLForm next;
  Prepare(next);
  // The dialog comes before the question, so the offered folder is recorded although "Nein" then
  // ends the run.
  recorder.Answers = {false};
  next.ExportButtonClick();
  EXPECT_EQ(fOfferedFolder, fFolder);
}

TEST_F(TDB2XMLTest, AFailingDefinitionIsLoggedAndTheRunGoesOn)
{
  // In turn a statement without rows, one the server refuses, and a name that points out of the
  // folder; the good one comes last to show that the run continued.
  OnlyDefinitions({{QStringLiteral("Leer"), QStringLiteral("SELECT FilmID FROM tblFilm WHERE FilmID < 0")},
                   {QStringLiteral("Kaputt"), QStringLiteral("SELECT * FROM tblGibtEsNicht")},
                   {QStringLiteral("../Film"), QStringLiteral("SELECT FilmID, Titel FROM tblFilm ORDER BY FilmID")}});
  TFormServicesRecorder recorder;
  recorder.Answers = {true};
  TDB2XMLForm form;
  Prepare(form);
  form.Controls().XSDCheckBox->setChecked(false);
  form.ExportButtonClick();
  // Folder line, two lines for each of the two failures, one success and the closing line make at
  // least 7.
  const QStringList log = Log(form);
  // the server's text may run over several lines
  ASSERT_GE(log.size(), 7) << log.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(log.at(1), QStringLiteral("Tabelle Leer wurde nicht exportiert, weil folgender Fehler auftrat:"));
  EXPECT_EQ(log.at(2), fFolder + QStringLiteral("Leer.xml: Keine Daten gefunden für Report: ") + fFolder
                           + QStringLiteral("Leer.xml"));
  EXPECT_EQ(log.at(3), QStringLiteral("Tabelle Kaputt wurde nicht exportiert, weil folgender Fehler auftrat:"));
  EXPECT_TRUE(log.at(4).startsWith(fFolder + QStringLiteral("Kaputt.xml: "))) << log.at(4).toStdString();
  // PostgreSQL folds unquoted names to lower case, so the table is looked for regardless of case.
  EXPECT_TRUE(log.at(4).contains(QStringLiteral("tblgibtesnicht"), Qt::CaseInsensitive)) << log.at(4).toStdString();
  // a name from the data chooses no other folder
  const QString film = fFolder + TGRIMData::CleanNameValue(QStringLiteral("../Film")) + QStringLiteral(".xml");
  // Counted from the end, because the length of the server's text shifts the positions after it.
  EXPECT_EQ(log.at(log.size() - 2), QStringLiteral("Tabelle ") + film + QStringLiteral(" exportiert"));
  EXPECT_EQ(log.last(), QStringLiteral("Vorgang abgeschlossen"));
  // The only file: the failed definitions leave none behind, and no schema is written with the box
  // unchecked.
  EXPECT_EQ(Files(), QStringList{QFileInfo(film).fileName()});
  // This is where the uncleaned name would have led, one level above the export folder.
  EXPECT_FALSE(QFileInfo::exists(fDir.filePath(QStringLiteral("Film.xml"))));
  QFile file(film);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString xml = QString::fromUtf8(file.readAll());
  // the export writes plain XML with its own names, whatever the definition stores
  EXPECT_TRUE(xml.contains(QStringLiteral("<ROWS"))) << xml.left(200).toStdString();
  EXPECT_FALSE(xml.contains(QStringLiteral("<Zeile")));
}

TEST_F(TDB2XMLTest, NoWritesAndRemembersNothing)
{
  TFormServicesRecorder recorder;
  recorder.Answers = {false};
  TDB2XMLForm form;
  Prepare(form);
  form.ExportButtonClick();
  EXPECT_EQ(recorder.Questions, QStringList{kFrage});
  // The folder is logged before the question is asked, so this line appears even after "Nein", but
  // no closing line follows.
  EXPECT_EQ(Log(form),
            QStringList{QStringLiteral("Ordner ") + fFolder + QStringLiteral(" als Exportordner festgelegt.")});
  EXPECT_TRUE(Files().isEmpty());
  EXPECT_TRUE(ReadPathSetting(QStringLiteral("DB2XML")).isEmpty());
  EXPECT_TRUE(form.Controls().ExportButton->isEnabled());

  // a cancelled save dialog does not even ask
  recorder.Questions.clear();
  // An empty file name stands for a cancelled dialog.
  form.ChooseFile = [](QWidget*, const QString&) { return QString(); };
  form.ExportButtonClick();
  EXPECT_TRUE(recorder.Questions.isEmpty());
  EXPECT_TRUE(Files().isEmpty());
}

TEST_F(TDB2XMLTest, AnEmptyFolderSaysTheTemplatesAreMissing)
{
  OnlyDefinitions({});
  TFormServicesRecorder recorder;
  recorder.Answers = {true};
  TDB2XMLForm form;
  Prepare(form);
  form.ExportButtonClick();
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Vorlagen für den Datenbankexport nicht gefunden")});
  // The button is disabled here too, although nothing was exported; after "Nein" it stays enabled.
  EXPECT_FALSE(form.Controls().ExportButton->isEnabled());
  EXPECT_TRUE(Files().isEmpty());
}
