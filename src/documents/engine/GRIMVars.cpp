/*
 * Turns a declaration of variables into computed values and, on request, into text. Parsing yields
 * entries holding empty text; the computation binds each entry to a column and goes through the
 * rows once; formatting waits until a value is asked for. Both ways of starting a run share one
 * computation, which pulls its rows through a callback and so need not know whether they come from
 * a live query or from a list. Each run replaces the variables of the run before, so initialising
 * has to come before reading.
 */
#include "documents/engine/GRIMVars.h"

#include "framework/db/noxFunctions.h"
#include "framework/util/noxMetaTypes.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QXmlStreamReader>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <functional>

namespace {

enum class TColumnKind { Integer, Float, DateTime, Other };

// Judges by the column's declared type, not by a value, so one decision holds for every row.
TColumnKind KindOf(const QSqlField& field)
{
  if (IsIntegerType(field.metaType().id()))
    return TColumnKind::Integer;
  switch (field.metaType().id()) {
  case QMetaType::Float:
  case QMetaType::Double: return TColumnKind::Float;
  case QMetaType::QDate:
  case QMetaType::QTime:
  case QMetaType::QDateTime: return TColumnKind::DateTime;
  default: return TColumnKind::Other;
  }
}

// A column value as the variables hold it: whole numbers, floating-point numbers and date-times of
// their kind, everything else raw. NULL stays NULL whatever the kind.
QVariant ValueOf(const QVariant& raw, TColumnKind kind)
{
  if (raw.isNull())
    return QVariant();
  switch (kind) {
  case TColumnKind::Integer: return raw.toLongLong();
  case TColumnKind::Float: return raw.toDouble();
  case TColumnKind::DateTime:
    if (raw.metaType().id() == QMetaType::QDate)
      return QDateTime(raw.toDate(), QTime(0, 0));
    // A QTime variant does not convert to QDateTime by itself, so it needs a day; a fixed one
    // keeps times comparable with each other.
    if (raw.metaType().id() == QMetaType::QTime)
      return QDateTime(QDate(1899, 12, 30), raw.toTime()); // the day count's origin
    return raw.toDateTime();
  case TColumnKind::Other: return raw;
  }
  return raw;
}

// What a variable computes over the rows; any other name keeps the first row's value.
enum class TVarFunction { First, Last, Min, Max };

// The comparison is exact and relies on ParseVars having lower-cased the name.
TVarFunction VarFunctionOf(const QString& name)
{
  if (name == QLatin1String("last"))
    return TVarFunction::Last;
  if (name == QLatin1String("min"))
    return TVarFunction::Min;
  if (name == QLatin1String("max"))
    return TVarFunction::Max;
  return TVarFunction::First;
}

// A row after the first one.
void Update(TXMLVar& var, TVarFunction function, const QVariant& value)
{
  if (function == TVarFunction::Last) {
    // "last" means the last value that is not NULL: 5, 7, NULL gives 7.
    if (!value.isNull())
      var.value = value;
    return;
  }
  if (function == TVarFunction::First)
    return;
  // A leading NULL gives way to the next row's value, otherwise it would block the comparison
  // below for good.
  if (var.value.isNull()) {
    var.value = value;
    return;
  }
  if (value.isNull())
    return;
  // Values that cannot be ordered, such as NaN, match neither case and leave the held value in
  // place; equal values do too.
  const QPartialOrdering order = QVariant::compare(var.value, value);
  if ((function == TVarFunction::Min && order == QPartialOrdering::Greater)
      || (function == TVarFunction::Max && order == QPartialOrdering::Less))
    var.value = value;
}

// A number with at least two and at most four decimals, "." as separator.
QString FloatText(double value)
{
  // 1.5 becomes "1.5000" and loses zeros until two decimals remain: "1.50". 1.2345 ends in no zero
  // and stays.
  QString text = QString::number(value, 'f', 4);
  while (text.endsWith(QLatin1Char('0')) && text.indexOf(QLatin1Char('.')) < text.size() - 3)
    text.chop(1);
  // A tiny negative such as -0.00001 rounds to "-0.0000" and is cut to "-0.00"; the sign is
  // dropped.
  return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

// Text counts as a number when it parses completely with "." as decimal separator: " 12.5 " does,
// "12,5" does not. `number` is meaningful only when the result is true.
bool IsNumber(const QVariant& value, double& number)
{
  const int type = value.metaType().id();
  if (type == QMetaType::QString) {
    bool ok = false;
    number = value.toString().trimmed().toDouble(&ok);
    return ok;
  }
  // Ruled out by type because a Bool would convert to 0 or 1 and be printed as a number.
  if (type == QMetaType::QDate || type == QMetaType::QTime || type == QMetaType::QDateTime || type == QMetaType::Bool)
    return false;
  bool ok = false;
  number = value.toDouble(&ok);
  return ok;
}

// Computes the variables over the rows that `next` delivers one after the other (nullptr after the
// last). Only the first row sets a variable that keeps the first value: the rows after it are read
// for the others alone, and not at all when there are none.
void Compute(std::vector<TXMLVar>& vars, const QSqlRecord& columns, const std::function<const QSqlRecord*()>& next)
{
  // Three lists parallel to `vars`, filled before the first row is fetched, so an unknown field
  // raises its error without any row being read. The column lookup ignores case, which lets the
  // lower-cased field names match.
  std::vector<int> index;
  std::vector<TColumnKind> kinds;
  std::vector<TVarFunction> functions;
  for (const TXMLVar& var : vars) {
    const int i = columns.indexOf(var.field);
    if (i < 0)
      throw ENoxError(QStringLiteral("Feld \"%1\" nicht gefunden.").arg(var.field));
    index.push_back(i);
    kinds.push_back(KindOf(columns.field(i)));
    functions.push_back(VarFunctionOf(var._function));
  }
  const QSqlRecord* row = next();
  if (!row) { // no rows: nothing was read, every value is NULL
    for (TXMLVar& var : vars)
      var.value = QVariant();
    return;
  }
  std::vector<size_t> everyRow;
  for (size_t v = 0; v < vars.size(); ++v) {
    vars[v].value = ValueOf(row->value(index[v]), kinds[v]);
    if (functions[v] != TVarFunction::First)
      everyRow.push_back(v);
  }
  if (everyRow.empty())
    return;
  // `row` is used up before the next call, since the callback may reuse the same record for each
  // row.
  while ((row = next()) != nullptr)
    for (const size_t v : everyRow)
      Update(vars[v], functions[v], ValueOf(row->value(index[v]), kinds[v]));
}

} // namespace

std::vector<TXMLVar> TGRIMVarList::ParseVars(const QString& aTemplate)
{
  std::vector<TXMLVar> vars;
  QXmlStreamReader xml(aTemplate);
  int depth = 0;
  bool inVars = false;
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      ++depth;
      // Only the root element decides: under another root nothing is declared, and elements nested
      // deeper than its direct children are ignored.
      if (depth == 1)
        inVars = xml.name() == QLatin1String("vars");
      if (depth != 2 || !inVars)
        continue;
      const QXmlStreamAttributes attributes = xml.attributes();
      const char* const required[] = {"name", "field", "function", "type"};
      if (!std::all_of(std::begin(required), std::end(required),
                       [&](const char* a) { return attributes.hasAttribute(QLatin1String(a)); }))
        continue; // a declaration lacking an attribute declares nothing
      TXMLVar var;
      var.name = attributes.value(QLatin1String("name")).toString().trimmed().toLower();
      var.field = attributes.value(QLatin1String("field")).toString().trimmed().toLower();
      var._function = attributes.value(QLatin1String("function")).toString().toLower();
      var.typestring = attributes.value(QLatin1String("type")).toString().toLower();
      // Holds an empty string rather than nothing, so isNull() is false and "not computed yet"
      // stays distinct from NULL.
      var.value = QString();
      vars.push_back(std::move(var));
    } else if (token == QXmlStreamReader::EndElement) {
      --depth;
    }
  }
  // The loop also ends on a syntax error, so this check must follow it; variables read up to that
  // point are discarded with the exception.
  if (xml.hasError())
    throw ENoxError(QStringLiteral("Die Variablen sind kein gültiges XML (Zeile %1, Spalte %2): %3")
                        .arg(xml.lineNumber())
                        .arg(xml.columnNumber())
                        .arg(xml.errorString()));
  return vars;
}

