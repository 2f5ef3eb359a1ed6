/*
 * Turns the rows of an export query and an XML layout into an XLSX workbook. The layout is parsed
 * into a tree, a short field list is expanded into a full layout if asked for, and header, data
 * and footer are compiled once into cell specs. TFlexcellRun then walks the records in order,
 * fills a workbook model sheet by sheet and block by block, and hands it over for saving at the
 * very end. Formulas, names and column widths depend on rows already written, so they are settled
 * at the end of a block or sheet. Layout mistakes are raised as ENoxError before the save.
 */
#include "documents/outputs/FlexcellDataUnit.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/XlsxNewWorkbook.h"
#include "documents/outputs/XlsxTemplateWorkbook.h"
#include "framework/db/noxWaitCursor.h"
#include "framework/export/XLSXExport.h"
#include "framework/util/noxMetaTypes.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QHash>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlField>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <optional>

// ---------------------------------------------------------------------------------------------
// The layout document

const TLayoutElement* TLayoutElement::Child(QStringView name) const
{
  // The first match wins, so later siblings of the same name are out of reach here; Run therefore
  // uses the first "worksheet" and leaves further ones aside.
  for (const TLayoutElement& child : Children)
    if (child.Name == name)
      return &child;
  return nullptr;
}

// The pointer leads into Children: adding another child to the same parent may move the element
// and leave the pointer dangling.
TLayoutElement* TLayoutElement::Child(QStringView name)
{
  // as_const picks the const overload; without it this method would call itself without end.
  // Casting the const away is allowed because the object itself is not const here.
  return const_cast<TLayoutElement*>(std::as_const(*this).Child(name));
}

// Tells an absent attribute from an empty one, which Attribute() cannot: both come back as an
// empty string. Content() and the `format` switch in ExportXLSX depend on the difference.
bool TLayoutElement::HasAttribute(QStringView name) const
{
  return std::any_of(Attributes.begin(), Attributes.end(), [&](const auto& a) { return a.first == name; });
}

QString TLayoutElement::Attribute(QStringView name) const
{
  for (const auto& [key, value] : Attributes)
    if (key == name)
      return value;
  return QString();
}

// Replaces the value in place, so names stay unique and the order of the attributes is kept.
void TLayoutElement::SetAttribute(const QString& name, const QString& value)
{
  for (auto& [key, old] : Attributes)
    if (key == name) {
      old = value;
      return;
    }
  Attributes.emplace_back(name, value);
}

// The reference holds until the same parent gets another child, which may move the earlier ones.
// Finish with a direct child, or go down to its descendants, before adding its sibling.
TLayoutElement& TLayoutElement::Add(const QString& name)
{
  TLayoutElement& child = Children.emplace_back();
  child.Name = name;
  return child;
}

// Returns a nameless document node whose child is the root element, hence the callers'
// Child("template") as the first step.
TLayoutElement TLayoutElement::Parse(const QString& xml)
{
  // Blank input would otherwise end as a parser message about a premature end, which says nothing
  // about the template lacking a layout.
  if (xml.trimmed().isEmpty())
    throw ENoxError(QStringLiteral("Die Vorlage hat kein XLSX-Layout."));
  TLayoutElement document;
  // only the open elements are held: a new child may move its earlier siblings, never an ancestor
  std::vector<TLayoutElement*> open{&document};
  QXmlStreamReader reader(xml);
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
    case QXmlStreamReader::StartElement: {
      // Elements lose a namespace prefix (name()), attributes keep theirs (qualifiedName()), so
      // lookups of prefixed attributes need the prefix.
      TLayoutElement& element = open.back()->Add(reader.name().toString());
      // Appending without SetAttribute's search is enough: the reader rejects an element that
      // repeats an attribute name.
      for (const QXmlStreamAttribute& attribute : reader.attributes())
        element.Attributes.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
      open.push_back(&element);
      break;
    }
    // The reader reports an end only for a start it has reported, so the document node at the
    // bottom of the stack is not popped.
    case QXmlStreamReader::EndElement: open.pop_back(); break;
    // Text can arrive in several pieces, for instance around a child element, so it is appended.
    // With one entry on the stack no element is open, and blank space outside the root is dropped.
    case QXmlStreamReader::Characters:
      if (open.size() > 1)
        open.back()->Text += reader.text();
      break;
    default: break;
    }
  }
  // atEnd() is also true after an error, so the loop ends on broken XML as it does on good XML;
  // this check tells the two apart.
  if (reader.hasError())
    throw ENoxError(QStringLiteral("Das XLSX-Layout ist kein gültiges XML (Zeile %1, Spalte %2): %3")
                        .arg(reader.lineNumber())
                        .arg(reader.columnNumber())
                        .arg(reader.errorString()));
  return document;
}

