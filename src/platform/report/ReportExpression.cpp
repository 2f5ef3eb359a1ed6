/*
 * Holds the arithmetic of report numbers, the conversion of variants into report values and the
 * display formats. Calculations go through TDezimalZahl: ReportZahl converts on the way in,
 * ReportNumberOf on the way out, and a result that does not fit becomes an EReportError there.
 * FromVariant sorts incoming data into the value kinds that AsNumber, AsBool and Display then
 * read. FormatReportValue is the entry to the formats and chooses between the date and the number
 * formatter by the kind of value.
 */
#include "platform/report/ReportExpression.h"

#include "platform/number/TDezimalZahl.h"
#include "platform/report/ReportTemplate.h"

#include <QtCore/QLocale>

// ---- numbers ----------------------------------------------------------------------------------

namespace {

// The most decimals kept after a multiplication or a conversion from double; quotients use the
// smaller limit below before their zeros are trimmed.
constexpr int kMaxScale = 30;
constexpr int kDivisionScale = 12;

TDezimalZahl ReportZahl(const TReportNumber& number)
{
  return {number.Value, number.Scale};
}

// The one place where an empty result of the decimal type turns into an exception. Callers that
// know a more precise reason, such as division by zero, must raise it before they get here.
TReportNumber ReportNumberOf(const std::optional<TDezimalZahl>& zahl)
{
  if (!zahl)
    throw EReportError(QStringLiteral("Zahlenüberlauf im Report."));
  return {zahl->Wert, zahl->Stellen};
}

} // namespace

// Unreadable text is an empty result and not an error, because the callers differ: the parser
// reports an invalid number, while AsNumber uses it to find out whether a text is numeric.
std::optional<TReportNumber> TReportNumber::FromText(QStringView text)
{
  const TDezimalLesung lesung = TDezimalZahl::FromText(text);
  if (!lesung.Gelesen())
    return std::nullopt;
  return TReportNumber{lesung.Zahl.Wert, lesung.Zahl.Stellen};
}

TReportNumber TReportNumber::FromDouble(double value)
{
  const TDezimalLesung lesung = TDezimalZahl::FromDouble(value);
  // Something that is no number gets its own message; any other failed reading goes on as an empty
  // optional and is reported as an overflow.
  if (lesung.Fehler == TDezimalLesung::TFehler::KeineZahl)
    throw EReportError(QStringLiteral("Ungültige Zahl im Report."));
  // the shortest text of a tiny double has hundreds of places
  return ReportNumberOf(lesung.Gelesen() ? lesung.Zahl.Rounded(kMaxScale) : std::nullopt);
}

TReportNumber TReportNumber::Rescaled(int scale) const
{
  return ReportNumberOf(ReportZahl(*this).AtStellen(scale));
}

double TReportNumber::ToDouble() const
{
  return ReportZahl(*this).ToDouble();
}

int TReportNumber::Compare(const TReportNumber& other) const
{
  return ReportZahl(*this).Compare(ReportZahl(other));
}

TReportNumber TReportNumber::operator+(const TReportNumber& other) const
{
  return ReportNumberOf(ReportZahl(*this).Plus(ReportZahl(other)));
}

TReportNumber TReportNumber::operator-(const TReportNumber& other) const
{
  return ReportNumberOf(ReportZahl(*this).Minus(ReportZahl(other)));
}

TReportNumber TReportNumber::operator*(const TReportNumber& other) const
{
  // Multiplying can add up decimals, so a long chain of factors would use up the 128 bits with
  // places nobody sees. A product with more than kMaxScale decimals is rounded back to that many.
  const TReportNumber product = ReportNumberOf(ReportZahl(*this).Times(ReportZahl(other)));
  return product.Scale > kMaxScale ? product.Rescaled(kMaxScale) : product;
}

TReportNumber TReportNumber::Divided(const TReportNumber& other) const
{
  // Tested first, since an empty quotient would be reported as an overflow.
  if (other.Value == 0)
    throw EReportError(QStringLiteral("Division durch Null im Report."));
  // 10 / 4 is 2.5, not 2.500000000000
  const std::optional<TDezimalZahl> quotient = ReportZahl(*this).DividedBy(ReportZahl(other), kDivisionScale);
  return ReportNumberOf(quotient ? std::optional(quotient->Trimmed()) : std::nullopt);
}

// ---- values -----------------------------------------------------------------------------------

