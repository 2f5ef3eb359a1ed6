#include "framework/db/noxFunctions.h"
#include "framework/db/noxTextArray.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxPgResult.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/util/noxMetaTypes.h"

#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSysInfo>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// PostgreSQL type of unbounded text: read as memo, without the length limit of string fields.
constexpr int kTextOid = 25;
constexpr qsizetype kMaxStringResult = 7990;

// The session given, when it has a connection.
template <typename Session>
Session& Connected(Session& session)
{
  if (!session.Connected())
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  return session;
}

// A statement with values whose result the caller does not keep runs in one round trip, not as
// the driver's prepare, execute and deallocate; values without a text form for the server, or a
// connection still busy with another query's rows, leave it to the driver.
bool RunsDirect(const TnoxGlobals& session, const QVariantList& params)
{
  return !params.isEmpty() && TnoxPgResult::CanBind(params) && TnoxPgResult::CanRunNow(session);
}

// Field 0 of the first row: its value (typed also when NULL) and, on request, the server's type.
struct TFirstValue
{
  bool HasRow = false;
  QVariant Value;
  int TypeOid = 0;
  int Type() const { return Value.metaType().id(); }
};

TFirstValue FirstValue(const TnoxGlobals& globals, const QString& sql, const QVariantList& params,
                       bool withTypeOid = false)
{
  TnoxWaitCursor cursor;
  const TnoxGlobals& session = Connected(globals);
  if (RunsDirect(session, params)) {
    const TnoxPgResult direct(session, sql, params);
    TFirstValue result;
    if (direct.Columns() == 0 || direct.Rows() == 0)
      return result;
    result.HasRow = true;
    result.Value = direct.Variant(0, 0);
    result.TypeOid = static_cast<int>(direct.ColumnType(0));
    return result;
  }
  // The value is read before anything else can run on the session's value query.
  std::optional<QSqlQuery> own;
  QSqlQuery& query = params.isEmpty() ? session.RunForValue(sql) : own.emplace(session.Run(sql, params));
  TFirstValue result;
  if (!query.next())
    return result;
  result.HasRow = true;
  result.Value = query.value(0);
  if (withTypeOid)
    result.TypeOid = query.record().field(0).typeID();
  return result;
}

const QDate kDelphiEpoch(1899, 12, 30);

} // namespace

// ---- one-value queries ---------------------------------------------------------------------

int ExecSQL(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  const TFirstValue field = FirstValue(session, sql, params);
  const int type = field.Type();
  if (field.HasRow && !IsIntegerType(type) && type != QMetaType::Bool && type != QMetaType::Double
      && type != QMetaType::Float)
    throw ENoxError(QStringLiteral("Fehler: ExecSQL, Feldtyp nicht erlaubt"));
  if (!field.HasRow || field.Value.isNull())
    return 0;
  if (type == QMetaType::Bool)
    return field.Value.toBool() ? 1 : 0;
  if (type == QMetaType::Double || type == QMetaType::Float)
    return static_cast<int>(std::trunc(field.Value.toDouble()));
  if (type == QMetaType::Int)
    return field.Value.toInt();
  return static_cast<int>(field.Value.toLongLong());
}

int ExecSQLInt(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  return ExecSQL(session, sql, params);
}

double ExecSQLFloat(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  const TFirstValue field = FirstValue(session, sql, params);
  const int type = field.Type();
  // PostgreSQL types integer arithmetic (sums, counts) as integers where the program expects a
  // number; they are read as their value.
  const bool accepted = type == QMetaType::Double || type == QMetaType::Float || type == QMetaType::QDate
                        || type == QMetaType::QDateTime || IsIntegerType(type);
  if (field.HasRow && !accepted)
    throw ENoxError(QStringLiteral("Fehler: ExecSQLFloat, Feldtyp nicht erlaubt"));
  if (!field.HasRow || field.Value.isNull())
    return 0;
  if (type == QMetaType::QDate)
    return static_cast<double>(kDelphiEpoch.daysTo(field.Value.toDate()));
  if (type == QMetaType::QDateTime)
    return DateTimeToFloat(field.Value.toDateTime());
  return field.Value.toDouble();
}

