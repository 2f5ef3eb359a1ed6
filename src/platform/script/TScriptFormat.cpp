/*
 * Turns script values into German-style text and back. The parsers trim their input, check it and
 * raise EScriptError on text they reject; ScriptTryStrToInt reports failure by its result instead.
 * Fixed-decimal output goes through FixedDigits and so through ScriptRoundHalfAway, which rounds
 * before the digits are printed. ScriptFormatFloat splits a pattern into sections, ParsePattern
 * reads a section into a TNumberPattern and ApplyPattern prints the value with it, while
 * ScriptFormat walks the % specifiers and hands each argument to FormatOne. Dates are day numbers
 * relative to kEpoch, and the functions keep no state between calls apart from constant tables and
 * compiled expressions.
 */
#include "platform/script/TScriptFormat.h"

#include "platform/script/EScriptError.h"
#include "platform/script/TScriptValue.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <QtCore/QStringList>

#include <cmath>
#include <limits>

namespace {

// Day number 0. 31.12.1899 is therefore 1.0, and earlier dates are negative. Both directions of
// the date conversion must use the same day, or stored numbers shift.
const QDate kEpoch(1899, 12, 30);

// Indexed with dayOfWeek() % 7. Qt counts Monday as 1 and Sunday as 7, so Sunday lands on 0 and
// has to stand first.
const char* const kShortDays[] = {"So", "Mo", "Di", "Mi", "Do", "Fr", "Sa"};
const char* const kLongDays[] = {"Sonntag", "Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag"};
const char* const kShortMonths[] = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
// Indexed with month() - 1. The umlaut makes this UTF-8 text, so it is read with fromUtf8 and not
// as Latin-1.
const char* const kLongMonths[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                   "Juli",   "August",  "September", "Oktober", "November", "Dezember"};

// Inserts thousands points into a run of digits.
QString GroupThousands(const QString& digits)
{
  QString result;
  const int n = int(digits.size());
  for (int i = 0; i < n; ++i) {
    // A point goes before a digit when the number of digits still to come, this one included, is a
    // multiple of three. For "1234567" that is at i = 1 and i = 4, giving "1.234.567". The test i
    // > 0 keeps "123456" from starting with a point.
    if (i > 0 && (n - i) % 3 == 0)
      result += QLatin1Char('.');
    result += digits.at(i);
  }
  return result;
}

// The absolute value with exactly `decimals` decimals, split at the decimal point.
void FixedDigits(double value, int decimals, QString& integerPart, QString& fractionPart)
{
  // Rounding comes first because 'f' formatting alone would print 2.5 with no decimals as "2";
  // here it becomes "3". The sign is dropped, so callers must add it themselves.
  const QString text = QString::number(ScriptRoundHalfAway(std::fabs(value), decimals), 'f', decimals);
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  integerPart = dot < 0 ? text : text.left(dot);
  fractionPart = dot < 0 ? QString() : text.mid(dot + 1);
}

QString FixedGerman(double value, int decimals, bool grouped)
{
  QString integerPart;
  QString fractionPart;
  FixedDigits(value, decimals, integerPart, fractionPart);
  QString result = grouped ? GroupThousands(integerPart) : integerPart;
  if (!fractionPart.isEmpty())
    result += QLatin1Char(',') + fractionPart;
  const bool negative = value < 0 && (integerPart.toLongLong() != 0 || fractionPart.toLongLong() != 0);
  return negative ? QLatin1Char('-') + result : result;
}

// One section of a number pattern, read into its parts.
struct TNumberPattern
{
  // Example: "#,##0.00 kg" gives IntegerZeros 1, MinDecimals 2, MaxDecimals 2, Grouped true and
  // the suffix " kg". Literal text goes into Prefix until the first digit place is seen and into
  // Suffix from then on, which is what HasDigits decides.
  QString Prefix;
  QString Suffix;
  int IntegerZeros = 0;
  int MinDecimals = 0;
  int MaxDecimals = 0;
  bool Grouped = false;
  bool HasDigits = false;
};

TNumberPattern ParsePattern(const QString& section)
{
  TNumberPattern pattern;
  bool inFraction = false;
  QChar quote;
  for (const QChar c : section) {
    // Inside quotes each character is literal, even 0, # and the points, until the same kind of
    // quote returns. A double quote within single quotes is therefore plain text.
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
      else
        (pattern.HasDigits ? pattern.Suffix : pattern.Prefix) += c;
      continue;
    }
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      quote = c;
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      pattern.HasDigits = true;
      // A suffix that has begun ends the number: later digit places are left out, and later points
      // and commas are literal. So "0 Std." keeps its final point as text.
      if (!pattern.Suffix.isEmpty())
        continue;
      if (inFraction) {
        ++pattern.MaxDecimals;
        // The last 0 after the point sets the minimum, counting any # before it: "0.0#0" demands
        // three decimals, "0.0##" only one of at most three.
        if (c == QLatin1Char('0'))
          pattern.MinDecimals = pattern.MaxDecimals;
      } else if (c == QLatin1Char('0')) {
        ++pattern.IntegerZeros;
      }
    } else if (c == QLatin1Char('.') && pattern.Suffix.isEmpty()) {
      inFraction = true;
    } else if (c == QLatin1Char(',') && pattern.Suffix.isEmpty()) {
      pattern.Grouped = true;
    } else {
      (pattern.HasDigits ? pattern.Suffix : pattern.Prefix) += c;
    }
  }
  return pattern;
}

