#include "documents/engine/GRIMStatement.h"

#include "framework/db/noxFunctions.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QHash>

namespace {

const QString filterMarker = QStringLiteral("[filter]");
const QString paramPrefix = QStringLiteral("[filter.");

bool IsIdentifierChar(QChar c)
{
  return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Whether the text ends where a condition may follow without a joining operator: after WHERE, AND,
// OR, NOT, ON, HAVING, an opening parenthesis, or at its beginning.
bool EndsOpen(const QString& text)
{
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty() || trimmed.endsWith(QLatin1Char('(')))
    return true;
  qsizetype start = trimmed.size();
  while (start > 0 && IsIdentifierChar(trimmed.at(start - 1)))
    --start;
  const QString word = trimmed.mid(start).toUpper();
  return word == QLatin1String("WHERE") || word == QLatin1String("AND") || word == QLatin1String("OR")
         || word == QLatin1String("NOT") || word == QLatin1String("ON") || word == QLatin1String("HAVING");
}

// The placeholder "[filter.<name>]" at `pos`: its length, and its name; 0 when none starts there.
qsizetype ParamAt(const QString& sql, qsizetype pos, QString& name)
{
  if (sql.mid(pos, paramPrefix.size()).compare(paramPrefix, Qt::CaseInsensitive) != 0)
    return 0;
  const qsizetype close = sql.indexOf(QLatin1Char(']'), pos + paramPrefix.size());
  if (close < 0)
    return 0;
  name = sql.mid(pos + paramPrefix.size(), close - pos - paramPrefix.size());
  return close + 1 - pos;
}

// Walks the statement and tells for each position whether it lies in a quoted literal (and in an
// E'' one, where backslashes escape), so placeholders can be filled to suit where they stand.
// Comments are copied as they are: an apostrophe in one does not start a literal.
class TLiteralScanner
{
public:
  explicit TLiteralScanner(const QString& sql) : fSql(sql) {}

  enum TState { Code, Literal, EscapeLiteral, DollarLiteral, LineComment, BlockComment };

  // Consumes the text at `pos` that is not a placeholder: appends it to `out` and returns how many
  // characters it took.
  qsizetype Copy(qsizetype pos, QString& out)
  {
    const QChar c = fSql.at(pos);
    const QChar next = pos + 1 < fSql.size() ? fSql.at(pos + 1) : QChar();
    switch (fState) {
    case Code:
      if (c == QLatin1Char('\'')) {
        const bool escaped = pos > 0 && (fSql.at(pos - 1) == QLatin1Char('E') || fSql.at(pos - 1) == QLatin1Char('e'))
                             && (pos < 2 || !IsIdentifierChar(fSql.at(pos - 2)));
        fState = escaped ? EscapeLiteral : Literal;
      } else if (c == QLatin1Char('$') && (pos == 0 || !IsIdentifierChar(fSql.at(pos - 1)))) {
        const QString tag = DollarTagAt(pos);
        if (!tag.isEmpty()) {
          fState = DollarLiteral;
          fTag = tag;
          out += tag;
          return tag.size();
        }
      } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
        fState = LineComment;
      } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
        fState = BlockComment;
        out += c;
        out += next;
        return 2;
      }
      break;
    case Literal:
    case EscapeLiteral:
      if (fState == EscapeLiteral && c == QLatin1Char('\\') && !next.isNull()) {
        out += c;
        out += next;
        return 2;
      }
      if (c == QLatin1Char('\'')) {
        if (next == QLatin1Char('\'')) {
          out += c;
          out += next;
          return 2;
        }
        fState = Code;
      }
      break;
    case DollarLiteral:
      if (fSql.mid(pos, fTag.size()) == fTag) {
        fState = Code;
        out += fTag;
        return fTag.size();
      }
      break;
    case LineComment:
      if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
        fState = Code;
      break;
    case BlockComment:
      if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
        fState = Code;
        out += c;
        out += next;
        return 2;
      }
      break;
    }
    out += c;
    return 1;
  }

  TState State() const { return fState; }
  // The tag that ends the dollar-quoted literal the scanner is in ("$$", "$name$").
  const QString& Tag() const { return fTag; }

private:
  // "$$" or "$name$" at `pos`; empty when the dollar starts no literal there ("$1").
  QString DollarTagAt(qsizetype pos) const
  {
    qsizetype end = pos + 1;
    while (end < fSql.size() && IsIdentifierChar(fSql.at(end)) && !(end == pos + 1 && fSql.at(end).isDigit()))
      ++end;
    if (end < fSql.size() && fSql.at(end) == QLatin1Char('$'))
      return fSql.mid(pos, end + 1 - pos);
    return QString();
  }

  const QString& fSql;
  TState fState = Code;
  QString fTag;
};

