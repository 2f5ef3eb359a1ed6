/*
 * Runs a statement on the session's libpq connection and holds the PGresult until the object is
 * destroyed. A constructor either leaves a successful result in fResult or throws, so the
 * accessors read it without a test of their own. A statement with values turns each into text
 * through BoundValue and runs under a prepared name if the session's statement store gives one; a
 * statement without values goes through Run. Variant and Record turn the server's text back into
 * typed values by way of MetaTypeOf. CanBind and CanRunNow are for the caller to ask first: the
 * constructor with values does not ask them.
 */
#include "framework/db/noxPgResult.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/util/noxMetaTypes.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QVariant>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlDriver>
#include <QtSql/QSqlField>
#include <QtSql/QSqlRecord>

#include <libpq-fe.h>

#include <cstdlib>
#include <vector>

namespace {

PGconn* Handle(const TnoxGlobals& session)
{
  // Comes before PgConnection, because reopening a lost connection may change the handle; a
  // pointer fetched earlier could be stale.
  session.EnsureConnection();
  PGconn* conn = session.PgConnection();
  if (!conn)
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  return conn;
}

QString Field(const PGresult* result, int code)
{
  // libpq gives a null pointer for a field the result lacks and for a null result. Both become an
  // empty string here, which callers test with isEmpty.
  return QString::fromUtf8(PQresultErrorField(result, code));
}

bool Succeeded(const PGresult* result)
{
  // A null result, which libpq returns when it cannot build one, has the status PGRES_FATAL_ERROR
  // and so counts as failed. An empty statement or a COPY also fails this test, as its status is
  // neither of the two.
  const ExecStatusType status = PQresultStatus(result);
  return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK;
}

// "cached plan must not change result type"
constexpr char kFeatureNotSupported[] = "0A000";

// Type oids of the values the driver reads as something other than text.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kRegprocOid = 24;
constexpr Oid kOidOid = 26;
constexpr Oid kXidOid = 28;
constexpr Oid kCidOid = 29;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kDateOid = 1082;
constexpr Oid kTimeOid = 1083;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kTimestampTzOid = 1184;
constexpr Oid kTimeTzOid = 1266;
constexpr Oid kNumericOid = 1700;

// Variant and Record both take the type from here, so a field's declared type and the type of its
// typed null agree. An oid not listed, such as that of uuid or json, is read as text. A numeric
// becomes a double; code that needs the server's own digits takes them from Value.
int MetaTypeOf(Oid oid)
{
  switch (oid) {
  case kBoolOid: return QMetaType::Bool;
  case kInt8Oid: return QMetaType::LongLong;
  case kInt2Oid:
  case kInt4Oid:
  case kOidOid:
  case kRegprocOid:
  case kXidOid:
  case kCidOid: return QMetaType::Int;
  case kNumericOid:
  case kFloat4Oid:
  case kFloat8Oid: return QMetaType::Double;
  case kDateOid: return QMetaType::QDate;
  case kTimeOid:
  case kTimeTzOid: return QMetaType::QTime;
  case kTimestampOid:
  case kTimestampTzOid: return QMetaType::QDateTime;
  case kByteaOid: return QMetaType::QByteArray;
  default: return QMetaType::QString;
  }
}

// A null value in the driver's sense: also a null text, byte array, date or time.
bool IsNullValue(const QVariant& value)
{
  if (!value.isValid() || value.isNull())
    return true;
  switch (value.metaType().id()) {
  case QMetaType::QString: return value.toString().isNull();
  case QMetaType::QByteArray: return value.toByteArray().isNull();
  // An invalid date, time or date-time has no text the server could read, so it is bound as NULL.
  case QMetaType::QDate: return !value.toDate().isValid();
  case QMetaType::QTime: return !value.toTime().isValid();
  case QMetaType::QDateTime: return !value.toDateTime().isValid();
  default: return false;
  }
}

// One value as the server reads it from text; its type the server infers from the statement.
struct TBoundValue
{
  // The bytes the pointers handed to libpq point into, so a TBoundValue must outlive the call that
  // sends it.
  QByteArray Text;
  bool Null = false;
};

TBoundValue BoundValue(const QVariant& value)
{
  TBoundValue bound;
  // Asked before the type, so an invalid QVariant or a null of whatever type becomes NULL. An
  // empty text that is not null goes on and is sent as an empty string.
  if (IsNullValue(value)) {
    bound.Null = true;
    return bound;
  }
  switch (value.metaType().id()) {
  // yes/no values are stored as 0/1; the server reads 1 and 0 as booleans, too
  case QMetaType::Bool: bound.Text = value.toBool() ? "1" : "0"; break;
  // NaN and the infinities are spelled as PostgreSQL reads them; Variant recognises the same three
  // words on the way back.
  case QMetaType::Double: {
    const double d = value.toDouble();
    if (qIsNaN(d))
      bound.Text = "NaN";
    else if (qIsInf(d))
      bound.Text = d > 0 ? "Infinity" : "-Infinity";
    else
      bound.Text = value.toString().toLatin1();
    break;
  }
  case QMetaType::QDate: bound.Text = value.toDate().toString(Qt::ISODate).toLatin1(); break;
  case QMetaType::QTime: bound.Text = value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1(); break;
  case QMetaType::QDateTime: {
    // The clock time with its offset from UTC: a column with time zone receives the instant, one
    // without the clock time.
    const QDateTime dateTime = value.toDateTime();
    const int offset = dateTime.offsetFromUtc();
    // The sign is taken off first, so that division and remainder work on a positive number. An
    // offset of -12600 seconds gives 210 minutes and thus "-03:30"; 3600 seconds give "+01:00".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    bound.Text = (dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) + (offset < 0 ? u'-' : u'+')
                  + QStringLiteral("%1:%2")
                        .arg(minutes / 60, 2, 10, QLatin1Char('0'))
                        .arg(minutes % 60, 2, 10, QLatin1Char('0')))
                     .toLatin1();
    break;
  }
  // The hex form of bytea: the bytes 01 FF are sent as \x01ff, and an empty array that is not null
  // as a bare \x, which is an empty value and not NULL.
  case QMetaType::QByteArray: bound.Text = "\\x" + value.toByteArray().toHex(); break;
  case QMetaType::QString: bound.Text = value.toString().toUtf8(); break;
  // The number types other than double end here; CanBind refuses whatever else has no case above.
  default: bound.Text = value.toString().toLatin1(); break;
  }
  return bound;
}

} // namespace

