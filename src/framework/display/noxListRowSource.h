#pragma once
// The rows of a long list read on demand: the list model asks its source for the rows a view paints,
// a page at a time, instead of holding every row of the list statement. Each call is one short
// statement of its own: no transaction or cursor stays open between pages, so other workstations
// write on undisturbed, and a row they add or remove meanwhile may shift the rows until the next
// refresh. Counting a long list costs as much as reading it on the server, so a source may open
// uncounted: the model then shows its first page and takes the rest when the count comes.

#include "framework/display/noxDisplayListModel.h"

#include <QtCore/QVariantList>

#include <functional>
#include <vector>

class QSqlQuery;

class TnoxListRowSource
{
public:
  virtual ~TnoxListRowSource() = default;
  // The number of rows as last counted, -1 before the first count.
  virtual int RowCount() const = 0;
  // The rows [offset, offset + count) in the list's order; fewer at the end.
  virtual std::vector<TnoxListItem> Rows(int offset, int count) = 0;
  // The first row with this id, -1 without one.
  virtual int RowOfID(int id) = 0;
  // The first row whose caption starts with `text` (case ignored), -1 without one.
  virtual int FirstRowStartingWith(const QString& text) = 0;
};

// How a window's list statement is read in pages: the key that ends every order (the pages need a
// total order; among equal sort keys the order was arbitrary anyway), written as the statement's FROM
// names it, the output column holding it, and aggregates over the output columns that are read with
// the count. A window that gives no key is read whole.
struct TnoxListPaging
{
  QString Key;
  QString IDColumn;
  QStringList Aggregates;

  bool Active() const { return !Key.isEmpty(); }
};

// The pages of a list statement on the database: `select` (starting with SELECT) and `where` as the
// window joins them, `orderBy` (" ORDER BY ..." or empty). The rows are filled by `fill` from the
// statement's current row, as the window fills its list.
class TnoxListSqlRows : public TnoxListRowSource
{
public:
  using TFill = std::function<void(TnoxListItem& item, const QSqlQuery& query)>;

  TnoxListSqlRows(const QString& select, const QString& where, const QString& orderBy, TnoxListPaging paging,
                  TFill fill);

  // Counts the rows and reads the aggregates, in one statement. A new source is not counted yet.
  void Count();
  // The values of the paging's aggregates, as the last count read them; none before it.
  const QVariantList& AggregateValues() const { return fAggregateValues; }

  int RowCount() const override { return fRowCount; }
  std::vector<TnoxListItem> Rows(int offset, int count) override;
  int RowOfID(int id) override;
  // The caption is the window's own text of a row (a formatted date, a name): the server cannot
  // compare it, so the statement is read from its start, one statement, until the first row that
  // matches.
  int FirstRowStartingWith(const QString& text) override;

private:
  // The order of the statement with the key as its last sort key.
  QString TotalOrder() const;

  QString fSelect;
  QString fWhere;
  QString fOrderBy;
  TnoxListPaging fPaging;
  TFill fFill;
  int fRowCount = -1;
  QVariantList fAggregateValues;
};