QDateTime ExecSQLDateTime(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  const TFirstValue field = FirstValue(session, sql, params);
  const int type = field.Type();
  if (field.HasRow && type != QMetaType::QDate && type != QMetaType::QDateTime)
    throw ENoxError(QStringLiteral("Fehler: ExecSQLDateTime, Feldtyp nicht erlaubt"));
  if (!field.HasRow || field.Value.isNull())
    return QDateTime();
  if (type == QMetaType::QDate)
    return field.Value.toDate().startOfDay();
  return field.Value.toDateTime();
}

QString ExecSQLString(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  const TFirstValue field = FirstValue(session, sql, params, true);
  if (field.HasRow && field.Type() != QMetaType::QString)
    throw ENoxError(QStringLiteral("Fehler: noxfunctions.ExecSQLString, Feldtyp nicht erlaubt"));
  if (!field.HasRow || field.Value.isNull())
    return QString();
  QString text = field.Value.toString();
  if (field.TypeOid == kTextOid) {
    // Long text: a NUL inside means the value was stored as two-byte text; keep its first half.
    if (text.contains(QChar(0)))
      text.truncate(text.size() / 2);
    return text;
  }
  if (text.size() > kMaxStringResult)
    throw ENoxError(QStringLiteral("Fehler: noxfunctions.ExecSQLString Ergebnis > 8000 Zeichen"));
  return text;
}

// ---- commands ------------------------------------------------------------------------------

bool ExecSQLCommand(const TnoxGlobals& globals, const QString& sql, const QVariantList& params)
{
  TnoxWaitCursor cursor;
  const TnoxGlobals& session = Connected(globals);
  if (RunsDirect(session, params)) {
    const TnoxPgResult direct(session, sql, params);
    return true;
  }
  session.Run(sql, params);
  return true;
}

bool ExecSQLStatement(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  return ExecSQLCommand(session, sql, params);
}

bool TryExecSQLCommand(TnoxGlobals& globals, const QString& sql, const QVariantList& params)
{
  TnoxGlobals& session = Connected(globals);
  if (!session.InTransaction()) {
    try {
      ExecSQLCommand(session, sql, params);
      return true;
    } catch (const ENoxError&) {
      return false;
    }
  }
  try {
    TTransactionScope savepoint(session);
    ExecSQLCommand(session, sql, params);
    savepoint.Commit();
    return true;
  } catch (const ENoxError&) {
    return false;
  }
}

QVariantList ExecSQLRow(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  TnoxWaitCursor cursor;
  QVariantList row;
  if (RunsDirect(session, params)) {
    const TnoxPgResult direct(session, sql, params);
    if (direct.Rows() > 0)
      for (int column = 0; column < direct.Columns(); ++column)
        row << direct.Variant(0, column);
    return row;
  }
  QSqlQuery query = session.Run(sql, params);
  if (query.next())
    for (int column = 0; column < query.record().count(); ++column)
      row << query.value(column);
  return row;
}

std::vector<QSqlRecord> ExecSQLRecords(const TnoxGlobals& session, const QString& sql, const QVariantList& params)
{
  TnoxWaitCursor cursor;
  std::vector<QSqlRecord> rows;
  if (RunsDirect(session, params)) {
    const TnoxPgResult direct(session, sql, params);
    rows.reserve(static_cast<size_t>(direct.Rows()));
    for (int row = 0; row < direct.Rows(); ++row)
      rows.push_back(direct.Record(row));
    return rows;
  }
  QSqlQuery query = session.Run(sql, params);
  while (query.next())
    rows.push_back(query.record());
  return rows;
}

