// The box-office import with the windows' reports: invalid lines and a failed store in the
// start-up log, the question about numbers without assignment, the result window and "Starten" of
// the box-office window, and the failures that write nothing.

#include "engine/BoxofficeImportTestSupport.h"

#include "app/ModalSequence.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/TFilterStream.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/BoxofficeImportFormUnit.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "ui_BoxofficeImportContinueForm.h"
#include "ui_BoxofficeImportResultForm.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace {

// The runs report as the windows do.
class BoxofficeImportTest : public TBoxofficeImportTestBasis
{
protected:
  TBoxofficeImportHooks Hooks() const override { return BoxofficeImportFensterHooks(nullptr); }
};

TEST_F(BoxofficeImportTest, InvalidLinesGoToTheStartupLogAndTheImportGoesOn)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  const QString file = Kopie("boxoffice_ungueltig.txt");
  QStringList lines;
  ASSERT_TRUE(LoadTextLines(file, lines));
  int anzahl = 0;
  ASSERT_TRUE(Importieren(file, anzahl));
  EXPECT_EQ(anzahl, 1);
  // the first line of the file, then the invalid ones from the last to the first
  EXPECT_EQ(Session().ZRLog(), (QStringList{lines.at(0), QStringLiteral("Ungültige Zeile: ") + lines.at(2),
                                            QStringLiteral("Ungültige Zeile: ") + lines.at(1)}));
  EXPECT_EQ(Zeile(einsatz), Erwartet({{QStringLiteral("Do"), QStringLiteral("123|1234.50||S")}}));
}

// With a cinema number that no cinema carries the user is asked: "Import abrechen" writes nothing,
// "Weiter importieren" the records that were assigned.
TEST_F(BoxofficeImportTest, QuestionAboutNumbersWithoutAssignment)
{
  Session().SilentMode = false;
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  for (const bool weiter : {false, true}) {
    SCOPED_TRACE(weiter);
    const QString file = Kopie("boxoffice_unbekannt.txt");
    int anzahl = -1;
    bool result = false;
    QString frage;
    TModalDriver driver([&](TBoxofficeImportContinueForm* form) {
      frage = form->Controls().Label1->text();
      if (!weiter)
        KeepScreenshot(*form, QStringLiteral("boxoffice_import_frage.png"));
      (weiter ? form->Controls().WeiterButton : form->Controls().AbbrechenButton)->click();
    });
    TBoxofficeImport import = Lauf();
    result = Importieren(file, anzahl, &import);
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(frage, QStringLiteral("Die Datei enthält Rentrak - Nummern für die keine Zuordnung in Mirandol gefunden "
                                    "wurde."));
    EXPECT_EQ(result, weiter);
    EXPECT_EQ(QFile::exists(import.Logfile2), weiter);
    EXPECT_EQ(ReadBytes(import.Logfile1),
              QByteArray("Datei: boxoffice_unbekannt.txt\r\n\r\nTheater 5999 nicht gefunden.\r\n"));
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Protokoll WHERE ProtokollTyp = 2 AND "
                                     "Protokoll LIKE '%Theater 5999 nicht gefunden.%'")),
              weiter ? 2 : 1);
    EXPECT_EQ(ExecSQL(QStringLiteral(
                  "SELECT count(*) FROM Protokoll WHERE ProtokollTyp = 1 AND Titel LIKE '%boxoffice_unbekannt%'")),
              weiter ? 1 : 0);
    EXPECT_EQ(Zeile(einsatz), weiter ? Erwartet({{QStringLiteral("Do"), QStringLiteral("1|10.00||S")},
                                                 {QStringLiteral("Fr"), QStringLiteral("2|20.00||S")}})
                                     : QStringList());
    QFile::remove(import.Logfile1);
  }
}

TEST_F(BoxofficeImportTest, ResultWindowTellsCountFolderAndDuration)
{
  TBoxofficeImportResultForm form(5, fFolder.filePath(QStringLiteral("kasse_log1.txt")), 2);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Ergebnis für BoxofficeImport"));
  EXPECT_EQ(form.Text(), QStringLiteral("Datei enthielt Daten für 5 Einsätze\n\n Weitere Informationen finden Sie in "
                                        "den Logdateien im Import-Verzeichnis ")
                             + QDir(fFolder.path()).absolutePath() + QStringLiteral("\n\nDauer: 2 sekunden"));
  EXPECT_EQ(form.Logverzeichnis(), QDir(fFolder.path()).absolutePath());
  EXPECT_EQ(form.Controls().LogverzeichnisButton->text(), QStringLiteral("Logverzeichnis öffnen"));
  form.show();
  KeepScreenshot(form, QStringLiteral("boxoffice_import_ergebnis.png"));
}

// "Starten" of the box-office window: the file dialog opens in the remembered folder, the chosen
// file is imported and the result shown; the folder of the file is remembered. A file that
// cannot be read is said so, and nothing runs.
// Chooses `file` in the open dialog as a user types it: selectFile alone leaves the name field as
// it is while that field has the focus and the dialog's file-system model has not yet listed the
// file, which on a loaded machine can take longer than the test.
void Waehlen(QFileDialog* dialog, const QString& file)
{
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name, nullptr);
  name->setText(file);
  EXPECT_EQ(dialog->selectedFiles().value(0), QFileInfo(file).absoluteFilePath());
  static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
}

