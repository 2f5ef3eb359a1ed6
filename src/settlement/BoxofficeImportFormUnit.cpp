/*
 * Puts dialogs around a TBoxofficeImport run and starts it in two ways, from a file the user picks
 * or from a given file name. Both ways follow the same order: progress window, import object with
 * hooks into that window, SetFileName, Load, then Import. While it runs, the import calls back
 * through the hooks for steps, notes, errors and the question whether to go on. The hooks hold a
 * bare pointer to the progress window, so the window must outlive the import object. Only the
 * interactive way ends with the result dialog.
 */
#include "settlement/BoxofficeImportFormUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"
#include "ui_BoxofficeImportContinueForm.h"
#include "ui_BoxofficeImportForm.h"
#include "ui_BoxofficeImportResultForm.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

// ---- progress ----------------------------------------------------------------------------------

TBoxofficeImportForm::TBoxofficeImportForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::BoxofficeImportForm>())
{
  fUi->setupUi(this);
}

// The destructor stands here because unique_ptr needs the complete Ui class to delete it, and the
// header only forward-declares that class.
TBoxofficeImportForm::~TBoxofficeImportForm() = default;

void TBoxofficeImportForm::SetSchritt(const QString& text)
{
  fUi->Panel1->setText(text);
}

QString TBoxofficeImportForm::Schritt() const
{
  return fUi->Panel1->text();
}

// ---- question ----------------------------------------------------------------------------------

TBoxofficeImportContinueForm::TBoxofficeImportContinueForm(const QString& logfile1, QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::BoxofficeImportContinueForm>()), fLogfile1(logfile1)
{
  fUi->setupUi(this);
  connect(fUi->WeiterButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->LogButton, &QPushButton::clicked, this, [this] { ShowPDF(fLogfile1); });
}

TBoxofficeImportContinueForm::~TBoxofficeImportContinueForm() = default;

bool BoxofficeImportWeiter(const QString& logfile1)
{
  TBoxofficeImportContinueForm form(logfile1, QApplication::activeWindow());
  // Closing the window without pressing a button also ends in Rejected, so the answer is then
  // false.
  return form.exec() == QDialog::Accepted;
}

// ---- the run's reports -------------------------------------------------------------------------

std::unique_ptr<TBoxofficeImportForm> BoxofficeImportFortschrittsfenster()
{
  // Without globals the run counts as interactive and gets a window.
  if (noxGlobals && noxGlobals->SilentMode)
    return nullptr;
  auto form = std::make_unique<TBoxofficeImportForm>(QApplication::activeWindow());
  // show() returns at once, so the import can go on behind the open window; exec() would block it
  // here.
  form->show();
  return form;
}

TBoxofficeImportHooks BoxofficeImportFensterHooks(TBoxofficeImportForm* fortschritt)
{
  TBoxofficeImportHooks hooks;
  // Without a window the step hook stays unset; the other three are set in either case.
  if (fortschritt)
    hooks.Fortschritt = [fortschritt](const QString& schritt) {
      fortschritt->SetSchritt(schritt);
      // The import runs in this same thread, so the new step text would not be painted until it
      // ended if events were not processed here.
      QApplication::processEvents();
    };
  hooks.Hinweis = [](const QString& text) { ShowMessageOrLog(text); };
  hooks.Fehler = [](const QString& text) { ShowErrorOrLog(text); };
  hooks.Weiterimportieren = [](const QString& logfile1) { return BoxofficeImportWeiter(logfile1); };
  return hooks;
}

// ---- result ------------------------------------------------------------------------------------

TBoxofficeImportResultForm::TBoxofficeImportResultForm(int anzahl, const QString& logfile1, int sekunden,
                                                       QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::BoxofficeImportResultForm>()),
      fOrdner(QFileInfo(logfile1).absolutePath())
{
  fUi->setupUi(this);
  // With anzahl 12 and sekunden 3 the text begins "Datei enthielt Daten für 12 Einsätze" and ends
  // "Dauer: 3 sekunden". The folder is the log file's path without its name.
  fUi->Memo1->setPlainText(QStringLiteral("Datei enthielt Daten für ") + QString::number(anzahl)
                           + QStringLiteral(" Einsätze\n\n Weitere Informationen finden Sie in den Logdateien im "
                                            "Import-Verzeichnis ")
                           + fOrdner + QStringLiteral("\n\nDauer: ") + QString::number(sekunden)
                           + QStringLiteral(" sekunden"));
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->SchliessenButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(fUi->LogverzeichnisButton, &QPushButton::clicked, this, [this] { OpenDocument(fOrdner); });
}

TBoxofficeImportResultForm::~TBoxofficeImportResultForm() = default;

QString TBoxofficeImportResultForm::Text() const
{
  return fUi->Memo1->toPlainText();
}

// ---- the two ways in ---------------------------------------------------------------------------

bool BoxofficeImportStarten(QWidget* parent)
{
  // Declared before the import so that it is destroyed after it; the hooks use the raw pointer
  // until then.
  const std::unique_ptr<TBoxofficeImportForm> fortschritt = BoxofficeImportFortschrittsfenster();
  TBoxofficeImport import(*noxGlobals, BoxofficeImportFensterHooks(fortschritt.get()));
  QFileDialog dialog(parent, QStringLiteral("Öffnen"), FileDialogFolder(ReadPathSetting(QStringLiteral("EDIImport"))));
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilters({QStringLiteral("Alle Dateien (*)"), QStringLiteral("Textdateien (*.txt)")});
  // Cancelling leaves the remembered folder as it was.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return false;
  const QString fileName = dialog.selectedFiles().constFirst();
  import.SetFileName(fileName);
  // Stored before loading, so the folder is remembered even when the file cannot be read.
  WritePathSetting(QStringLiteral("EDIImport"), QFileInfo(fileName).absolutePath());
  if (!import.Load()) {
    ShowMessageOrLog(QStringLiteral("Fehler beim Laden der Datei"));
    return false;
  }
  QDate spielwoche;
  int anzahl = 0;
  int modifiziert = 0;
  int dauer = 0;
  // No message is added here; false only tells the caller that there is no result to show.
  if (!import.Import(spielwoche, anzahl, modifiziert, dauer))
    return false;
  TBoxofficeImportResultForm result(anzahl, import.Logfile1, dauer, parent);
  result.exec();
  return true;
}

TSilentImportResult BoxofficeImportStill(const QString& fileName)
{
  TSilentImportResult result;
  const std::unique_ptr<TBoxofficeImportForm> fortschritt = BoxofficeImportFortschrittsfenster();
  TBoxofficeImport import(*noxGlobals, BoxofficeImportFensterHooks(fortschritt.get()));
  import.SetFileName(fileName);
  // When loading fails, Imported and Einsaetze keep their initial values. Loaded true with
  // Imported false means the file was read but the import did not finish.
  result.Loaded = import.Load();
  if (!result.Loaded) {
    LogMessage(QStringLiteral("Fehler beim Laden der Datei"));
    return result;
  }
  QDate spielwoche;
  int modifiziert = 0;
  int dauer = 0;
  // Import writes the number of engagements straight into the result; play week, modified count
  // and duration are dropped.
  result.Imported = import.Import(spielwoche, result.Einsaetze, modifiziert, dauer);
  return result;
}