QString LimitOffset(int count, int offset)
{
  return QStringLiteral(" LIMIT %1 OFFSET %2").arg(std::max(0, count)).arg(std::max(0, offset));
}

// ---- text a user typed or stored ----------------------------------------------------------

namespace {

// Whatever a statement a user or a definition brought takes for its session ends with its step.
// Such a statement runs on the program's connection, not on one of its own: it reads the caller's
// uncommitted rows and the session's temporary tables. Two things outlive a transaction there. A
// setting made for the session (set_config(..., false)) stays when its transaction or savepoint
// commits: the step therefore ends with a rollback, which takes it back (the step wrote nothing).
// A session-level advisory lock, also one taken inside a function the statement calls, stays past
// any rollback and held the invoice numbering of every other workstation until the program ended:
// the step releases all of them. That is sound because the program's connection holds no
// session-level advisory lock of its own (the print-run lock lives on a connection of its own);
// the transaction-level locks of the caller's numbering and rows are not touched by it.
class TFremderSchritt
{
public:
  explicit TFremderSchritt(TnoxGlobals& session) : fSession(session) {}
  ~TFremderSchritt()
  {
    // a lost connection released its locks with its session
    if (fSession.ConnectionLost())
      return;
    try {
      fSession.Run(QStringLiteral("SELECT pg_catalog.pg_advisory_unlock_all()"));
    } catch (const ENoxError& e) {
      fSession.SQLLog().append(QStringLiteral("-- pg_advisory_unlock_all: ") + e.Message());
    }
  }
  TFremderSchritt(const TFremderSchritt&) = delete;
  TFremderSchritt& operator=(const TFremderSchritt&) = delete;

private:
  TnoxGlobals& fSession;
};

// Runs `read` in the read-only step of a statement a user or a definition brought: refused when it
// is more than one statement (read through the driver, a text of several would run them all, a
// COMMIT among them ending the read-only transaction before the next statement writes), read whole
// before the step ends, a write refused with kNurLesen.
void InReadOnlyStep(TnoxGlobals& globals, const QString& sql, const std::function<void(TnoxGlobals& session)>& read)
{
  if (SplitSQLStatements(sql).size() > 1)
    throw ENoxError(kNurEineAnweisung);
  TnoxGlobals& session = Connected(globals);
  TnoxWaitCursor cursor;
  try {
    // released after the read-only level has rolled back
    const TFremderSchritt schritt(session);
    TTransactionScope lesen(session, TTransactionScope::ReadOnly);
    read(session);
    lesen.Rollback();
  } catch (const ENoxDatabaseError& error) {
    // 25006: a write refused in the read-only transaction
    if (error.SqlState() == QLatin1String("25006"))
      throw ENoxError(kNurLesen);
    throw;
  }
}

} // namespace

std::vector<QVariantList> ReadOnlyRows(TnoxGlobals& globals, const QString& sql)
{
  std::vector<QVariantList> rows;
  InReadOnlyStep(globals, sql, [&](TnoxGlobals& session) {
    if (TnoxPgResult::CanRunNow(session)) {
      const TnoxPgResult result(session, sql, QVariantList{});
      rows.reserve(static_cast<size_t>(result.Rows()));
      for (int row = 0; row < result.Rows(); ++row) {
        QVariantList values;
        values.reserve(result.Columns());
        for (int column = 0; column < result.Columns(); ++column)
          values << result.Variant(row, column);
        rows.push_back(std::move(values));
      }
      return;
    }
    QSqlQuery query = session.Run(sql);
    const int columns = query.record().count();
    while (query.next()) {
      QVariantList values;
      values.reserve(columns);
      for (int column = 0; column < columns; ++column)
        values << query.value(column);
      rows.push_back(std::move(values));
    }
  });
  return rows;
}