QString ApplyPattern(const TNumberPattern& pattern, double value, bool withSign)
{
  // A section of pure text prints just that text, without value or sign. This lets a zero section
  // such as "'keine'" replace the number.
  if (!pattern.HasDigits)
    return pattern.Prefix + pattern.Suffix;
  QString integerPart;
  QString fractionPart;
  FixedDigits(value, pattern.MaxDecimals, integerPart, fractionPart);
  // The digits were produced for MaxDecimals and are now cut back to the required ones: 1.5 under
  // "0.0##" goes from "500" to "5".
  while (fractionPart.size() > pattern.MinDecimals && fractionPart.endsWith(QLatin1Char('0')))
    fractionPart.chop(1);
  // Without a 0 place before the point a lone zero vanishes, so 0.5 under "#.##" prints ",5". With
  // places, the loop below pads: 7 under "000" becomes "007".
  if (integerPart == QLatin1String("0") && pattern.IntegerZeros == 0)
    integerPart.clear();
  while (integerPart.size() < pattern.IntegerZeros)
    integerPart.prepend(QLatin1Char('0'));
  // Grouping follows the padding, so filled-in zeros get points as well: 7 under "0,000" prints
  // "0.007".
  QString number = pattern.Grouped ? GroupThousands(integerPart) : integerPart;
  if (!fractionPart.isEmpty())
    number += QLatin1Char(',') + fractionPart;
  // The finished digits decide about the minus, so -0.001 under "0.00" prints "0,00" and not
  // "-0,00". The caller passes withSign as false for a separate negative section, which brings its
  // own mark: "0;(0)" prints -5 as "(5)".
  const bool negative = withSign && value < 0 && number.contains(QRegularExpression(QStringLiteral("[1-9]")));
  return (negative ? QStringLiteral("-") : QString()) + pattern.Prefix + number + pattern.Suffix;
}

[[noreturn]] void RaiseFormat(const QString& pattern)
{
  throw EScriptError(QStringLiteral("Format '%1' ungültig oder nicht kompatibel mit Argument").arg(pattern));
}

