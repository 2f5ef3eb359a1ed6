#include "platform/report/ReportExpression.h"

#include "platform/number/Int128.h"
#include "platform/report/ReportTemplate.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <cmath>

// ---- numbers ----------------------------------------------------------------------------------

namespace {

constexpr int kMaxScale = 30;
constexpr int kDivisionScale = 12;

using nox128::DivideRounded;
using nox128::Pow10;

// The digits of a value that is not negative.
QString DigitsOf(__int128 value)
{
  return nox128::Digits(nox128::Magnitude(value));
}

} // namespace

std::optional<TReportNumber> TReportNumber::FromText(QStringView text)
{
  text = text.trimmed();
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
    negative = text[i++] == u'-';
  __int128 value = 0;
  int scale = 0;
  int digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const QChar c = text[i];
    if (c.isDigit()) {
      if (++digits > 36)
        return std::nullopt;
      value = value * 10 + c.digitValue();
      if (point)
        ++scale;
    } else if (c == u'.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0)
    return std::nullopt;
  if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
    bool ok = false;
    const int exponent = text.mid(i + 1).toInt(&ok);
    if (!ok || exponent > 30 || exponent < -30)
      return std::nullopt;
    scale -= exponent;
    i = text.size();
  }
  if (i != text.size())
    return std::nullopt;
  if (scale < 0) {
    value *= Pow10(-scale);
    scale = 0;
  }
  return TReportNumber{negative ? -value : value, scale};
}

TReportNumber TReportNumber::FromDouble(double value)
{
  if (!std::isfinite(value))
    throw EReportError(QStringLiteral("Ungültige Zahl im Report."));
  return FromText(QString::number(value, 'g', QLocale::FloatingPointShortest)).value_or(TReportNumber{});
}

TReportNumber TReportNumber::Rescaled(int scale) const
{
  if (scale >= Scale)
    return {Value * Pow10(scale - Scale), scale};
  return {DivideRounded(Value, Pow10(Scale - scale)), scale};
}

double TReportNumber::ToDouble() const
{
  return static_cast<double>(Value) / std::pow(10.0, Scale);
}

int TReportNumber::Compare(const TReportNumber& other) const
{
  const int scale = std::max(Scale, other.Scale);
  const __int128 a = Rescaled(scale).Value;
  const __int128 b = other.Rescaled(scale).Value;
  return a < b ? -1 : a > b ? 1 : 0;
}

TReportNumber TReportNumber::operator+(const TReportNumber& other) const
{
  const int scale = std::max(Scale, other.Scale);
  return {Rescaled(scale).Value + other.Rescaled(scale).Value, scale};
}

TReportNumber TReportNumber::operator-(const TReportNumber& other) const
{
  const int scale = std::max(Scale, other.Scale);
  return {Rescaled(scale).Value - other.Rescaled(scale).Value, scale};
}

TReportNumber TReportNumber::operator*(const TReportNumber& other) const
{
  TReportNumber product{Value * other.Value, Scale + other.Scale};
  return product.Scale > kMaxScale ? product.Rescaled(kMaxScale) : product;
}

TReportNumber TReportNumber::Divided(const TReportNumber& other) const
{
  if (other.Value == 0)
    throw EReportError(QStringLiteral("Division durch Null im Report."));
  // a / b with kDivisionScale decimals: a·10^(k + sb - sa) / b
  const int shift = kDivisionScale + other.Scale - Scale;
  const __int128 numerator = shift >= 0 ? Value * Pow10(shift) : DivideRounded(Value, Pow10(-shift));
  TReportNumber quotient{DivideRounded(numerator, other.Value), kDivisionScale};
  // 10 / 4 is 2.5, not 2.500000000000
  while (quotient.Scale > 0 && quotient.Value % 10 == 0) {
    quotient.Value /= 10;
    --quotient.Scale;
  }
  return quotient;
}

// ---- values -----------------------------------------------------------------------------------

TReportValue TReportValue::FromVariant(const QVariant& value)
{
  TReportValue v;
  if (!value.isValid() || value.isNull())
    return v;
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::Short:
  case QMetaType::UShort: return OfNumber(TReportNumber::FromInteger(value.toLongLong()));
  case QMetaType::ULongLong: return OfNumber(TReportNumber{static_cast<__int128>(value.toULongLong()), 0});
  case QMetaType::Double:
  case QMetaType::Float: return OfNumber(TReportNumber::FromDouble(value.toDouble()));
  case QMetaType::Bool: return OfBool(value.toBool());
  case QMetaType::QDate:
    v.Kind = Type::Date;
    v.Moment = value.toDate().startOfDay();
    return v;
  case QMetaType::QDateTime:
    v.Kind = Type::DateTime;
    v.Moment = value.toDateTime();
    return v;
  case QMetaType::QByteArray:
    v.Kind = Type::Bytes;
    v.Bytes = value.toByteArray();
    return v;
  default: return OfText(value.toString());
  }
}

std::optional<TReportNumber> TReportValue::AsNumber() const
{
  if (Kind == Type::Number)
    return Number;
  if (Kind == Type::Text)
    return TReportNumber::FromText(Text);
  if (Kind == Type::Bool)
    return TReportNumber::FromInteger(Flag ? 1 : 0);
  return std::nullopt;
}

bool TReportValue::AsBool() const
{
  switch (Kind) {
  case Type::Null: return false;
  case Type::Bool: return Flag;
  case Type::Number: return Number.Value != 0;
  case Type::Text:
    return !Text.isEmpty() && Text.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0
           && Text != QLatin1String("0");
  default: return true;
  }
}