TEST_F(BoxofficeImportTest, StartenPicksImportsAndShowsTheResult)
{
  Session().SilentMode = false;
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  const QString file = Kopie("boxoffice_zwei_fassungen.txt");
  const QString leer = fFolder.filePath(QStringLiteral("leer.txt"));
  QFile(leer).open(QIODevice::WriteOnly);
  QTemporaryDir anderer;
  WritePathSetting(QStringLiteral("EDIImport"), anderer.path());
  QString startOrdner;
  QString ergebnis;
  {
    TModalSequence fenster;
    fenster
        .Then([&](QFileDialog* dialog) {
          startOrdner = dialog->directory().absolutePath();
          Waehlen(dialog, file);
        })
        .Then([&](TBoxofficeImportResultForm* form) {
          ergebnis = form->Text();
          form->Controls().OKButton->click();
        });
    EXPECT_TRUE(BoxofficeImportStarten(nullptr));
    EXPECT_EQ(startOrdner, QDir(anderer.path()).absolutePath());
    EXPECT_TRUE(ergebnis.startsWith(QStringLiteral("Datei enthielt Daten für 2 Einsätze"))) << ergebnis.toStdString();
    EXPECT_EQ(Zeile(einsatz).at(3), QStringLiteral("10|100.50||S"));
    EXPECT_EQ(ReadPathSetting(QStringLiteral("EDIImport")), QDir(fFolder.path()).absolutePath());
  }

  TModalSequence fehler;
  fehler.Then([&](QFileDialog* dialog) { Waehlen(dialog, leer); }).ThenOk();
  EXPECT_FALSE(BoxofficeImportStarten(nullptr));
  EXPECT_TRUE(fehler.Shown().contains(QStringLiteral("Meldung: Fehler beim Laden der Datei")))
      << fehler.Shown().join(QLatin1Char('\n')).toStdString();
}

// The import's connection is ended by another session while it waits to write a row that session
// holds: nothing of the run stays, and the start-up log tells.
TEST_F(BoxofficeImportTest, KilledConnectionWritesNothing)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesMi, KasseMi) VALUES (?, 5, 50)"), {einsatz});
  const QStringList vorher = Zeile(einsatz);
  const QString file = Kopie("boxoffice_zwei_fassungen.txt");
  THoldingSession andere(
      fDatabase->Params(),
      [einsatz](TnoxGlobals& session) {
        session.Run(QStringLiteral("SELECT * FROM Boxoffice WHERE EinsatzID = ? FOR UPDATE"), {einsatz});
      },
      [](TnoxGlobals& session) {
        session.Run(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                   "current_database() AND wait_event_type = 'Lock' AND pid <> pg_backend_pid()"));
      });
  int anzahl = -1;
  EXPECT_FALSE(Importieren(file, anzahl));
  andere.Join();
  EXPECT_EQ(anzahl, 0);
  ASSERT_FALSE(Session().ZRLog().isEmpty());
  EXPECT_TRUE(Session().ZRLog().last().startsWith(
      QStringLiteral("Die Boxoffice-Daten konnten nicht gespeichert werden; es wurde nichts gespeichert.")))
      << Session().ZRLog().join(QLatin1Char('\n')).toStdString();
  const std::unique_ptr<TnoxGlobals> pruefung = NewSession();
  EXPECT_EQ(Zeile(*pruefung, einsatz), vorher);
  QSqlQuery laeufe = pruefung->Run(QStringLiteral("SELECT count(*) FROM BoxofficeImportLauf"));
  ASSERT_TRUE(laeufe.next());
  EXPECT_EQ(laeufe.value(0).toInt(), 0);
}

// A statement of the writing step fails (a trigger refuses the row): the rows already written in
// the step go as well, and the second log file and the start-up log tell.
TEST_F(BoxofficeImportTest, FailingStatementWritesNothing)
{
  const int einsatz = Einsatz(9001, QDate(2030, 5, 2));
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_verweigern() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'Samstag gesperrt'; END $$"));
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER trg_test_verweigern BEFORE INSERT OR UPDATE ON Boxoffice FOR EACH ROW "
                                "WHEN (NEW.BesSa IS NOT NULL) EXECUTE FUNCTION test_verweigern()"));
  int anzahl = -1;
  TBoxofficeImport import = Lauf();
  EXPECT_FALSE(Importieren(Kopie("boxoffice_zwei_fassungen.txt"), anzahl, &import));
  EXPECT_EQ(anzahl, 0);
  EXPECT_EQ(Zeile(einsatz), QStringList());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM BoxofficeImportLauf")), 0);
  ASSERT_FALSE(Session().ZRLog().isEmpty());
  EXPECT_TRUE(Session().ZRLog().last().contains(QStringLiteral("Samstag gesperrt")));
  const QString log2 = TFilterStream::FromWindows1252(ReadBytes(import.Logfile2));
  EXPECT_TRUE(log2.startsWith(QStringLiteral("Exception: "))) << log2.toStdString();
  EXPECT_TRUE(log2.section(QStringLiteral("\r\n"), 0, 0).contains(QStringLiteral("Samstag gesperrt")));
}

} // namespace