QString FormatOne(QChar type, int precision, const TScriptValue& arg, const QString& pattern)
{
  switch (type.toLower().toLatin1()) {
  case 'd':
  case 'u': {
    if (arg.Kind() != TScriptKind::Integer && arg.Kind() != TScriptKind::Boolean)
      RaiseFormat(pattern);
    QString digits = QString::number(std::llabs(arg.ToInteger()));
    // For integers the precision is a minimum number of digits. The minus is added after the
    // padding, so %.5d prints -42 as "-00042"; a missing precision arrives as -1 and pads nothing.
    while (digits.size() < precision)
      digits.prepend(QLatin1Char('0'));
    return arg.ToInteger() < 0 ? QLatin1Char('-') + digits : digits;
  }
  case 's':
    if (arg.Kind() == TScriptKind::Object || arg.Kind() == TScriptKind::Array)
      RaiseFormat(pattern);
    // For text the precision is a maximum length: %.3s cuts "Format" to "For".
    return precision >= 0 ? arg.ToString().left(precision) : arg.ToString();
  case 'x':
    if (arg.Kind() != TScriptKind::Integer)
      RaiseFormat(pattern);
    return QString::number(arg.AsInteger(), 16).toUpper();
  case 'f':
  case 'n':
  case 'm':
  case 'g':
  case 'e': {
    if (!arg.IsNumber())
      RaiseFormat(pattern);
    const double value = arg.ToDouble();
    const char lower = type.toLower().toLatin1();
    if (lower == 'g')
      return ScriptFloatToStr(value);
    if (lower == 'e')
      return QString::number(value, 'E', precision < 0 ? 15 : precision).replace(QLatin1Char('.'), QLatin1Char(','));
    // Two decimals are the default. 1234.5 prints as "1234,50" with f, "1.234,50" with n and
    // "1.234,50 €" with m.
    const QString text = FixedGerman(value, precision < 0 ? 2 : precision, lower != 'f');
    return lower == 'm' ? text + QStringLiteral(" €") : text;
  }
  default: RaiseFormat(pattern);
  }
}

} // namespace

bool ScriptTryStrToInt(const QString& text, qint64& value)
{
  QString trimmed = text.trimmed();
  bool ok = false;
  // A leading $ marks hexadecimal digits, so "$1F" yields 31. On failure the conversion writes 0
  // into value, so a caller cannot keep a default there and must look at the result.
  if (trimmed.startsWith(QLatin1Char('$')))
    value = trimmed.mid(1).toLongLong(&ok, 16);
  else
    value = trimmed.toLongLong(&ok, 10);
  return ok;
}

qint64 ScriptStrToInt(const QString& text)
{
  qint64 value = 0;
  if (!ScriptTryStrToInt(text, value))
    throw EScriptError(QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text));
  return value;
}

double ScriptStrToFloat(const QString& text)
{
  static const QRegularExpression pattern(QStringLiteral("^[+-]?(\\d+(,\\d*)?|,\\d+)([eE][+-]?\\d+)?$"));
  const QString trimmed = text.trimmed();
  if (!pattern.match(trimmed).hasMatch())
    throw EScriptError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
  QString cLocale = trimmed;
  cLocale.replace(QLatin1Char(','), QLatin1Char('.'));
  return cLocale.toDouble();
}

QString ScriptFloatToStr(double value)
{
  if (std::isnan(value))
    return QStringLiteral("NAN");
  if (std::isinf(value))
    return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
  // Fifteen significant digits hide binary noise: the sum of 0.1 and 0.2 prints as "0,3".
  QString text = QString::number(value, 'g', 15);
  const qsizetype e = text.indexOf(QLatin1Char('e'));
  if (e >= 0) {
    // Reading the exponent as a number removes the plus sign and leading zeros: "1e+20" becomes
    // "1E20" and "1e-05" becomes "1E-5".
    const qint64 exponent = text.mid(e + 1).toLongLong();
    text = text.left(e) + QLatin1Char('E') + QString::number(exponent);
  }
  text.replace(QLatin1Char('.'), QLatin1Char(','));
  return text;
}

