#include "framework/util/noxBetrag.h"

#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/number/Int128.h"

#include <QtCore/QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

namespace {

using nox128::Digits;
using nox128::int128;
using nox128::kMaxPower;
using nox128::Pow10;
using nox128::uint128;

[[noreturn]] void RaiseOverflow()
{
  throw ENoxError(QStringLiteral("Zahlenüberlauf bei der Betragsberechnung."));
}

[[noreturn]] void RaiseInvalid(QStringView text)
{
  throw ENoxError(QStringLiteral("Ungültige Zahl: \"%1\"").arg(text));
}

int128 CheckedMul(int128 a, int128 b)
{
  int128 result = 0;
  if (!nox128::Multiplied(a, b, result))
    RaiseOverflow();
  return result;
}

qint64 ToInt64(int128 value)
{
  if (value > std::numeric_limits<qint64>::max() || value < std::numeric_limits<qint64>::min())
    RaiseOverflow();
  return static_cast<qint64>(value);
}

int128 AtPlaces(const TnoxDezimal& value, int places)
{
  return value.AtStellen(places).Wert;
}

} // namespace

// ---- TnoxDezimal ---------------------------------------------------------------------------------

TnoxDezimal TnoxDezimal::FromText(QStringView text)
{
  const QStringView t = text.trimmed();
  qsizetype i = 0;
  const qsizetype n = t.size();
  bool negative = false;
  if (i < n && (t[i] == u'-' || t[i] == u'+'))
    negative = t[i++] == u'-';
  TnoxDezimal result;
  bool anyDigit = false;
  bool fraction = false;
  for (; i < n; ++i) {
    const QChar c = t[i];
    if (c == u'.' && !fraction) {
      fraction = true;
      continue;
    }
    if (!c.isDigit() || c.unicode() > 127)
      break;
    anyDigit = true;
    if (__builtin_mul_overflow(result.Wert, int128(10), &result.Wert)
        || __builtin_add_overflow(result.Wert, int128(c.unicode() - u'0'), &result.Wert))
      RaiseOverflow();
    if (fraction)
      ++result.Stellen;
  }
  if (!anyDigit)
    RaiseInvalid(text);
  if (i < n && (t[i] == u'e' || t[i] == u'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
      negativeExponent = t[i++] == u'-';
    int exponent = 0;
    const qsizetype exponentStart = i;
    for (; i < n && t[i].unicode() >= u'0' && t[i].unicode() <= u'9'; ++i) {
      exponent = exponent * 10 + (t[i].unicode() - u'0');
      if (exponent > 1000)
        RaiseOverflow();
    }
    if (i == exponentStart)
      RaiseInvalid(text);
    result.Stellen += negativeExponent ? exponent : -exponent;
  }
  if (i != n)
    RaiseInvalid(text);
  if (negative)
    result.Wert = -result.Wert;
  return result.Stellen < 0 ? result.Shifted(0) : result;
}

TnoxDezimal TnoxDezimal::FromDouble(double value)
{
  if (!std::isfinite(value))
    throw ENoxError(QStringLiteral("Ungültige Zahl: \"%1\"").arg(value));
  // The shortest text that reads back as the same double, written without a heap allocation: list
  // windows convert every amount of every row this way.
  char text[32];
  const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), value);
  char16_t wide[32];
  const qsizetype length = written.ptr - text;
  std::copy(text, written.ptr, wide);
  return FromText(QStringView(wide, length));
}

TnoxDezimal TnoxDezimal::FromVariant(const QVariant& value)
{
  if (!value.isValid() || value.isNull())
    return {};
  switch (value.metaType().id()) {
  case QMetaType::Bool:
  case QMetaType::Char:
  case QMetaType::SChar:
  case QMetaType::Short:
  case QMetaType::Int:
  case QMetaType::Long:
  case QMetaType::LongLong: return {value.toLongLong(), 0};
  case QMetaType::UChar:
  case QMetaType::UShort:
  case QMetaType::UInt:
  case QMetaType::ULong:
  case QMetaType::ULongLong: return {static_cast<int128>(value.toULongLong()), 0};
  case QMetaType::Float:
  case QMetaType::Double: return FromDouble(value.toDouble());
  default: break;
  }
  const QString text = value.toString();
  if (text.trimmed().isEmpty())
    return {};
  return FromText(text);
}

TnoxDezimal TnoxDezimal::Shifted(int power) const
{
  // Negative scales are brought back to 0, so that every value has a plain text form.
  TnoxDezimal result{Wert, Stellen - power};
  if (result.Stellen < 0) {
    if (result.Wert != 0) {
      if (-result.Stellen > kMaxPower)
        RaiseOverflow();
      result.Wert = CheckedMul(result.Wert, Pow10(-result.Stellen));
    }
    result.Stellen = 0;
  }
  return result;
}

