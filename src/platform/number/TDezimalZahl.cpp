#include "platform/number/TDezimalZahl.h"

#include "platform/number/Int128.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

using nox128::int128;
using nox128::kMaxPower;
using nox128::Magnitude;
using nox128::Pow10;
using nox128::uint128;

constexpr uint128 kGroessterBetrag = static_cast<uint128>(~uint128(0) >> 1);

TDezimalLesung DezimalFehler(TDezimalLesung::TFehler fehler)
{
  return {{}, fehler};
}

bool IsAsciiDigit(QChar c)
{
  return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// value × 10^power (0 to kMaxPower) into `result`; false where it does not fit.
bool ScaledUp(int128 value, int power, int128& result)
{
  if (power > kMaxPower)
    return value == 0 ? (result = 0, true) : false;
  return nox128::Multiplied(value, Pow10(power), result);
}

// Both values at the places of the one with more; false where one does not fit.
bool Aligned(const TDezimalZahl& a, const TDezimalZahl& b, int128& x, int128& y, int& stellen)
{
  stellen = std::max(a.Stellen, b.Stellen);
  return ScaledUp(a.Wert, stellen - a.Stellen, x) && ScaledUp(b.Wert, stellen - b.Stellen, y);
}

// a + b or a - b at the places of the one with more; nullopt where it does not fit.
std::optional<TDezimalZahl> SumOrDifference(const TDezimalZahl& a, const TDezimalZahl& b, bool difference)
{
  TDezimalZahl result;
  int128 x = 0;
  int128 y = 0;
  if (!Aligned(a, b, x, y, result.Stellen))
    return std::nullopt;
  const bool overflow =
      difference ? __builtin_sub_overflow(x, y, &result.Wert) : __builtin_add_overflow(x, y, &result.Wert);
  if (overflow)
    return std::nullopt;
  return result;
}

// The next decimal of a long division: rest × 10 divided by the divisor (rest < divisor ≤ 2^127).
uint128 NextQuotientDigit(uint128& rest, uint128 divisor)
{
  if (rest <= ~uint128(0) / 10) {
    const uint128 scaled = rest * 10;
    rest = scaled % divisor;
    return scaled / divisor;
  }
  // rest × 10 exceeds 128 bits: ten additions, each sum below 2 × divisor
  uint128 digit = 0;
  uint128 sum = 0;
  for (int i = 0; i < 10; ++i) {
    sum += rest;
    if (sum >= divisor) {
      sum -= divisor;
      ++digit;
    }
  }
  rest = sum;
  return digit;
}

} // namespace

TDezimalLesung TDezimalZahl::FromText(QStringView text, int gelesenStellen)
{
  using TFehler = TDezimalLesung::TFehler;
  const QStringView t = text.trimmed();
  const qsizetype n = t.size();
  qsizetype i = 0;
  bool negative = false;
  if (i < n && (t[i] == u'-' || t[i] == u'+'))
    negative = t[i++] == u'-';
  // the digits with at most one point, read below once the exponent is known
  const qsizetype mantisseStart = i;
  bool anyDigit = false;
  bool fraction = false;
  for (; i < n; ++i) {
    if (t[i] == u'.' && !fraction)
      fraction = true;
    else if (IsAsciiDigit(t[i]))
      anyDigit = true;
    else
      break;
  }
  if (!anyDigit)
    return DezimalFehler(TFehler::KeineZahl);
  const QStringView mantisse = t.sliced(mantisseStart, i - mantisseStart);
  int exponent = 0;
  if (i < n && (t[i] == u'e' || t[i] == u'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
      negativeExponent = t[i++] == u'-';
    const qsizetype exponentStart = i;
    for (; i < n && IsAsciiDigit(t[i]); ++i) {
      exponent = exponent * 10 + (t[i].unicode() - u'0');
      if (exponent > 1000)
        return DezimalFehler(TFehler::Ueberlauf);
    }
    if (i == exponentStart)
      return DezimalFehler(TFehler::KeineZahl);
    if (negativeExponent)
      exponent = -exponent;
  }
  if (i != n)
    return DezimalFehler(TFehler::KeineZahl);
  // a positive exponent moves that many decimals of the digits before the places read
  const int mantisseStellen = gelesenStellen == kAlleStellen ? kAlleStellen : gelesenStellen + std::max(exponent, 0);
  int128 wert = 0;
  int stellen = 0;
  fraction = false;
  for (const QChar c : mantisse) {
    if (c == u'.') {
      fraction = true;
      continue;
    }
    if (fraction && mantisseStellen != kAlleStellen && stellen >= mantisseStellen)
      break;
    if (__builtin_mul_overflow(wert, int128(10), &wert)
        || __builtin_add_overflow(wert, int128(c.unicode() - u'0'), &wert))
      return DezimalFehler(TFehler::Ueberlauf);
    if (fraction)
      ++stellen;
  }
  const std::optional<TDezimalZahl> zahl = TDezimalZahl{negative ? -wert : wert, stellen - exponent}.Shifted(0);
  return zahl ? TDezimalLesung{*zahl, TFehler::Keiner} : DezimalFehler(TFehler::Ueberlauf);
}

TDezimalLesung TDezimalZahl::FromDouble(double value)
{
  if (!std::isfinite(value))
    return DezimalFehler(TDezimalLesung::TFehler::KeineZahl);
  // The shortest text that reads back as the same double, written without a heap allocation: list
  // windows convert every amount of every row this way.
  char text[32];
  const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), value);
  char16_t wide[32];
  std::copy(text, written.ptr, wide);
  return FromText(QStringView(wide, written.ptr - text));
}