bool TnoxPgResult::CanBind(const QVariantList& params)
{
  for (const QVariant& value : params) {
    // A null passes whatever its type is, as BoundValue sends it as NULL without looking at the
    // type.
    if (IsNullValue(value))
      continue;
    const int type = value.metaType().id();
    if (IsSqlNumberType(type))
      continue;
    switch (type) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
    case QMetaType::QByteArray: break;
    default: return false;
    }
  }
  return true;
}

bool TnoxPgResult::CanRunNow(const TnoxGlobals& session)
{
  // Takes the connection as it is, without EnsureConnection: the question must not itself open a
  // connection.
  PGconn* conn = session.PgConnection();
  if (!conn || PQstatus(conn) != CONNECTION_OK)
    return false;
  const PGTransactionStatusType status = PQtransactionStatus(conn);
  // PQTRANS_ACTIVE, a command still under way, gives false: libpq would discard its unread rows
  // when a new statement starts. A failed transaction is let through, and the server itself then
  // refuses the statement.
  return status == PQTRANS_IDLE || status == PQTRANS_INTRANS || status == PQTRANS_INERROR;
}

QString TnoxPgResult::NumberedPlaceholders(const QString& sql)
{
  return ReplaceSQLMarkers(sql, [](int number) -> QString { return QLatin1Char('$') + QString::number(number); });
}