// With `columns`, the rows are read through the driver, whose fields carry length and precision.
void ReadOnlyRows(TnoxGlobals& globals, const QString& sql, QSqlRecord& columns,
                  const std::function<void(const QSqlQuery& row)>& row)
{
  InReadOnlyStep(globals, sql, [&](TnoxGlobals& session) {
    QSqlQuery query = session.Run(sql);
    columns = query.record();
    while (query.next())
      row(query);
  });
}

QSqlRecord ReadOnlyColumns(TnoxGlobals& session, const QString& sql)
{
  // Checked before it is wrapped: inside the brackets, a text like "SELECT 1) x; COMMIT; ... (SELECT 1"
  // would close the subquery itself and bring statements of its own.
  const QStringList statements = SplitSQLStatements(sql);
  if (statements.size() > 1)
    throw ENoxError(kNurEineAnweisung);
  // the closing bracket on a line of its own: a "--" comment at the end does not swallow it
  const QString inner = statements.isEmpty() ? QString() : statements.first();
  QSqlRecord columns;
  ReadOnlyRows(session, QStringLiteral("SELECT * FROM (") + inner + QStringLiteral("\n) AS nur_spalten LIMIT 0"),
               columns, [](const QSqlQuery&) {});
  return columns;
}

QList<int> ReadOnlyKeys(TnoxGlobals& session, const QString& sql)
{
  QList<int> keys;
  for (const QVariantList& row : ReadOnlyRows(session, sql))
    if (!row.isEmpty() && !row.first().isNull())
      keys.append(row.first().toInt());
  std::sort(keys.begin(), keys.end());
  keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
  return keys;
}

QString KeyArray(const QList<int>& keys)
{
  QStringList texts;
  texts.reserve(keys.size());
  for (int key : keys)
    texts.append(QString::number(key));
  return QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}');
}

QString TextArray(const QStringList& texts)
{
  TnoxTextArray array;
  qsizetype length = 0;
  for (const QString& text : texts)
    length += text.size() + 3;
  array.Reserve(length);
  for (const QString& text : texts)
    array.Add(text);
  return array.TakeText();
}

// ---- keys and server date ------------------------------------------------------------------

int GetIdentCurrent(TnoxGlobals& globals, const QString& tableName)
{
  if (tableName.isEmpty())
    return -1;
  TnoxGlobals& session = Connected(globals);
  // currval is this session's own last value: another workstation's insert cannot leak in.
  static const QString sql = QStringLiteral(
      "SELECT currval(pg_get_serial_sequence(c.oid::regclass::text, a.attname)) "
      "FROM pg_class c JOIN pg_attribute a ON a.attrelid = c.oid "
      "WHERE c.oid = to_regclass(?) AND a.attnum > 0 AND NOT a.attisdropped "
      "AND (a.attidentity <> '' OR pg_get_serial_sequence(c.oid::regclass::text, a.attname) IS NOT NULL) "
      "ORDER BY a.attnum LIMIT 1");
  QSqlQuery query;
  try {
    query = session.Run(sql, {tableName});
  } catch (const ENoxDatabaseError& e) {
    if (e.SqlState() != QLatin1String("55000"))
      throw;
    throw ENoxDatabaseError(
        QStringLiteral("Fehler: In dieser Sitzung wurde noch kein Datensatz in %1 angelegt.").arg(tableName),
        e.SqlState(), e.ServerText(), sql);
  }
  if (!query.next())
    throw ENoxError(
        QStringLiteral("Fehler: Die Tabelle %1 hat keinen automatisch vergebenen Schlüssel.").arg(tableName));
  const int id = query.value(0).toInt();
  session.SQLLog().append(QStringLiteral("-- %1ID = %2").arg(tableName).arg(id));
  return id;
}

QDateTime GetServerDateTime(const TnoxGlobals& session, bool withMilliseconds)
{
  TnoxWaitCursor cursor;
  QSqlQuery query = Connected(session).Run(QStringLiteral("SELECT localtimestamp Jetzt"));
  if (!query.next())
    return QDateTime();
  QDateTime now = query.value(QStringLiteral("Jetzt")).toDateTime();
  if (!withMilliseconds)
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
  return now;
}