namespace {

// ---------------------------------------------------------------------------------------------
// Values, kinds and number formats

const QString kFormatInteger = QStringLiteral("#,##0");
// At least one decimal and at most five: 2 shows as 2,0 and 1234,25 as 1.234,25 in a German Excel.
// The codes themselves use the file format's notation, comma for groups and point for decimals.
const QString kFormatFloat = QStringLiteral("#,##0.0####");
// The blank is escaped and the euro sign quoted, so both are literals; ShapeOf counts them as two
// extra characters.
const QString kFormatCurrency = QStringLiteral("#,##0.00\\ \"€\"");
const QString kFormatDate = QStringLiteral("DD.MM.YYYY");
const QString kFormatDateTime = QStringLiteral("DD.MM.YYYY hh:mm:ss");
const QString kFormatTime = QStringLiteral("hh:mm:ss");
const QString kFormatPercent = QStringLiteral("0.00%");
// Marks the cell as text, so Excel also keeps a value typed over it later as text.
const QString kFormatText = QStringLiteral("@");

// The sheet limits of the XLSX format: rows, columns and characters in a cell. Exceeding them is
// raised as an error, not cut off.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
constexpr int kMaxCellText = 32767;
// In points. Widths are expressed relative to this size, and rows with a larger font get an
// explicit height.
constexpr double kDefaultFontSize = 11;

// Decides how a value is converted and which number format it gets by default. Number is a
// single-precision column: written as a number like Float, but without a default format. Guid is
// written as text.
enum class TFieldKind { Integer, Boolean, Float, Currency, Date, Time, DateTime, Number, Guid, Text };

TFieldKind FlexcellKindOf(const QSqlField& field)
{
  const int type = field.metaType().id();
  if (IsIntegerType(type))
    return TFieldKind::Integer;
  // A type without a case of its own becomes Text, so an unfamiliar column is exported through its
  // string form instead of failing.
  switch (type) {
  case QMetaType::Bool: return TFieldKind::Boolean;
  // amounts are numeric(18,2) columns: two decimals declared
  case QMetaType::Double: return field.precision() == 2 ? TFieldKind::Currency : TFieldKind::Float;
  case QMetaType::Float: return TFieldKind::Number;
  case QMetaType::QDate: return TFieldKind::Date;
  case QMetaType::QTime: return TFieldKind::Time;
  case QMetaType::QDateTime: return TFieldKind::DateTime;
  case QMetaType::QUuid: return TFieldKind::Guid;
  default: return TFieldKind::Text;
  }
}

// No value means the cell gets no number format from its field. That differs from Text, which sets
// "@" explicitly.
std::optional<QString> DefaultFormat(TFieldKind kind)
{
  switch (kind) {
  case TFieldKind::Integer: return kFormatInteger;
  case TFieldKind::Float: return kFormatFloat;
  case TFieldKind::Currency: return kFormatCurrency;
  case TFieldKind::Date: return kFormatDate;
  case TFieldKind::Time: return kFormatTime;
  case TFieldKind::DateTime: return kFormatDateTime;
  case TFieldKind::Boolean:
  case TFieldKind::Number: return std::nullopt;
  case TFieldKind::Guid:
  case TFieldKind::Text: return kFormatText;
  }
  return std::nullopt;
}

// The keyword of a field in the default layout.
QString KindKeyword(TFieldKind kind)
{
  // Coarser than the kinds: amounts become "float", so a generated column shows 1234,50 as 1.234,5
  // without the euro sign, and dates become "datetime". A `format` attribute on the field
  // overrides this.
  switch (kind) {
  case TFieldKind::Integer: return QStringLiteral("integer");
  case TFieldKind::Float:
  case TFieldKind::Currency:
  case TFieldKind::Number: return QStringLiteral("float");
  case TFieldKind::Date:
  case TFieldKind::DateTime: return QStringLiteral("datetime");
  case TFieldKind::Time: return QStringLiteral("time");
  default: return QStringLiteral("text");
  }
}

// The number format a `format` keyword stands for; any other text is the number format itself.
QString KeywordFormat(const QString& keyword, bool& isDate)
{
  // Trimming and lower case serve the comparison alone; an unknown keyword is returned untouched,
  // because case and blanks matter in a number format. isDate is set for "date" and not for
  // "datetime", since WriteCell cuts the time of day off for it.
  const QString key = keyword.trimmed().toLower();
  isDate = key == QLatin1String("date");
  if (key == QLatin1String("integer"))
    return kFormatInteger;
  if (key == QLatin1String("float"))
    return kFormatFloat;
  if (key == QLatin1String("currency"))
    return kFormatCurrency;
  if (isDate)
    return kFormatDate;
  if (key == QLatin1String("datetime"))
    return kFormatDateTime;
  if (key == QLatin1String("time"))
    return kFormatTime;
  if (key == QLatin1String("percent"))
    return kFormatPercent;
  if (key == QLatin1String("text"))
    return kFormatText;
  return keyword;
}

// Day zero of the spreadsheet's serial dates. With this base 01.03.1900 is 61 and 01.01.2024 is
// 45292, as in Excel; Excel counts a 29.02.1900 that did not exist, so dates before March 1900 are
// one day off from its display.
const qint64 kSerialZero = QDate(1899, 12, 30).toJulianDay();

double DaySerial(const QDate& date)
{
  return static_cast<double>(date.toJulianDay() - kSerialZero);
}

// The fraction of a day: 06:00 is 21600000 / 86400000 = 0.25.
double TimeSerial(const QTime& time)
{
  return time.msecsSinceStartOfDay() / 86400000.0;
}

// Takes date and time as the value holds them, without a time zone conversion: 01.01.2024 06:00
// becomes 45292.25.
double DateTimeSerial(const QDateTime& moment)
{
  return DaySerial(moment.date()) + TimeSerial(moment.time());
}

// Quotes in each case, which names with blanks need, and doubles an apostrophe inside: O'Neil
// becomes 'O''Neil'.
QString QuotedSheet(const QString& sheet)
{
  QString quoted = sheet;
  quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// An absolute reference as defined names need it; column 3, row 5 of Tabelle1 gives
// 'Tabelle1'!$C$5. Columns and rows count from 1.
QString CellReference(const QString& sheet, int column, int row)
{
  return QuotedSheet(sheet) + QStringLiteral("!$") + SheetColumnLetters(column) + QLatin1Char('$')
         + QString::number(row);
}

// The wording of a cell for error messages. The sheet name is filled in last, so a "%1" inside it
// is not taken for a placeholder.
QString CellPlace(const QString& sheet, int column, int row)
{
  return QStringLiteral("%1%2 des Arbeitsblatts \"%3\"").arg(SheetColumnLetters(column)).arg(row).arg(sheet);
}

// A typed cell input as a German spreadsheet reads it: "=" starts a formula, "'" keeps the rest as
// text, German numbers (1.234,5), percentages, dates (31.01.2024), times and WAHR/FALSCH become
// values with their number format; everything else is text.
struct TTypedInput
{
  TSheetValue Value;
  // Empty when the input implies no format; Cell() then leaves the format of the field in place.
  std::optional<QString> Format;
};

// Two-digit years split at 30: "29" is 2029, "30" is 1930. A day that does not exist, such as
// 31.02.2024, gives no value, and TypedInput then treats the input as text.
std::optional<QDate> GermanDate(const QString& day, const QString& month, const QString& year)
{
  int y = year.toInt();
  if (year.size() == 2)
    y += y < 30 ? 2000 : 1900;
  const QDate date(y, month.toInt(), day.toInt());
  return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

TTypedInput TypedInput(const QString& text)
{
  if (text.isEmpty())
    return {};
  // Tested before everything else, so '=A1 and '007 reach the cell as the texts =A1 and 007.
  if (text.startsWith(QLatin1Char('\'')))
    return {text.mid(1), std::nullopt};
  // A lone "=" stays text. The sign must be the very first character, as the untrimmed text is
  // tested.
  if (text.size() > 1 && text.startsWith(QLatin1Char('=')))
    return {TSheetFormula{text.mid(1).trimmed()}, std::nullopt};
  const QString input = text.trimmed();
  if (input.compare(QLatin1String("WAHR"), Qt::CaseInsensitive) == 0)
    return {true, std::nullopt};
  if (input.compare(QLatin1String("FALSCH"), Qt::CaseInsensitive) == 0)
    return {false, std::nullopt};
  // A dot counts only before groups of exactly three digits: "1.234" is 1234, while "1.5" matches
  // neither this nor the date pattern and stays text.
  static const QRegularExpression number(QStringLiteral(R"(^([+-]?)(\d{1,3}(?:\.\d{3})+|\d+)(?:,(\d+))?(%?)$)"));
  if (const QRegularExpressionMatch m = number.match(input); m.hasMatch()) {
    QString digits = m.captured(2).remove(QLatin1Char('.'));
    if (m.capturedLength(3) > 0)
      digits += QLatin1Char('.') + m.captured(3);
    double value = digits.toDouble();
    if (m.captured(1) == QLatin1String("-"))
      value = -value;
    if (m.capturedLength(4) == 0)
      return {value, std::nullopt};
    // Percentages are stored as fractions: "-12,5%" becomes -0.125 with two decimals in the
    // format, "12%" becomes 0.12 with none.
    return {value / 100, m.capturedLength(3) > 0 ? QStringLiteral("0.00%") : QStringLiteral("0%")};
  }
  static const QRegularExpression date(
      QStringLiteral(R"(^(\d{1,2})\.(\d{1,2})\.(\d{4}|\d{2})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?$)"));
  if (const QRegularExpressionMatch m = date.match(input); m.hasMatch()) {
    const std::optional<QDate> day = GermanDate(m.captured(1), m.captured(2), m.captured(3));
    // Without a time part the value is a whole day: "31.01.2024" gives 45322.
    if (day && m.capturedLength(4) == 0)
      return {DaySerial(*day), kFormatDate};
    // Missing seconds give an empty capture, which toInt() reads as 0. An impossible time such as
    // 25:00 is invalid, and the whole input falls through to text.
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (day && time.isValid())
      return {DaySerial(*day) + TimeSerial(time),
              m.capturedLength(6) > 0 ? kFormatDateTime : QStringLiteral("DD.MM.YYYY hh:mm")};
  }
  // A time alone is a fraction below 1: "7:05" is 425 of 1440 minutes, about 0.295. "24:00" is not
  // a valid QTime and stays text.
  static const QRegularExpression clock(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?$)"));
  if (const QRegularExpressionMatch m = clock.match(input); m.hasMatch()) {
    const QTime time(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (time.isValid())
      return {TimeSerial(time), m.capturedLength(3) > 0 ? kFormatTime : QStringLiteral("hh:mm")};
  }
  // Hands back the original, not the trimmed input, so blanks around a text are kept.
  return {text, std::nullopt};
}

// There is no formula parser: a formula goes into the workbook as its text. What is checked is what
// would make the file unreadable: brackets and quotes that do not pair up, and placeholders left.
void CheckFormula(const QString& formula, const QString& place)
{
  if (formula.trimmed().isEmpty())
    throw ENoxError(QStringLiteral("Die Formel in Zelle %1 ist leer.").arg(place));
  // Open brackets, innermost last; a closing one must match the last, so "(]" fails at once.
  std::vector<QChar> brackets;
  // The quote character currently open, null outside quotes.
  QChar quote;
  bool balanced = true;
  for (qsizetype i = 0; i < formula.size() && balanced; ++i) {
    const QChar c = formula.at(i);
    // Inside quotes brackets are plain characters, as in "(" & A1 or in the sheet name 'Lager
    // (alt)'. The other kind of quote is ordinary there too.
    if (!quote.isNull()) {
      if (c == quote) {
        if (i + 1 < formula.size() && formula.at(i + 1) == quote)
          ++i; // a doubled quote stands for itself
        else
          quote = QChar();
      }
      continue;
    }
    if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
      quote = c;
    } else if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
      brackets.push_back(c);
    } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
      const QChar opening = c == QLatin1Char(')')   ? QLatin1Char('(')
                            : c == QLatin1Char(']') ? QLatin1Char('[')
                                                    : QLatin1Char('{');
      balanced = !brackets.empty() && brackets.back() == opening;
      if (balanced)
        brackets.pop_back();
    }
  }
  if (!balanced || !brackets.empty() || !quote.isNull())
    throw ENoxError(QStringLiteral("Die Formel \"=%1\" in Zelle %2 ist ungültig: Klammern oder Anführungszeichen "
                                   "sind nicht ausgeglichen.")
                        .arg(formula, place));
  // Catches a placeholder that ResolveFormulas does not know, and also those in a text starting
  // with "=", which is checked without any replacement. The pattern takes everything that starts
  // with "[#", so a table reference such as Tabelle[#All] is refused as well.
  static const QRegularExpression placeholder(QStringLiteral(R"(\[#[^\]]*\]?)"));
  if (const QRegularExpressionMatch m = placeholder.match(formula); m.hasMatch())
    throw ENoxError(QStringLiteral("Die Formel \"=%1\" in Zelle %2 enthält den Platzhalter \"%3\", der hier nicht "
                                   "aufgelöst wird.")
                        .arg(formula, place, m.captured(0)));
}

// A name Excel accepts for a range: a letter, "_" or "\" first, then letters, digits, "_" and ".",
// and nothing a cell reference could be.
void CheckRangeName(const QString& name)
{
  static const QRegularExpression allowed(QStringLiteral(R"(^[\p{L}_\\][\p{L}\p{N}_.]*$)"));
  // Names that read as cells are refused: Q1 and AB12 in the A1 style, R1C1, R or C in the other.
  // Tabelle1 passes, because more than three letters stand before the digit.
  static const QRegularExpression reference(QStringLiteral(R"(^([A-Za-z]{1,3}[0-9]+|[RrCc]|[Rr][0-9]*[Cc][0-9]*)$)"));
  if (name.size() > 255 || !allowed.match(name).hasMatch() || reference.match(name).hasMatch())
    throw ENoxError(
        QStringLiteral("Der Name \"%1\" im XLSX-Layout ist als Name eines Zellbereichs nicht zulässig.").arg(name));
}

// ---------------------------------------------------------------------------------------------
// Column widths: estimated from the texts, because the workbook library cannot fit columns.

// How a number format shows a number: how many decimals at least and at most, thousands groups,
// a percentage, the length of a date or time, and the characters around the digits.
struct TNumberShape
{
  int FixedLength = -1; // dates and times: the length of what they show
  bool Grouping = false;
  bool Percent = false;
  int MinDecimals = 0;
  int MaxDecimals = 10;
  // Signs shown besides digits, separators and a minus, such as "%" or a currency sign with its
  // blank.
  int Extra = 0;
  // No fixed pattern: ShownLength goes by the number itself and ignores the decimal limits.
  bool General = true;
};

// Reduces a format to what its display length depends on. The currency format gives grouping, two
// decimals and two extra characters.
TNumberShape ShapeOf(const std::optional<QString>& format)
{
  TNumberShape shape;
  if (!format || format->isEmpty() || format->compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
      || *format == kFormatText)
    return shape;
  shape.General = false;
  QString plain; // the format without quoted and escaped literals, which count as extra characters
  for (qsizetype i = 0; i < format->size(); ++i) {
    const QChar c = format->at(i);
    if (c == QLatin1Char('"')) {
      const qsizetype end = format->indexOf(QLatin1Char('"'), i + 1);
      const qsizetype stop = end < 0 ? format->size() : end;
      // The characters between the quotes; an unclosed quote runs to the end of the format.
      shape.Extra += static_cast<int>(stop - i - 1);
      i = stop;
    } else if (c == QLatin1Char('\\')) {
      ++shape.Extra;
      ++i;
    } else if (c == QLatin1Char(';')) {
      // What follows ";" is for negative numbers, zero and text; the first section stands for the
      // whole format.
      break;
    } else {
      plain += c;
    }
  }
  static const QRegularExpression dateLike(QStringLiteral("[dDmMyYhHsS]"));
  if (plain.contains(dateLike)) {
    // Date codes are about as long as what they show: DD.MM.YYYY is 10 characters, with hh:mm:ss
    // it is 19.
    shape.FixedLength = static_cast<int>(plain.size()) + shape.Extra;
    return shape;
  }
  shape.Grouping = plain.contains(QLatin1Char(','));
  shape.Percent = plain.contains(QLatin1Char('%'));
  const qsizetype point = plain.indexOf(QLatin1Char('.'));
  shape.MinDecimals = shape.MaxDecimals = 0;
  // "0" is a decimal always shown, "#" one shown if needed: "0.0####" gives at least 1 and at most
  // 5.
  if (point >= 0)
    for (qsizetype i = point + 1; i < plain.size(); ++i) {
      if (plain.at(i) == QLatin1Char('0'))
        ++shape.MinDecimals, ++shape.MaxDecimals;
      else if (plain.at(i) == QLatin1Char('#'))
        ++shape.MaxDecimals;
      else
        break;
    }
  for (const QChar c : plain)
    if (c != QLatin1Char('#') && c != QLatin1Char('0') && c != QLatin1Char(',') && c != QLatin1Char('.'))
      ++shape.Extra;
  return shape;
}

// The number of characters `value` shows in `shape`.
int ShownLength(double value, const TNumberShape& shape)
{
  if (shape.FixedLength >= 0)
    return shape.FixedLength;
  if (!std::isfinite(value))
    return 7;
  // Whole numbers below 1e11 count their digits and sign, -42 being 3; the bound also keeps the
  // cast to qint64 in range. Others are measured with at most 10 significant digits.
  if (shape.General) {
    if (value == std::floor(value) && std::fabs(value) < 1e11)
      return static_cast<int>(QByteArray::number(static_cast<qint64>(value)).size());
    return static_cast<int>(QByteArray::number(value, 'g', 10).size());
  }
  // Example with the currency format: 1234.5 has 4 digits, 1 group separator, a comma with 2
  // decimals and 2 extra characters, 10 in total, as in "1.234,50 €".
  double v = std::fabs(shape.Percent ? value * 100 : value);
  int decimals = shape.MinDecimals;
  double scaled = v * std::pow(10.0, decimals);
  // Adds optional decimals until the scaled value is whole or the limit is reached. 1.25 with
  // "0.0####" starts at 12.5, goes on to 125 and stops with two decimals. The tolerance absorbs
  // binary rounding, which would otherwise run to the limit.
  while (decimals < shape.MaxDecimals && std::fabs(scaled - std::round(scaled)) > 1e-6 * std::max(1.0, scaled)) {
    ++decimals;
    scaled *= 10;
  }
  // Rounded before the whole part is taken, because rounding can add a digit: 9.999 with two
  // decimals shows as 10,00, not as 9,99.
  const double whole = std::floor(std::round(scaled) / std::pow(10.0, decimals));
  // Below 1 one digit remains, the leading zero; log10(0) would have no finite result.
  const int digits = whole < 1 ? 1 : static_cast<int>(std::floor(std::log10(whole))) + 1;
  int length = digits + (value < 0 ? 1 : 0) + shape.Extra;
  if (shape.Grouping)
    length += (digits - 1) / 3;
  if (decimals > 0)
    length += 1 + decimals;
  return length;
}

// Widths in characters of the default font (the width of "0" in Calibri 11), times 1.1, with the
// cell's margin. Each character is measured once per font; without a GUI each counts as one.
class TWidthEstimator
{
public:
  TWidthEstimator()
  {
    // Font metrics need a QGuiApplication; in a console process the estimate falls back to
    // counting characters.
    fGui = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (fGui)
      fZero = QFontMetricsF(MakeFont(false, kDefaultFontSize)).horizontalAdvance(QLatin1Char('0'));
    // fZero is a divisor later, so a font without a usable width also switches to counting.
    if (fZero <= 0)
      fGui = false;
  }