TReportValue TReportValue::FromVariant(const QVariant& value)
{
  TReportValue v;
  // An invalid or null variant stays the Null kind that v starts with, which is different from an
  // empty text or a zero.
  if (!value.isValid() || value.isNull())
    return v;
  switch (value.typeId()) {
  case QMetaType::Int:
  case QMetaType::LongLong:
  case QMetaType::UInt:
  case QMetaType::Short:
  case QMetaType::UShort: return OfNumber(TReportNumber::FromInteger(value.toLongLong()));
  // Values above the qint64 range would turn negative through toLongLong, so this type is widened
  // to 128 bits directly.
  case QMetaType::ULongLong: return OfNumber(TReportNumber{static_cast<__int128>(value.toULongLong()), 0});
  case QMetaType::Double:
  case QMetaType::Float: return OfNumber(TReportNumber::FromDouble(value.toDouble()));
  case QMetaType::Bool: return OfBool(value.toBool());
  case QMetaType::QDate:
    v.Kind = Type::Date;
    // Dates carry a moment as well, so that a Date and a DateTime can be compared with each other.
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
  // Numeric columns delivered as text stay text here and keep their exact digits; AsNumber reads
  // them when a calculation needs them.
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
  // Null ends here too, so a caller that treats NULL differently from "not a number" must ask
  // IsNull first.
  return std::nullopt;
}

bool TReportValue::AsBool() const
{
  switch (Kind) {
  case Type::Null: return false;
  case Type::Bool: return Flag;
  case Type::Number: return Number.Value != 0;
  case Type::Text:
    // The text is compared, not read as a number: "0" and "FALSE" are false, but "0.00" is true,
    // whereas a Number 0.00 is false.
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
  case Type::Number: return ReportZahl(Number).ToText(english ? u"." : u",");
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
  // A ',' or '.' counts only once a '#' or '0' has started the pattern, and it cannot end it. In
  // "#,##0.00 €" the pattern runs from 0 to 7 and " €" stays as literal text.
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == u'#' || c == u'0' || ((c == u',' || c == u'.') && first >= 0)) {
      if (first < 0)
        first = i;
      if (c == u'#' || c == u'0')
        last = i;
    }
  }
  // Without a placeholder the format itself is the output and the number does not appear.
  if (first < 0)
    return format;
  const QString pattern = format.mid(first, last - first + 1);
  const qsizetype point = pattern.indexOf(u'.');
  const QString integerPart = point < 0 ? pattern : pattern.left(point);
  const QString fractionPart = point < 0 ? QString() : pattern.mid(point + 1);
  const bool grouping = integerPart.contains(u',');
  // Each '0' demands a digit and each '#' allows one. "#,##0.00" gives grouping, one integer digit
  // at least and exactly two decimals, so 1234.5 is shown as "1.234,50" in German.
  const int minInteger = static_cast<int>(integerPart.count(u'0'));
  const int minFraction = static_cast<int>(fractionPart.count(u'0'));
  const int maxFraction = static_cast<int>(fractionPart.count(u'0') + fractionPart.count(u'#'));
  const bool percent = format.contains(u'%');

  // Scaling by 100 comes before rounding, so 0.125 under "0.0%" becomes 12.5 and not 10.0.
  // Rescaling rounds to the most decimals the format allows; Trimmed then drops zeros down to the
  // fewest it demands, so "0.0##" shows 1.25 as "1,25" and 1 as "1,0".
  const TReportNumber value = (percent ? number * TReportNumber::FromInteger(100) : number).Rescaled(maxFraction);
  const QString shown = ReportZahl(value)
                            .Trimmed(minFraction)
                            .ToText(english ? u"." : u",", grouping ? (english ? u"," : u".") : u"", u"-", minInteger);
  // A format without any '0', such as "#", demands no digit, so zero can come out empty and is
  // shown as "0".
  return format.left(first) + (shown.isEmpty() ? QStringLiteral("0") : shown) + format.mid(last + 1);
}

QString FormatReportDate(const QDateTime& moment, const QString& format, bool english)
{
  // the Pascal-style letters of the templates: d, m (n for minutes), y, h, n, s
  const QLocale locale =
      english ? QLocale(QLocale::English, QLocale::UnitedKingdom) : QLocale(QLocale::German, QLocale::Germany);
  const QDate date = moment.date();
  const QTime time = moment.time();
  QString out;
  // Works through runs of the same letter, ignoring case; the run length n selects the form. Day 5
  // of month 3 under "dd.mm." gives "05.03.", under "d.m." it gives "5.3.". There is no quoting,
  // so these letters are replaced inside words as well.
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
      // Other characters are copied with their original case, as only the comparison uses lower
      // case.
      out += format.mid(i, n);
    }
    i += n;
  }
  return out;
}

QString FormatReportValue(const TReportValue& value, const QString& format, bool english)
{
  // The order of the tests matters: NULL must stay empty under every format and never appear as a
  // formatted zero.
  if (value.IsNull())
    return {};
  if (format.isEmpty())
    return value.Display(english);
  if (value.Kind == TReportValue::Type::Date || value.Kind == TReportValue::Type::DateTime)
    return FormatReportDate(value.Moment, format, english);
  // A numeric text takes the format like a number. Bool is left out because AsNumber reads it as 1
  // or 0, and it should keep showing True or False; text that is no number is shown unchanged.
  if (const auto number = value.AsNumber(); number && value.Kind != TReportValue::Type::Bool)
    return FormatReportNumber(*number, format, english);
  return value.Display(english);
}
