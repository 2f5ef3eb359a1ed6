// The settlement-statement import's window: it imports the chosen file, shows the log, lets the
// form's script see each statement, and after an early stop offers another file.

#include "engine/ETransferImportTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "settlement/ETransferImportFormUnit.h"
#include "support/FileDialogInput.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <gtest/gtest.h>

#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>

namespace {

// Each test builds its own form on the import fixture and drives it either through the button and
// file dialog or by calling ImportDatei directly. Results are checked in three places: the form's
// state and log, the recorded messages, and the database.
class ETransferImportFormTest : public ETransferImportTest
{
protected:
  // Collects the form's messages, warnings and questions and supplies the answers. GoogleTest
  // builds a new fixture per test, so the lists start fresh and can be compared exactly.
  TFormServicesRecorder fRecorder;
};

TEST_F(ETransferImportFormTest, TheWindowImportsTheChosenFileAndShowsItsLog)
{
  // The script row goes in before the form exists, so onShow can find it. Its message depends on
  // HatImportiert, which shows that the script can read the form's state: 'bereit' means nothing
  // has been imported yet.
  ExecSQLCommand(QStringLiteral("INSERT INTO Script (Form, Script) VALUES ('eTransferImportForm', ?)"),
                 {QStringLiteral("procedure onShow;\nbegin\n  if HatImportiert then ShowMessage('falsch') else "
                                 "ShowMessage('bereit');\nend;\n")});
  const QString datei = Kopie("etransfer_import_standard.xml");
  TeTransferImportForm form;
  form.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("eTransfer - Import"));
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Import von eTransfer-Dateien"));
  EXPECT_EQ(form.ImportButton()->text(), QStringLiteral("&Import"));
  EXPECT_EQ(form.CancelButton()->text(), QStringLiteral("Schließen"));
  EXPECT_TRUE(form.ScriptButton()->isVisible());
  EXPECT_FALSE(form.ResetButton()->isVisible());
  EXPECT_EQ(form.ImportRichEdit()->font().family(), QStringLiteral("Verdana"));
  EXPECT_EQ(fRecorder.Messages, QStringList{QStringLiteral("bereit")});

  // Declared outside the block because the driver's lambda fills it by reference and it is checked
  // after the driver is gone.
  QStringList filter;
  {
    // The driver must be in place before the click, because the modal dialog opens during click()
    // and nothing after that call could operate it.
    TModalDriver waehlen([&](QFileDialog* dialog) {
      filter = dialog->nameFilters();
      DateinameEingeben(*dialog, datei);
      // QFileDialog::accept is protected, so it is invoked by name; the direct connection runs it
      // at once.
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
    });
    form.ImportButton()->click();
    EXPECT_TRUE(waehlen.Shown());
  }
  EXPECT_EQ(filter, QStringList{QStringLiteral("xml-Dateien (*.xml)")});
  // The remembered setting is the folder of the chosen file, not its full name.
  EXPECT_EQ(ReadPathSetting(QStringLiteral("eTransferImport")), fOrdner.path());
  EXPECT_TRUE(form.HatImportiert());
  EXPECT_FALSE(form.ImportButton()->isEnabled());
  EXPECT_EQ(form.ImportZeitstempel(),
            ExecSQLDateTime(QStringLiteral("SELECT ImportZeitstempel FROM eTransferDatei WHERE SENDER = 'KINO TEST'")));
  const QStringList zeilen = form.Protokoll().split(u'\n');
  // An import can finish and still report errors: HatImportiert is true while the log holds both
  // the completion line and the error heading, and the last message points the user to them.
  EXPECT_EQ(zeilen.first(), QStringLiteral("Importiere Datei etransfer_import_standard.xml"));
  EXPECT_TRUE(zeilen.contains(QStringLiteral("Import abgeschlossen")));
  EXPECT_TRUE(zeilen.contains(QStringLiteral("Aufgetretene Fehler")));
  EXPECT_EQ(fRecorder.Messages.last(), QStringLiteral("Beim Import dieser Datei sind Fehler aufgetreten. Bitte "
                                                      "beachten Sie die Anzeige im Importfenster!"));
  KeepScreenshot(form, QStringLiteral("etransfer_import.png"));
}

