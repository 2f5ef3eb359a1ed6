/*
 * Drives a window that shows records in a list beside the detail of the active one. The list
 * statement is joined from a select part, ListQuerySQLWhere and an order part; RefreshList() reads
 * it whole or in pages, from the in-memory copy or the database. A change of filter or sorting
 * sets these parts, refreshes, selects a record and ends in ListViewClick(), which makes the
 * selected row ActiveItem and opens its detail. Saved filters and the filter history keep
 * statements together with a record id, so going back to a filter can also return to a record.
 * Callers that use ListViewClick() to reload the same record must reset ActiveItem first, as an
 * unchanged id is skipped.
 */
#include "framework/display/noxDisplayForm.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/controls/TnoxControlLook.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/FilterFormUnit.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

const QString kKeinDatensatz = QStringLiteral("Kein Datensatz in dieser Auswahl");

// The WHERE part of a stored statement, starting with a blank as the statement parts are joined bare.
QString WhereOf(const TMenuFilter& filter)
{
  // A stored condition of blanks alone comes back empty, which Filtered() reads as no filter.
  const QString where = filter.SQLWhere().trimmed();
  return where.isEmpty() ? QString() : QLatin1Char(' ') + where;
}

// Slots run from 1 to 10, and slot 10 takes the key 0. Slot 3 is saved with Ctrl+Shift+3 and
// loaded with Ctrl+3.
QKeySequence SlotKey(int slot, bool save)
{
  const int digit = slot == 10 ? Qt::Key_0 : Qt::Key_0 + slot;
  return save ? QKeySequence(Qt::CTRL | Qt::SHIFT | digit) : QKeySequence(Qt::CTRL | digit);
}

} // namespace

TnoxDisplayForm::TnoxDisplayForm(QWidget* parent)
    : TnoxDisplayBasisForm(parent), fModel(std::make_unique<TnoxDisplayListModel>())
{
  FilterAuswahlAction->setText(QStringLiteral("Filter-Auswahl..."));
  // Must exist before DisplayActionListUpdate() at the end of the constructor, which asks it
  // whether the history can move.
  fFormFilterManager = std::make_unique<TFormFilterManager>(this, false);

  ListView = new QTreeView(this);
  ListView->setObjectName(QStringLiteral("ListView"));
  // The model is set before selectionModel() is used below, because setModel() gives the view a
  // new selection model and a connection to the earlier one would stay silent.
  ListView->setModel(fModel.get());
  ListView->setRootIsDecorated(false);
  ListView->setUniformRowHeights(true);
  ListView->setItemsExpandable(false);
  ListView->setAllColumnsShowFocus(true);
  ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  ListView->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ListView->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ListView, &QTreeView::customContextMenuRequested, this,
          [this](const QPoint& pos) { PopupMenu->popup(ListView->viewport()->mapToGlobal(pos)); });
  // Both signals are needed: moving with the keys changes the selection without a click, and a
  // click on the row already selected changes no selection.
  connect(ListView, &QTreeView::clicked, this, [this] { ListViewClick(); });
  connect(ListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { ListViewSelectItem(); });
  // a list read in pages is counted after its first paint (see CountList)
  fListViewport = ListView->viewport();
  // The filter sits on the viewport because a scrolling view receives its paint events there, not
  // on the view itself.
  fListViewport->installEventFilter(this);
  // a page the view asks for while painting fails there silently: the failure is shown after it
  fModel->PageFailed = [this](std::exception_ptr failure) { RunStepLater(this, failure); };

  ListSearchEdit = new QLineEdit(this);
  ListSearchEdit->setObjectName(QStringLiteral("ListSearchEdit"));
  ListSearchEdit->setMaxLength(512);
  // textEdited comes from typing only, so setting the text from code starts no search.
  connect(ListSearchEdit, &QLineEdit::textEdited, this, [this](const QString& text) { SearchTextChanged(text); });

  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName(QStringLiteral("PageControl1"));
  PageControl1->setTabPosition(QTabWidget::East);
  DetailPage = new QWidget;
  DetailPage->setObjectName(QStringLiteral("DetailPage"));
  Panel = new QWidget(DetailPage);
  Panel->setObjectName(QStringLiteral("Panel"));
  Panel->setAutoFillBackground(true);
  QPalette white = Panel->palette();
  white.setColor(QPalette::Window, Qt::white);
  Panel->setPalette(white);
  auto* detailLayout = new QVBoxLayout(DetailPage);
  detailLayout->setContentsMargins(0, 0, 0, 0);
  detailLayout->addWidget(Panel);
  PageControl1->addTab(DetailPage, QStringLiteral("Detail"));

  auto* listSide = new QVBoxLayout;
  listSide->addWidget(ListSearchEdit);
  listSide->addWidget(ListView, 1);
  auto* client = new QHBoxLayout;
  // The stretch factors 2 and 3 share the width: of 1000 free pixels the list side gets about 400
  // and the pages about 600, as far as their minimum sizes allow.
  client->addLayout(listSide, 2);
  client->addWidget(PageControl1, 3);
  ClientLayout()->addLayout(client);

  HistoryPreviousAction = new TnoxAction(QStringLiteral("Previous"), this);
  HistoryPreviousAction->setObjectName(QStringLiteral("HistoryPreviousAction"));
  HistoryNextAction = new TnoxAction(QStringLiteral("Next"), this);
  HistoryNextAction->setObjectName(QStringLiteral("HistoryNextAction"));
  SucheAction = new TnoxAction(QStringLiteral("Suche"), this);
  SucheAction->setObjectName(QStringLiteral("SucheAction"));
  SucheAction->setShortcut(Qt::Key_F2);
  for (TnoxAction* action : {HistoryPreviousAction, HistoryNextAction, SucheAction}) {
    // Limits the shortcut to this window and its children, so that the same key in several open
    // windows is not ambiguous. It works only for an action added to the window, hence addAction()
    // below.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
  }
  connect(HistoryPreviousAction, &QAction::triggered, this, [this] { HistoryPreviousActionExecute(); });
  connect(HistoryNextAction, &QAction::triggered, this, [this] { HistoryNextActionExecute(); });
  connect(SucheAction, &QAction::triggered, this, [this] { SucheActionExecute(); });
  connect(FilterAuswahlAction, &QAction::triggered, this, [this] { FilterAuswahlActionExecute(); });
  connect(AuswahlAufhebenAction, &QAction::triggered, this, [this] { AuswahlAufhebenActionExecute(); });
  BuildFilterMenus();
  DisplayActionListUpdate();
}