  double Text(const QString& text, bool bold, double size)
  {
    // Zero without the margin: an empty text must not widen its column, and WriteCell skips widths
    // of 0.
    if (text.isEmpty())
      return 0;
    // Five characters in bold at 11 points: 5 × 1.07 = 5.35, and with factor and margin 6.585.
    if (!fGui)
      return Finish(static_cast<double>(text.size()) * Scale(bold, size));
    TFontCache& font = Font(bold, size);
    double advance = 0;
    for (const QChar c : text)
      advance += font.Advance(c);
    return Finish(advance / fZero);
  }

  // A number: digits are as wide as "0".
  double Digits(int length, bool bold, double size)
  {
    if (!fGui)
      return Finish(length * Scale(bold, size));
    // Measured in this font's zeros, then converted to zeros of the default font, the unit of the
    // column width.
    return Finish(length * Font(bold, size).Zero / fZero);
  }

private:
  struct TFontCache
  {
    explicit TFontCache(const QFont& font) : Metrics(font), Zero(Metrics.horizontalAdvance(QLatin1Char('0')))
    {
      // -1 means not measured yet; 0 cannot serve as the mark, since a character may have no
      // width.
      Latin.fill(-1);
    }
    // Each character is measured once; a text is as wide as its characters (kerning left aside).
    double Advance(QChar c)
    {
      const char16_t code = c.unicode();
      if (code < Latin.size()) {
        double& width = Latin[code];
        if (width < 0)
          width = Metrics.horizontalAdvance(c);
        return width;
      }
      const auto found = Other.constFind(code);
      if (found != Other.constEnd())
        return *found;
      // half of a character beyond the basic plane: together as wide as a digit
      const double width = c.isSurrogate() ? Zero / 2 : Metrics.horizontalAdvance(c);
      Other.insert(code, width);
      return width;
    }
    // Must be declared before Zero: members are initialised in declaration order, and Zero is
    // measured with Metrics.
    QFontMetricsF Metrics;
    double Zero;
    std::array<double, 256> Latin;
    QHash<char16_t, double> Other;
  };

  static QFont MakeFont(bool bold, double size)
  {
    // If Calibri is not installed Qt picks a substitute. Text and reference zero then come from
    // the same substitute, so the ratio remains usable.
    QFont font(QStringLiteral("Calibri"));
    font.setPointSizeF(size);
    font.setBold(bold);
    return font;
  }
  static double Scale(bool bold, double size) { return (bold ? 1.07 : 1.0) * size / kDefaultFontSize; }
  static double Finish(double characters) { return characters * 1.1 + 0.7; }

  TFontCache& Font(bool bold, double size)
  {
    const auto key = std::make_pair(bold, size);
    // Neighbouring cells mostly share a font, so the last one is tried before the map.
    if (fLast != nullptr && fLastKey == key)
      return *fLast;
    auto found = fFonts.find(key);
    if (found == fFonts.end())
      found = fFonts.emplace(key, std::make_unique<TFontCache>(MakeFont(bold, size))).first;
    fLastKey = key;
    fLast = found->second.get();
    return *fLast;
  }