double TDezimalZahl::ToDouble() const
{
  // Both exact below 2^53 and 10^22, so the one division gives the double nearest to the value.
  if (Magnitude(Wert) < (uint128(1) << 53) && Stellen >= 0 && Stellen <= 22)
    return static_cast<double>(Wert) / static_cast<double>(Pow10(Stellen));
  return ToText().toDouble();
}

QString TDezimalZahl::ToText(QStringView komma, QStringView gruppe, QStringView minus, int ganzStellen) const
{
  QString digits = nox128::Digits(Magnitude(Wert));
  const int places = std::max(Stellen, 0);
  if (digits.size() <= places)
    digits.prepend(QString(places - digits.size() + 1, u'0'));
  QStringView integerPart = QStringView(digits).left(digits.size() - places);
  if (ganzStellen == 0 && integerPart == u"0")
    integerPart = {};
  // zeros before the digits up to ganzStellen, grouped with them
  const qsizetype zeros = std::max<qsizetype>(ganzStellen - integerPart.size(), 0);
  const qsizetype integerSize = zeros + integerPart.size();
  QString result;
  result.reserve(integerSize + integerSize / 3 + places + 4);
  if (Wert < 0)
    result += minus;
  for (qsizetype i = 0; i < integerSize; ++i) {
    if (!gruppe.isEmpty() && i > 0 && (integerSize - i) % 3 == 0)
      result += gruppe;
    result += i < zeros ? QChar(u'0') : integerPart[i - zeros];
  }
  if (places > 0)
    result += komma + QStringView(digits).right(places);
  return result;
}

std::optional<TDezimalZahl> TDezimalZahl::Shifted(int power) const
{
  TDezimalZahl result{Wert, Stellen - power};
  if (result.Stellen >= 0)
    return result;
  if (!ScaledUp(Wert, -result.Stellen, result.Wert))
    return std::nullopt;
  result.Stellen = 0;
  return result;
}

std::optional<TDezimalZahl> TDezimalZahl::Rounded(int stellen) const
{
  if (stellen >= Stellen)
    return *this;
  const int dropped = Stellen - stellen;
  // Below 10^38 a value with more than 38 places dropped is less than half a unit.
  if (dropped > kMaxPower)
    return TDezimalZahl{0, std::max(stellen, 0)};
  return TDezimalZahl{nox128::DivideRounded(Wert, Pow10(dropped)), stellen}.Shifted(0);
}

std::optional<TDezimalZahl> TDezimalZahl::AtStellen(int stellen) const
{
  const std::optional<TDezimalZahl> rounded = Rounded(stellen);
  if (!rounded || stellen <= rounded->Stellen)
    return rounded;
  TDezimalZahl result{0, stellen};
  if (!ScaledUp(rounded->Wert, stellen - rounded->Stellen, result.Wert))
    return std::nullopt;
  return result;
}

TDezimalZahl TDezimalZahl::Trimmed(int minStellen) const
{
  TDezimalZahl result = *this;
  while (result.Stellen > minStellen && result.Wert % 10 == 0) {
    result.Wert /= 10;
    --result.Stellen;
  }
  return result;
}

std::optional<TDezimalZahl> TDezimalZahl::Plus(const TDezimalZahl& other) const
{
  return SumOrDifference(*this, other, false);
}

std::optional<TDezimalZahl> TDezimalZahl::Minus(const TDezimalZahl& other) const
{
  return SumOrDifference(*this, other, true);
}

std::optional<TDezimalZahl> TDezimalZahl::Times(const TDezimalZahl& other) const
{
  TDezimalZahl result{0, Stellen + other.Stellen};
  if (!nox128::Multiplied(Wert, other.Wert, result.Wert))
    return std::nullopt;
  return result;
}

std::optional<TDezimalZahl> TDezimalZahl::DividedBy(const TDezimalZahl& divisor, int stellen) const
{
  // quotient × 10^stellen = Wert × 10^digits / divisor.Wert: a long division over `digits` more
  // decimals, then rounded by what remains
  int digits = stellen + divisor.Stellen - Stellen;
  uint128 d = Magnitude(divisor.Wert);
  if (digits < 0) {
    // a divisor that outgrows 128 bits leaves less than half of the last place kept
    if (-digits > kMaxPower || __builtin_mul_overflow(d, static_cast<uint128>(Pow10(-digits)), &d))
      return TDezimalZahl{0, stellen};
    digits = 0;
  }
  uint128 quotient = Magnitude(Wert) / d;
  uint128 rest = Magnitude(Wert) % d;
  for (; digits > 0; --digits) {
    if (quotient > kGroessterBetrag / 10)
      return std::nullopt;
    quotient = quotient * 10 + NextQuotientDigit(rest, d);
  }
  if (rest >= d - rest)
    ++quotient;
  if (quotient > kGroessterBetrag)
    return std::nullopt;
  const int128 magnitude = static_cast<int128>(quotient);
  return TDezimalZahl{(Wert < 0) != (divisor.Wert < 0) ? -magnitude : magnitude, stellen};
}

int TDezimalZahl::Compare(const TDezimalZahl& other) const
{
  if ((Wert < 0) != (other.Wert < 0))
    return Wert < 0 ? -1 : 1;
  int128 x = 0;
  int128 y = 0;
  int stellen = 0;
  if (!Aligned(*this, other, x, y, stellen)) {
    // only the one with fewer places is scaled up: not fitting, it is the larger in magnitude
    const bool thisLarger = Stellen < other.Stellen;
    return thisLarger == (Wert >= 0) ? 1 : -1;
  }
  return x < y ? -1 : (x > y ? 1 : 0);
}