QDate GetServerDate(const TnoxGlobals& session)
{
  return GetServerDateTime(session, true).date();
}

// ---- SQL literals --------------------------------------------------------------------------

QString QuotedStr(const QString& text)
{
  // standard_conforming_strings is on for every session: only the quote itself needs doubling.
  QString quoted = text;
  quoted.remove(QChar(0));
  quoted.replace(QLatin1Char('\''), QLatin1String("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString SQLDate(const QDate& date)
{
  return QStringLiteral("DATE '") + date.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
}

QString SQLDateTime(const QDateTime& dateTime)
{
  return QStringLiteral("TIMESTAMP '") + dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
         + QLatin1Char('\'');
}

QString SessionTempTableName(const QString& aTablename)
{
  const QString name = aTablename.trimmed();
  if (name.startsWith(QLatin1Char('#')))
    return QStringLiteral("tmp_") + name.mid(1);
  return name;
}

// ---- SQL text surgery ----------------------------------------------------------------------

namespace {

bool IsIdentifierChar(QChar c)
{
  return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// The tag of a dollar quote starting at `pos` ("$$" or "$name$"), or an empty string when there
// is none: "$1" is a parameter and "a$b" part of a name.
QString DollarTag(const QString& sql, qsizetype pos)
{
  if (pos > 0 && IsIdentifierChar(sql.at(pos - 1)))
    return {};
  qsizetype end = pos + 1;
  if (end < sql.size() && sql.at(end).isDigit())
    return {};
  while (end < sql.size() && (sql.at(end).isLetterOrNumber() || sql.at(end) == QLatin1Char('_')))
    ++end;
  if (end >= sql.size() || sql.at(end) != QLatin1Char('$'))
    return {};
  return sql.mid(pos, end - pos + 1);
}

} // namespace

qsizetype SQLSkipQuoted(const QString& sql, qsizetype pos)
{
  const qsizetype n = sql.size();
  if (pos < 0 || pos >= n)
    return -1;
  const QChar c = sql.at(pos);
  const QChar next = pos + 1 < n ? sql.at(pos + 1) : QChar();
  if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
    // the server ends the comment at either line end; a CR alone must end it here too, or text
    // the server runs would pass as comment
    qsizetype end = pos + 2;
    while (end < n && sql.at(end) != QLatin1Char('\n') && sql.at(end) != QLatin1Char('\r'))
      ++end;
    return end;
  }
  if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
    qsizetype end = pos + 2;
    int level = 1;
    while (end < n && level > 0) {
      if (sql.at(end) == QLatin1Char('/') && end + 1 < n && sql.at(end + 1) == QLatin1Char('*')) {
        ++level;
        end += 2;
      } else if (sql.at(end) == QLatin1Char('*') && end + 1 < n && sql.at(end + 1) == QLatin1Char('/')) {
        --level;
        end += 2;
      } else {
        ++end;
      }
    }
    return end;
  }
  if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
    const bool escapes = c == QLatin1Char('\'') && pos > 0
                         && (sql.at(pos - 1) == QLatin1Char('E') || sql.at(pos - 1) == QLatin1Char('e'))
                         && (pos < 2 || !IsIdentifierChar(sql.at(pos - 2)));
    qsizetype end = pos + 1;
    while (end < n) {
      if (escapes && sql.at(end) == QLatin1Char('\\')) {
        end += 2;
      } else if (sql.at(end) == c) {
        if (end + 1 < n && sql.at(end + 1) == c)
          end += 2;
        else
          return end + 1;
      } else {
        ++end;
      }
    }
    return n;
  }
  if (c == QLatin1Char('$')) {
    const QString tag = DollarTag(sql, pos);
    if (!tag.isEmpty()) {
      const qsizetype close = sql.indexOf(tag, pos + tag.size());
      return close < 0 ? n : close + tag.size();
    }
  }
  return -1;
}

QString ReplaceSQLMarkers(const QString& sql, const std::function<QString(int number)>& replacement)
{
  QString result;
  result.reserve(sql.size() + 16);
  int number = 0;
  const qsizetype n = sql.size();
  for (qsizetype i = 0; i < n; ++i) {
    const QChar c = sql.at(i);
    const qsizetype stop = SQLSkipQuoted(sql, i);
    if (stop >= 0) {
      result += QStringView(sql).mid(i, stop - i);
      i = stop - 1;
      continue;
    }
    const QString replaced = c == QLatin1Char('?') ? replacement(++number) : QString();
    if (replaced.isNull())
      result += c;
    else
      result += replaced;
  }
  return result;
}

QStringList SplitSQLStatements(const QString& sql)
{
  QStringList statements;
  QString current;
  bool hasContent = false; // more than blanks and comments since the last ";"
  int depth = 0;
  const qsizetype n = sql.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = sql.at(i);
    const qsizetype skipped = SQLSkipQuoted(sql, i);
    if (skipped >= 0) {
      const bool comment = c == QLatin1Char('-') || c == QLatin1Char('/');
      hasContent = hasContent || !comment;
      current += QStringView(sql).mid(i, skipped - i);
      i = skipped;
      continue;
    }
    if (c == QLatin1Char('('))
      ++depth;
    else if (c == QLatin1Char(')') && depth > 0)
      --depth;
    if (c == QLatin1Char(';') && depth == 0) {
      if (hasContent)
        statements.append(current.trimmed());
      current.clear();
      hasContent = false;
    } else {
      hasContent = hasContent || !c.isSpace();
      current += c;
    }
    ++i;
  }
  if (hasContent)
    statements.append(current.trimmed());
  return statements;
}

