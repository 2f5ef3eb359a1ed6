#pragma once
// A result of the session's PostgreSQL connection read straight from libpq. The master-data copies
// load tens of thousands of rows and the change check runs on every sync; both pass the server's
// text values on to SQLite without building a QVariant per value.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVariantList>

struct pg_result;
class QSqlRecord;
class TnoxGlobals;

class TnoxPgResult
{
public:
  // Runs the statement on the session's connection; raises ENoxDatabaseError as the session does.
  TnoxPgResult(const TnoxGlobals& session, const QString& sql);
  // The same for a statement kept in UTF-8, as a statement run over and over is best kept.
  TnoxPgResult(const TnoxGlobals& session, const QByteArray& utf8Sql);
  // A statement with positional "?" markers and its values in one round trip, the server inferring
  // the markers' types; raises ENoxDatabaseError with the text and SQLSTATE the Qt driver gives.
  // Only for values that CanBind accepts, on a session that CanRunNow.
  TnoxPgResult(const TnoxGlobals& session, const QString& sql, const QVariantList& params);
  ~TnoxPgResult();
  TnoxPgResult(const TnoxPgResult&) = delete;
  TnoxPgResult& operator=(const TnoxPgResult&) = delete;

  int Rows() const;
  int Columns() const;
  QString ColumnName(int column) const;
  unsigned int ColumnType(int column) const; // the type's oid
  bool IsNull(int row, int column) const;
  const char* Value(int row, int column) const; // the server's text, UTF-8
  int Length(int row, int column) const;
  // The value as the Qt driver reads it: typed by the column's type, a typed null for NULL.
  QVariant Variant(int row, int column) const;
  // The row as the driver's record: its fields named, typed and sized as the driver does it (the
  // type's oid, length and precision), with the row's values.
  QSqlRecord Record(int row) const;

  // True when every value has a form the server reads as text.
  static bool CanBind(const QVariantList& params);
  // False while a query of the driver still reads its rows from the connection.
  static bool CanRunNow(const TnoxGlobals& session);
  // The statement with its "?" markers numbered $1, $2 ... outside quotes and comments.
  static QString NumberedPlaceholders(const QString& sql);

private:
  void Run(const TnoxGlobals& session, const char* utf8Sql);

  pg_result* fResult = nullptr;
};