  bool fGui = false;
  double fZero = 0;
  // The caches are held by pointer and not removed during the estimator's life, so fLast stays
  // valid as the map grows.
  std::map<std::pair<bool, double>, std::unique_ptr<TFontCache>> fFonts;
  std::pair<bool, double> fLastKey;
  TFontCache* fLast = nullptr;
};

// ---------------------------------------------------------------------------------------------
// The layout made ready for the rows: fields found, texts read, formats worked out once.

struct TCellSpec
{
  // Counted from 1, by the position of the cell in its layout row.
  int Column = 0;
  QString RangeName; // the `name` attribute: the cell joins the sheet's range of that name
  QString CellName;  // a `name` child: a name for this cell alone
  double Width = 0;  // characters; applied when > 0
  bool HasWidth = false;
  // Index into the query's fields; -1 when the cell shows no field.
  int Field = -1;
  TFieldKind Kind = TFieldKind::Text;
  QString FieldName;
  // Separate from the text itself, because an empty text also counts and replaces the field's
  // value.
  bool HasText = false;
  TTypedInput Text;
  // Measured once in Cell(), since the text is the same in every row written from this spec.
  double TextWidth = 0;
  bool HasFormula = false;
  QString Formula;
  // The format keyword was "date": WriteCell reduces the field's value to its whole day.
  bool DateKeyword = false;
  TSheetCellFormat Odd;  // the whole format on odd sheet rows
  TSheetCellFormat Even; // and on even ones
  // Derived from the final number format; it must be worked out again if that changes.
  TNumberShape Shape;
  bool Bold = false;
  double FontSize = kDefaultFontSize;
};

struct TRowSpec
{
  // False for a header row that is left out when the header comes again on the same sheet. It
  // still appears at the top of each new sheet.
  bool Repeat = true;
  bool BeginPrintTitle = false;
  bool EndPrintTitle = false;
  // Empty when the layout gives no height; WriteSection then goes by the largest font.
  std::optional<double> Height;
  std::vector<TCellSpec> Cells;
};

struct TSectionSpec
{
  // Tells a section missing from the layout from one that is there without rows.
  bool Present = false;
  std::vector<TRowSpec> Rows;
};

// The text of a cell's content: the attribute, else the child element's text.
std::optional<QString> Content(const TLayoutElement& cell, QStringView name)
{
  // An attribute wins over a child element of the same name. No value means neither exists, while
  // an empty string is content.
  if (cell.HasAttribute(name))
    return cell.Attribute(name);
  if (const TLayoutElement* child = cell.Child(name))
    return child->Text;
  return std::nullopt;
}

std::optional<QColor> RowColour(const QString& text)
{
  // "#" and six hex digits, nothing else; a colour name or an empty attribute means no fill.
  static const QRegularExpression rgb(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  if (!rgb.match(text.trimmed()).hasMatch())
    return std::nullopt;
  return QColor(text.trimmed());
}

// State of a single export. Counters, names and the model build up during Run and are not reset
// for a second one, so each export needs its own object. The query rows are held by reference and
// must outlive it.
class TFlexcellRun
{
public:
  TFlexcellRun(const TGRIMExportRows& rows, const QString& templatefile) : fRows(rows), fTemplate(templatefile) {}

  void Run(const TLayoutElement& workbook, const QString& outfilename);

private:
  // preparing the layout
  int FieldIndex(const QString& name) const;
  TSectionSpec Section(const TLayoutElement* section);
  TCellSpec Cell(const TLayoutElement& cell, int column, const TLayoutElement& row);

  // writing
  TSheet& Sheet() { return fModel.Sheets[fSheet]; }
  QString FieldText(int field, const QSqlRecord* record) const;
  // Makes the current sheet the one being written, named `name` unless it keeps its own (a sheet
  // of the template is found by its name).
  void StartSheet(const std::optional<QString>& name);
  void WriteSection(const TSectionSpec& section, bool skipNonRepeating, const QSqlRecord* record);
  void WriteCell(std::map<int, TSheetCell>& cells, const TCellSpec& spec, int row, const QSqlRecord* record);
  void EndBlock(const QSqlRecord* lastRecord);
  void ResolveFormulas();
  void FitColumns();
  void ApplyColumnWidths();
  void DefineCellNames();
  void DefineDataNames();
  void DefinePrintTitles();
  void SetName(const QString& name, const QString& range, int sheet, bool hidden = false);

  const TGRIMExportRows& fRows;
  QString fTemplate;
  TWorkbookModel fModel;
  TWidthEstimator fWidths;

  TSectionSpec fHeader, fData, fFooter;
  bool fHeaderRepeats = true;

  // An index rather than a pointer: adding a sheet may move the others, and Sheet() looks it up
  // afresh each time.
  int fSheet = 0;
  int fFirstSheet = 0;
  // The last row written on the current sheet; 0 on a fresh one.
  int fRowCounter = 0;
  // Sheet rows of the print title marks; 0 means not marked.
  int fPrintFirst = 0;
  int fPrintLast = 0;
  bool fHeaderWritten = false;
  // First and last data row of the current block, the values behind the formula placeholders.
  int firstdatarow = 0;
  int lastdatarow = 0;
  QString data_name;
  QString table_name;
  // 0 until a data row has been written, which keeps Run from naming a data range without records.
  int data_colcount = 0;
  // Cells of the current block whose placeholders wait until its last row is known.
  std::vector<std::pair<int, int>> FormulaStringList; // column, row
  struct TRangeEntry
  {
    QString Name;
    int Column;
    int Row;
  };
  // Cells of the current sheet carrying a range name; DefineCellNames turns them into ranges and
  // empties the list before the sheet changes.
  std::vector<TRangeEntry> RangeStringList;
  // Kept across blocks and sheets, so a width given in the layout holds on later sheets as well;
  // the last entry for a column wins.
  std::vector<std::pair<int, double>> ColWidthStringList; // column, characters
  QSet<QString> fSheetNames;                              // names the current sheet has (lower case)
  std::map<int, double> fFittedWidths;                    // the current sheet's columns
};

// A misspelt field stops the export here, while the layout is being prepared, instead of leaving
// an empty column. QSqlRecord compares names without regard to case.
int TFlexcellRun::FieldIndex(const QString& name) const
{
  const int index = fRows.Fields.indexOf(name.trimmed());
  if (index < 0)
    throw ENoxError(
        QStringLiteral("Das XLSX-Layout nennt das Feld \"%1\", das die Abfrage nicht liefert.").arg(name.trimmed()));
  return index;
}

// Works out everything about a cell that does not depend on the record. The number format is
// settled in rising priority: default of the field's kind, format implied by the typed text,
// `format` keyword.
TCellSpec TFlexcellRun::Cell(const TLayoutElement& cell, int column, const TLayoutElement& row)
{
  TCellSpec spec;
  spec.Column = column;
  spec.RangeName = cell.Attribute(u"name").trimmed();
  if (!spec.RangeName.isEmpty())
    CheckRangeName(spec.RangeName);
  if (const TLayoutElement* name = cell.Child(u"name")) {
    spec.CellName = name->Text.trimmed();
    if (!spec.CellName.isEmpty())
      CheckRangeName(spec.CellName);
  }
  if (cell.HasAttribute(u"width")) {
    spec.HasWidth = true;
    // The layout gives widths in 1/256 of a character: 2560 is 10. Text that is not a number
    // becomes 0, and ApplyColumnWidths ignores that.
    spec.Width = cell.Attribute(u"width").trimmed().toDouble() / 256;
  }
  std::optional<QString> numberFormat;
  if (const std::optional<QString> field = Content(cell, u"field"); field && !field->trimmed().isEmpty()) {
    spec.Field = FieldIndex(*field);
    spec.FieldName = fRows.Fields.fieldName(spec.Field);
    spec.Kind = FlexcellKindOf(fRows.Fields.field(spec.Field));
    numberFormat = DefaultFormat(spec.Kind);
  }
  if (const std::optional<QString> text = Content(cell, u"text")) {
    spec.HasText = true;
    spec.Text = TypedInput(*text);
    if (spec.Text.Format)
      numberFormat = spec.Text.Format;
  }
  if (const std::optional<QString> formula = Content(cell, u"formula")) {
    spec.HasFormula = true;
    spec.Formula = formula->trimmed();
  }
  std::optional<QString> keyword;
  if (cell.HasAttribute(u"format"))
    keyword = cell.Attribute(u"format");
  else if (const TLayoutElement* format = cell.Child(u"format"))
    keyword = format->Attribute(u"name");
  if (keyword && !keyword->trimmed().isEmpty())
    numberFormat = KeywordFormat(*keyword, spec.DateKeyword);

  TSheetCellFormat format;
  format.NumberFormat = numberFormat;
  const QString border = row.Attribute(u"border").trimmed();
  if (border.compare(QLatin1String("top"), Qt::CaseInsensitive) == 0)
    format.Border = TSheetBorder::Top;
  else if (border.compare(QLatin1String("bottom"), Qt::CaseInsensitive) == 0)
    format.Border = TSheetBorder::Bottom;
  const QString valign = row.Attribute(u"valign").trimmed();
  if (valign.compare(QLatin1String("center"), Qt::CaseInsensitive) == 0)
    format.VAlign = TSheetVAlign::Center;
  else if (valign.compare(QLatin1String("top"), Qt::CaseInsensitive) == 0)
    format.VAlign = TSheetVAlign::Top;
  const QString style = row.Attribute(u"style").trimmed().toLower();
  // All three heading styles are bold; h3 keeps the default size, as the generated header rows do.
  if (style == QLatin1String("h1") || style == QLatin1String("h2") || style == QLatin1String("h3"))
    format.Bold = true;
  if (style == QLatin1String("h1"))
    format.FontSize = 25;
  else if (style == QLatin1String("h2"))
    format.FontSize = 15;
  spec.Bold = format.Bold;
  spec.FontSize = format.FontSize.value_or(kDefaultFontSize);
  const std::optional<QColor> odd = RowColour(row.Attribute(u"oddcolor"));
  const std::optional<QColor> colour = RowColour(row.Attribute(u"color"));
  spec.Odd = spec.Even = format;
  // Odd rows use `oddcolor` and fall back to `color`; even rows know only `color`. Giving
  // `oddcolor` alone therefore stripes the sheet.
  spec.Odd.Fill = odd ? odd : colour;
  spec.Even.Fill = colour;
  // Has to follow all the overrides of numberFormat above, or the column would be fitted to a
  // format the cell does not show.
  spec.Shape = ShapeOf(numberFormat);
  // A typed formula or WAHR/FALSCH keeps width 0 and has no say in the column's width.
  if (spec.HasText) {
    if (const auto* text = std::get_if<QString>(&spec.Text.Value))
      spec.TextWidth = fWidths.Text(*text, spec.Bold, spec.FontSize);
    else if (const auto* number = std::get_if<double>(&spec.Text.Value))
      spec.TextWidth = fWidths.Digits(ShownLength(*number, ShapeOf(numberFormat)), spec.Bold, spec.FontSize);
  }
  return spec;
}

// Compiles a header, data or footer element. A missing element gives Present = false; one without
// "rows" is present but writes nothing.
TSectionSpec TFlexcellRun::Section(const TLayoutElement* section)
{
  TSectionSpec spec;
  if (section == nullptr)
    return spec;
  spec.Present = true;
  const TLayoutElement* rows = section->Child(u"rows");
  if (rows == nullptr)
    return spec;
  for (const TLayoutElement& row : rows->Children) {
    TRowSpec rowSpec;
    // Repeating is the default, and "false" in exactly this spelling turns it off; the print title
    // marks work the other way round and need "true".
    rowSpec.Repeat = row.Attribute(u"repeat").trimmed() != QLatin1String("false");
    rowSpec.BeginPrintTitle = row.Attribute(u"beginprinttitle").trimmed() == QLatin1String("true");
    rowSpec.EndPrintTitle = row.Attribute(u"endprinttitle").trimmed() == QLatin1String("true");
    if (row.HasAttribute(u"height")) {
      bool ok = false;
      const int height = row.Attribute(u"height").trimmed().toInt(&ok);
      // A height that is not a whole number becomes 10.
      rowSpec.Height = ok ? height : 10;
    }
    if (const TLayoutElement* cells = row.Child(u"cells")) {
      if (static_cast<int>(cells->Children.size()) > kMaxColumns)
        throw ENoxError(QStringLiteral("Eine Zeile des XLSX-Layouts hat mehr als %1 Zellen.").arg(kMaxColumns));
      // Columns follow from the position alone, so an empty cell element is needed to leave a
      // column free.
      int column = 0;
      for (const TLayoutElement& cell : cells->Children)
        rowSpec.Cells.push_back(Cell(cell, ++column, row));
    }
    spec.Rows.push_back(std::move(rowSpec));
  }
  return spec;
}

QString TFlexcellRun::FieldText(int field, const QSqlRecord* record) const
{
  // Without a field or a record the result is an empty string, so an ungrouped layout and an empty
  // result need no special treatment by the callers.
  return field >= 0 && record != nullptr ? record->value(field).toString() : QString();
}

// A sheet name the workbook accepts and no other sheet has.
QString UniqueSheetName(const TWorkbookModel& model, const QString& wanted, int except)
{
  // "!" would end the sheet part of a name's scope
  QString base = TXLSXExport::WorksheetName(QString(wanted).replace(QLatin1Char('!'), QLatin1Char('_')));
  // Excel refuses an apostrophe at either end of a sheet name, though it allows one inside.
  if (base.startsWith(QLatin1Char('\'')))
    base[0] = QLatin1Char('_');
  if (base.endsWith(QLatin1Char('\'')))
    base[base.size() - 1] = QLatin1Char('_');
  // Excel compares sheet names without regard to case, hence the same here. `except` is the sheet
  // being named, which must not collide with itself.
  auto taken = [&](const QString& name) {
    for (size_t i = 0; i < model.Sheets.size(); ++i)
      if (static_cast<int>(i) != except && model.Sheets[i].Name.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    return false;
  };
  // Repeats become "Name (2)", "Name (3)" and so on. Cutting the base to 25 characters leaves room
  // for the suffix within Excel's limit of 31.
  QString name = base;
  for (int n = 2; taken(name); ++n)
    name = TXLSXExport::WorksheetName(base.left(25) + QStringLiteral(" (%1)").arg(n));
  return name;
}

void TFlexcellRun::StartSheet(const std::optional<QString>& name)
{
  // The name must be final before rows are written, because references to the sheet contain it.
  if (name)
    Sheet().Name = UniqueSheetName(fModel, *name, fSheet);
  Sheet().Untouched = false;
  // Everything counted per sheet starts afresh. RangeStringList is not reset here; DefineCellNames
  // must have emptied it for the previous sheet.
  fRowCounter = 0;
  fPrintFirst = fPrintLast = 0;
  fSheetNames.clear();
  fFittedWidths.clear();
}

// Appends the section's rows below the last one written; the row counter is the sole write
// position, so the order of the calls is the order on the sheet. `record` may be null, and field
// cells are then empty.
void TFlexcellRun::WriteSection(const TSectionSpec& section, bool skipNonRepeating, const QSqlRecord* record)
{
  for (const TRowSpec& row : section.Rows) {
    if (skipNonRepeating && !row.Repeat)
      continue;
    // Counted before use, so the first row is 1, and checked before anything of the row enters the
    // model.
    if (++fRowCounter > kMaxRows)
      throw ENoxError(QStringLiteral("Das Arbeitsblatt \"%1\" hätte mehr als %2 Zeilen.")
                          .arg(Sheet().Name)
                          .arg(QLocale().toString(kMaxRows)));
    const int sheetRow = fRowCounter;
    if (row.BeginPrintTitle)
      fPrintFirst = sheetRow;
    if (row.EndPrintTitle)
      fPrintLast = sheetRow;
    std::map<int, TSheetCell>& cells = Sheet().Rows[sheetRow];
    // Starts at the default size, so rows in the normal font get no height of their own. An h1 row
    // gets 25 × 1.25 × 1.1 = 34.375.
    double largest = kDefaultFontSize;
    for (const TCellSpec& cell : row.Cells) {
      WriteCell(cells, cell, sheetRow, record);
      largest = std::max(largest, cell.FontSize);
    }
    // the row fits its largest font; a height the layout gives wins
    if (row.Height)
      Sheet().RowHeights[sheetRow] = *row.Height;
    else if (largest > kDefaultFontSize)
      Sheet().RowHeights[sheetRow] = largest * 1.25 * 1.1;
  }
}

// Later sources overwrite earlier ones: field value, then typed text, then formula, and last the
// whole day of the "date" keyword. `width` follows along and stays 0 when the displayed length is
// unknown.
void TFlexcellRun::WriteCell(std::map<int, TSheetCell>& cells, const TCellSpec& spec, int row, const QSqlRecord* record)
{
  const int column = spec.Column;
  if (!spec.RangeName.isEmpty()) {
    RangeStringList.push_back({spec.RangeName, column, row});
    // Also reserves the name on this sheet, so a `name` child with the same name does not replace
    // the range.
    fSheetNames.insert(spec.RangeName.toLower());
  }
  if (spec.HasWidth)
    ColWidthStringList.emplace_back(column, spec.Width);
  TSheetCell& cell = cells[column];
  // Striping goes by the row on the sheet, not by the data row, so an additional header row shifts
  // the colours.
  cell.Format = row % 2 == 1 ? spec.Odd : spec.Even;
  double width = 0;
  // Kept beyond the block below, because the "date" keyword needs the field's own value even if
  // the cell has a text or a formula.
  QVariant value;
  if (spec.Field >= 0) {
    value = record != nullptr ? record->value(spec.Field) : QVariant();
    // A database NULL leaves the cell empty but formatted, unlike 0 or an empty text.
    if (value.isNull()) {
      cell.Value = std::monostate();
    } else {
      switch (spec.Kind) {
      case TFieldKind::Integer:
      case TFieldKind::Float:
      case TFieldKind::Currency:
      case TFieldKind::Number: {
        const double number = value.toDouble();
        cell.Value = number;
        width = fWidths.Digits(ShownLength(number, spec.Shape), spec.Bold, spec.FontSize);
        break;
      }
      case TFieldKind::Boolean: {
        const bool flag = value.toBool();
        cell.Value = flag;
        width = fWidths.Text(flag ? QStringLiteral("WAHR") : QStringLiteral("FALSCH"), spec.Bold, spec.FontSize);
        break;
      }
      case TFieldKind::Date:
        cell.Value = DaySerial(value.toDate());
        // The 0 is a dummy: a date format has a fixed length whatever the value.
        width = fWidths.Digits(ShownLength(0, spec.Shape), spec.Bold, spec.FontSize);
        break;
      case TFieldKind::Time:
        cell.Value = TimeSerial(value.toTime());
        width = fWidths.Digits(ShownLength(0, spec.Shape), spec.Bold, spec.FontSize);
        break;
      case TFieldKind::DateTime:
        cell.Value = DateTimeSerial(value.toDateTime());
        width = fWidths.Digits(ShownLength(0, spec.Shape), spec.Bold, spec.FontSize);
        break;
      case TFieldKind::Guid:
      case TFieldKind::Text: {
        // data is text as it stands: never a formula, postcodes keep their leading zeros
        QString text = value.toString();
        if (text.size() > kMaxCellText)
          throw ENoxError(
              QStringLiteral("Der Wert des Feldes \"%1\" in Zelle %2 ist länger als die %3 Zeichen, "
                             "die eine Zelle fasst.")
                  .arg(spec.FieldName, CellPlace(Sheet().Name, column, row), QLocale().toString(kMaxCellText)));
        // Measured before the text is moved into the cell; the other way round it would measure an
        // emptied string.
        width = fWidths.Text(text, spec.Bold, spec.FontSize);
        cell.Value = std::move(text);
        break;
      }
      }
    }
  }
  if (spec.HasText) {
    cell.Value = spec.Text.Value;
    width = spec.TextWidth;
    if (const auto* formula = std::get_if<TSheetFormula>(&cell.Value)) {
      width = 0;
      // Checked right away, because this formula is not on the list for ResolveFormulas.
      // Placeholders are therefore refused here; they belong in `formula`.
      CheckFormula(formula->Text, CellPlace(Sheet().Name, column, row));
    }
  }
  if (spec.HasFormula) {
    cell.Value = TSheetFormula{spec.Formula};
    // Noted for later: [#lastrow] is not known until the block ends, and the check waits for the
    // replacement too.
    FormulaStringList.emplace_back(column, row);
    width = 0;
  }
  if (spec.DateKeyword && spec.Field >= 0 && !value.isNull()) {
    // the whole day of the cell's own field
    std::optional<double> day;
    // Goes by the type of the value itself, since the "date" keyword can sit on a text or number
    // field as well.
    switch (value.typeId()) {
    case QMetaType::QDate: day = DaySerial(value.toDate()); break;
    case QMetaType::QDateTime: day = DaySerial(value.toDateTime().date()); break;
    default:
      if (std::holds_alternative<double>(cell.Value)) {
        // A number is taken as a serial date and loses its time of day: 45292.75 becomes 45292.
        day = std::floor(std::get<double>(cell.Value));
      } else {
        const QString text = value.toString().trimmed();
        // Ten characters cover the date of an ISO timestamp such as 2024-01-31T08:00; after that
        // the German form 31.1.2024 is tried.
        QDate date = QDate::fromString(text.left(10), Qt::ISODate);
        if (!date.isValid())
          date = QDate::fromString(text, QStringLiteral("d.M.yyyy"));
        if (date.isValid())
          day = DaySerial(date);
      }
    }
    if (!day)
      throw ENoxError(QStringLiteral("Der Wert \"%1\" des Feldes \"%2\" in Zelle %3 ist kein Datum.")
                          .arg(value.toString(), spec.FieldName, CellPlace(Sheet().Name, column, row)));
    // Replaces a formula too, which is why ResolveFormulas may find a number in a cell on its
    // list.
    cell.Value = *day;
    width = fWidths.Digits(10, spec.Bold, spec.FontSize);
  }
  // The first cell to claim the name on this sheet keeps it; in a repeated data row that is the
  // one of the first record.
  if (!spec.CellName.isEmpty() && !fSheetNames.contains(spec.CellName.toLower())) {
    fSheetNames.insert(spec.CellName.toLower());
    SetName(spec.CellName, CellReference(Sheet().Name, column, row), fSheet);
  }
  if (width > 0) {
    double& fitted = fFittedWidths[column];
    fitted = std::max(fitted, width);
  }
}

// Example for column 3, row 11 and data in rows 2 to 10: SUM([#above]) first becomes
// SUM([#col][#firstrow]:[#col][#lastrow]) and then SUM(C2:C10). It works on the current sheet and
// must run before the sheet or the data rows change.
void TFlexcellRun::ResolveFormulas()
{
  for (const auto& [column, row] : FormulaStringList) {
    auto* formula = std::get_if<TSheetFormula>(&Sheet().Cell(row, column).Value);
    // The "date" keyword has put a day in place of the formula.
    if (formula == nullptr)
      continue;
    QString text = formula->Text;
    const QString span = QStringLiteral("[#col][#firstrow]:[#col][#lastrow]");
    // Both shorthands mean the data rows of the block, whether the formula stands above or below
    // them. They must be expanded first, because they bring in further placeholders.
    text.replace(QLatin1String("[#below]"), span, Qt::CaseInsensitive);
    text.replace(QLatin1String("[#above]"), span, Qt::CaseInsensitive);
    text.replace(QLatin1String("[#firstrow]"), QString::number(firstdatarow), Qt::CaseInsensitive);
    text.replace(QLatin1String("[#lastrow]"), QString::number(lastdatarow), Qt::CaseInsensitive);
    text.replace(QLatin1String("[#lastrow+1]"), QString::number(lastdatarow + 1), Qt::CaseInsensitive);
    text.replace(QLatin1String("[#row]"), QString::number(row), Qt::CaseInsensitive);
    text.replace(QLatin1String("[#col]"), SheetColumnLetters(column), Qt::CaseInsensitive);
    // Checked after the replacement: what still looks like a placeholder is an unknown one, and
    // the brackets of the known ones are gone.
    CheckFormula(text, CellPlace(Sheet().Name, column, row));
    formula->Text = text;
  }
}

void TFlexcellRun::FitColumns()
{
  for (const auto& [column, width] : fFittedWidths)
    Sheet().ColumnWidths[column] = width;
}

// Has to run after FitColumns, so that a width from the layout overrides the estimate; a width of
// 0 leaves the estimate standing.
void TFlexcellRun::ApplyColumnWidths()
{
  for (const auto& [column, width] : ColWidthStringList)
    if (width > 0)
      Sheet().ColumnWidths[column] = width;
}

// Defines a name once per sheet: a second call for the same sheet replaces the range instead of
// adding a duplicate. Names are compared without regard to case, as Excel does.
void TFlexcellRun::SetName(const QString& name, const QString& range, int sheet, bool hidden)
{
  for (TSheetDefinedName& defined : fModel.DefinedNames)
    if (defined.LocalSheet == sheet && defined.Name.compare(name, Qt::CaseInsensitive) == 0) {
      defined.Range = range;
      defined.Hidden = hidden;
      return;
    }
  fModel.DefinedNames.push_back({name, range, sheet, hidden});
}

void TFlexcellRun::DefineCellNames()
{
  // the cells of one name, column by column and down each column; a run of cells one below the
  // other becomes one range, so a name over a column of data stays short
  std::stable_sort(RangeStringList.begin(), RangeStringList.end(), [](const TRangeEntry& a, const TRangeEntry& b) {
    const int byName = a.Name.compare(b.Name, Qt::CaseInsensitive);
    if (byName != 0)
      return byName < 0;
    return a.Column != b.Column ? a.Column < b.Column : a.Row < b.Row;
  });
  const QString sheet = Sheet().Name;
  // Each pass handles one name. Cells in C2, C3, C4 and C9 of sheet S become
  // 'S'!$C$2:$C$4,'S'!$C$9.
  for (size_t i = 0; i < RangeStringList.size();) {
    size_t next = i;
    QStringList parts;
    while (next < RangeStringList.size()
           && RangeStringList[next].Name.compare(RangeStringList[i].Name, Qt::CaseInsensitive) == 0) {
      const TRangeEntry& first = RangeStringList[next];
      int last = first.Row;
      ++next;
      // Extends the run while the next cell has the same name and column and lies directly below;
      // a gap or a new column starts a new part.
      while (next < RangeStringList.size() && RangeStringList[next].Name.compare(first.Name, Qt::CaseInsensitive) == 0
             && RangeStringList[next].Column == first.Column && RangeStringList[next].Row <= last + 1) {
        last = RangeStringList[next].Row;
        ++next;
      }
      QString part = CellReference(sheet, first.Column, first.Row);
      if (last > first.Row)
        part += QStringLiteral(":$") + SheetColumnLetters(first.Column) + QLatin1Char('$') + QString::number(last);
      parts << part;
    }
    // Commas join the parts into one reference of several areas.
    SetName(RangeStringList[i].Name, parts.join(QLatin1Char(',')), fSheet);
    i = next;
  }
  RangeStringList.clear();
}

// Names the rows from firstdatarow to lastdatarow, from column A across the cells of the first
// data row. With three columns and data in rows 2 to 10 the data name covers $A$2:$C$10, and the
// table name, which takes in the header row above, $A$1:$C$10. Run calls it before the footer is
// written, so footer rows stay outside.
void TFlexcellRun::DefineDataNames()
{
  const QString letters = SheetColumnLetters(data_colcount);
  const QString sheet = QuotedSheet(Sheet().Name);
  auto range = [&](int first) -> QString {
    return sheet + QStringLiteral("!$A$") + QString::number(first) + QStringLiteral(":$") + letters + QLatin1Char('$')
           + QString::number(lastdatarow);
  };
  if (!data_name.isEmpty())
    SetName(data_name, range(firstdatarow), fSheet);
  if (!table_name.isEmpty())
    SetName(table_name, range(firstdatarow - 1), fSheet);
}

void TFlexcellRun::DefinePrintTitles()
{
  if (fPrintFirst == 0 && fPrintLast == 0)
    return;
  // A missing or earlier end mark gives a title of one row; a missing begin mark below is filled
  // from the end mark in the same way.
  if (fPrintLast < fPrintFirst)
    fPrintLast = fPrintFirst;
  if (fPrintFirst == 0)
    fPrintFirst = fPrintLast;
  // the titles belong to the sheet being written, so each group sheet prints its own header
  SetName(QStringLiteral("_xlnm.Print_Titles"),
          QuotedSheet(Sheet().Name) + QStringLiteral("!$%1:$%2").arg(fPrintFirst).arg(fPrintLast), fSheet);
}

// Closes the block before the next one begins. The last data row is fixed before the footer adds
// rows, and formulas are resolved after it, since most totals stand in the footer. The list is
// then cleared, or the next block would resolve these cells again with its own rows.
void TFlexcellRun::EndBlock(const QSqlRecord* lastRecord)
{
  lastdatarow = fRowCounter;
  if (fFooter.Present)
    WriteSection(fFooter, false, lastRecord);
  ResolveFormulas();
  FormulaStringList.clear();
  FitColumns();
  ApplyColumnWidths();
}

void TFlexcellRun::Run(const TLayoutElement& workbook, const QString& outfilename)
{
  const TLayoutElement* worksheets = workbook.Child(u"worksheets");
  if (worksheets == nullptr)
    throw ENoxError(QStringLiteral("Dem XLSX-Layout fehlt das Element \"worksheets\" in \"workbook\"."));
  const TLayoutElement* worksheet = worksheets->Child(u"worksheet");
  if (worksheet == nullptr)
    throw ENoxError(QStringLiteral("Dem XLSX-Layout fehlt das Element \"worksheet\" in \"worksheets\"."));

  const QList<QSqlRecord>& records = fRows.Rows;
  // Null for an empty result: the workbook is still written, with header and footer but empty
  // field cells.
  const QSqlRecord* first = records.isEmpty() ? nullptr : &records.first();
  // `group` on "worksheets" starts a new sheet when the field's value changes, on "worksheet" a
  // new block on the same sheet. Just neighbouring records are compared, so the query must be
  // sorted by these fields.
  const int sheetGroup = worksheets->HasAttribute(u"group") ? FieldIndex(worksheets->Attribute(u"group")) : -1;
  const int blockGroup = worksheet->HasAttribute(u"group") ? FieldIndex(worksheet->Attribute(u"group")) : -1;
  // Starting with the first record's values means that record cannot trigger a change, so
  // records.at(i - 1) in the loop has a predecessor.
  QString sheetGroupValue = FieldText(sheetGroup, first);
  QString blockGroupValue = FieldText(blockGroup, first);
  const TLayoutElement* header = worksheet->Child(u"header");
  fHeaderRepeats = header == nullptr || header->Attribute(u"repeat").trimmed() != QLatin1String("false");
  fHeader = Section(header);
  const TLayoutElement* data = worksheet->Child(u"data");
  fData = Section(data);
  fFooter = Section(worksheet->Child(u"footer"));
  const QString dataName = data != nullptr ? data->Attribute(u"name").trimmed() : QString();
  const QString tableName = data != nullptr ? data->Attribute(u"tablename").trimmed() : QString();
  for (const QString& name : {dataName, tableName})
    if (!name.isEmpty())
      CheckRangeName(name);
  const int dataCells = fData.Rows.empty() ? 0 : static_cast<int>(fData.Rows.front().Cells.size());

  const TLayoutElement* nameElement = worksheet->Child(u"name");
  const QString sheetName = nameElement != nullptr ? nameElement->Text.trimmed() : QString();
  const TLayoutElement* fieldElement = worksheet->Child(u"field");
  // Unlike FieldIndex this does not fail: an unknown field leads to the default sheet name.
  const int nameField = fieldElement != nullptr ? fRows.Fields.indexOf(fieldElement->Text.trimmed()) : -1;
  const TLayoutElement* pageHeader = worksheet->Child(u"pageheader");
  const TLayoutElement* pageFooter = worksheet->Child(u"pagefooter");
  // Looks up the sheet when called, so it serves the first sheet and each group sheet alike.
  auto setPageTexts = [&] {
    if (pageHeader != nullptr && !pageHeader->Text.isEmpty())
      Sheet().PageHeader = pageHeader->Text;
    if (pageFooter != nullptr && !pageFooter->Text.isEmpty())
      Sheet().PageFooter = pageFooter->Text;
  };

  // the workbook: the template's sheets, or one new sheet
  if (!fTemplate.isEmpty()) {
    for (const QString& name : XlsxTemplateSheetNames(fTemplate)) {
      TSheet sheet;
      sheet.Name = name;
      sheet.FromTemplate = true;
      sheet.Untouched = true;
      fModel.Sheets.push_back(std::move(sheet));
    }
    // -1 marks "not found yet" and ends the search at the first match. Sheet() must not be called
    // before the check below.
    fSheet = -1;
    for (size_t i = 0; i < fModel.Sheets.size() && fSheet < 0; ++i)
      if (fModel.Sheets[i].Name.compare(sheetName, Qt::CaseInsensitive) == 0)
        fSheet = static_cast<int>(i);
    if (fSheet < 0)
      throw ENoxError(QStringLiteral("Die Vorlage %1 hat kein Arbeitsblatt \"%2\".")
                          .arg(QDir::toNativeSeparators(fTemplate), sheetName));
    fModel.ActiveFromTemplate = true;
    // Without a name the template's sheet keeps its own, in its own spelling.
    StartSheet(std::nullopt);
  } else {
    fModel.Sheets.emplace_back();
    fSheet = 0;
    fModel.ActiveSheet = 0;
    QString name = sheetName;
    // Order of preference: the layout's name, the name field of the first record, "Tabelle1".
    if (name.isEmpty())
      name = nameField >= 0 && first != nullptr ? FieldText(nameField, first) : QStringLiteral("Tabelle1");
    StartSheet(name);
  }
  fFirstSheet = fSheet;
  setPageTexts();

  if (fHeader.Present) {
    // The first header is written in full, rows with repeat="false" included.
    WriteSection(fHeader, false, first);
    fHeaderWritten = true;
  }
  DefinePrintTitles();
  firstdatarow = fRowCounter + 1;

  for (qsizetype i = 0; i < records.size(); ++i) {
    const QSqlRecord& record = records.at(i);
    const bool sheetChanged = sheetGroup >= 0 && FieldText(sheetGroup, &record) != sheetGroupValue;
    // A new sheet also ends the block, even if the block field has the same value on both sides.
    const bool blockChanged = sheetChanged || (blockGroup >= 0 && FieldText(blockGroup, &record) != blockGroupValue);
    if (blockChanged) {
      // The footer belongs to the finished group and shows the values of its last record, not
      // those of the record that caused the change.
      EndBlock(&records.at(i - 1));
      if (sheetChanged) {
        // Must come before the sheet changes, as the collected cells belong to the one just
        // finished.
        DefineCellNames();
        fHeaderWritten = false;
        fModel.Sheets.emplace_back();
        fSheet = static_cast<int>(fModel.Sheets.size()) - 1;
        // The number of sheets including the new one: "Liste" is followed by "Liste2" and
        // "Liste3". Sheets of a template count as well.
        const QString count = QString::number(fModel.Sheets.size());
        QString name = sheetName.isEmpty() ? QString() : sheetName + count;
        if (name.isEmpty())
          name = nameField >= 0 ? FieldText(nameField, &record) : QString();
        if (name.trimmed().isEmpty())
          name = QStringLiteral("Tabelle") + count;
        StartSheet(name);
        setPageTexts();
      }
      if (fHeader.Present && (fHeaderRepeats || !fHeaderWritten)) {
        // On a new sheet fHeaderWritten is false and the header comes in full; within a sheet its
        // non-repeating rows are skipped. Field cells show the first record of the new group.
        WriteSection(fHeader, fHeaderWritten, &record);
        fHeaderWritten = true;
      }
      DefinePrintTitles();
      firstdatarow = fRowCounter + 1;
      sheetGroupValue = FieldText(sheetGroup, &record);
      blockGroupValue = FieldText(blockGroup, &record);
    }
    if (fData.Present) {
      // Set along with a data row, so an empty result leaves the names undefined.
      data_name = dataName;
      table_name = tableName;
      data_colcount = dataCells;
      WriteSection(fData, false, &record);
    }
  }
  // The last block ends like the others in EndBlock, with the data names defined in between;
  // lastdatarow must again be taken before the footer.
  lastdatarow = fRowCounter;
  if (data_colcount > 0)
    DefineDataNames();
  if (fFooter.Present)
    WriteSection(fFooter, false, records.isEmpty() ? nullptr : &records.last());
  // After the footer, whose cells may carry range names too.
  DefineCellNames();
  ResolveFormulas();
  FitColumns();
  ApplyColumnWidths();
  // Records the title rows once more under a hidden name that belongs to the first sheet.
  if (fPrintFirst > 0 && fPrintLast > 0)
    SetName(QStringLiteral("tblFlexcell"),
            QuotedSheet(fModel.Sheets[fFirstSheet].Name) + QStringLiteral("!$%1:$%2").arg(fPrintFirst).arg(fPrintLast),
            fFirstSheet, true);
  // Saving comes last, so an error raised while the model is built ends the export before a save
  // function is called.
  if (fTemplate.isEmpty())
    SaveXlsxNewWorkbook(fModel, outfilename);
  else
    SaveXlsxFromTemplate(fModel, fTemplate, outfilename);
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TFlexcellData::CreateFormatAuto(TLayoutElement& document)
{
  // Replaces the short form, a list of fields with captions, formats and footers, by a full layout
  // with one header row, one data row and an optional footer row. Run then handles both forms
  // alike.
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  TLayoutElement* root = document.Child(u"template");
  TLayoutElement* workbook = root != nullptr ? root->Child(u"workbook") : nullptr;
  if (workbook == nullptr)
    throw ENoxError(QStringLiteral("Dem XLSX-Layout fehlt das Element \"workbook\" in \"template\"."));
  // Without a field list all fields of the query are exported, as if "*" had been given.
  if (workbook->Child(u"fields") == nullptr)
    workbook->Add(QStringLiteral("fields"))
        .Add(QStringLiteral("field"))
        .SetAttribute(QStringLiteral("name"), QStringLiteral("*"));
  const QString sheetName =
      workbook->HasAttribute(u"worksheet") ? workbook->Attribute(u"worksheet") : QStringLiteral("Tabelle1");
  const QString tableName =
      workbook->HasAttribute(u"table") ? workbook->Attribute(u"table") : QStringLiteral("Tabelle");

  struct TXMLFieldDef
  {
    QString name;
    QString format;
    bool show = true;
    QString header;
    QString footer;
  };
  auto kindKeyword = [&](const QString& name) {
    const int index = rows.Fields.indexOf(name.trimmed());
    // An unknown name gets "text" here; if it is shown, FieldIndex reports it once the generated
    // layout is prepared.
    return index < 0 ? QStringLiteral("text") : KindKeyword(FlexcellKindOf(rows.Fields.field(index)));
  };
  std::vector<TXMLFieldDef> columns;
  for (const TLayoutElement& field : workbook->Child(u"fields")->Children) {
    if (field.Name != QLatin1String("field") || !field.HasAttribute(u"name"))
      continue;
    TXMLFieldDef def;
    def.name = field.Attribute(u"name");
    def.header = def.name;
    if (def.name == QLatin1String("*")) {
      // The star is a mere position marker and is removed together with the hidden columns further
      // down.
      def.show = false;
      columns.push_back(def);
      continue;
    }
    def.format = kindKeyword(def.name);
    if (field.HasAttribute(u"header"))
      def.header = field.Attribute(u"header");
    // Read after `header`, so `caption` wins when both are given.
    if (field.HasAttribute(u"caption"))
      def.header = field.Attribute(u"caption");
    if (field.HasAttribute(u"format"))
      def.format = field.Attribute(u"format");
    // Either attribute set to "false" hides the column. It stays in the list for now, so it counts
    // as named and "*" does not bring it back.
    for (const char16_t* flag : {u"show", u"visible"})
      if (field.Attribute(flag).trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        def.show = false;
    def.footer = field.Attribute(u"footer").trimmed();
    columns.push_back(def);
  }
  // every field of the query not named in the list stands in query order where the last "*" is
  std::vector<TXMLFieldDef> others;
  for (int i = 0; i < rows.Fields.count(); ++i) {
    const QString name = rows.Fields.fieldName(i);
    const bool named = std::any_of(columns.begin(), columns.end(), [&](const TXMLFieldDef& def) {
      return def.name.trimmed().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (!named)
      others.push_back({name, KindKeyword(FlexcellKindOf(rows.Fields.field(i))), true, name, QString()});
  }
  // Searched from the back; base() of the reverse iterator points just behind the star. For the
  // list a, *, b and the query a, x, b, y the result is a, x, y, b. The insertion invalidates the
  // iterators, hence the break.
  for (auto star = columns.rbegin(); star != columns.rend(); ++star)
    if (star->name == QLatin1String("*")) {
      columns.insert(star.base(), others.begin(), others.end());
      break;
    }
  std::erase_if(columns, [](const TXMLFieldDef& def) { return !def.show; });

  TLayoutElement layout;
  TLayoutElement& templ = layout.Add(QStringLiteral("template"));
  templ.SetAttribute(QStringLiteral("version"), QStringLiteral("1"));
  TLayoutElement& sheet =
      templ.Add(QStringLiteral("workbook")).Add(QStringLiteral("worksheets")).Add(QStringLiteral("worksheet"));
  sheet.Add(QStringLiteral("name")).Text = sheetName;
  TLayoutElement& headerRow =
      sheet.Add(QStringLiteral("header")).Add(QStringLiteral("rows")).Add(QStringLiteral("row"));
  headerRow.SetAttribute(QStringLiteral("style"), QStringLiteral("h3"));
  TLayoutElement& headerCells = headerRow.Add(QStringLiteral("cells"));
  TLayoutElement& data = sheet.Add(QStringLiteral("data"));
  // The table name covers header and data rows, see DefineDataNames.
  data.SetAttribute(QStringLiteral("tablename"), tableName);
  TLayoutElement& dataCells = data.Add(QStringLiteral("rows")).Add(QStringLiteral("row")).Add(QStringLiteral("cells"));
  const bool withFooter =
      std::any_of(columns.begin(), columns.end(), [](const TXMLFieldDef& def) { return !def.footer.isEmpty(); });
  // `data` is a direct child of `sheet` and must not be used from here on, because adding the
  // footer may move it.
  TLayoutElement* footerCells = withFooter ? &sheet.Add(QStringLiteral("footer"))
                                                  .Add(QStringLiteral("rows"))
                                                  .Add(QStringLiteral("row"))
                                                  .Add(QStringLiteral("cells"))
                                           : nullptr;
  for (const TXMLFieldDef& def : columns) {
    headerCells.Add(QStringLiteral("cell")).SetAttribute(QStringLiteral("text"), def.header);
    TLayoutElement& cell = dataCells.Add(QStringLiteral("cell"));
    cell.SetAttribute(QStringLiteral("field"), def.name);
    cell.SetAttribute(QStringLiteral("format"), def.format);
    if (footerCells == nullptr)
      continue;
    // Added even without a function: cells are placed by position, and a missing one would shift
    // the totals to the left.
    TLayoutElement& sum = footerCells->Add(QStringLiteral("cell"));
    if (def.footer.isEmpty())
      continue;
    const QString function = def.footer.toUpper();
    // A count is a whole number whatever the column holds, so it does not take over the column's
    // format as a sum does. footer="sum" becomes SUM([#ABOVE]), which ResolveFormulas turns into
    // something like SUM(C2:C10).
    if (function == QLatin1String("ROWS") || function == QLatin1String("COUNT")) {
      sum.SetAttribute(QStringLiteral("formula"), function + QStringLiteral("([#ABOVE])"));
      sum.SetAttribute(QStringLiteral("format"), QStringLiteral("integer"));
    } else {
      sum.SetAttribute(QStringLiteral("formula"), function + QStringLiteral("([#ABOVE])"));
      sum.SetAttribute(QStringLiteral("format"), def.format);
    }
  }
  // Pointers into the old tree, `root` and `workbook` included, are invalid from here on.
  document = std::move(layout);
}

// Takes the rows from the open export query. An empty template name produces a new workbook;
// otherwise the sheet named in the layout is filled within the template.
void TFlexcellData::ExportXLSX(const QString& xmlspec, const QString& outfilename, const QString& templatefilename)
{
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  if (!rows.Active)
    throw ENoxError(QStringLiteral("Die Exportabfrage ist nicht geöffnet; die Arbeitsmappe wurde nicht geschrieben."));
  TLayoutElement document = TLayoutElement::Parse(xmlspec);
  const TLayoutElement* root = document.Child(u"template");
  if (root == nullptr)
    throw ENoxError(QStringLiteral("Dem XLSX-Layout fehlt das Element \"template\"."));
  const TLayoutElement* workbook = root->Child(u"workbook");
  if (workbook == nullptr)
    throw ENoxError(QStringLiteral("Dem XLSX-Layout fehlt das Element \"workbook\" in \"template\"."));
  // The mere presence of the attribute selects the short form; its value is not read.
  if (workbook->HasAttribute(u"format")) {
    CreateFormatAuto(document);
    // Looked up again, because CreateFormatAuto has replaced the whole tree.
    workbook = document.Child(u"template")->Child(u"workbook");
  }
  TFlexcellRun(rows, templatefilename).Run(*workbook, outfilename);
}

// Hooks the XLSX export into the export steps of TGRIMData, and must run before that step is used.
// The function captures nothing and creates a new TFlexcellData per call, so exports share no
// state here.
void InstallFlexcellData()
{
  TGRIMData::Instance().Steps.ExportXLSX = [](const QString& xmlspec, const QString& outfile,
                                              const QString& templatefile) {
    const TnoxWaitCursor wait;
    TFlexcellData().ExportXLSX(xmlspec, outfile, templatefile);
  };
}