QString BracketedCondition(const QString& condition)
{
  return QLatin1Char('(') + condition + QStringLiteral("\n)");
}

namespace {

// The text with line breaks outside quotes turned into blanks, and for each character whether it
// lies outside quotes at parenthesis depth 0, where the clauses of the outer statement stand.
struct TTopLevelText
{
  QString Text;
  std::vector<bool> TopLevel;

  explicit TTopLevelText(const QString& sql)
  {
    Text.reserve(sql.size());
    TopLevel.reserve(static_cast<size_t>(sql.size()));
    QChar quote;
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
      QChar c = sql.at(i);
      if (quote.isNull()) {
        if (c == QLatin1Char('\r') && i + 1 < sql.size() && sql.at(i + 1) == QLatin1Char('\n'))
          ++i;
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n'))
          c = QLatin1Char(' ');
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
          quote = c;
        else if (c == QLatin1Char('('))
          ++depth;
        else if (c == QLatin1Char(')') && depth > 0)
          --depth;
        Text.append(c);
        TopLevel.push_back(quote.isNull() && depth == 0 && c != QLatin1Char(')'));
      } else {
        if (c == quote)
          quote = QChar();
        Text.append(c);
        TopLevel.push_back(false);
      }
    }
  }

  bool IsTopLevel(qsizetype from, qsizetype length) const
  {
    for (qsizetype i = from; i < from + length; ++i)
      if (!TopLevel[static_cast<size_t>(i)])
        return false;
    return true;
  }

  // First (or last) top-level occurrence of the keyword at or after `from`, -1 when none.
  qsizetype Find(const QString& keyword, qsizetype from, bool last = false) const
  {
    qsizetype found = -1;
    qsizetype i = Text.indexOf(keyword, from, Qt::CaseInsensitive);
    while (i >= 0) {
      if (IsTopLevel(i, keyword.size())) {
        found = i;
        if (!last)
          break;
      }
      i = Text.indexOf(keyword, i + 1, Qt::CaseInsensitive);
    }
    return found;
  }
};

} // namespace