void TGRIMVarList::InitVars(const QString& aTemplate, QSqlQuery& query)
{
  // Cleared before parsing, so a malformed declaration leaves an empty list and not the values of
  // the previous run.
  fVars.clear();
  fVars = ParseVars(aTemplate);
  if (fVars.empty())
    return;
  bool started = false;
  QSqlRecord row;
  try {
    Compute(fVars, query.record(), [&]() -> const QSqlRecord* {
      // Starts with first(), not next(), so rows are counted from the top wherever the caller left
      // the query. Going back like this, and reading again afterwards, needs a query that is not
      // forward-only.
      const bool more = started ? query.next() : query.first();
      started = true;
      if (!more)
        return nullptr;
      // The record lives outside the callback, so the returned pointer stays valid until the next
      // call overwrites it.
      row = query.record();
      return &row;
    });
  } catch (...) {
    // The rewind applies on failure too, so a caller that catches the error finds the query before
    // its first row.
    query.seek(QSql::BeforeFirstRow);
    throw;
  }
  query.seek(QSql::BeforeFirstRow);
}

void TGRIMVarList::InitVars(const QString& aTemplate, const QSqlRecord& columns, const QList<QSqlRecord>& rows)
{
  fVars.clear();
  fVars = ParseVars(aTemplate);
  if (fVars.empty())
    return;
  qsizetype i = 0;
  // Hands out pointers into `rows` without copying; the list must stay unchanged during the call.
  Compute(fVars, columns, [&]() { return i < rows.size() ? &rows.at(i++) : nullptr; });
}