TnoxDezimal TnoxDezimal::AtStellen(int places) const
{
  // Rounding to tens or more ends at 0 places.
  const TnoxDezimal rounded = RoundDecimals(places, *this);
  if (places <= rounded.Stellen || places < 0)
    return rounded;
  if (rounded.Wert == 0)
    return {0, places};
  if (places - rounded.Stellen > kMaxPower)
    RaiseOverflow();
  return {CheckedMul(rounded.Wert, Pow10(places - rounded.Stellen)), places};
}

double TnoxDezimal::ToDouble() const
{
  return ToText().toDouble();
}

QString TnoxDezimal::ToText() const
{
  const uint128 magnitude = Wert < 0 ? uint128(0) - static_cast<uint128>(Wert) : static_cast<uint128>(Wert);
  QString digits = Digits(magnitude);
  if (Stellen > 0) {
    if (digits.size() <= Stellen)
      digits.prepend(QString(Stellen - digits.size() + 1, u'0'));
    digits.insert(digits.size() - Stellen, u'.');
  }
  return Wert < 0 ? QLatin1Char('-') + digits : digits;
}

QString TnoxDezimal::ToLocaleText(const QLocale& locale) const
{
  const QString text = ToText();
  const bool negative = text.startsWith(u'-');
  const QStringView unsignedText = QStringView(text).mid(negative ? 1 : 0);
  const qsizetype point = unsignedText.indexOf(u'.');
  const QStringView integerPart = point < 0 ? unsignedText : unsignedText.left(point);
  QString result;
  if (negative)
    result += locale.negativeSign();
  const bool grouped = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
  for (qsizetype i = 0; i < integerPart.size(); ++i) {
    if (grouped && i > 0 && (integerPart.size() - i) % 3 == 0)
      result += locale.groupSeparator();
    result += integerPart[i];
  }
  if (point >= 0)
    result += locale.decimalPoint() + unsignedText.mid(point + 1);
  return result;
}

// ---- TnoxBetrag ----------------------------------------------------------------------------------

TnoxBetrag TnoxBetrag::FromDezimal(const TnoxDezimal& value)
{
  return FromCents(ToInt64(AtPlaces(value, 2)));
}

TnoxBetrag TnoxBetrag::FromText(QStringView text)
{
  return FromDezimal(TnoxDezimal::FromText(text));
}

TnoxBetrag TnoxBetrag::FromDouble(double value)
{
  return FromDezimal(TnoxDezimal::FromDouble(value));
}

TnoxBetrag TnoxBetrag::FromVariant(const QVariant& value)
{
  return FromDezimal(TnoxDezimal::FromVariant(value));
}

std::optional<TnoxBetrag> TnoxBetrag::FromGermanText(const QString& text)
{
  const std::optional<TnoxDezimal> wert = DeutscheZahl(text);
  if (!wert)
    return std::nullopt;
  try {
    return FromDezimal(*wert);
  } catch (const ENoxError&) {
    return std::nullopt;
  }
}

QString TnoxBetrag::ToText() const
{
  return ToDezimal().ToText();
}

QString TnoxBetrag::EditText() const
{
  // German writes the minus as "-" and the decimal point as ","; the list of receipts writes this
  // for every row, so no locale is built here.
  return ToText().replace(QLatin1Char('.'), QLatin1Char(','));
}

QString TnoxBetrag::ListText() const
{
  QString text = EditText();
  const qsizetype firstDigit = fCents < 0 ? 1 : 0;
  for (qsizetype i = text.size() - 6; i > firstDigit; i -= 3)
    text.insert(i, QLatin1Char('.'));
  return text;
}

QString TnoxBetrag::KurzText() const
{
  QString text = EditText();
  while (text.endsWith(QLatin1Char('0')))
    text.chop(1);
  if (text.endsWith(QLatin1Char(',')))
    text.chop(1);
  return text;
}

double TnoxBetrag::ToDouble() const
{
  // Both exact below 2^53, so the division gives the double nearest to the amount.
  if (std::abs(fCents) < (qint64(1) << 53))
    return static_cast<double>(fCents) / 100.0;
  return ToDezimal().ToDouble();
}

TnoxBetrag TnoxBetrag::operator+(const TnoxBetrag& other) const
{
  qint64 result = 0;
  if (__builtin_add_overflow(fCents, other.fCents, &result))
    RaiseOverflow();
  return FromCents(result);
}

TnoxBetrag TnoxBetrag::operator-(const TnoxBetrag& other) const
{
  qint64 result = 0;
  if (__builtin_sub_overflow(fCents, other.fCents, &result))
    RaiseOverflow();
  return FromCents(result);
}

TnoxBetrag TnoxBetrag::operator-() const
{
  return TnoxBetrag() - *this;
}

TnoxBetrag TnoxBetrag::operator*(const TnoxSatz& rate) const
{
  // cents × millionths has 8 decimals and always fits 128 bits
  return FromDezimal({int128(fCents) * rate.Millionths(), 8});
}