QString ScriptFormatFloat(const QString& pattern, double value)
{
  QStringList sections;
  QString current;
  QChar quote;
  for (const QChar c : pattern) {
    // Only a semicolon outside quotes separates sections. The quote characters stay in the section
    // text because ParsePattern needs them to recognise the literals.
    if (!quote.isNull() && c == quote)
      quote = QChar();
    else if (quote.isNull() && (c == QLatin1Char('\'') || c == QLatin1Char('"')))
      quote = c;
    else if (quote.isNull() && c == QLatin1Char(';')) {
      sections << current;
      current.clear();
      continue;
    }
    current += c;
  }
  sections << current;
  if (pattern.trimmed().isEmpty())
    return ScriptFloatToStr(value);
  // An empty negative section falls through to the first one, which then prints the minus itself.
  if (value < 0 && sections.size() > 1 && !sections.at(1).isEmpty())
    return ApplyPattern(ParsePattern(sections.at(1)), value, false);
  const TNumberPattern first = ParsePattern(sections.at(0));
  const QString result = ApplyPattern(first, value, true);
  // Zero is judged after rounding to the first section's decimals, so 0.004 under "0.00;;'-'"
  // prints "-". The first section must be parsed beforehand to know that number.
  if (sections.size() > 2 && !sections.at(2).isEmpty() && ScriptRoundHalfAway(value, first.MaxDecimals) == 0.0)
    return ApplyPattern(ParsePattern(sections.at(2)), value, false);
  return result;
}

QString ScriptFormat(const QString& pattern, const std::vector<TScriptValue>& args)
{
  // The groups are argument index, minus for left alignment, width, precision and type letter. A %
  // that fits no specifier is not matched and is copied with the surrounding text.
  static const QRegularExpression spec(QStringLiteral("%(?:(\\d+):)?(-)?(\\d+|\\*)?(?:\\.(\\d+))?([a-zA-Z%])"));
  QString result;
  qsizetype pos = 0;
  size_t argIndex = 0;
  auto match = spec.globalMatch(pattern);
  while (match.hasNext()) {
    const QRegularExpressionMatch m = match.next();
    result += pattern.mid(pos, m.capturedStart() - pos);
    pos = m.capturedEnd();
    const QChar type = m.captured(5).at(0);
    if (type == QLatin1Char('%')) {
      result += QLatin1Char('%');
      continue;
    }
    // An explicit index also moves the running position: "%1:s %s" takes arguments 1 and 2,
    // counted from 0. "%%" has been handled before this and uses up no argument.
    if (!m.captured(1).isEmpty())
      argIndex = m.captured(1).toUInt();
    if (argIndex >= args.size())
      RaiseFormat(pattern);
    const int precision = m.captured(4).isEmpty() ? -1 : m.captured(4).toInt();
    const QString text = FormatOne(type, precision, args[argIndex++], pattern);
    const int width = m.captured(3).toInt();
    // The width only pads and cuts nothing off; a missing width reads as 0.
    result += m.captured(2).isEmpty() ? text.rightJustified(width) : text.leftJustified(width);
  }
  return result + pattern.mid(pos);
}

double ScriptDateTimeToFloat(const QDateTime& dateTime)
{
  const double days = double(kEpoch.daysTo(dateTime.date()));
  // The time becomes a share of the day's 86400000 milliseconds, so 18:00 adds 0.75.
  const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
  return days + fraction;
}

QDateTime ScriptFloatToDateTime(double value)
{
  // Rounding down keeps the time share from going negative before the epoch: -1.25 splits into day
  // -2 and 0.75, which is 28.12.1899 18:00, just as ScriptDateTimeToFloat counts it.
  const double days = std::floor(value);
  // Rounding can reach a full 86400000; because the result is added with addMSecs, it carries into
  // the next day instead of making an invalid time.
  const qint64 msecs = std::llround((value - days) * 86400000.0);
  return QDateTime(kEpoch.addDays(qint64(days)), QTime(0, 0)).addMSecs(msecs);
}

