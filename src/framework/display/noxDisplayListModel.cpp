/*
 * Serves a list view from one of two stores: flat arrays filled between BeginFill and EndFill, or
 * pages fetched through a row source. A non-null fSource decides which one ID, Text, RowOfID,
 * SetItem and rowCount use, and starting a fill or setting a source empties the other store. Cells
 * reach the view through data, which goes by way of Text and ID to SourceRow when a page is
 * needed. A source that opens uncounted first shows one page, and SourceCounted later adjusts the
 * number of rows.
 */
#include "framework/display/noxDisplayListModel.h"

#include "framework/display/noxListRowSource.h"

#include <algorithm>

TnoxDisplayListModel::TnoxDisplayListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TnoxDisplayListModel::SetColumns(const QStringList& captions)
{
  beginResetModel();
  fColumns = captions;
  // At least one column, so the caption has a cell and the index of the last column stays valid
  // even without captions.
  fWidth = std::max<int>(1, static_cast<int>(captions.size()));
  fIDs.clear();
  fCells.clear();
  fSource = nullptr;
  fSourceRows = 0;
  fPages.Clear();
  endResetModel();
}

// Leaves the model reset open: each call needs its EndFill, which alone closes it.
void TnoxDisplayListModel::BeginFill()
{
  beginResetModel();
  fIDs.clear();
  fCells.clear();
  fTopIDs.clear();
  fTopCells.clear();
  fSource = nullptr;
  fSourceRows = 0;
  fPages.Clear();
}

void TnoxDisplayListModel::SetSource(TnoxListRowSource* source)
{
  // read before the reset: a first page that cannot be read leaves the model as it was
  std::vector<TnoxListItem> first;
  int rows = source ? source->RowCount() : 0;
  // An uncounted source reports -1, so the size of its first page stands in: of 1,000 rows, 200
  // show until SourceCounted.
  if (rows < 0) {
    first = source->Rows(0, kPageSize);
    rows = static_cast<int>(first.size());
  }
  beginResetModel();
  fIDs.clear();
  fCells.clear();
  fSource = source;
  fSourceRows = rows;
  fPages.Clear();
  if (!first.empty())
    fPages.Put(0, std::move(first));
  endResetModel();
}

// Changes only the end of the list, without a reset, so a view can keep its selection. With 200
// rows shown, a count of 1,000 inserts rows 200 to 999, and a count of 150 removes rows 150 to
// 199.
void TnoxDisplayListModel::SourceCounted()
{
  const int counted = fSource ? fSource->RowCount() : -1;
  if (counted < 0 || counted == fSourceRows)
    return;
  if (counted > fSourceRows) {
    beginInsertRows(QModelIndex(), fSourceRows, counted - 1);
    fSourceRows = counted;
    endInsertRows();
  } else {
    beginRemoveRows(QModelIndex(), counted, fSourceRows - 1);
    fSourceRows = counted;
    endRemoveRows();
  }
}

const TnoxListItem& TnoxDisplayListModel::SourceRow(int row) const
{
  const TPages::TPage& page = fPages.PageOf(
      row, [this](int first, int count) { return fSource->Rows(first, count); },
      [this](std::exception_ptr failure) {
        if (PageFailed)
          PageFailed(failure);
      });
  // a page shorter than counted (rows removed meanwhile) shows empty rows until the next refresh
  static const TnoxListItem kLeereZeile;
  // Row 430 in a page starting at 400 has index 30; if that page came back with 25 rows, the empty
  // row is given, whose id is 0.
  const auto index = static_cast<size_t>(row - page.First);
  return index < page.Rows.size() ? page.Rows[index] : kLeereZeile;
}

void TnoxDisplayListModel::Append(std::vector<int>& ids, QList<QString>& cells, const TnoxListItem& item) const
{
  ids.push_back(item.Data);
  cells.append(item.Caption);
  // Missing sub-items are padded and surplus ones dropped, so each row takes exactly fWidth cells,
  // as the lookup by row * fWidth + column requires.
  for (int i = 1; i < fWidth; ++i)
    cells.append(i - 1 < item.SubItems.size() ? item.SubItems[i - 1] : QString());
}

