/*
 * Wraps SQLite's C interface for rows written in bulk. SqliteHandle fetches the raw handle from a
 * Qt connection, and a TnoxSqliteStatement is prepared on it once, then bound and executed for row
 * after row. Failures surface as ENoxError with SQLite's message and the SQL text. The handle is
 * borrowed, so the connection must outlive the statement.
 */
#include "framework/noxSqliteStatement.h"

#include "framework/noxTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>

#include <sqlite3.h>

namespace {

// Must be called right after the failing call, since the next call on the connection may replace
// the message.
[[noreturn]] void Raise(sqlite3* handle, const QString& sql)
{
  throw ENoxError(QStringLiteral("Fehler in der Virtual Table: ") + QString::fromUtf8(sqlite3_errmsg(handle))
                  + QStringLiteral("\n") + sql);
}

// The text under which a value is kept in the copy: ISO forms for dates and times, so that the
// copy's SQL compares and sorts them as the server does and readers convert them back.
QByteArray TextOf(const QVariant& value, TnoxSqliteKind kind)
{
  // Year first and fixed widths make text order equal time order: 2024-01-05 sorts before
  // 2024-01-12.
  switch (kind) {
  case TnoxSqliteKind::Date:
    return value.toDate().toString(Qt::ISODate).toUtf8();
  case TnoxSqliteKind::DateTime:
    return value.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toUtf8();
  case TnoxSqliteKind::Time:
    return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
  default:
    return value.toString().toUtf8();
  }
}

} // namespace

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
  // The type name is checked before the cast, because another driver's handle is a different type.
  // A closed connection, a foreign driver and a null handle end in the same error.
  const QVariant handle = db.isOpen() && db.driver() ? db.driver()->handle() : QVariant();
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
    // The destructor does not run when the constructor throws, so the statement is released here;
    // finalizing a null pointer does nothing.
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

void TnoxSqliteStatement::Bind(int index, const QVariant& value, TnoxSqliteKind kind)
{
  // Null is bound the same way for every kind, before any conversion could turn it into 0 or an
  // empty text.
  if (value.isNull()) {
    Check(sqlite3_bind_null(fStatement, index));
    return;
  }
  switch (kind) {
  case TnoxSqliteKind::Integer:
    Check(sqlite3_bind_int64(fStatement, index, value.toLongLong()));
    return;
  case TnoxSqliteKind::Real:
    Check(sqlite3_bind_double(fStatement, index, value.toDouble()));
    return;
  case TnoxSqliteKind::Blob: {
    const QByteArray bytes = value.toByteArray();
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once, as the local array is gone before
    // Execute runs.
    Check(sqlite3_bind_blob64(fStatement, index, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT));
    return;
  }
  default: {
    const QByteArray text = TextOf(value, kind);
    Check(sqlite3_bind_text64(fStatement, index, text.constData(), sqlite3_uint64(text.size()), SQLITE_TRANSIENT,
                              SQLITE_UTF8));
    return;
  }
  }
}

int TnoxSqliteStatement::Execute()
{
  // Result rows are stepped over and dropped; the statement has run fully when SQLITE_DONE
  // arrives.
  int result = sqlite3_step(fStatement);
  while (result == SQLITE_ROW)
    result = sqlite3_step(fStatement);
  if (result != SQLITE_DONE) {
    // The message is saved before the reset, which is itself a call on the connection and may
    // change it.
    const QString message = QString::fromUtf8(sqlite3_errmsg(fHandle));
    sqlite3_reset(fStatement);
    throw ENoxError(QStringLiteral("Fehler in der Virtual Table: ") + message + QStringLiteral("\n") + fSql);
  }
  // A reset keeps the bound values, so a parameter not bound again enters the next run with its
  // old value.
  sqlite3_reset(fStatement);
  return sqlite3_changes(fHandle);
}