QString TReportValue::Display(bool english) const
{
  switch (Kind) {
  case Type::Null:
  case Type::Bytes: return {};
  case Type::Number: {
    const bool negative = Number.Value < 0;
    QString digits = DigitsOf(negative ? -Number.Value : Number.Value);
    if (Number.Scale > 0) {
      digits = digits.rightJustified(Number.Scale + 1, QLatin1Char('0'));
      digits.insert(digits.size() - Number.Scale, english ? QLatin1Char('.') : QLatin1Char(','));
    }
    return negative ? QString(QLatin1Char('-') + digits) : digits;
  }
  case Type::Text: return Text;
  case Type::Bool: return Flag ? QStringLiteral("True") : QStringLiteral("False");
  case Type::Date: return FormatReportDate(Moment, QStringLiteral("dd.mm.yyyy"), english);
  case Type::DateTime: return FormatReportDate(Moment, QStringLiteral("dd.mm.yyyy hh:nn"), english);
  }
  return {};
}

// ---- display formats --------------------------------------------------------------------------

QString FormatReportNumber(const TReportNumber& number, const QString& format, bool english)
{
  // the numeric part of the format: from its first '#', '0' or ',' to its last '#' or '0'
  qsizetype first = -1, last = -1;
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == u'#' || c == u'0' || ((c == u',' || c == u'.') && first >= 0)) {
      if (first < 0)
        first = i;
      if (c == u'#' || c == u'0')
        last = i;
    }
  }
  if (first < 0)
    return format;
  const QString pattern = format.mid(first, last - first + 1);
  const qsizetype point = pattern.indexOf(u'.');
  const QString integerPart = point < 0 ? pattern : pattern.left(point);
  const QString fractionPart = point < 0 ? QString() : pattern.mid(point + 1);
  const bool grouping = integerPart.contains(u',');
  const int minInteger = static_cast<int>(integerPart.count(u'0'));
  const int minFraction = static_cast<int>(fractionPart.count(u'0'));
  const int maxFraction = static_cast<int>(fractionPart.count(u'0') + fractionPart.count(u'#'));
  const bool percent = format.contains(u'%');

  TReportNumber value = percent ? number * TReportNumber::FromInteger(100) : number;
  value = value.Rescaled(maxFraction);
  const bool negative = value.Value < 0;
  QString digits = DigitsOf(negative ? -value.Value : value.Value).rightJustified(maxFraction + 1, QLatin1Char('0'));
  QString integer = digits.left(digits.size() - maxFraction);
  QString fraction = digits.right(maxFraction);
  while (fraction.size() > minFraction && fraction.endsWith(u'0'))
    fraction.chop(1);
  if (integer == QLatin1String("0") && minInteger == 0)
    integer.clear();
  integer = integer.rightJustified(minInteger, QLatin1Char('0'));
  const QChar groupSign = english ? QLatin1Char(',') : QLatin1Char('.');
  const QChar decimalSign = english ? QLatin1Char('.') : QLatin1Char(',');
  if (grouping)
    for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
      integer.insert(i, groupSign);
  QString shown = integer;
  if (!fraction.isEmpty())
    shown += decimalSign + fraction;
  if (shown.isEmpty())
    shown = QStringLiteral("0");
  const bool zero = value.Value == 0;
  return format.left(first) + (negative && !zero ? QStringLiteral("-") : QString()) + shown + format.mid(last + 1);
}

QString FormatReportDate(const QDateTime& moment, const QString& format, bool english)
{
  // the Pascal-style letters of the templates: d, m (n for minutes), y, h, n, s
  const QLocale locale =
      english ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(QLocale::German, QLocale::Germany);
  const QDate date = moment.date();
  const QTime time = moment.time();
  QString out;
  for (qsizetype i = 0; i < format.size();) {
    const QChar c = format[i].toLower();
    qsizetype n = 1;
    while (i + n < format.size() && format[i + n].toLower() == c)
      ++n;
    auto two = [](int v) { return QString::number(v).rightJustified(2, QLatin1Char('0')); };
    if (c == u'd') {
      out += n == 1   ? QString::number(date.day())
             : n == 2 ? two(date.day())
             : n == 3 ? locale.dayName(date.dayOfWeek(), QLocale::ShortFormat)
                      : locale.dayName(date.dayOfWeek(), QLocale::LongFormat);
    } else if (c == u'm') {
      out += n == 1   ? QString::number(date.month())
             : n == 2 ? two(date.month())
             : n == 3 ? locale.monthName(date.month(), QLocale::ShortFormat)
                      : locale.monthName(date.month(), QLocale::LongFormat);
    } else if (c == u'y') {
      out += n <= 2 ? two(date.year() % 100) : QString::number(date.year());
    } else if (c == u'h') {
      out += n == 1 ? QString::number(time.hour()) : two(time.hour());
    } else if (c == u'n') {
      out += n == 1 ? QString::number(time.minute()) : two(time.minute());
    } else if (c == u's') {
      out += n == 1 ? QString::number(time.second()) : two(time.second());
    } else {
      out += format.mid(i, n);
    }
    i += n;
  }
  return out;
}

QString FormatReportValue(const TReportValue& value, const QString& format, bool english)
{
  if (value.IsNull())
    return {};
  if (format.isEmpty())
    return value.Display(english);
  if (value.Kind == TReportValue::Type::Date || value.Kind == TReportValue::Type::DateTime)
    return FormatReportDate(value.Moment, format, english);
  if (const auto number = value.AsNumber(); number && value.Kind != TReportValue::Type::Bool)
    return FormatReportNumber(*number, format, english);
  return value.Display(english);
}
