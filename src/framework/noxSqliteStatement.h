#pragma once
// A prepared statement on the in-memory SQLite connection of the master-data copies, used where rows
// are written in bulk: Qt's query layer costs more per row than the copying is allowed to.

#include <QtCore/QString>

struct sqlite3;
struct sqlite3_stmt;
class QSqlDatabase;
class QVariant;

// The C handle behind an open QSQLITE connection; raises ENoxError for any other connection.
sqlite3* SqliteHandle(const QSqlDatabase& db);
// Runs statements without result on the handle; raises ENoxError with SQLite's text.
void SqliteExec(sqlite3* handle, const QString& sql);

// How a value is bound: as the column was declared when the copy was made.
enum class TnoxSqliteKind { Integer, Real, Text, Date, DateTime, Time, Blob };

class TnoxSqliteStatement
{
public:
  TnoxSqliteStatement(sqlite3* handle, const QString& sql);
  ~TnoxSqliteStatement();
  TnoxSqliteStatement(const TnoxSqliteStatement&) = delete;
  TnoxSqliteStatement& operator=(const TnoxSqliteStatement&) = delete;

  // Binds the value of parameter `index` (from 1); NULL for a null value.
  void Bind(int index, const QVariant& value, TnoxSqliteKind kind);
  // Runs the statement to its end and makes it ready for new values; returns the rows it changed.
  int Execute();

private:
  void Check(int result) const;

  sqlite3* fHandle;
  sqlite3_stmt* fStatement = nullptr;
  QString fSql;
};