// Defined here, where the includes make the types held by unique_ptr complete, as deleting them
// requires.
TnoxDisplayForm::~TnoxDisplayForm() = default;

// Creates the save and load entries of the ten slots with neutral captions. InitFilterMenus()
// finds them again by their object names, so both places must build these names alike.
void TnoxDisplayForm::BuildFilterMenus()
{
  FilterMenu = MainMenu->addMenu(QStringLiteral("Filterung laden/speichern"));
  FilterMenu->setObjectName(QStringLiteral("FilterMenu"));
  QMenu* save = FilterMenu->addMenu(QStringLiteral("Speichern"));
  QMenu* load = FilterMenu->addMenu(QStringLiteral("Laden"));
  for (int slot = 1; slot <= 10; ++slot) {
    const QString caption = QStringLiteral("Filter %1").arg(slot);
    QAction* saveItem = save->addAction(caption);
    saveItem->setObjectName(QStringLiteral("FilterSpeichern%1Menu").arg(slot));
    QAction* loadItem = load->addAction(caption);
    loadItem->setObjectName(QStringLiteral("FilterLaden%1Menu").arg(slot));
    for (QAction* item : {saveItem, loadItem}) {
      item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
      // The entries belong to the window as well as to the menu, so their shortcuts work while the
      // menu is closed.
      addAction(item);
    }
    saveItem->setShortcut(SlotKey(slot, true));
    loadItem->setShortcut(SlotKey(slot, false));
    connect(saveItem, &QAction::triggered, this, [this, slot] { FilterSpeichernMenuClick(slot); });
    connect(loadItem, &QAction::triggered, this, [this, slot] { FilterLadenMenuClick(slot); });
  }
}