void SplitSQL(const QString& sql, QString& statement, QString& where, QString& orderBy, QString& groupBy)
{
  const TTopLevelText text(sql);
  const qsizetype fromPos = text.Find(QStringLiteral(" FROM "), 0, true);
  const qsizetype tailStart = fromPos < 0 ? 0 : fromPos;
  qsizetype tailEnd = text.Text.size();

  // Each clause runs from its keyword to the end of what the later clauses left; the statement
  // keeps the blank before the keyword.
  auto cut = [&](const QString& keyword, QString& clause) {
    clause.clear();
    const qsizetype pos = text.Find(keyword, tailStart);
    if (pos < 0 || pos >= tailEnd)
      return;
    clause = keyword.toUpper() + text.Text.mid(pos + keyword.size(), tailEnd - pos - keyword.size());
    tailEnd = pos + 1;
  };
  cut(QStringLiteral(" ORDER BY "), orderBy);
  cut(QStringLiteral(" GROUP BY "), groupBy);
  cut(QStringLiteral(" WHERE "), where);
  statement = text.Text.left(tailEnd);
}

QString CombineWhere(const QString& first, const QString& second)
{
  QString a = first.trimmed();
  QString b = second.trimmed();
  if (a.isEmpty())
    return b;
  if (a.startsWith(QLatin1String("where "), Qt::CaseInsensitive))
    a = a.mid(5);
  QString result = QStringLiteral(" WHERE ") + BracketedCondition(a) + QLatin1Char(' ');
  if (b.startsWith(QLatin1String("where "), Qt::CaseInsensitive))
    result += QStringLiteral(" AND ") + BracketedCondition(b.mid(5));
  else
    result += b;
  return result;
}

QString GetQueryFieldNames(const QSqlRecord& record)
{
  QStringList names;
  names.reserve(record.count());
  // A record read from the database has no calculated fields: every field counts.
  for (int i = 0; i < record.count(); ++i)
    names.append(record.fieldName(i));
  return names.join(QLatin1Char(','));
}

QString FeldText(const QSqlRecord& zeile, const char* feld)
{
  return zeile.value(QLatin1String(feld)).toString();
}

int FeldZahl(const QSqlRecord& zeile, const char* feld)
{
  return zeile.value(QLatin1String(feld)).toInt();
}

