#pragma once
// The generic list window: a list filled row by row from a list query (from the in-memory copy of a
// master table while unfiltered, from the database otherwise; a window with long lists reads the
// database's in pages, see ListPaging), the detail of the active row, a filter dialog supplied by
// the derived window, a back/forward history of applied filters and ten saved filters kept per
// window in a file, and a search field (F2).

#include "framework/display/noxDisplayBasisForm.h"
#include "framework/display/noxListRowSource.h"

#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QMdiSubWindow;

class QLineEdit;
class QMenu;
class QModelIndex;
class QTreeView;
class TFilterForm;
class TFormFilterManager;
class TMenuFilter;
class TnoxDisplayListModel;
struct TnoxListItem;

class TnoxDisplayForm : public TnoxDisplayBasisForm
{
  Q_OBJECT
public:
  explicit TnoxDisplayForm(QWidget* parent = nullptr);
  ~TnoxDisplayForm() override;

  int ActiveItem = -1;
  QString ListDBQuerySQL;
  QString ListDBQuerySQLOrderBy;
  QString ListVirtualQuerySQL;
  QString ListVirtualQuerySQLOrderBy;
  QString ListQuerySQLWhere;

  // Loads the saved filters from the named file and binds slot i to "FilterSpeichern<i>Menu" and
  // "FilterLaden<i>Menu".
  void InitFilterMenus(const QString& fileName);
  void SetParameter(int id);
  virtual void RefreshList();
  // Refreshes the list; a failure is shown and gives false.
  bool TryRefreshList();
  // Runs the list statement on the in-memory copy or the database; errors propagate.
  QSqlQuery OpenListQuery();
  void SelectListItem(int id);
  void RefreshDetail();
  void SetKategorieZuordnung(int id);
  // True (after the message) when two or more rows are selected.
  bool RefuseMultiDelete();
  // Sorts the list by the order of the database statement or of the copy's, whichever the list
  // reads, keeping the chosen record.
  void SortList(const QString& dbOrderBy, const QString& virtualOrderBy);
  // Deletes the chosen record after the question (its %1 is the record's text in `textColumn`):
  // `remove` deletes the key and brings the copies up to date; then the list is read again with the
  // row at the same place chosen. False when nothing was deleted (no record, several selected, "Nein",
  // a refused delete, shown translated).
  bool DeleteActiveRecord(const QString& question, int textColumn, const std::function<void(int id)>& remove);

  // The statement the list query ran last and whether it ran in memory.
  const QString& ListQueryStatement() const { return fListQueryStatement; }
  bool ListQueryIsVirtual() const { return ListBoxQueryIsVirtual(); }
  // Id of the list query's last row read (the current row after the refill), -1 without rows. A list
  // read in pages counts itself and reads its last row when asked.
  int ListQueryCurrentID();
  // The pages of a list read from the database in pages (see ListPaging), with its count and
  // aggregates; none for a list read whole.
  TnoxListSqlRows* ListRows() const { return fListRows.get(); }
  // A list read in pages shows its first page before it is counted: the count and the aggregates
  // are read once the list has been painted, or now by CountList (nothing when counted already).
  // RecountList counts it again, after a record of it changed. Either ends in ListCounted; a failure
  // is shown and leaves the count unknown (RowCount -1).
  void CountList();
  void RecountList();

  TnoxDisplayListModel& ListModel() const { return *fModel; }
  TFormFilterManager& FormFilterManager() const { return *fFormFilterManager; }
  bool Filtered() const;

  // ---- event handlers (also for derived windows) -------------------------------------------
  void ListViewClick();
  void ListViewSelectItem();
  // Enables the actions for the active row; windows with actions of their own extend it.
  virtual void DisplayActionListUpdate();
  virtual void FilterAuswahlActionExecute();
  virtual void AuswahlAufhebenActionExecute();
  void HistoryPreviousActionExecute();
  void HistoryNextActionExecute();
  void SucheActionExecute();
  void FilterLadenMenuClick(int slot);
  void FilterSpeichernMenuClick(int slot);

  QTreeView* ListView = nullptr;
  QTabWidget* PageControl1 = nullptr;
  QWidget* DetailPage = nullptr;
  QWidget* Panel = nullptr;
  QLineEdit* ListSearchEdit = nullptr;
  TnoxAction* HistoryPreviousAction = nullptr;
  TnoxAction* HistoryNextAction = nullptr;
  TnoxAction* SucheAction = nullptr;
  QMenu* FilterMenu = nullptr;

protected:
  // An action of the window that its script reaches by `name`: captioned, added to the window, its
  // shortcut working while the focus is inside the window (module windows share the work area).
  TnoxAction* NeueAktion(const char* name, const QString& caption);
  // Fills one row from the current row of the list query: Data = its id, caption and sub-items.
  virtual void FillListItem(TnoxListItem& item, const QSqlQuery& query) = 0;
  // A window with long lists reads its database list in pages, only the rows the view shows (its
  // copy in memory is read whole, as is a window without paging): the key that ends its order, the
  // column of the id, and aggregates read with the count.
  virtual TnoxListPaging ListPaging() const { return {}; }
  // The window's filter dialog, or none.
  virtual TFilterForm* CreateFilterForm() = 0;
  // The list read in pages has been counted (see CountList); windows show its counters.
  virtual void ListCounted() {}
  // The detail query was opened or closed; derived windows show it.
  virtual void DetailChanged() {}

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  // The window became the active one: a top-level window by its activation event, a window in the
  // main window's work area (which gets no activation event) by its frame. Shows the window's toolbar
  // in the main window and its saved filters as favourites; derived windows add their own.
  virtual void Activated();
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void SetListColor(bool filtered);
  // After a new record: the list shows it alone, as a filter of its own, chosen. False when the list
  // could not be read (the failure was shown).
  bool ShowRecordAlone(const QString& keyField, int id);
  // After an edit: the list is read again and the record stays chosen (or, when the list lost it, the
  // row at its place), with its details read again.
  void RefreshAfterEdit(int id);
  // Chooses the row at `row`, or the last one when the list got shorter.
  void SelectRow(int row);
  // The widget for the window's detail fields on the white detail panel, inside a scroll area: a
  // window made smaller than the details need scrolls them instead of squeezing their lines.
  QWidget* AddScrollingDetail();
  // Ends the use of the saved filter in use, if any, and gives the window its own caption back.
  void EndSavedFilterUse();
  void UpdateHistoryActions();
  // The stored caption, followed by " - " and the suffix when there is one.
  void SetCaption(const QString& suffix);

private:
  void BuildFilterMenus();
  void ApplyWhere(const QString& where, int selectId);
  void RefreshListInPages(const TnoxListPaging& paging);
  // The placeholder row of an empty list, the detail closed.
  void ShowNoRecord();
  void MoveInHistory(bool forward);
  void SearchTextChanged(const QString& text);
  QList<int> SelectedRows() const;

  std::unique_ptr<TnoxDisplayListModel> fModel;
  std::unique_ptr<TFilterForm> FilterForm;
  std::unique_ptr<TFormFilterManager> fFormFilterManager;
  QString fListQueryStatement;
  int fListQueryCurrentID = -1;
  // the list is read in pages and its last row's id not read yet
  bool fLastRowUnread = false;
  std::unique_ptr<TnoxListSqlRows> fListRows;
  // the list read in pages waits for its count, which its first paint asks for
  bool fListCountPending = false;
  bool fListCountAsked = false;
  QWidget* fListViewport = nullptr;
  bool fShown = false;
  QPointer<QMdiSubWindow> fMdiFrame;
};