TnoxPgResult::TnoxPgResult(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  PGconn* conn = Handle(session);
  if (noxSqlTraceHook)
    noxSqlTraceHook(sql, params);
  // The numbered text is the key both for NameFor and for Forget below, so the two must get the
  // same bytes.
  const QByteArray statement = NumberedPlaceholders(sql).toUtf8();
  std::vector<TBoundValue> bound;
  bound.reserve(static_cast<size_t>(params.size()));
  for (const QVariant& value : params)
    bound.push_back(BoundValue(value));
  // Filled only after `bound` is complete, since a growing vector may move its elements. A null
  // pointer means NULL to libpq, while an empty text still gives a pointer to its terminator and
  // stays an empty string.
  std::vector<const char*> values;
  values.reserve(bound.size());
  for (const TBoundValue& value : bound) {
    values.push_back(value.Null ? nullptr : value.Text.constData());
  }
  const int count = static_cast<int>(bound.size());
  // Read before the statement runs, because a refusal changes the state of an open transaction.
  // Only a statement sent outside a transaction may be run a second time below.
  const bool autocommit = PQtransactionStatus(conn) == PQTRANS_IDLE;
  const QByteArray name = session.Statements().NameFor(conn, statement);
  if (!name.isEmpty()) {
    // The null arrays for lengths and formats declare all values to be text, and the final 0 asks
    // for a text result, which Variant depends on.
    fResult = PQexecPrepared(conn, name.constData(), count, values.data(), nullptr, nullptr, 0);
    if (Succeeded(fResult))
      return;
    // A table made anew with other columns (a session's temporary table) changes the result the
    // name was prepared for: the server refuses the name, which is forgotten. Outside a
    // transaction nothing was lost and the statement runs unnamed; inside, the refusal has ended
    // the transaction and is reported as any error.
    if (Field(fResult, PG_DIAG_SQLSTATE) == QLatin1String(kFeatureNotSupported)) {
      session.Statements().Forget(statement);
      if (autocommit) {
        PQclear(fResult);
        fResult = nullptr;
      }
    }
  }
  // A failed named run still held in fResult skips this and is reported below. Null calls for the
  // unnamed run, as when no name was given or the refused one has been cleared.
  if (!fResult)
    fResult = PQexecParams(conn, statement.constData(), count, nullptr, values.data(), nullptr, nullptr, 0);
  if (Succeeded(fResult))
    return;
  // The driver's form of the message: the server's full text followed by the SQLSTATE.
  const QString sqlState = Field(fResult, PG_DIAG_SQLSTATE);
  // Read before PQclear, as the message belongs to the result. Without a result the connection
  // holds the reason, and no SQLSTATE is appended. For a missing table the text ends in "(42P01)".
  QString serverText = QString::fromUtf8(fResult ? PQresultErrorMessage(fResult) : PQerrorMessage(conn));
  if (fResult)
    serverText += QStringLiteral("(%1)").arg(sqlState);
  // Freed by hand because a constructor that throws never reaches its destructor.
  PQclear(fResult);
  fResult = nullptr;
  if (session.FailedByLostConnection(sqlState))
    throw session.ConnectionLostError(serverText, sql);
  throw ENoxDatabaseError(serverText.trimmed(), sqlState, serverText, sql);
}

QVariant TnoxPgResult::Variant(int row, int column) const
{
  const Oid oid = PQftype(fResult, column);
  const int type = MetaTypeOf(oid);
  // Must come before the value is read: for NULL, PQgetvalue gives an empty string, which could
  // not be told from an empty text.
  if (PQgetisnull(fResult, row, column))
    return QVariant(QMetaType(type));
  const char* text = PQgetvalue(fResult, row, column);
  const int length = PQgetlength(fResult, row, column);
  switch (type) {
  case QMetaType::Bool: return QVariant(text[0] == 't');
  case QMetaType::Int: return QVariant(atoi(text));
  case QMetaType::LongLong:
    // the driver reads values from 0 up as unsigned
    if (text[0] == '-')
      return QVariant(QByteArray::fromRawData(text, length).toLongLong());
    return QVariant(QByteArray::fromRawData(text, length).toULongLong());
  case QMetaType::Double: {
    // fromRawData wraps the result's memory without a copy, which is enough here since the number
    // is parsed before the function returns.
    const QByteArray number = QByteArray::fromRawData(text, length);
    if (number == "NaN")
      return QVariant(qQNaN());
    if (number == "Infinity")
      return QVariant(qInf());
    if (number == "-Infinity")
      return QVariant(-qInf());
    return QVariant(number.toDouble());
  }
  case QMetaType::QDate: return QVariant(QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate));
  case QMetaType::QTime: return QVariant(QTime::fromString(QString::fromLatin1(text, length), Qt::ISODate));
  case QMetaType::QDateTime:
    // A text with an offset is converted to the local clock, so "12:00:00+00" reads as 13:00 where
    // local time is one hour ahead. A text without an offset is taken as local time already and
    // keeps its clock time.
    return QVariant(QDateTime::fromString(QString::fromLatin1(text, length), Qt::ISODate).toLocalTime());
  case QMetaType::QByteArray: {
    size_t size = 0;
    // libpq allocates this buffer, so the bytes are copied into the QByteArray before PQfreemem
    // returns it. The length comes from `size`, since the data may contain zero bytes.
    unsigned char* data = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PQfreemem(data);
    return QVariant(bytes);
  }
  default: return QVariant(QString::fromUtf8(text, length));
  }
}