TEST_F(ETransferImportFormTest, TheScriptSeesEachStatementAndMayKeepItOut)
{
  // The script runs per statement. Setting OK to false keeps 97124/2/25 out, while the others get
  // a new Rechnungsnummer through eTransferQuery, for example 'Skript 97123/2/25'.
  ExecSQLCommand(QStringLiteral("INSERT INTO Script (Form, Script) VALUES ('eTransferImportForm', ?)"),
                 {QStringLiteral("procedure onImport;\nbegin\n"
                                 "  if eTransferQuery.FieldByName('TB').AsString = '97124/2/25' then\n"
                                 "    OK := false\n"
                                 "  else\n"
                                 "    eTransferQuery.FieldByName('Rechnungsnummer').Value := 'Skript ' + "
                                 "eTransferQuery.FieldByName('TB').AsString;\n"
                                 "end;\n")});
  TeTransferImportForm form;
  form.show();
  form.ImportDatei(Kopie("etransfer_import_standard.xml"));
  EXPECT_TRUE(form.HatImportiert());
  EXPECT_TRUE(Zeile(QStringLiteral("97124/2/25"), {"TB"}).isEmpty());
  // The log names the rejected statement as well, so only the missing row shows that it was kept
  // out.
  EXPECT_TRUE(form.Protokoll().split(u'\n').contains(QStringLiteral("TB-Nr 97124/2/25 importiert")));
  EXPECT_EQ(Zeile(QStringLiteral("97123/2/25"), {"Rechnungsnummer"}),
            QStringList{QStringLiteral("Rechnungsnummer=Skript 97123/2/25")});
  // Rejecting one statement does not end the run; the remaining ones are still stored.
  EXPECT_EQ(Anzahl(QStringLiteral("Abrechnung")), 3);
}

TEST_F(ETransferImportFormTest, AfterAnEarlyStopTheUserMayChooseAnotherFile)
{
  TeTransferImportForm form;
  form.show();
  form.ImportDatei(Kopie("etransfer_import_latin1_als_utf8.xml"));
  EXPECT_FALSE(form.HatImportiert());
  EXPECT_TRUE(form.ImportButton()->isEnabled());
  // ASSERT ends the test here if the count is wrong, since front() on an empty list is undefined.
  ASSERT_EQ(fRecorder.Warnings.size(), 1);
  EXPECT_TRUE(fRecorder.Warnings.front().startsWith(QStringLiteral("eTransfer - Import: Die Datei ist als \"utf-8\" "
                                                                   "deklariert")))
      << fRecorder.Warnings.front().toStdString();
  EXPECT_TRUE(form.Protokoll().endsWith(QStringLiteral("Vorgang abgebrochen")));

  // The same form is used again, so the aborted run must leave nothing behind that blocks a second
  // attempt.
  form.ImportDatei(Kopie("etransfer_import_standard.xml"));
  EXPECT_TRUE(form.HatImportiert());
  TeTransferImportForm nochmal;
  nochmal.show();
  // The answer has to be set before the import asks. False declines the repeat of a file already
  // imported, which leaves this form ready for another choice.
  fRecorder.Answers = {false};
  nochmal.ImportDatei(Kopie("etransfer_import_standard.xml"));
  EXPECT_EQ(fRecorder.Questions.size(), 1);
  EXPECT_TRUE(fRecorder.Questions.front().startsWith(QStringLiteral("Achtung!: Die Datei mit Header 'KINO TEST*")));
  EXPECT_FALSE(nochmal.HatImportiert());
  EXPECT_TRUE(nochmal.ImportButton()->isEnabled());
  // Of three attempts only the second leaves a row; neither the aborted file nor the declined
  // repeat adds one.
  EXPECT_EQ(Anzahl(QStringLiteral("eTransferDatei")), 1);
}

} // namespace