void TnoxDisplayListModel::AddItem(const TnoxListItem& item)
{
  if (item.Data == 0)
    Append(fTopIDs, fTopCells, item);
  else
    Append(fIDs, fCells, item);
}

void TnoxDisplayListModel::EndFill()
{
  if (!fTopIDs.empty()) {
    fIDs.insert(fIDs.begin(), fTopIDs.begin(), fTopIDs.end());
    // Ids and cells must be joined in the same order, top rows first, because only the position
    // links them.
    fTopCells.append(fCells);
    fCells = std::move(fTopCells);
    fTopIDs.clear();
    fTopCells.clear();
  }
  endResetModel();
}

void TnoxDisplayListModel::SetItem(int row, const TnoxListItem& item)
{
  if (row < 0 || row >= rowCount())
    return;
  if (fSource) {
    for (TPages::TPage& page : fPages.Pages())
      if (row >= page.First && row - page.First < static_cast<int>(page.Rows.size()))
        page.Rows[static_cast<size_t>(row - page.First)] = item;
    Q_EMIT dataChanged(index(row, 0), index(row, fWidth - 1));
    return;
  }
  // The new id is discarded and fIDs stays as it is; only the texts are overwritten. With a width
  // of 3, row 2 covers cells 6 to 8.
  std::vector<int> ids;
  QList<QString> cells;
  Append(ids, cells, item);
  std::move(cells.begin(), cells.end(), fCells.begin() + static_cast<qsizetype>(row) * fWidth);
  Q_EMIT dataChanged(index(row, 0), index(row, fWidth - 1));
}

void TnoxDisplayListModel::Clear()
{
  BeginFill();
  EndFill();
}

// The row must be in range; neither this nor Text checks it.
int TnoxDisplayListModel::ID(int row) const
{
  return fSource ? SourceRow(row).Data : fIDs[static_cast<size_t>(row)];
}

QString TnoxDisplayListModel::Text(int row, int column) const
{
  if (fSource) {
    const TnoxListItem& item = SourceRow(row);
    return column == 0 ? item.Caption : item.SubItems.value(column - 1);
  }
  return fCells[static_cast<qsizetype>(row) * fWidth + column];
}

int TnoxDisplayListModel::RowOfID(int id) const
{
  if (fSource) {
    int found = -1;
    // All held pages are searched for the lowest match, so the result does not depend on the order
    // in which the cache keeps them.
    for (const TPages::TPage& page : fPages.Pages())
      for (size_t i = 0; i < page.Rows.size(); ++i)
        if (page.Rows[i].Data == id && (found < 0 || page.First + static_cast<int>(i) < found))
          found = page.First + static_cast<int>(i);
    if (found >= 0)
      return found;
    try {
      // its page read with it: the row is mostly shown or read next
      const int row = fSource->RowOfID(id);
      // A row past fSourceRows, possible while the source is uncounted, is returned without
      // loading its page.
      if (row >= 0 && row < fSourceRows)
        SourceRow(row);
      return row;
    } catch (...) {
      if (PageFailed)
        PageFailed(std::current_exception());
      // A failed lookup looks to the caller like an id that is not in the list.
      return -1;
    }
  }
  const auto it = std::find(fIDs.begin(), fIDs.end(), id);
  return it == fIDs.end() ? -1 : static_cast<int>(it - fIDs.begin());
}

int TnoxDisplayListModel::rowCount(const QModelIndex& parent) const
{
  if (parent.isValid())
    return 0;
  return fSource ? fSourceRows : static_cast<int>(fIDs.size());
}

int TnoxDisplayListModel::columnCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : fWidth;
}

QVariant TnoxDisplayListModel::data(const QModelIndex& index, int role) const
{
  if (!index.isValid())
    return {};
  if (role == Qt::DisplayRole)
    return Text(index.row(), index.column());
  if (role == Qt::UserRole)
    return ID(index.row());
  return {};
}

QVariant TnoxDisplayListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
  if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < fColumns.size())
    return fColumns[section];
  return {};
}
