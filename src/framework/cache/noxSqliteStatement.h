#pragma once
// A prepared statement on the in-memory SQLite connection of the master-data copies, used where rows
// are written in bulk: Qt's query layer costs more per row than the copying is allowed to.

#include <QtCore/QString>

#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class QSqlDatabase;

// The C handle behind an open QSQLITE connection; raises ENoxError for any other connection.
sqlite3* SqliteHandle(const QSqlDatabase& db);
// Runs statements without result on the handle; raises ENoxError with SQLite's text.
void SqliteExec(sqlite3* handle, const QString& sql);

// How a column of a copy is declared and its values bound.
enum class TnoxSqliteKind { Integer, Boolean, Real, Text, Date, DateTime, Time, Blob };

class TnoxSqliteStatement
{
public:
  TnoxSqliteStatement(sqlite3* handle, const QString& sql);
  ~TnoxSqliteStatement();
  TnoxSqliteStatement(const TnoxSqliteStatement&) = delete;
  TnoxSqliteStatement& operator=(const TnoxSqliteStatement&) = delete;

  // Bind parameter `index` (from 1). Texts are UTF-8 and copied.
  void BindNull(int index);
  void BindText(int index, const char* text, int length);
  // The same without a copy: the text must stay as it is until the statement has run (a value of a
  // result that outlives the step). Bulk loads bind every column this way.
  void BindStaticText(int index, const char* text, int length);
  void BindInt64(int index, qint64 value);
  void BindBlob(int index, const void* data, qint64 length);
  // Runs the statement to its end and makes it ready for new values; returns the rows it changed.
  int Execute();
  // Runs a query up to its first row and reads the integer columns of that row (0 for NULL); none
  // when it gives no row. Ready for new values afterwards.
  std::optional<std::vector<qint64>> FirstRowInt64();

private:
  void Check(int result) const;

  sqlite3* fHandle;
  sqlite3_stmt* fStatement = nullptr;
  QString fSql;
};
