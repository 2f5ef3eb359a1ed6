#pragma once
// The rows of a list window, held compactly: one id per row and the row's texts in one flat array,
// so a list of 100,000 rows costs a few strings per row and no widget item per cell. The view asks
// only for the rows it paints; a list read from a source (TnoxListRowSource) holds only a few pages.

#include "framework/display/noxPageCache.h"

#include <QtCore/QAbstractTableModel>
#include <QtCore/QStringList>

#include <exception>
#include <functional>
#include <vector>

class TnoxListRowSource;

// One row as the window fills it: the id and the texts of its columns (caption first).
struct TnoxListItem
{
  int Data = 0;
  QString Caption;
  QStringList SubItems;
};

class TnoxDisplayListModel : public QAbstractTableModel
{
  Q_OBJECT
public:
  explicit TnoxDisplayListModel(QObject* parent = nullptr);

  void SetColumns(const QStringList& captions);
  const QStringList& Columns() const { return fColumns; }

  // Starts a fill: rows are collected and shown together by EndFill.
  void BeginFill();
  // Rows with id 0 go to the top, in the order they arrive; all others follow in order.
  void AddItem(const TnoxListItem& item);
  void EndFill();
  void Clear();
  // Gives the row new texts, its id kept: a record that changed in place keeps its place in the list.
  // Read from a source, the row's page held here takes them; a page read later brings its own.
  void SetItem(int row, const TnoxListItem& item);

  // Reads the rows from `source` (not owned; it stays alive until the next fill or source): the
  // count from it, each row when asked, by pages of kPageSize rows, the last kPagesKept pages held.
  // The pages held before are dropped. A page that cannot be read shows empty rows, and its failure
  // goes to PageFailed (the view asks from its painting, where no failure may pass). A source not
  // counted yet shows its first page alone until SourceCounted; that page is read here, and a
  // failure to read it passes with the model unchanged.
  void SetSource(TnoxListRowSource* source);
  // The source has counted its rows: the rows past the first page follow (a view lays them out only
  // now, after its first paint), or the rows it lost meanwhile leave at the end.
  void SourceCounted();
  TnoxListRowSource* Source() const { return fSource; }
  std::function<void(std::exception_ptr failure)> PageFailed;
  static constexpr int kPageSize = 200;
  static constexpr int kPagesKept = 4;

  int ID(int row) const;
  QString Text(int row, int column) const;
  // First row with this id, -1 without one; read from a source, a row held here answers first.
  int RowOfID(int id) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
  using TPages = TnoxPageCache<std::vector<TnoxListItem>>;
  // The row read from the source, through its page.
  const TnoxListItem& SourceRow(int row) const;

  void Append(std::vector<int>& ids, QList<QString>& cells, const TnoxListItem& item) const;

  QStringList fColumns;
  int fWidth = 1;
  std::vector<int> fIDs;
  // row-major, fWidth texts per row; a QList, which grows by moving its block as a whole (QString
  // is relocatable), where a vector would move a long list's texts one by one on every growth
  QList<QString> fCells;
  std::vector<int> fTopIDs; // rows with id 0 collected during a fill
  QList<QString> fTopCells;
  TnoxListRowSource* fSource = nullptr;
  int fSourceRows = 0;
  mutable TPages fPages{kPageSize, kPagesKept};
};