TnoxPgResult::TnoxPgResult(const TnoxGlobals& session, const QString& sql)
{
  Run(session, sql.toUtf8().constData());
}

TnoxPgResult::TnoxPgResult(const TnoxGlobals& session, const QByteArray& utf8Sql)
{
  Run(session, utf8Sql.constData());
}

// PQexec takes several statements separated by semicolons and returns the result of the last one
// executed. Unlike the constructor with values, errors carry the server's primary message alone,
// without the SQLSTATE in the text.
void TnoxPgResult::Run(const TnoxGlobals& session, const char* utf8Sql)
{
  PGconn* conn = Handle(session);
  if (noxSqlTraceHook)
    noxSqlTraceHook(QString::fromUtf8(utf8Sql), {});
  fResult = PQexec(conn, utf8Sql);
  if (Succeeded(fResult))
    return;
  QString text = Field(fResult, PG_DIAG_MESSAGE_PRIMARY).trimmed();
  // Reached when the result has no primary message field or when there is no result at all, as
  // after a broken connection.
  if (text.isEmpty())
    text = QString::fromUtf8(fResult ? PQresultErrorMessage(fResult) : PQerrorMessage(conn)).trimmed();
  const QString sqlState = Field(fResult, PG_DIAG_SQLSTATE);
  PQclear(fResult);
  fResult = nullptr;
  if (session.FailedByLostConnection(sqlState))
    throw session.ConnectionLostError(text, QString::fromUtf8(utf8Sql));
  throw ENoxDatabaseError(text, sqlState, text, QString::fromUtf8(utf8Sql));
}

TnoxPgResult::~TnoxPgResult()
{
  // Ends the life of the pointers that Value has handed out.
  PQclear(fResult);
}

int TnoxPgResult::Rows() const
{
  // 0 for a command that returns no rows, such as an UPDATE without RETURNING.
  return PQntuples(fResult);
}

int TnoxPgResult::Columns() const
{
  return PQnfields(fResult);
}

QString TnoxPgResult::ColumnName(int column) const
{
  return QString::fromUtf8(PQfname(fResult, column));
}

unsigned int TnoxPgResult::ColumnType(int column) const
{
  return PQftype(fResult, column);
}

bool TnoxPgResult::IsNull(int row, int column) const
{
  return PQgetisnull(fResult, row, column) != 0;
}

const char* TnoxPgResult::Value(int row, int column) const
{
  // The pointer belongs to the result and is valid only as long as this object. NULL shows up as
  // an empty string, so IsNull has to be asked to tell them apart.
  return PQgetvalue(fResult, row, column);
}

int TnoxPgResult::Length(int row, int column) const
{
  // Counts bytes, not characters: "ä" has length 2 in UTF-8.
  return PQgetlength(fResult, row, column);
}

QSqlRecord TnoxPgResult::Record(int row) const
{
  // the driver's reading of the type modifier: a numeric's precision and scale, a text's length
  constexpr int kHeader = 4;
  QSqlRecord record;
  for (int column = 0; column < Columns(); ++column) {
    const Oid oid = PQftype(fResult, column);
    QSqlField field(QString::fromUtf8(PQfname(fResult, column)), QMetaType(MetaTypeOf(oid)));
    // -1 for a type of variable size; the modifier is likewise -1 where the column declares none.
    int length = PQfsize(fResult, column);
    int precision = PQfmod(fResult, column);
    if (oid == kNumericOid && precision != -1) {
      // The modifier holds the precision in the upper 16 bits and the scale below, plus the header
      // of 4. For numeric(10,2) it is 655366: shifted by 16 it gives length 10, and less 4 and
      // masked it gives precision 2.
      length = precision >> 16;
      precision = (precision - kHeader) & 0xffff;
    } else if (oid == kTimestampOid || oid == kTimestampTzOid) {
      // Set to 3 whatever the column declares, matching the milliseconds a QDateTime holds.
      precision = 3;
    } else if (length == -1 && precision >= kHeader) {
      // For varchar(20) the modifier is 24, so the length becomes 20; a text has no precision,
      // hence -1.
      length = precision - kHeader;
      precision = -1;
    }
    field.setLength(length);
    field.setPrecision(precision);
    field.setSqlType(static_cast<int>(oid));
    field.setValue(Variant(row, column));
    record.append(field);
  }
  return record;
}
