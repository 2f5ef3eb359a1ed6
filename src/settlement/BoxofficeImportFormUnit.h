#pragma once
// The windows of the box-office import: the progress window shown while an import runs, the
// question when numbers of the file have no assignment, and the result. Also the two ways the
// import is started: by the user from the box-office window ("Starten") and by the unattended
// run of the program (silent mode), which reaches it through SilentModeServices().

#include "settlement/engine/BoxofficeClassUnit.h"
#include "shell/SilentModeServices.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class BoxofficeImportForm;
class BoxofficeImportContinueForm;
class BoxofficeImportResultForm;
} // namespace Ui

// Progress: one panel with the current step.
class TBoxofficeImportForm : public QDialog
{
  Q_OBJECT

public:
  explicit TBoxofficeImportForm(QWidget* parent = nullptr);
  ~TBoxofficeImportForm() override;
  void SetSchritt(const QString& text);
  QString Schritt() const;

private:
  std::unique_ptr<Ui::BoxofficeImportForm> fUi;
};

// The question: "Weiter importieren" accepts, "Import abrechen" (and Esc) rejects, "Log öffnen"
// opens the first log file and leaves the question open.
class TBoxofficeImportContinueForm : public QDialog
{
  Q_OBJECT

public:
  explicit TBoxofficeImportContinueForm(const QString& logfile1, QWidget* parent = nullptr);
  ~TBoxofficeImportContinueForm() override;
  Ui::BoxofficeImportContinueForm& Controls() { return *fUi; }

private:
  std::unique_ptr<Ui::BoxofficeImportContinueForm> fUi;
  QString fLogfile1;
};

// The result: how many engagements the file held data for, where the log files are and how long
// the writing took. "Logverzeichnis öffnen" opens that folder.
class TBoxofficeImportResultForm : public QDialog
{
  Q_OBJECT

public:
  TBoxofficeImportResultForm(int anzahl, const QString& logfile1, int sekunden, QWidget* parent = nullptr);
  ~TBoxofficeImportResultForm() override;
  QString Text() const;
  QString Logverzeichnis() const { return fOrdner; }
  Ui::BoxofficeImportResultForm& Controls() { return *fUi; }

private:
  std::unique_ptr<Ui::BoxofficeImportResultForm> fUi;
  QString fOrdner;
};

// Shows the question modally; true when the user goes on.
bool BoxofficeImportWeiter(const QString& logfile1);

// The progress window of a run, shown at once; none in silent mode.
std::unique_ptr<TBoxofficeImportForm> BoxofficeImportFortschrittsfenster();

// What the windows make of a run's reports: each step in the progress window (when there is
// one), notes and the failure to the user or, in silent mode, to the start-up log, and the
// question about numbers without an assignment.
TBoxofficeImportHooks BoxofficeImportFensterHooks(TBoxofficeImportForm* fortschritt);

// The box-office window's "Starten": the user picks a file (in the folder remembered under the
// path setting "EDIImport", which then remembers the file's folder), the file is read ("Fehler
// beim Laden der Datei" when it cannot be) and imported, and the result window is shown. True
// when the import ran to its end: the caller then empties its list and sums.
bool BoxofficeImportStarten(QWidget* parent);

// The unattended import of one file: no window, no question; every message to the start-up log.
TSilentImportResult BoxofficeImportStill(const QString& fileName);