// Ties the loaded filters to the menu entries made by BuildFilterMenus(). Slots count from 1 and
// the filters from 0, so slot 1 takes Items(0); filters beyond the tenth get no entry.
void TnoxDisplayForm::InitFilterMenus(const QString& fileName)
{
  RunStep([&] { fFormFilterManager->Load(fileName); });
  TMenuFilters& slots = fFormFilterManager->MenuFilters();
  for (int slot = 1; slot <= slots.Count() && slot <= 10; ++slot) {
    TMenuFilter* filter = slots.Items(slot - 1);
    auto* saveItem = findChild<QAction*>(QStringLiteral("FilterSpeichern%1Menu").arg(slot));
    auto* loadItem = findChild<QAction*>(QStringLiteral("FilterLaden%1Menu").arg(slot));
    filter->SetSpeichernMenuItem(saveItem);
    filter->SetLadenMenuItem(loadItem);
    // A slot without a name keeps its neutral caption, such as "Filter 4".
    for (QAction* item : {saveItem, loadItem})
      if (item && !filter->Caption().isEmpty())
        item->setText(filter->Caption());
  }
}

// Also decides where the list is read: the in-memory copy serves the unfiltered list only, and a
// condition sends the query to the database.
bool TnoxDisplayForm::Filtered() const
{
  return !ListQuerySQLWhere.trimmed().isEmpty();
}

// While the list has no row for the id, only ActiveItem keeps it. The first showEvent() then
// selects the record once the list has been read.
void TnoxDisplayForm::SetParameter(int id)
{
  ActiveItem = id;
  SelectListItem(id);
}

// Joins the statement bare, so each part must bring its own separating blank. The joined text
// stays in fListQueryStatement, from which the history and the saved filters take it.
QSqlQuery TnoxDisplayForm::OpenListQuery()
{
  const bool inMemory = VirtualTable() && !Filtered();
  if (inMemory) {
    // The copy is brought up to date before the query below reads it.
    VirtualTable()->Sync(objectName(), false);
    fListQueryStatement = ListVirtualQuerySQL + ListQuerySQLWhere + ListVirtualQuerySQLOrderBy;
  } else {
    fListQueryStatement = ListDBQuerySQL + ListQuerySQLWhere + ListDBQuerySQLOrderBy;
  }
  // Must follow the choice made above, since FillListControl() runs its statements in the same
  // place as the list.
  SetListBoxQueryVirtual(inMemory);
  return RunListQuery(fListQueryStatement, inMemory);
}

// Turns a failed refresh into false, so callers can stop before they select rows in a list that
// was not read.
bool TnoxDisplayForm::TryRefreshList()
{
  return RunStep([this] { RefreshList(); });
}

// Errors leave this method as exceptions; TryRefreshList() is the variant that catches them.
// Paging is used only for a list read from the database: with an in-memory table and no filter,
// the rows are read whole even when paging is active.
void TnoxDisplayForm::RefreshList()
{
  const TnoxListPaging paging = ListPaging();
  if (paging.Active() && !(VirtualTable() && !Filtered())) {
    RefreshListInPages(paging);
    return;
  }
  // Each BeginFill() needs its EndFill(): the error path calls it before rethrowing, the normal
  // path below, and the empty path inside ShowNoRecord().
  fModel->BeginFill();
  fListRows.reset();
  fListCountPending = false;
  fLastRowUnread = false;
  fListQueryCurrentID = -1;
  // rows with id 0 are held apart until the fill ends: they count as well
  bool gelesen = false;
  try {
    QSqlQuery query = OpenListQuery();
    TnoxListItem item;
    while (query.next()) {
      // One item serves all rows, so the columns of the previous row have to go before
      // FillListItem() writes the next.
      item.SubItems.clear();
      FillListItem(item, query);
      fModel->AddItem(item);
      // After the loop this is the id of the last row read: rows 4, 9, 7 leave 7, and no rows
      // leave -1.
      fListQueryCurrentID = item.Data;
      gelesen = true;
    }
  } catch (...) {
    fModel->EndFill();
    throw;
  }
  if (!gelesen) {
    ShowNoRecord();
  } else {
    fModel->EndFill();
  }
  DisplayActionListUpdate();
}

// Expects a fill already begun and ends it itself. The single row is only a text for the user, so
// the detail is closed and no record stays active.
void TnoxDisplayForm::ShowNoRecord()
{
  TnoxListItem placeholder;
  placeholder.Caption = kKeinDatensatz;
  fModel->AddItem(placeholder);
  fModel->EndFill();
  CloseDetail();
  ActiveItem = -1;
  DetailChanged();
}

