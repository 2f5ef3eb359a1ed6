#pragma once
// The rows of a panel list (a list view whose delegate paints each row as a panel): the records of
// one SELECT, read once and kept whole, so the delegate shows any column it likes. Rows are found
// by the integer key column the window names; a row read again replaces the row of its key.

#include <QtCore/QAbstractListModel>
#include <QtSql/QSqlRecord>

#include <vector>

class QPainter;
class QStyleOptionViewItem;
class TnoxGlobals;

class TnoxRecordListModel : public QAbstractListModel
{
  Q_OBJECT

public:
  TnoxRecordListModel(const QString& keyField, QObject* parent = nullptr);

  // Runs `sql` on the session and shows its rows; a failure is raised and leaves the rows as they
  // were.
  void Open(TnoxGlobals& session, const QString& sql, const QVariantList& params = {});
  void Fill(std::vector<QSqlRecord> zeilen);
  void Clear() { Fill({}); }
  // Replaces the row of the record's key by `zeile`; a key not in the list changes nothing.
  void Update(const QSqlRecord& zeile);
  int Count() const { return int(fZeilen.size()); }
  const QSqlRecord& Zeile(int row) const { return fZeilen.at(size_t(row)); }
  int Key(int row) const;
  // The first row of the key, -1 without one.
  int RowOfID(int key) const;
  const QString& KeyField() const { return fKeyField; }
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
  QString fKeyField;
  std::vector<QSqlRecord> fZeilen;
};

// The start of a panel's painting: the record of row `index` of a TnoxRecordListModel, its panel's
// rectangle in `panel`, and the panel's frame painted (the background, the highlight lightened
// when the row is selected, and the border). Saves the painter's state first, which the caller
// restores once it has painted the panel's content; nullptr, and nothing painted or saved, for a
// row the model does not hold.
const QSqlRecord* PanelBeginnen(QPainter& painter, const QStyleOptionViewItem& option, const QModelIndex& index,
                                QRect& panel);