TnoxBetrag TnoxBetrag::operator*(qint64 factor) const
{
  qint64 result = 0;
  if (__builtin_mul_overflow(fCents, factor, &result))
    RaiseOverflow();
  return FromCents(result);
}

TnoxDezimal TnoxBetrag::DividedBy(const TnoxBetrag& divisor, int places) const
{
  return Quotient(ToDezimal(), divisor.ToDezimal(), places);
}

TnoxBetrag TnoxBetrag::DividedBy(qint64 divisor) const
{
  return FromDezimal(Quotient(ToDezimal(), {divisor, 0}, 2));
}

// ---- TnoxSatz ------------------------------------------------------------------------------------

TnoxSatz TnoxSatz::FromDezimal(const TnoxDezimal& value)
{
  return FromMillionths(ToInt64(AtPlaces(value, 6)));
}

TnoxSatz TnoxSatz::FromText(QStringView text)
{
  return FromDezimal(TnoxDezimal::FromText(text));
}

TnoxSatz TnoxSatz::FromDouble(double value)
{
  return FromDezimal(TnoxDezimal::FromDouble(value));
}

TnoxSatz TnoxSatz::FromVariant(const QVariant& value)
{
  return FromDezimal(TnoxDezimal::FromVariant(value));
}

QString TnoxSatz::ToText() const
{
  return ToDezimal().ToText();
}

double TnoxSatz::ToDouble() const
{
  if (std::abs(fMillionths) < (qint64(1) << 53))
    return static_cast<double>(fMillionths) / 1e6;
  return ToDezimal().ToDouble();
}

TnoxSatz TnoxSatz::operator-() const
{
  if (fMillionths == std::numeric_limits<qint64>::min())
    RaiseOverflow();
  return FromMillionths(-fMillionths);
}

TnoxDezimal Quotient(const TnoxDezimal& dividend, const TnoxDezimal& divisor, int places)
{
  if (divisor.Wert == 0)
    throw ENoxError(QStringLiteral("Division durch null bei der Betragsberechnung."));
  // Cut toward zero one place further than wanted: whether the exact quotient rounds away from
  // zero depends on that place alone, so RoundDecimals then rounds as the exact value would.
  const int shift = std::max(places, 0) + 1 + divisor.Stellen - dividend.Stellen;
  int128 quotient = 0;
  if (shift >= 0) {
    if (shift > kMaxPower)
      RaiseOverflow();
    quotient = CheckedMul(dividend.Wert, Pow10(shift)) / divisor.Wert;
  } else if (-shift <= kMaxPower) {
    // a divisor that outgrows 128 bits leaves a quotient below the last place kept: 0
    int128 scaled = 0;
    if (!__builtin_mul_overflow(divisor.Wert, Pow10(-shift), &scaled))
      quotient = dividend.Wert / scaled;
  }
  return RoundDecimals(std::max(places, 0), TnoxDezimal{quotient, std::max(places, 0) + 1});
}

std::optional<TnoxDezimal> DeutscheZahl(const QString& text)
{
  const QStringView t = QStringView(text).trimmed();
  qsizetype i = 0;
  const qsizetype n = t.size();
  const auto ziffer = [&t](qsizetype at) { return t[at].unicode() >= u'0' && t[at].unicode() <= u'9'; };
  QString punkt; // the number as FromText reads it
  if (i < n && (t[i] == u'-' || t[i] == u'+'))
    punkt += t[i++];
  // digits, with "." only between groups of three after a first group of one to three
  qsizetype gruppe = 0;
  bool gruppiert = false;
  bool ziffern = false;
  for (; i < n; ++i) {
    if (ziffer(i)) {
      punkt += t[i];
      ++gruppe;
      ziffern = true;
    } else if (t[i] == u'.') {
      if (gruppe == 0 || gruppe > 3 || (gruppiert && gruppe != 3))
        return std::nullopt;
      gruppiert = true;
      gruppe = 0;
    } else {
      break;
    }
  }
  if (gruppiert && gruppe != 3)
    return std::nullopt;
  if (i < n && t[i] == u',') {
    punkt += u'.';
    for (++i; i < n && ziffer(i); ++i) {
      punkt += t[i];
      ziffern = true;
    }
  }
  if (i != n || !ziffern)
    return std::nullopt;
  try {
    return TnoxDezimal::FromText(punkt);
  } catch (const ENoxError&) {
    return std::nullopt;
  }
}

QString ZahlText(const TnoxDezimal& value, const QString& format)
{
  const QLocale deutsch(QLocale::German, QLocale::Germany);
  if (format == QLatin1String("0.0#")) {
    QString text = value.AtStellen(2).ToLocaleText(deutsch);
    if (text.endsWith(QLatin1Char('0')))
      text.chop(1);
    return text;
  }
  if (format == QLatin1String("0.0"))
    return value.AtStellen(1).ToLocaleText(deutsch);
  if (format == QLatin1String("0"))
    return value.AtStellen(0).ToLocaleText(deutsch);
  return value.AtStellen(2).ToLocaleText(deutsch);
}