// Shows the first page and leaves the count for later. The statement is joined here too, although
// the row source gets its parts separately, because the history and the saved filters need it
// whole.
void TnoxDisplayForm::RefreshListInPages(const TnoxListPaging& paging)
{
  fListQueryStatement = ListDBQuerySQL + ListQuerySQLWhere + ListDBQuerySQLOrderBy;
  SetListBoxQueryVirtual(false);
  fListQueryCurrentID = -1;
  fLastRowUnread = false;
  fListCountPending = false;
  // the first page alone: counting the rows and their aggregates costs as much as reading them all
  // on the server, so it waits until the first page has been painted
  auto rows = std::make_unique<TnoxListSqlRows>(ListDBQuerySQL, ListQuerySQLWhere, ListDBQuerySQLOrderBy, paging,
                                                [this](TnoxListItem& item, const QSqlQuery& query) {
                                                  item.SubItems.clear();
                                                  FillListItem(item, query);
                                                });
  try {
    // The previous source is still held by fListRows during this call and is freed only by the
    // move further down, so the model never points to a deleted source while it switches.
    fModel->SetSource(rows.get());
  } catch (...) {
    // The model is cleared first, because both the earlier rows and the new ones are deleted on
    // this path.
    fModel->Clear();
    fListRows.reset();
    throw;
  }
  fListRows = std::move(rows);
  // Pending means that the count is still owed; asked means that a timer for it is already queued,
  // so that repeated paints queue only one.
  fListCountPending = true;
  fListCountAsked = false;
  if (fModel->rowCount() == 0) {
    // ShowNoRecord() closes a fill, so one has to be opened for it here.
    fModel->BeginFill();
    ShowNoRecord();
  } else {
    // The last row of the whole list is not known from the first page; ListQueryCurrentID() looks
    // it up when somebody asks.
    fLastRowUnread = true;
  }
  DisplayActionListUpdate();
}

// Does nothing unless a count is owed. The flag is cleared before counting, so neither a nested
// call nor a failed count starts it again; ListCounted() is called after a failure as well.
void TnoxDisplayForm::CountList()
{
  if (!fListCountPending || !fListRows)
    return;
  fListCountPending = false;
  RunStep([this] {
    fListRows->Count();
    // The model may have been filled another way since, for instance with the placeholder row, and
    // must then not be told about these rows.
    if (fModel->Source() == fListRows.get())
      fModel->SourceCounted();
  });
  ListCounted();
}

// Owes the count anew and settles it at once; a list that was read whole has no row source and is
// left alone.
void TnoxDisplayForm::RecountList()
{
  fListCountPending = fListRows != nullptr;
  CountList();
}

bool TnoxDisplayForm::eventFilter(QObject* watched, QEvent* event)
{
  // the count is asked for after the paint has ended, so that the painted rows are seen first
  if (event->type() == QEvent::Paint && watched == fListViewport && fListCountPending && !fListCountAsked) {
    fListCountAsked = true;
    // With the window as context, the timer is dropped if the window is destroyed first. The paint
    // event itself is passed on, not consumed.
    QTimer::singleShot(0, this, [this] { CountList(); });
  }
  return TnoxDisplayBasisForm::eventFilter(watched, event);
}

// For a paged list the first call forces the count, because the last row has to be known: with
// 3000 rows it takes the id at index 2999. Later calls return the kept value until the next
// refresh.
int TnoxDisplayForm::ListQueryCurrentID()
{
  if (fLastRowUnread && fModel->Source()) {
    CountList();
    fLastRowUnread = false;
    fListQueryCurrentID = fModel->rowCount() > 0 ? fModel->ID(fModel->rowCount() - 1) : -1;
  }
  return fListQueryCurrentID;
}

// The id -1 clears the selection, while an id that is not in the list leaves it as it was. With
// 100 rows listed and the record at row 250, the list is counted first and the row checked again,
// since the count may have failed.
void TnoxDisplayForm::SelectListItem(int id)
{
  if (id == -1) {
    ListView->clearSelection();
    return;
  }
  const int row = fModel->RowOfID(id);
  if (row < 0)
    return;
  // a row past the first page of a list not counted yet is listed once it is counted
  if (row >= fModel->rowCount())
    CountList();
  if (row >= fModel->rowCount())
    return;
  const QModelIndex index = fModel->index(row, 0);
  // A changed selection runs ListViewSelectItem() before this call returns, so ActiveItem and the
  // detail may already have changed for the lines that follow in a caller.
  ListView->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  ListView->scrollTo(index);
}

