#pragma once
// The query executor: an editor for free SQL, a result grid and a status bar with the state, the
// elapsed time and the row count. The selection of the editor, or its whole text, is what runs.
// Administrators run anything; everyone else runs a statement only when it carries no data-changing
// keyword, and then in a read-only transaction, because a keyword list alone lets a writing
// function or a sequence through. "Feldnamen anzeigen" lists the name and type of each column the
// statement would return, without running it. The statements run on a connection apart from the
// program's, with the settings of the program's session, kept for the session and reset after each
// run: nothing a statement leaves in its session (advisory locks, prepared statements, settings,
// temporary tables, an open transaction) outlives the run or reaches the program's session.
//
// The editor's text is kept in QueryExecutor/queryexecutor.sql below the user's data folder: read
// when the window is first shown, written when it closes. The statements run in this window are
// its history, walked with the main window's two history buttons.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QAbstractItemModel;
class QAction;
class QLabel;
class QPlainTextEdit;
class QTableView;
class QToolButton;
namespace Ui {
class QueryExecutorForm;
}

struct pg_result;

class TQueryExecutorForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TQueryExecutorForm(QWidget* parent = nullptr);
  // Gives the main window's history buttons back as they were before this window took them.
  ~TQueryExecutorForm() override;

  // <user data folder>/QueryExecutor/queryexecutor.sql
  static QString SQLFileName();

  // "SQL ausführen" (Ctrl+E): runs the selection or the whole text and shows its result in a new
  // grid; errors go to the first status panel.
  void ExecuteActionExecute();
  // "Feldnamen anzeigen": the name and type of each result column, in their order.
  void FeldnamenAnzeigen();
  // "Ergebnis in Zwischenablage kopieren": every row of the result, after a line of the column
  // names; cells separated by tabs, rows by line ends.
  void ZwischenablageKopieren();
  // Ctrl+C in the grid: the selected cells, row by row.
  void CopySelection();
  // The history: the statement run before the one shown, or after it; the text being edited when
  // the walk began comes back after the newest statement.
  void HistoryPrevious();
  void HistoryNext();

  // The statement that runs: the selection, or the whole text without one.
  QString Statement() const;
  QPlainTextEdit* Memo() const;
  // The grid of the last run; nullptr before the first. Every run makes a new one.
  QTableView* DBGrid() const { return fGrid; }
  QAbstractItemModel* ResultModel() const;
  // The texts of the status panels 0 (state or error), 1 (time) and 2 (rows).
  QString StatusText(int panel) const;

  QAction* ExecuteAction = nullptr;
  QAction* HistoryPreviousAction = nullptr;
  QAction* HistoryNextAction = nullptr;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct TBoundButton
  {
    QPointer<QToolButton> Button;
    QAction* Action = nullptr;
    bool WasEnabled = false;
    QString ToolTip;
  };

  void BindHistoryButton(const QString& name, QAction* action);
  void NewGrid(QAbstractItemModel* model);
  void SetStatus(const QString& state, const QString& time, const QString& rows);
  // Runs what gives a result (owned from then on) and shows it with its time and rows, or the error.
  void ShowResult(const std::function<pg_result*()>& run);
  void ShowRunning();
  void ShowDone(qint64 milliseconds, qint64 rows);
  void ShowError(const QString& text);
  void AddToHistory(const QString& statement);
  void ShowHistoryEntry();
  void UpdateHistoryActions();
  void LoadSQLFile();
  void SaveSQLFile();

  std::unique_ptr<Ui::QueryExecutorForm> fUi;
  QLabel* fStatusPanels[3] = {nullptr, nullptr, nullptr};
  QTableView* fGrid = nullptr;
  QList<TBoundButton> fBoundButtons;
  QStringList fHistory;
  qsizetype fHistoryIndex = 0; // fHistory.size(): the text being edited is shown
  QString fDraft;              // that text, kept while the walk shows older statements
  bool fDraftSaved = false;
  bool fLoaded = false;
};