QString TGRIMVarList::GetVarValue(const QString& namestring) const
{
  const QString name = namestring.trimmed().toLower();
  // With duplicate names the first declaration wins.
  for (const TXMLVar& var : fVars)
    if (var.name == name)
      return var.value.isNull() ? QString() : FormatVarValue(var.value, var.typestring);
  return QString();
}

// `typestring` is compared exactly and must be lower case. A value that does not fit its type,
// such as a date declared "integer" or unparsable text declared "float", falls through to the
// general text form at the end.
QString TGRIMVarList::FormatVarValue(const QVariant& value, const QString& typestring)
{
  if (value.isNull())
    return QString();
  const int type = value.metaType().id();
  const bool isDateTime = type == QMetaType::QDateTime || type == QMetaType::QDate || type == QMetaType::QTime;
  double number = 0;
  if (typestring == QLatin1String("integer")) {
    // Whole numbers skip the detour through double, which would lose digits above 2^53:
    // 9007199254740993 would end in 2.
    if (type == QMetaType::LongLong || type == QMetaType::Int)
      return QString::number(value.toLongLong());
    // Fractions are rounded, not cut: 12.6 or the text "12.6" gives "13".
    if (IsNumber(value, number))
      return QString::number(qRound64(number));
  } else if (typestring == QLatin1String("float")) {
    if (IsNumber(value, number))
      return FloatText(number);
  } else if (isDateTime) {
    // Repeats the widening of plain dates and times because this static method can also be given
    // values that did not pass through the computation.
    const QDateTime dateTime = type == QMetaType::QTime   ? QDateTime(QDate(1899, 12, 30), value.toTime())
                               : type == QMetaType::QDate ? QDateTime(value.toDate(), QTime(0, 0))
                                                          : value.toDateTime();
    if (typestring == QLatin1String("date"))
      return dateTime.toString(QStringLiteral("yyyy-MM-dd"));
    if (typestring == QLatin1String("datetime"))
      return dateTime.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    if (typestring == QLatin1String("time"))
      return dateTime.toString(QStringLiteral("HH:mm:ss"));
  }
  return FieldAsString(value);
}