QList<int> TnoxDisplayForm::SelectedRows() const
{
  QList<int> rows;
  for (const QModelIndex& index : ListView->selectionModel()->selectedRows())
    rows << index.row();
  return rows;
}

// Reopens the detail even if the record is the same, and closes it for ids of 0 or below.
// DetailChanged() follows in both cases.
void TnoxDisplayForm::RefreshDetail()
{
  if (ActiveItem > 0)
    OpenDetail(ActiveItem);
  else
    CloseDetail();
  DetailChanged();
}

// The category frame is reached through named properties, so no type of it is needed here. ID is
// set even without a frame, as repeating a category change works on it.
void TnoxDisplayForm::SetKategorieZuordnung(int id)
{
  if (ActiveKategorieDisplayFrame) {
    ActiveKategorieDisplayFrame->setProperty("KategoriengruppeID", KategoriengruppeID);
    ActiveKategorieDisplayFrame->setProperty("ZuordnungID", id);
  }
  ID = id;
}

// Runs after a mouse click and also at the end of most list changes made from code. When nothing
// is selected it takes the first row, which already passes through ListViewSelectItem().
void TnoxDisplayForm::ListViewClick()
{
  if (SelectedRows().isEmpty() && fModel->rowCount() > 0)
    ListView->selectionModel()->setCurrentIndex(fModel->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  const QModelIndex current = ListView->selectionModel()->currentIndex();
  // The current row need not be selected: Ctrl+click on a selected row takes it out of the
  // selection but leaves it current. No record is active then.
  if (!current.isValid() || !ListView->selectionModel()->isRowSelected(current.row())) {
    ActiveItem = -1;
    CloseDetail();
    DetailChanged();
    DisplayActionListUpdate();
    return;
  }
  const int id = fModel->ID(current.row());
  // The saved filter in use remembers the record, so loading it again selects the same one.
  if (TMenuFilter* saved = fFormFilterManager->MenuFilters().Current())
    saved->fId = id;
  if (id != ActiveItem) {
    ActiveItem = id;
    RefreshDetail();
    SetKategorieZuordnung(id);
  }
  DisplayActionListUpdate();
}

void TnoxDisplayForm::ListViewSelectItem()
{
  const QModelIndex current = ListView->selectionModel()->currentIndex();
  QList<int> rows = SelectedRows();
  if (rows.isEmpty()) {
    ActiveItem = -1;
    CloseDetail();
    DetailChanged();
  } else {
    // With several rows selected the current one wins if it is among them: rows 2 and 5 with
    // current row 5 show row 5. Otherwise the first selected row is shown.
    const int row = current.isValid() && rows.contains(current.row()) ? current.row() : rows.first();
    const int id = fModel->ID(row);
    if (id != ActiveItem) {
      ActiveItem = id;
      RefreshDetail();
    }
    SetKategorieZuordnung(id);
  }
  DisplayActionListUpdate();
}

void TnoxDisplayForm::DisplayActionListUpdate()
{
  // Ids of 0 and below stand for no editable record, so edit, delete and copy are off for them.
  const bool active = ActiveItem > 0;
  for (TnoxAction* action : {BearbeitenAction, LoeschenAction, KlonenAction})
    action->SetEnabled(active);
  UpdateHistoryActions();
}

void TnoxDisplayForm::UpdateHistoryActions()
{
  HistoryPreviousAction->SetEnabled(fFormFilterManager->CanPrevious());
  HistoryNextAction->SetEnabled(fFormFilterManager->CanNext());
}

void TnoxDisplayForm::SetCaption(const QString& suffix)
{
  setWindowTitle(suffix.isEmpty() ? FormCaption() : FormCaption() + QStringLiteral(" - ") + suffix);
}

// An index of -1 means that no saved filter is in use. The title is reset only when one was, so
// other titles stay.
void TnoxDisplayForm::EndSavedFilterUse()
{
  if (fFormFilterManager->MenuFilters().CurrentIndex() < 0)
    return;
  SetCaption(QString());
  fFormFilterManager->MenuFilters().SetCurrentIndex(-1);
}

void TnoxDisplayForm::SetListColor(bool filtered)
{
  QPalette palette = ListView->palette();
  // The plain colour comes from the application, because the view's own palette may still hold the
  // filter colour.
  palette.setColor(QPalette::Base, filtered ? TnoxControlLook::FilteredBackground()
                                            : QApplication::palette(ListView).color(QPalette::Base));
  ListView->setPalette(palette);
}

// Lets a failed refresh out as an exception, so callers wrap it in RunStep(); the selection is
// then left out, while the colour and the condition are already the new ones.
void TnoxDisplayForm::ApplyWhere(const QString& where, int selectId)
{
  SetListColor(true);
  ListQuerySQLWhere = where;
  RefreshList();
  SelectListItem(selectId);
  ListViewClick();
}

void TnoxDisplayForm::FilterAuswahlActionExecute()
{
  if (!FilterForm) {
    // The dialog is created on first use and kept until the window closes, so it is the same
    // object each time it opens.
    FilterForm.reset(CreateFilterForm());
    if (!FilterForm) {
      noxFormServices().ShowMessage(QStringLiteral("Filterform noch nicht implementiert!"));
      return;
    }
  }
  if (FilterForm->exec() != QDialog::Accepted)
    return;
  EndSavedFilterUse();
  THistoryFilters& history = fFormFilterManager->HistoryFilters();
  // The entry being left notes its id before the refresh below replaces the list that
  // ListQueryCurrentID() reads.
  if (TMenuFilter* current = history.Current())
    current->fId = ListQueryCurrentID();
  SetListColor(true);
  ListQuerySQLWhere = FilterForm->GetSQLWhere();
  ActiveItem = -1;
  if (!TryRefreshList())
    return;
  ListViewClick();
  // Added only after the list could be read, so a filter that fails does not enter the history.
  history.Add(std::make_unique<TMenuFilter>(QString(), fListQueryStatement, nullptr, nullptr, ListQueryCurrentID(), -1,
                                            fFormFilterManager->KeepCRLF()));
  UpdateHistoryActions();
  QCoreApplication::processEvents();
}

void TnoxDisplayForm::AuswahlAufhebenActionExecute()
{
  TMenuFilters& saved = fFormFilterManager->MenuFilters();
  if (TMenuFilter* current = saved.Current()) {
    // Noted before ActiveItem is reset below, or the saved filter would lose its record.
    current->fId = ActiveItem;
    EndSavedFilterUse();
  }
  ListQuerySQLWhere.clear();
  ActiveItem = -1;
  TryRefreshList();
  ListViewClick();
  SetListColor(false);
  ListView->setFocus();
  fFormFilterManager->HistoryFilters().SetCurrentNone();
  UpdateHistoryActions();
}

void TnoxDisplayForm::HistoryPreviousActionExecute()
{
  MoveInHistory(false);
}

void TnoxDisplayForm::HistoryNextActionExecute()
{
  MoveInHistory(true);
}

// Stores the record in the entry being left, so that coming back selects it again. If there is no
// entry in that direction, only the two buttons are updated.
void TnoxDisplayForm::MoveInHistory(bool forward)
{
  THistoryFilters& history = fFormFilterManager->HistoryFilters();
  if (TMenuFilter* current = history.Current())
    current->fId = ActiveItem;
  const bool moved = forward ? history.Next() : history.Previous();
  TMenuFilter* entry = history.Current();
  if (!moved || !entry) {
    UpdateHistoryActions();
    return;
  }
  EndSavedFilterUse();
  // An entry whose filter was saved carries the slot index, 0 or higher, and shows the saved name;
  // others show the plain title.
  SetCaption(entry->ExtID() < 0 ? QString() : entry->Caption());
  RunStep([&] { ApplyWhere(WhereOf(*entry), entry->fId); });
  UpdateHistoryActions();
}

void TnoxDisplayForm::SucheActionExecute()
{
  ListSearchEdit->setFocus();
  ListSearchEdit->selectAll();
}

void TnoxDisplayForm::SearchTextChanged(const QString& text)
{
  if (text.isEmpty())
    return;
  // A paged list is searched by its source, since the rows wanted may not have been read yet.
  if (TnoxListRowSource* source = fModel->Source()) {
    int row = -1;
    if (RunStep([&] { row = source->FirstRowStartingWith(text); }) && row >= 0) {
      SelectListItem(fModel->ID(row));
      ListViewClick();
    }
    return;
  }
  // A list without a source is searched from the top by the start of its first column, ignoring
  // case: "mei" stops at "Meier". Without a match the selection stays.
  for (int row = 0; row < fModel->rowCount(); ++row) {
    if (fModel->Text(row, 0).startsWith(text, Qt::CaseInsensitive)) {
      SelectListItem(fModel->ID(row));
      ListViewClick();
      return;
    }
  }
}

void TnoxDisplayForm::FilterLadenMenuClick(int slot)
{
  EndSavedFilterUse();
  TMenuFilters& saved = fFormFilterManager->MenuFilters();
  TMenuFilter* filter = saved.Items(slot - 1);
  if (!filter || filter->SQL().trimmed().isEmpty())
    return;
  // Made current before the filter is applied, so that ListViewClick() at the end of ApplyWhere()
  // notes the selected record in it.
  saved.SetCurrentIndex(slot - 1);
  SetCaption(filter->Caption());
  RunStep([&] { ApplyWhere(WhereOf(*filter), filter->fId); });
}

// Stores the statement last run under a slot. An empty name ends the method before anything has
// changed.
void TnoxDisplayForm::FilterSpeichernMenuClick(int slot)
{
  TMenuFilters& saved = fFormFilterManager->MenuFilters();
  const int index = slot - 1;
  TMenuFilter* old = saved.Items(index);
  if (!old)
    return;
  const QString name = noxFormServices().AskText(QStringLiteral("Name der Filterung:"),
                                                 QStringLiteral("Filterung speichern"), old->Caption());
  if (name.isEmpty())
    return;
  THistoryFilters& history = fFormFilterManager->HistoryFilters();
  // The slot is about to hold another statement, so history entries that still bear its former
  // name lose the name and the link.
  for (int i = 0; i < history.Count(); ++i) {
    if (history.Items(i)->ExtID() == index) {
      history.Items(i)->SetCaption(QString());
      history.Items(i)->SetExtID(-1);
    }
  }
  EndSavedFilterUse();
  // Taken over before SetItem() puts a new filter in this place, after which the old one must not
  // be used.
  QAction* loadItem = old->LadenMenuItem();
  QAction* saveItem = old->SpeichernMenuItem();
  saved.SetItem(index, std::make_unique<TMenuFilter>(name, fListQueryStatement, loadItem, saveItem,
                                                     ListQueryCurrentID(), 0, fFormFilterManager->KeepCRLF()));
  for (QAction* item : {loadItem, saveItem})
    if (item)
      item->setText(name);
  // Links the history entry shown to the slot, so MoveInHistory() can show the name again on the
  // way back.
  if (TMenuFilter* current = history.Current(); current && !history.Unfiltered()) {
    current->SetCaption(name);
    current->SetExtID(index);
  }
  SetCaption(name);
  fFormFilterManager->FillFavoriten();
}

void TnoxDisplayForm::showEvent(QShowEvent* event)
{
  TnoxDisplayBasisForm::showEvent(event);
  // The frame is looked for at show time because the window may be placed in one only after its
  // construction. Comparing it with the known frame prevents a second connection on later shows.
  if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()); frame && frame != fMdiFrame) {
    fMdiFrame = frame;
    connect(frame, &QMdiSubWindow::aboutToActivate, this, [this] { Activated(); });
  }
  // a restore from the minimised state is a show as well; the list is read on the first only
  if (fShown)
    return;
  fShown = true;
  TryRefreshList();
  // A caller may have named the record to show before the first show: its detail is not open yet,
  // so the click below must not take it for the record already shown.
  const int wanted = ActiveItem;
  ActiveItem = -1;
  SelectListItem(wanted);
  ListViewClick();
}

