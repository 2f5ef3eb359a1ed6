/*
 * Reads a list statement piecewise by wrapping its text in further SQL: a count with aggregates,
 * one page by limit and offset, or the row number of an id. Rows, RowOfID and FirstRowStartingWith
 * share the order built by TotalOrder, so a row number from one fits the others as long as the
 * data stays the same.
 */
#include "framework/display/noxListRowSource.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlQuery>

namespace {

const QString kSelectWord = QStringLiteral("SELECT ");

// The next row of a list statement as the window fills it.
TnoxListItem FilledRow(const TnoxListSqlRows::TFill& fill, const QSqlQuery& query)
{
  TnoxListItem item;
  fill(item, query);
  return item;
}

} // namespace

TnoxListSqlRows::TnoxListSqlRows(const QString& select, const QString& where, const QString& orderBy,
                                 TnoxListPaging paging, TFill fill)
    : fSelect(select.trimmed()), fWhere(where), fOrderBy(orderBy), fPaging(std::move(paging)), fFill(std::move(fill))
{
  // the row of an id is numbered inside the statement itself, so it must be a plain SELECT
  if (!fSelect.startsWith(kSelectWord, Qt::CaseInsensitive)
      || fSelect.mid(kSelectWord.size()).trimmed().startsWith(QStringLiteral("DISTINCT"), Qt::CaseInsensitive))
    throw ENoxError(QStringLiteral("Die Liste kann nicht seitenweise gelesen werden: ") + fSelect);
}

// Order " ORDER BY Name" with key "ID" becomes " ORDER BY Name, ID". Without the key, rows with
// equal names could change places between two page reads and appear twice or not at all.
QString TnoxListSqlRows::TotalOrder() const
{
  if (fOrderBy.trimmed().isEmpty())
    return QStringLiteral(" ORDER BY ") + fPaging.Key;
  return fOrderBy + QStringLiteral(", ") + fPaging.Key;
}

void TnoxListSqlRows::Count()
{
  QString sql = QStringLiteral("SELECT count(*)");
  for (const QString& aggregate : fPaging.Aggregates)
    sql += QStringLiteral(", ") + aggregate;
  sql += QStringLiteral(" FROM (") + fSelect + fWhere + QStringLiteral(") noxListe");
  QSqlQuery query = noxGlobals->Run(sql);
  // Set only after the statement has run, so one that raises leaves the earlier count and
  // aggregates in place.
  fRowCount = 0;
  fAggregateValues.clear();
  if (!query.next())
    return;
  fRowCount = query.value(0).toInt();
  for (int i = 0; i < fPaging.Aggregates.size(); ++i)
    fAggregateValues << query.value(i + 1);
}

std::vector<TnoxListItem> TnoxListSqlRows::Rows(int offset, int count)
{
  std::vector<TnoxListItem> rows;
  QSqlQuery query = noxGlobals->Run(fSelect + fWhere + TotalOrder() + LimitOffset(count, offset));
  while (query.next())
    rows.push_back(FilledRow(fFill, query));
  return rows;
}

int TnoxListSqlRows::RowOfID(int id)
{
  // numbered over the statement's own FROM, where the order's names are valid (they may be qualified)
  const QString numbered = QStringLiteral("SELECT row_number() OVER (") + TotalOrder()
                           + QStringLiteral(") AS noxZeile, ") + fSelect.mid(kSelectWord.size()) + fWhere;
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT min(noxZeile) FROM (") + numbered + QStringLiteral(") noxListe WHERE ")
                          + fPaging.IDColumn + QStringLiteral(" = ?"),
                      {id});
  // Numbering starts at 1 and model rows at 0: number 201 becomes row 200. Without a match min
  // still returns one row, holding null, hence the null test.
  return query.next() && !query.isNull(0) ? query.value(0).toInt() - 1 : -1;
}

int TnoxListSqlRows::FirstRowStartingWith(const QString& text)
{
  // Every row up to the match goes through the fill callback, so a late or missing match costs a
  // read of the whole list.
  QSqlQuery query = noxGlobals->Run(fSelect + fWhere + TotalOrder());
  for (int row = 0; query.next(); ++row)
    if (FilledRow(fFill, query).Caption.startsWith(text, Qt::CaseInsensitive))
      return row;
  return -1;
}
