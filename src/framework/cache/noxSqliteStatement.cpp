/*
 * Wraps the SQLite C interface for bulk work on the connection that Qt opened. SqliteHandle takes
 * the raw handle out of the Qt driver, and a statement is then prepared once, bound and run
 * repeatedly, and finalized with its object. Failures become ENoxError carrying SQLite's message
 * and the SQL.
 */
#include "framework/cache/noxSqliteStatement.h"

#include "framework/util/noxTypes.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>

#include <sqlite3.h>

namespace {

// sqlite3_errmsg describes the latest call on the connection, so this must run before any other
// call on it.
[[noreturn]] void Raise(sqlite3* handle, const QString& sql)
{
  throw ENoxError(QStringLiteral("Fehler in der Virtual Table: ") + QString::fromUtf8(sqlite3_errmsg(handle))
                  + QStringLiteral("\n") + sql);
}

} // namespace

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
  const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
  // The type name is checked before the cast because other drivers deliver other handle types. The
  // variant holds the pointer itself, hence the double indirection.
  if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 || !*static_cast<sqlite3* const*>(handle.data()))
    throw ENoxError(QStringLiteral("Keine offene SQLite-Verbindung für die Virtual Tables."));
  return *static_cast<sqlite3* const*>(handle.data());
}

void SqliteExec(sqlite3* handle, const QString& sql)
{
  if (sqlite3_exec(handle, sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
    Raise(handle, sql);
}

TnoxSqliteStatement::TnoxSqliteStatement(sqlite3* handle, const QString& sql) : fHandle(handle), fSql(sql)
{
  const QByteArray text = sql.toUtf8();
  if (sqlite3_prepare_v2(fHandle, text.constData(), int(text.size()), &fStatement, nullptr) != SQLITE_OK) {
    // A throwing constructor gets no destructor call, so the statement is released here. After a
    // failed prepare it is null, and finalizing null does nothing, so the error text survives.
    sqlite3_finalize(fStatement);
    Raise(fHandle, fSql);
  }
}

TnoxSqliteStatement::~TnoxSqliteStatement()
{
  sqlite3_finalize(fStatement);
}

void TnoxSqliteStatement::Check(int result) const
{
  if (result != SQLITE_OK)
    Raise(fHandle, fSql);
}

void TnoxSqliteStatement::BindNull(int index)
{
  Check(sqlite3_bind_null(fStatement, index));
}

void TnoxSqliteStatement::BindText(int index, const char* text, int length)
{
  Check(sqlite3_bind_text(fStatement, index, text, length, SQLITE_TRANSIENT));
}

void TnoxSqliteStatement::BindStaticText(int index, const char* text, int length)
{
  Check(sqlite3_bind_text(fStatement, index, text, length, SQLITE_STATIC));
}

void TnoxSqliteStatement::BindInt64(int index, qint64 value)
{
  Check(sqlite3_bind_int64(fStatement, index, value));
}

void TnoxSqliteStatement::BindBlob(int index, const void* data, qint64 length)
{
  Check(sqlite3_bind_blob64(fStatement, index, data, sqlite3_uint64(length), SQLITE_TRANSIENT));
}

int TnoxSqliteStatement::Execute()
{
  // Rows that the statement may yield are stepped over; only SQLITE_DONE means that it ran
  // completely.
  int result = sqlite3_step(fStatement);
  while (result == SQLITE_ROW)
    result = sqlite3_step(fStatement);
  if (result != SQLITE_DONE) {
    // The message is copied before the reset, which is itself a call on the connection.
    const QString message = QString::fromUtf8(sqlite3_errmsg(fHandle));
    sqlite3_reset(fStatement);
    throw ENoxError(QStringLiteral("Fehler in der Virtual Table: ") + message + QStringLiteral("\n") + fSql);
  }
  // The reset keeps the bound values, so a parameter that is not bound again carries its old value
  // into the next run.
  sqlite3_reset(fStatement);
  return sqlite3_changes(fHandle);
}

std::optional<std::vector<qint64>> TnoxSqliteStatement::FirstRowInt64()
{
  const int result = sqlite3_step(fStatement);
  if (result != SQLITE_ROW && result != SQLITE_DONE) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(fHandle));
    sqlite3_reset(fStatement);
    throw ENoxError(QStringLiteral("Fehler in der Virtual Table: ") + message + QStringLiteral("\n") + fSql);
  }
  std::optional<std::vector<qint64>> row;
  // The values are read before the reset, which ends access to the row. An empty optional
  // therefore means no row, while a row of NULLs gives zeros.
  if (result == SQLITE_ROW) {
    row.emplace(std::size_t(sqlite3_column_count(fStatement)));
    for (std::size_t i = 0; i < row->size(); ++i)
      (*row)[i] = sqlite3_column_int64(fStatement, int(i));
  }
  sqlite3_reset(fStatement);
  return row;
}