QString ScriptFormatDateTime(const QString& pattern, double value)
{
  const QDateTime dt = ScriptFloatToDateTime(value);
  const QDate d = dt.date();
  const QTime t = dt.time();
  QString result;
  // Tells whether m or mm means minutes: it does in "hh:mm", but in "dd.mm" it means the month.
  bool afterHour = false;
  const qsizetype n = pattern.size();
  for (qsizetype i = 0; i < n;) {
    const QChar c = pattern.at(i);
    if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      const qsizetype end = pattern.indexOf(c, i + 1);
      // Quoted text is copied without its quotes; if the closing quote is missing, the rest of the
      // pattern is literal. The hour flag stays as it was.
      result += pattern.mid(i + 1, (end < 0 ? n : end) - i - 1);
      i = end < 0 ? n : end + 1;
      continue;
    }
    qsizetype run = 1;
    while (i + run < n && pattern.at(i + run).toLower() == c.toLower())
      ++run;
    const char key = c.toLower().toLatin1();
    switch (key) {
    case 'y':
      result += run <= 2 ? QString::number(d.year() % 100).rightJustified(2, QLatin1Char('0'))
                         : QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
      break;
    case 'm':
      if (afterHour && run <= 2)
        result += QString::number(t.minute()).rightJustified(int(run), QLatin1Char('0'));
      else if (run <= 2)
        result += QString::number(d.month()).rightJustified(int(run), QLatin1Char('0'));
      else
        result += QString::fromUtf8(run == 3 ? kShortMonths[d.month() - 1] : kLongMonths[d.month() - 1]);
      break;
    case 'd':
      if (run <= 2)
        result += QString::number(d.day()).rightJustified(int(run), QLatin1Char('0'));
      else
        result += QString::fromUtf8(run == 3 ? kShortDays[d.dayOfWeek() % 7] : kLongDays[d.dayOfWeek() % 7]);
      break;
    case 'h': result += QString::number(t.hour()).rightJustified(int(qMin<qsizetype>(run, 2)), QLatin1Char('0')); break;
    case 'n':
      result += QString::number(t.minute()).rightJustified(int(qMin<qsizetype>(run, 2)), QLatin1Char('0'));
      break;
    case 's':
      result += QString::number(t.second()).rightJustified(int(qMin<qsizetype>(run, 2)), QLatin1Char('0'));
      break;
    // One or two letters print 7 milliseconds as "7", three or more as "007".
    case 'z': result += QString::number(t.msec()).rightJustified(run >= 3 ? 3 : 1, QLatin1Char('0')); break;
    // Recursion ends after one level, since the fixed pattern contains no c.
    case 'c': result += ScriptFormatDateTime(QStringLiteral("dd.mm.yyyy hh:nn:ss"), value); break;
    case '/': result += QString(int(run), QLatin1Char('.')); break;
    default: result += pattern.mid(i, run); break;
    }
    // Blanks and colons leave the flag alone, so it survives from hh to mm; any other run except h
    // clears it.
    if (key != ' ' && key != ':')
      afterHour = key == 'h';
    i += run;
  }
  return result;
}

QString ScriptDateToStr(double value)
{
  return ScriptFormatDateTime(QStringLiteral("dd.mm.yyyy"), value);
}

double ScriptStrToDate(const QString& text)
{
  static const QRegularExpression pattern(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.(\\d{2}|\\d{4})?$"));
  const QRegularExpressionMatch m = pattern.match(text.trimmed());
  QDate date;
  if (m.hasMatch()) {
    // The year may be missing but the second point may not: "24.12." means the current year. Two
    // digits below 50 belong to 2000 onwards, so 49 is 2049 and 50 is 1950.
    int year = m.captured(3).isEmpty() ? QDate::currentDate().year() : m.captured(3).toInt();
    if (m.captured(3).size() == 2)
      year += year < 50 ? 2000 : 1900;
    date = QDate(year, m.captured(2).toInt(), m.captured(1).toInt());
  }
  // Catches both text that did not match, where date is still unset, and impossible days such as
  // 31.02.2023.
  if (!date.isValid())
    throw EScriptError(QStringLiteral("'%1' ist kein gültiges Datum").arg(text));
  return double(kEpoch.daysTo(date));
}

double ScriptRoundHalfAway(double value, int decimals)
{
  const double factor = std::pow(10.0, decimals);
  // The nudge absorbs the binary representation error of values like 50.005.
  const double scaled = std::fabs(value) * factor * (1.0 + 4.0 * std::numeric_limits<double>::epsilon());
  // Working on the absolute value and restoring the sign afterwards makes halves move away from
  // zero: -2.5 with no decimals gives -3, where a plain floor(x + 0.5) would give -2.
  return std::copysign(std::floor(scaled + 0.5) / factor, value);
}