// With the key field ID and the id 42 the condition is " WHERE ID = 42". True means that the list
// was read, not that the record was found in it.
bool TnoxDisplayForm::ShowRecordAlone(const QString& keyField, int id)
{
  EndSavedFilterUse();
  ListQuerySQLWhere = QStringLiteral(" WHERE %1 = %2").arg(keyField).arg(id);
  SetListColor(true);
  ActiveItem = -1;
  if (!TryRefreshList())
    return false;
  SelectListItem(id);
  ListViewClick();
  return true;
}

void TnoxDisplayForm::RefreshAfterEdit(int id)
{
  // The position is taken before the refresh: if the edited record no longer fits the filter, the
  // row now in its place is selected instead.
  const int row = ListModel().RowOfID(id);
  if (!TryRefreshList())
    return;
  if (ListModel().RowOfID(id) >= 0)
    SelectListItem(id);
  else
    SelectRow(row);
  ListViewClick();
  // ListViewClick() skips a record that is already active, but its data may have changed, so the
  // detail is read again explicitly.
  RefreshDetail();
}

// Gives Panel its layout, so it can be called once per window. The caller puts its controls on the
// returned widget.
QWidget* TnoxDisplayForm::AddScrollingDetail()
{
  auto* panelLayout = new QVBoxLayout(Panel);
  panelLayout->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(Panel);
  scroll->setObjectName(QStringLiteral("DetailScrollArea"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* detail = new QWidget;
  scroll->setWidget(detail);
  scroll->viewport()->setAutoFillBackground(false);
  // Has to come after setWidget(), which switches this filling on. With it off, the white of Panel
  // shows through.
  detail->setAutoFillBackground(false);
  panelLayout->addWidget(scroll, 1);
  return detail;
}

void TnoxDisplayForm::SelectRow(int row)
{
  const int count = ListModel().rowCount();
  // A row outside the list is moved to the nearest end: row 9 of 9 rows becomes 8, and -1 becomes
  // 0. With an empty list ListViewClick() closes the detail.
  if (count > 0)
    SelectListItem(ListModel().ID(std::clamp(row, 0, count - 1)));
  ListViewClick();
}

void TnoxDisplayForm::Activated()
{
  ShowMainToolbar(this);
  fFormFilterManager->FillFavoriten();
}

bool TnoxDisplayForm::event(QEvent* event)
{
  const bool result = TnoxDisplayBasisForm::event(event);
  // Covers a window that is activated on its own; inside an MDI frame the signal connected in
  // showEvent() calls Activated() as well.
  if (event->type() == QEvent::WindowActivate)
    Activated();
  return result;
}

void TnoxDisplayForm::closeEvent(QCloseEvent* event)
{
  FilterForm.reset();
  // A failed save does not keep the window open, as the base class gets the close event in either
  // case.
  RunStep([this] { fFormFilterManager->Save(); });
  TnoxDisplayBasisForm::closeEvent(event);
}

// Returns true when the deletion must not go on, after telling the user; with fewer than two rows
// selected it returns false silently.
bool TnoxDisplayForm::RefuseMultiDelete()
{
  if (SelectedRows().size() < 2)
    return false;
  noxFormServices().ShowMessage(QStringLiteral("Momentan sind mehrere Datensätze zum Löschen ausgewählt.\n"
                                               "Diese Funktionalität wird nicht unterstützt.\n"
                                               "Bitte wählen Sie nur einen einzigen Datensatz zum Löschen aus."));
  return true;
}

// Both orders are set together, because the same list changes between the in-memory copy and the
// database as a filter comes and goes. The id is kept aside because the refresh can change
// ActiveItem.
void TnoxDisplayForm::SortList(const QString& dbOrderBy, const QString& virtualOrderBy)
{
  ListDBQuerySQLOrderBy = dbOrderBy;
  ListVirtualQuerySQLOrderBy = virtualOrderBy;
  const int id = ActiveItem;
  if (!TryRefreshList())
    return;
  SelectListItem(id);
  ListViewClick();
}

bool TnoxDisplayForm::DeleteActiveRecord(const QString& question, int textColumn,
                                         const std::function<void(int id)>& remove)
{
  if (RefuseMultiDelete())
    return false;
  const int id = ActiveItem;
  // Kept for the selection afterwards: deleting row 4 of 10 selects the record that moves up to
  // row 4, and deleting the last row selects the one before it.
  const int row = ListModel().RowOfID(id);
  if (id <= 0 || row < 0)
    return false;
  if (!noxFormServices().AskYesNo(question.arg(ListModel().Text(row, textColumn)), QStringLiteral("Löschen")))
    return false;
  // If `remove` fails, the list and the active record stay untouched.
  if (!RunStep([&] { remove(id); }))
    return false;
  ActiveItem = -1;
  if (TryRefreshList())
    SelectRow(row);
  // Reports the deletion, so it is true even if the list could not be read again.
  return true;
}

// Makes an action for derived windows under one name for lookup and for scripts. The caller still
// sets its shortcut and connects its handler.
TnoxAction* TnoxDisplayForm::NeueAktion(const char* name, const QString& caption)
{
  auto* action = new TnoxAction(caption, this);
  action->setObjectName(QString::fromLatin1(name));
  action->SetScriptName(QString::fromLatin1(name));
  action->SetScriptable(true);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(action);
  return action;
}