QString FindModifyingSQL(const QString& sql)
{
  // Besides the writing commands: the advisory-lock functions, whose session-level forms hold a lock
  // (the invoice numbering's among them) beyond the statement, and dblink, which would run a text
  // on a connection of its own, outside the read-only transaction.
  static const QRegularExpression pattern(
      QStringLiteral("\\b(?:DELETE|UPDATE|INSERT|EXEC|EXECUTE|DROP|TRUNCATE|ALTER|CREATE|MERGE|GRANT|REVOKE|"
                     "CALL|COPY|DO|VACUUM|REINDEX|CLUSTER|REFRESH|LOCK|pg_(?:try_)?advisory_\\w+|dblink\\w*)\\b|"
                     "\\bSELECT\\b.*?\\bINTO\\b"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = pattern.match(sql);
  return match.hasMatch() ? match.captured(0) : QString();
}

QString ChangeHistorySQL(const QString& table, const QString& keyColumn, int id)
{
  // names of the program's own tables, and an integer: nothing of the user's reaches the text
  return QStringLiteral("SELECT * FROM backup.%1 WHERE %2 = %3 ORDER BY HistorieID DESC")
      .arg(table, keyColumn, QString::number(id));
}

void FormatChangeHistory(const TnoxGlobals& session, const QString& sql, QString& text)
{
  text.clear();
  const QString none = QStringLiteral("keine vorhanden\n\n");
  std::vector<QSqlRecord> rows;
  {
    QSqlQuery query = Connected(session).Run(sql);
    while (query.next())
      rows.push_back(query.record());
  }
  if (rows.size() <= 1) {
    text = none;
    return;
  }
  const QString separator(60, QLatin1Char('-'));
  int blocks = 0;
  for (size_t i = 0; i + 1 < rows.size(); ++i) {
    const QSqlRecord& newer = rows[i];
    const QSqlRecord& older = rows[i + 1];
    QString lines;
    for (int f = 1; f < newer.count(); ++f) {
      const QString name = newer.fieldName(f);
      const QString lower = name.toLower();
      if (lower == QLatin1String("typ") || lower == QLatin1String("computer") || lower == QLatin1String("benutzer")
          || lower == QLatin1String("historieid"))
        continue;
      const QVariant a = newer.value(f);
      const QVariant b = older.value(f);
      if (a.isNull() == b.isNull() && (a.isNull() || a == b))
        continue;
      const QString newValue = a.isNull() ? QStringLiteral("NULL") : FieldAsString(a);
      const QString oldValue = b.isNull() ? QStringLiteral("NULL") : FieldAsString(b);
      lines += name + QStringLiteral(": ") + newValue + QStringLiteral(" (") + oldValue + QStringLiteral(")\n");
    }
    if (lines.isEmpty())
      continue;
    const QString header = QStringLiteral("Timestamp: ") + FieldAsString(newer.value(QStringLiteral("Zeitstempel")))
                           + QStringLiteral(" (") + FieldAsString(newer.value(QStringLiteral("benutzer")))
                           + QLatin1Char('/') + FieldAsString(newer.value(QStringLiteral("computer")))
                           + QStringLiteral(") :\n");
    text += separator + QLatin1Char('\n') + header + lines + QLatin1Char('\n');
    ++blocks;
  }
  if (blocks == 0)
    text += none;
}

// ---- values --------------------------------------------------------------------------------

double DateTimeToFloat(const QDateTime& dateTime)
{
  if (!dateTime.isValid())
    return 0;
  const double days = static_cast<double>(kDelphiEpoch.daysTo(dateTime.date()));
  const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
  return days + fraction;
}

QDateTime FloatToDateTime(double value)
{
  const double days = std::floor(value);
  const auto msecs = static_cast<int>(std::llround((value - days) * 86400000.0));
  QDateTime result = kDelphiEpoch.addDays(static_cast<qint64>(days)).startOfDay();
  return result.addMSecs(msecs);
}

QString FieldAsString(const QVariant& value)
{
  if (value.isNull())
    return QString();
  switch (value.metaType().id()) {
  case QMetaType::QDate: return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
  case QMetaType::QDateTime: {
    const QDateTime dt = value.toDateTime();
    if (dt.time() == QTime(0, 0))
      return dt.toString(QStringLiteral("dd.MM.yyyy"));
    return dt.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
  }
  case QMetaType::Double:
  case QMetaType::Float: {
    QLocale german(QLocale::German, QLocale::Germany);
    german.setNumberOptions(QLocale::OmitGroupSeparator);
    return german.toString(value.toDouble(), 'g', 15);
  }
  case QMetaType::Bool: return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
  default: return value.toString();
  }
}

// ---- user and computer ---------------------------------------------------------------------

QString GetWindowsUserName()
{
  if (const passwd* entry = getpwuid(geteuid()); entry && entry->pw_name)
    return QString::fromLocal8Bit(entry->pw_name);
  const QString name = qEnvironmentVariable("USER");
  if (name.isEmpty())
    throw ENoxError(QStringLiteral("Der Benutzername des Betriebssystems ist nicht bekannt."));
  return name;
}

QString GetWindowsComputerName()
{
  const QString name = QSysInfo::machineHostName();
  if (name.isEmpty())
    throw ENoxError(QStringLiteral("Der Computername ist nicht bekannt."));
  return name;
}
