/*
 * Keeps the result of one PostgreSQL query as a table in the container's in-memory SQLite
 * database. Load acts on the reload type set beforehand: it either refills the table from the
 * whole query or fetches just the rows whose change number lies above the remembered maximum. Both
 * ways write inside one transaction, and the column list and table flags are updated only after a
 * full load has committed. Readers come through CreateVirtualQuery or the ExecSQLVirtualTable
 * functions, which sync the copy before they prepare their SQL.
 */
#include "framework/cache/noxVirtualTable.h"

#include "framework/cache/noxSqliteStatement.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgResult.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Doubling inner quotes keeps any name a single identifier: a"b becomes "a""b".
QString QuotedIdentifier(const QString& name)
{
  QString quoted = name;
  return QLatin1Char('"') + quoted.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// Type oids of PostgreSQL's built-in types; every other type (text, citext ...) is text.
TnoxSqliteKind KindOf(unsigned int typeOid)
{
  switch (typeOid) {
  case 16: return TnoxSqliteKind::Boolean;
  case 17: return TnoxSqliteKind::Blob;
  case 20:
  case 21:
  case 23:
  case 26: return TnoxSqliteKind::Integer;
  case 700:
  case 701:
  case 1700: return TnoxSqliteKind::Real;
  case 1082: return TnoxSqliteKind::Date;
  case 1083: return TnoxSqliteKind::Time;
  case 1114:
  case 1184: return TnoxSqliteKind::DateTime;
  default: return TnoxSqliteKind::Text;
  }
}

// Binds one server value. Numbers and dates keep the server's text, which SQLite stores as number
// by the column's affinity; date-times get the ISO "T" so that readers convert them back.
void BindValue(TnoxSqliteStatement& statement, int index, const TnoxPgResult& source, int row, int column,
               TnoxSqliteKind kind)
{
  // A negative column means that the result lacks this column of the copy; it is stored as NULL.
  if (column < 0 || source.IsNull(row, column)) {
    statement.BindNull(index);
    return;
  }
  const char* text = source.Value(row, column);
  const int length = source.Length(row, column);
  switch (kind) {
  case TnoxSqliteKind::Boolean: statement.BindInt64(index, text[0] == 't' ? 1 : 0); return;
  case TnoxSqliteKind::Integer: statement.BindInt64(index, std::strtoll(text, nullptr, 10)); return;
  case TnoxSqliteKind::DateTime: {
    QByteArray iso(text, length);
    // Position 10 is the blank between date and time: "2024-01-31 08:15:00" becomes
    // "2024-01-31T08:15:00". The changed text is local, so it is bound with a copy, unlike the
    // default case.
    if (iso.size() > 10 && iso.at(10) == ' ')
      iso[10] = 'T';
    statement.BindText(index, iso.constData(), int(iso.size()));
    return;
  }
  case TnoxSqliteKind::Blob: {
    size_t size = 0;
    // The server sends binary data as escaped text. BindBlob copies the decoded bytes, so they can
    // be freed right after it.
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
    statement.BindBlob(index, bytes, qint64(size));
    PQfreemem(bytes);
    return;
  }
  // the source result lives until the row is inserted
  default: statement.BindStaticText(index, text, length); return;
  }
}

// Text compares and sorts like the server's text columns: German order without regard to case.
QString DeclarationOf(TnoxSqliteKind kind)
{
  // DATE, DATETIME and TIME have numeric affinity in SQLite. A value such as 2024-01-31 is no
  // number and therefore stays text, whereas the text 12.50 in a REAL column is stored as the
  // number 12.5.
  switch (kind) {
  case TnoxSqliteKind::Integer:
  case TnoxSqliteKind::Boolean: return QStringLiteral("INTEGER");
  case TnoxSqliteKind::Real: return QStringLiteral("REAL");
  case TnoxSqliteKind::Date: return QStringLiteral("DATE");
  case TnoxSqliteKind::DateTime: return QStringLiteral("DATETIME");
  case TnoxSqliteKind::Time: return QStringLiteral("TIME");
  case TnoxSqliteKind::Blob: return QStringLiteral("BLOB");
  case TnoxSqliteKind::Text: break;
  }
  return QStringLiteral("TEXT COLLATE noxCOLLATION");
}

// Open transaction on the in-memory connection that rolls back unless committed, so that a failed
// load leaves the copy as it was.
class TMemoryTransaction
{
public:
  explicit TMemoryTransaction(sqlite3* handle) : fHandle(handle) { SqliteExec(fHandle, QStringLiteral("BEGIN")); }
  ~TMemoryTransaction()
  {
    // A destructor must not let an exception out, least of all while a failed load is already
    // unwinding, so an error of the ROLLBACK ends here.
    if (!fCommitted) {
      try {
        SqliteExec(fHandle, QStringLiteral("ROLLBACK"));
      } catch (const ENoxError&) {
        // SQLite already rolled back by itself
      }
    }
  }
  TMemoryTransaction(const TMemoryTransaction&) = delete;
  TMemoryTransaction& operator=(const TMemoryTransaction&) = delete;
  void Commit()
  {
    SqliteExec(fHandle, QStringLiteral("COMMIT"));
    // Set only after COMMIT has succeeded; if COMMIT raises, the destructor still rolls back.
    fCommitted = true;
  }

private:
  sqlite3* fHandle;
  bool fCommitted = false;
};

// The result column of that name, compared without case; -1 when the result lacks it.
int SourceColumn(const TnoxPgResult& source, const QString& name)
{
  for (int i = 0; i < source.Columns(); ++i)
    if (source.ColumnName(i).compare(name, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// Position of " word " in the text from `from` on, without regard to case; -1 when absent.
qsizetype FindClause(const QString& text, const QString& word, qsizetype from = 0)
{
  return text.indexOf(QLatin1Char(' ') + word + QLatin1Char(' '), from, Qt::CaseInsensitive);
}

// The earliest hit of all the words counts, not the first word found: with "having" at 40 and
// "order by" at 60 the result is 40. It is -1 when none occurs.
qsizetype FirstOf(const QString& text, const QStringList& words, qsizetype from)
{
  qsizetype first = -1;
  for (const QString& word : words) {
    const qsizetype at = FindClause(text, word, from);
    if (at >= 0 && (first < 0 || at < first))
      first = at;
  }
  return first;
}

// Runs the query on a freshly synced copy and converts the first column of its first row. Without
// a row an empty QVariant is converted, which gives 0 or an empty text. Callers name T explicitly,
// because it cannot be deduced from a lambda.
template <typename T>
T FirstValue(const QString& sql, TnoxVirtualTable* copy, T (*convert)(const QVariant&))
{
  auto query = CreateVirtualQuery(copy, sql, QStringLiteral("ExecSQLVirtualTable"));
  if (!query->exec())
    throw ENoxError(QStringLiteral("Fehler in der Abfrage über ") + copy->objectName() + QStringLiteral(": ")
                    + query->lastError().text() + QStringLiteral("\n") + sql);
  return query->next() ? convert(query->value(0)) : convert(QVariant());
}

} // namespace

QString ReloadTypeName(noxReloadType type)
{
  switch (type) {
  case rtNone: return QStringLiteral("rtNone");
  case rtPartial: return QStringLiteral("rtPartial");
  case rtFull: return QStringLiteral("rtFull");
  case rtUndefined: break;
  }
  return QStringLiteral("rtUndefined");
}

// Puts the condition into the query text without parsing it; keywords are found only with a blank
// on both sides. Without a WHERE the condition goes before GROUP BY or ORDER BY, or at the end. An
// existing WHERE is split off and joined by AND, with both sides passed through BracketedCondition
// so that an OR in one cannot absorb the other.
QString AddChangeCondition(const QString& sql, const QString& condition)
{
  const qsizetype where = FindClause(sql, QStringLiteral("where"));
  if (where < 0) {
    qsizetype at = FindClause(sql, QStringLiteral("group by"));
    if (at < 0)
      at = FindClause(sql, QStringLiteral("order by"));
    if (at < 0)
      at = sql.size();
    return sql.left(at) + QStringLiteral(" WHERE ") + condition + sql.mid(at);
  }
  // In "select a from t where b = 1 order by a" the match starts at 15, so start is 21 and end is
  // 27, which cuts out " b = 1". The rest from 27 on keeps its leading blank.
  const qsizetype start = where + 6; // the blank after "where"
  qsizetype end =
      FirstOf(sql, {QStringLiteral("group by"), QStringLiteral("having"), QStringLiteral("order by")}, start);
  if (end < 0)
    end = sql.size();
  return sql.left(where) + QStringLiteral(" WHERE ") + BracketedCondition(sql.mid(start, end - start))
         + QStringLiteral(" AND ") + BracketedCondition(condition) + sql.mid(end);
}

TnoxVirtualTable::TnoxVirtualTable(const QString& name, TnoxVirtualTableContainer* container,
                                   const QString& idFieldName, const QString& sql, const QString& tableName)
    : FSQL(sql), FTableName(tableName), FIDFieldName(idFieldName), FContainer(container)
{
  // The object name is also the table name in SQLite; it is set before Register hands the copy to
  // the container.
  setObjectName(name);
  if (FContainer)
    FContainer->Register(this);
}

// Signs off from the container before dropping the table, so the container no longer lists a copy
// that is being destroyed. Without a container there is nothing to sign off from or to drop.
TnoxVirtualTable::~TnoxVirtualTable()
{
  if (!FContainer)
    return;
  FContainer->Unregister(this);
  if (fHasTable) {
    try {
      SqliteExec(SqliteHandle(FContainer->Memory()), QStringLiteral("DROP TABLE IF EXISTS ") + QuotedName());
    } catch (const ENoxError&) {
      // the in-memory connection is gone with everything in it
    }
  }
}

TnoxVirtualTableContainer* TnoxVirtualTable::Container() const
{
  return FContainer.data();
}

bool TnoxVirtualTable::Sync(const QString& callerText, bool forceReload)
{
  return FContainer ? FContainer->GlobalSync(this, callerText, nullptr, forceReload) : false;
}

// Load does not call this itself. The change number is the lower limit of the next partial load:
// one that is too high skips changed rows, one that is too low only fetches some again.
void TnoxVirtualTable::RememberLoad(quint64 changeMax, const QDateTime& deleteTime)
{
  FMerkChangeMax = changeMax;
  FMerkDeleteTime = deleteTime;
}

QString TnoxVirtualTable::QuotedName() const
{
  return QuotedIdentifier(objectName());
}

void TnoxVirtualTable::CheckLoadable() const
{
  if (!fConnection || !FContainer)
    throw ENoxError(QStringLiteral("Keine Connection in Virtual Table ") + objectName());
  // all_of is true for an empty range, so an empty SQL text raises as well as one made of blanks.
  if (std::all_of(FSQL.cbegin(), FSQL.cend(), [](QChar c) { return c.isSpace(); }))
    throw ENoxError(QStringLiteral("Kein SQL in Virtual Table ") + objectName());
}

// Carries out the requested reload once. The result is true only if a full load was requested; a
// partial request that had to reload everything still returns false. With no load requested it
// returns false early and leaves the failure flag of the previous load as it was.
bool TnoxVirtualTable::Load()
{
  const noxReloadType mode = FReloadType;
  // The request is used up before anything can fail, so a failed load is not repeated until a
  // reload type is set again.
  FReloadType = rtUndefined;
  try {
    CheckLoadable();
    // Every load switches the filter off, also one that finds nothing to load: a reader sets its
    // filter again after each sync.
    fFiltered = false;
    if (mode != rtFull && mode != rtPartial)
      return false;
    // Without a key column the changed rows cannot be found in the copy: reload it whole.
    if (mode == rtFull || IDColumnOf(fColumns) < 0)
      LoadFull();
    else
      LoadPartial();
  } catch (const ENoxError&) {
    fLoadFailed = true;
    throw;
  }
  fLoadFailed = false;
  return mode == rtFull;
}

// Names are compared without case because SQLite does so too: "Name" and "NAME" could not both be
// columns of the table.
std::vector<TnoxVirtualTable::TColumn> TnoxVirtualTable::ColumnsOf(const TnoxPgResult& result)
{
  std::vector<TColumn> columns;
  QStringList seen;
  for (int i = 0; i < result.Columns(); ++i) {
    const QString name = result.ColumnName(i);
    if (seen.contains(name, Qt::CaseInsensitive))
      throw ENoxError(QStringLiteral("Die Spalte ") + name
                      + QStringLiteral(" kommt in der Abfrage einer Virtual Table doppelt vor."));
    seen.append(name);
    columns.push_back({name, KindOf(result.ColumnType(i))});
  }
  return columns;
}

// Looks for a column literally called ID in any case; FIDFieldName plays no part here.
int TnoxVirtualTable::IDColumnOf(const std::vector<TColumn>& columns)
{
  for (size_t i = 0; i < columns.size(); ++i)
    if (columns[i].Name.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

void TnoxVirtualTable::LoadFull()
{
  // The server is queried before the transaction opens, so an error in the query or its columns
  // leaves the copy untouched.
  const TnoxPgResult source(*fConnection, FSQL);
  const std::vector<TColumn> columns = ColumnsOf(source);
  sqlite3* handle = SqliteHandle(FContainer->Memory());
  TMemoryTransaction transaction(handle);
  const bool sameStructure = fHasTable && columns == fColumns;
  if (sameStructure) {
    // Same structure: empty the table in place, so that readers' prepared queries stay valid.
    SqliteExec(handle, QStringLiteral("DELETE FROM ") + QuotedName());
  } else {
    QStringList declarations;
    for (const TColumn& column : columns)
      declarations.append(QuotedIdentifier(column.Name) + QLatin1Char(' ') + DeclarationOf(column.Kind));
    SqliteExec(handle, QStringLiteral("DROP TABLE IF EXISTS ") + QuotedName());
    SqliteExec(handle, QStringLiteral("CREATE TABLE ") + QuotedName() + QStringLiteral(" (")
                           + declarations.join(QStringLiteral(", ")) + QStringLiteral(")"));
  }
  QStringList names;
  QStringList markers;
  for (size_t i = 0; i < columns.size(); ++i) {
    names.append(QuotedIdentifier(columns[i].Name));
    markers.append(QStringLiteral("?%1").arg(i + 1));
  }
  // Prepared once for all rows. The markers are numbered from 1, so column i of the list is
  // parameter i + 1.
  TnoxSqliteStatement insert(handle, QStringLiteral("INSERT INTO ") + QuotedName() + QStringLiteral(" (")
                                         + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                         + markers.join(QStringLiteral(", ")) + QStringLiteral(")"));
  for (int row = 0; row < source.Rows(); ++row) {
    for (size_t i = 0; i < columns.size(); ++i)
      BindValue(insert, int(i) + 1, source, row, int(i), columns[i].Kind);
    insert.Execute();
  }
  const int id = IDColumnOf(columns);
  // LoadPartial finds its rows by ID, and the index spares it a table scan per changed row. A
  // table that was only emptied still has its index.
  if (!sameStructure && id >= 0)
    SqliteExec(handle, QStringLiteral("CREATE INDEX ") + QuotedIdentifier(objectName() + QStringLiteral("_ID"))
                           + QStringLiteral(" ON ") + QuotedName() + QStringLiteral(" (")
                           + QuotedIdentifier(columns[size_t(id)].Name) + QStringLiteral(")"));
  transaction.Commit();
  // Taken over only after the commit, so that after a failure the list still describes the old
  // table.
  fColumns = columns;
  fHasTable = true;
  FLoaded = true;
}

// Every column of a changed row is copied, whatever its type; a row not yet in the copy is appended.
void TnoxVirtualTable::LoadPartial()
{
  // With a remembered maximum of 41 the condition reads "ChangeUID > 41", preceded by FTableName
  // as it stands, which must therefore bring its own separator if it needs one.
  const QString condition =
      FTableName + QStringLiteral("ChangeUID > ") + QString::number(FMerkChangeMax) + QLatin1Char(' ');
  const TnoxPgResult source(*fConnection, AddChangeCondition(FSQL, condition));
  std::vector<int> sourceIndex;
  QStringList assignments;
  QStringList names;
  QStringList markers;
  for (size_t i = 0; i < fColumns.size(); ++i) {
    // Columns are matched by name, not position. The copy's structure stays: extra result columns
    // are ignored and missing ones become NULL.
    sourceIndex.push_back(SourceColumn(source, fColumns[i].Name));
    const QString marker = QStringLiteral("?%1").arg(i + 1);
    assignments.append(QuotedIdentifier(fColumns[i].Name) + QStringLiteral(" = ") + marker);
    names.append(QuotedIdentifier(fColumns[i].Name));
    markers.append(marker);
  }
  const int id = IDColumnOf(fColumns);
  // The index is valid because Load comes here only when the copy has an ID column. The result
  // must have one as well, or every row would be looked up with NULL and appended again.
  if (sourceIndex[size_t(id)] < 0)
    throw ENoxError(QStringLiteral("Die Abfrage der Virtual Table ") + objectName()
                    + QStringLiteral(" liefert keine Spalte ID."));
  sqlite3* handle = SqliteHandle(FContainer->Memory());
  TMemoryTransaction transaction(handle);
  // The numbered marker of the ID serves both in SET and in WHERE, so one binding fills both
  // places; an ID in the first column is ?1 each time.
  TnoxSqliteStatement update(handle, QStringLiteral("UPDATE ") + QuotedName() + QStringLiteral(" SET ")
                                         + assignments.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ")
                                         + QuotedIdentifier(fColumns[size_t(id)].Name)
                                         + QStringLiteral(" = ?%1").arg(id + 1));
  TnoxSqliteStatement insert(handle, QStringLiteral("INSERT INTO ") + QuotedName() + QStringLiteral(" (")
                                         + names.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                                         + markers.join(QStringLiteral(", ")) + QStringLiteral(")"));
  for (int row = 0; row < source.Rows(); ++row) {
    for (size_t i = 0; i < fColumns.size(); ++i)
      BindValue(update, int(i) + 1, source, row, sourceIndex[i], fColumns[i].Kind);
    // SQLite counts a matched row as changed even if its values stay the same, so 0 really means
    // that the ID is not in the copy yet. Nothing is deleted here; rows that vanished on the
    // server remain until a full load.
    if (update.Execute() > 0)
      continue;
    for (size_t i = 0; i < fColumns.size(); ++i)
      BindValue(insert, int(i) + 1, source, row, sourceIndex[i], fColumns[i].Kind);
    insert.Execute();
  }
  transaction.Commit();
}

// Empties the copy but keeps table and column list, so a later full load with the same columns
// refills it in place. A pending reload request is dropped too.
void TnoxVirtualTable::Reset()
{
  if (fHasTable && FContainer)
    SqliteExec(SqliteHandle(FContainer->Memory()), QStringLiteral("DELETE FROM ") + QuotedName());
  FReloadType = rtUndefined;
}

// Ordering by rowid gives the order in which the rows were inserted. An updated row keeps its
// place and an appended one comes last. The filter counts only while it is switched on and not
// blank.
QString TnoxVirtualTable::SelectSQL() const
{
  QString sql = QStringLiteral("SELECT * FROM ") + QuotedName();
  if (fFiltered && !fFilter.trimmed().isEmpty())
    sql += QStringLiteral(" WHERE ") + BracketedCondition(fFilter);
  return sql + QStringLiteral(" ORDER BY rowid");
}

// Counts through SelectSQL, so an active filter reduces the number. It does not sync; the rows are
// counted as they are now.
int TnoxVirtualTable::RecordCount() const
{
  if (!fHasTable || !FContainer)
    return 0;
  QSqlQuery query = FContainer->RunVirtual(QStringLiteral("SELECT COUNT(*) FROM (") + SelectSQL() + QLatin1Char(')'));
  return query.next() ? query.value(0).toInt() : 0;
}

QStringList TnoxVirtualTable::FieldNames() const
{
  QStringList names;
  for (const TColumn& column : fColumns)
    names.append(column.Name);
  return names;
}

// An estimate over all rows, regardless of the filter: two bytes per text character and a flat 16
// for any other value, NULL included. A row with the ID 7 and the text "Kino" counts 16 + 8 = 24.
// SUM over an empty table is NULL, which COALESCE turns into 0.
qint64 TnoxVirtualTable::Size() const
{
  if (!fHasTable || !FContainer || fColumns.empty())
    return 0;
  QStringList terms;
  for (const TColumn& column : fColumns) {
    const QString name = QuotedIdentifier(column.Name);
    terms.append(QStringLiteral("CASE WHEN typeof(%1) = 'text' THEN 2 * length(%1) ELSE 16 END").arg(name));
  }
  QSqlQuery query = FContainer->RunVirtual(QStringLiteral("SELECT COALESCE(SUM(") + terms.join(QStringLiteral(" + "))
                                           + QStringLiteral("), 0) FROM ") + QuotedName());
  return query.next() ? query.value(0).toLongLong() : 0;
}

int ExecSQLVirtualTable(const QString& sql, TnoxVirtualTable* copy)
{
  return FirstValue<int>(sql, copy, [](const QVariant& v) { return v.toInt(); });
}

QString ExecSQLVirtualTableString(const QString& sql, TnoxVirtualTable* copy)
{
  return FirstValue<QString>(sql, copy, [](const QVariant& v) { return v.toString(); });
}

double ExecSQLVirtualTableFloat(const QString& sql, TnoxVirtualTable* copy)
{
  return FirstValue<double>(sql, copy, [](const QVariant& v) { return v.toDouble(); });
}

// Syncs first, because the sync may create or restructure the table on which prepare checks the
// SQL. The query comes back prepared but not executed, so the caller can still bind values. The
// copy must belong to a container, whose connection the query uses.
std::unique_ptr<QSqlQuery> CreateVirtualQuery(TnoxVirtualTable* copy, const QString& sql, const QString& callerText)
{
  if (!copy || !copy->Container())
    throw ENoxError(QStringLiteral("Keine Virtual Table für die Abfrage: ") + sql);
  copy->Sync(callerText, false);
  auto query = std::make_unique<QSqlQuery>(copy->Container()->Memory());
  if (!query->prepare(sql))
    throw ENoxError(QStringLiteral("Fehler in der Abfrage über ") + copy->objectName() + QStringLiteral(": ")
                    + query->lastError().text() + QStringLiteral("\n") + sql);
  return query;
}
