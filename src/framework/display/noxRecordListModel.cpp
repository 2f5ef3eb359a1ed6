/*
 * Holds the records of a query in memory and serves them to views and to the painting of panels.
 * Open and Clear both replace the rows through Fill, whose model reset makes attached views drop
 * their current index. Finding a key is a linear scan over the rows.
 */
#include "framework/display/noxRecordListModel.h"

#include "framework/db/noxGlobalsUnit.h"

#include <QtGui/QPainter>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QStyleOptionViewItem>

TnoxRecordListModel::TnoxRecordListModel(const QString& keyField, QObject* parent)
    : QAbstractListModel(parent), fKeyField(keyField)
{}

void TnoxRecordListModel::Open(TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  // The rows are gathered aside first, so an error thrown by the query never reaches fZeilen.
  std::vector<QSqlRecord> zeilen;
  QSqlQuery query = session.Run(sql, params);
  while (query.next())
    zeilen.push_back(query.record());
  Fill(std::move(zeilen));
}

void TnoxRecordListModel::Fill(std::vector<QSqlRecord> zeilen)
{
  beginResetModel();
  fZeilen = std::move(zeilen);
  endResetModel();
}

void TnoxRecordListModel::Update(const QSqlRecord& zeile)
{
  const int row = RowOfID(zeile.value(fKeyField).toInt());
  if (row < 0)
    return;
  fZeilen.at(size_t(row)) = zeile;
  Q_EMIT dataChanged(index(row), index(row));
}

int TnoxRecordListModel::Key(int row) const
{
  // The result 0 means a row outside the list, but also a key that is null or not a number, since
  // toInt gives 0 for those.
  return row >= 0 && row < Count() ? Zeile(row).value(fKeyField).toInt() : 0;
}

int TnoxRecordListModel::RowOfID(int key) const
{
  for (int row = 0; row < Count(); ++row)
    if (Key(row) == key)
      return row;
  return -1;
}

int TnoxRecordListModel::rowCount(const QModelIndex& parent) const
{
  return parent.isValid() ? 0 : Count();
}

QVariant TnoxRecordListModel::data(const QModelIndex& index, int role) const
{
  if (!index.isValid() || index.row() >= Count() || role != Qt::DisplayRole)
    return {};
  return Key(index.row());
}

const QSqlRecord* PanelBeginnen(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                QRect& panel)
{
  const auto* model = qobject_cast<const TnoxRecordListModel*>(index.model());
  if (!model || index.row() >= model->Count())
    return nullptr;
  painter.save();
  const QPalette& pal = option.palette;
  panel = option.rect.adjusted(2, 2, -2, -2);
  const bool selected = option.state & QStyle::State_Selected;
  painter.fillRect(panel, selected ? pal.color(QPalette::Highlight).lighter(175) : pal.color(QPalette::Base));
  painter.setPen(selected ? pal.color(QPalette::Highlight) : pal.color(QPalette::Mid));
  // A one-pixel pen draws a rectangle one pixel wider and higher than its size, so the shrunken
  // one keeps the border inside the panel.
  painter.drawRect(panel.adjusted(0, 0, -1, -1));
  return &model->Zeile(index.row());
}
