#include "framework/display/noxDisplayListModel.h"

#include <algorithm>

TnoxDisplayListModel::TnoxDisplayListModel(QObject* parent) : QAbstractTableModel(parent) {}

void TnoxDisplayListModel::SetColumns(const QStringList& captions)
{
  beginResetModel();
  fColumns = captions;
  fWidth = std::max<int>(1, static_cast<int>(captions.size()));
  fIDs.clear();
  fCells.clear();
  endResetModel();
}

void TnoxDisplayListModel::BeginFill()
{
  beginResetModel();
  fIDs.clear();
  fCells.clear();
  fTopIDs.clear();
  fTopCells.clear();
}

void TnoxDisplayListModel::Append(std::vector<int>& ids, QList<QString>& cells, const TnoxListItem& item) const
{
  ids.push_back(item.Data);
  cells.append(item.Caption);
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

QString TnoxDisplayListModel::Text(int row, int column) const
{
  return fCells[static_cast<qsizetype>(row) * fWidth + column];
}

int TnoxDisplayListModel::RowOfID(int id) const
{
  const auto it = std::find(fIDs.begin(), fIDs.end(), id);
  return it == fIDs.end() ? -1 : static_cast<int>(it - fIDs.begin());
}

int TnoxDisplayListModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : static_cast<int>(fIDs.size());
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