// The value as it is written in place of a placeholder standing where the scanner is.
QString FillIn(const QString& value, const QString& name, const TLiteralScanner& scanner)
{
  switch (scanner.State()) {
  case TLiteralScanner::Code: return QuotedStr(value);
  case TLiteralScanner::Literal: {
    QString inner = value;
    inner.remove(QChar(0));
    return inner.replace(QLatin1Char('\''), QLatin1String("''"));
  }
  case TLiteralScanner::EscapeLiteral: {
    QString inner = value;
    inner.remove(QChar(0));
    inner.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    return inner.replace(QLatin1Char('\''), QLatin1String("''"));
  }
  case TLiteralScanner::DollarLiteral: {
    // Such a literal has no escape: a value holding its closing tag cannot be put in.
    if (value.contains(scanner.Tag()))
      throw ENoxError(QStringLiteral("Der Wert des Filterkriteriums \"%1\" kann an dieser Stelle der Abfrage nicht "
                                     "eingesetzt werden.")
                          .arg(name));
    QString inner = value;
    return inner.remove(QChar(0));
  }
  default: return QString(); // comments keep their placeholders
  }
}

} // namespace

void TGRIMStatement::Split()
{
  SplitSQL(SQL, SQLSelect, SQLWhere, SQLOrderBy, SQLGroupBy);
}

QString MergeSQL(const QString& aSQL, const QString& aSQLSelect, const QString& aSQLWhere, const QString& aSQLOrderBy)
{
  QString statement;
  QString where;
  QString orderBy;
  QString groupBy;
  SplitSQL(aSQL, statement, where, orderBy, groupBy);

  QString sql = aSQLSelect.isEmpty() ? statement : aSQLSelect;
  sql += QLatin1Char(' ') + (aSQLWhere.isEmpty() ? where : CombineWhere(where, aSQLWhere));
  sql += groupBy;
  sql += QLatin1Char(' ') + (aSQLOrderBy.isEmpty() ? orderBy : aSQLOrderBy);
  return sql;
}

QString WithoutLeadingWhere(const QString& condition)
{
  const QString text = condition.trimmed();
  if (text.size() >= 5 && text.left(5).compare(QLatin1String("where"), Qt::CaseInsensitive) == 0
      && (text.size() == 5 || !IsIdentifierChar(text.at(5))))
    return text.mid(5).trimmed();
  return text;
}

bool HasFilterMarker(const QString& sql)
{
  return sql.contains(filterMarker, Qt::CaseInsensitive);
}

QString ReplaceFilterMarker(const QString& sql, const QString& dialogWhere)
{
  const QString condition = WithoutLeadingWhere(dialogWhere);
  QString result;
  qsizetype from = 0;
  for (qsizetype pos = sql.indexOf(filterMarker, 0, Qt::CaseInsensitive); pos >= 0;
       pos = sql.indexOf(filterMarker, from, Qt::CaseInsensitive)) {
    result += sql.mid(from, pos - from);
    result += QLatin1Char(' ');
    // A marker behind a complete condition ("WHERE 1=1 [filter]") is joined to it with AND.
    if (!condition.isEmpty() && !EndsOpen(result))
      result += QStringLiteral("AND ");
    result += condition;
    from = pos + filterMarker.size();
  }
  return result + sql.mid(from);
}

QStringList FilterParamNames(const QString& sql)
{
  QStringList names;
  qsizetype pos = sql.indexOf(paramPrefix, 0, Qt::CaseInsensitive);
  while (pos >= 0) {
    QString name;
    const qsizetype length = ParamAt(sql, pos, name);
    if (length == 0)
      break; // no closing bracket further on
    if (!names.contains(name, Qt::CaseInsensitive))
      names << name;
    pos = sql.indexOf(paramPrefix, pos + length, Qt::CaseInsensitive);
  }
  return names;
}

QString ReplaceFilterParams(const QString& sql, const std::function<QString(const QString& name)>& valueOf)
{
  QHash<QString, QString> values; // asked once per name, any case
  for (const QString& name : FilterParamNames(sql))
    values.insert(name.toLower(), valueOf(name));

  QString result;
  result.reserve(sql.size());
  TLiteralScanner scanner(sql);
  qsizetype pos = 0;
  while (pos < sql.size()) {
    const TLiteralScanner::TState state = scanner.State();
    QString name;
    const qsizetype length =
        state == TLiteralScanner::LineComment || state == TLiteralScanner::BlockComment ? 0 : ParamAt(sql, pos, name);
    const QString value = length > 0 ? values.value(name.toLower()) : QString();
    if (length > 0 && !value.isEmpty()) {
      result += FillIn(value, name, scanner);
      pos += length;
    } else {
      pos += scanner.Copy(pos, result);
    }
  }
  return result;
}
