#include "platform/script/TScriptDecimal.h"

#include "platform/number/Int128.h"
#include "platform/script/EScriptError.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

using nox128::int128;
using nox128::Magnitude;
using nox128::Pow10;
using nox128::uint128;

[[noreturn]] void RaiseOverflow()
{
  throw EScriptError(QStringLiteral("Zahlenüberlauf bei einer Dezimalrechnung"));
}

int128 CheckedMul(int128 a, int128 b)
{
  int128 result = 0;
  if (!nox128::Multiplied(a, b, result))
    RaiseOverflow();
  return result;
}

// The value with at most kMaxStellen places (rounded half away from zero), no negative places and
// no trailing zeros.
TScriptDecimal Normalized(int128 wert, int stellen)
{
  if (stellen < 0) {
    if (-stellen > 38)
      RaiseOverflow();
    wert = CheckedMul(wert, Pow10(-stellen));
    stellen = 0;
  }
  if (stellen > TScriptDecimal::kMaxStellen) {
    const int dropped = stellen - TScriptDecimal::kMaxStellen;
    if (dropped > 38) {
      wert = 0;
    } else {
      const int128 divisor = Pow10(dropped);
      const int128 remainder = wert % divisor;
      wert /= divisor;
      const uint128 rest = Magnitude(remainder);
      if (rest >= static_cast<uint128>(divisor) - rest)
        wert += remainder < 0 ? -1 : 1;
    }
    stellen = TScriptDecimal::kMaxStellen;
  }
  while (stellen > 0 && wert % 10 == 0) {
    wert /= 10;
    --stellen;
  }
  return {wert, wert == 0 ? 0 : stellen};
}

// Both values at the places of the one with more.
void Aligned(const TScriptDecimal& a, const TScriptDecimal& b, int128& x, int128& y)
{
  const int stellen = std::max(a.Stellen, b.Stellen);
  x = CheckedMul(a.Wert, Pow10(stellen - a.Stellen));
  y = CheckedMul(b.Wert, Pow10(stellen - b.Stellen));
}

} // namespace

TScriptDecimal TScriptDecimal::Of(__int128 wert, int stellen)
{
  return Normalized(wert, stellen);
}

TScriptDecimal TScriptDecimal::FromText(QStringView text)
{
  const auto invalid = [text] {
    return EScriptError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
  };
  const QStringView t = text.trimmed();
  qsizetype i = 0;
  const qsizetype n = t.size();
  bool negative = false;
  if (i < n && (t[i] == u'-' || t[i] == u'+'))
    negative = t[i++] == u'-';
  int128 wert = 0;
  int stellen = 0;
  bool anyDigit = false;
  bool fraction = false;
  for (; i < n; ++i) {
    const char16_t c = t[i].unicode();
    if (c == u'.' && !fraction) {
      fraction = true;
      continue;
    }
    if (c < u'0' || c > u'9')
      break;
    anyDigit = true;
    // digits beyond what 128 bits hold only add places that rounding drops anyway
    if (fraction && stellen > kMaxStellen)
      continue;
    if (__builtin_mul_overflow(wert, int128(10), &wert) || __builtin_add_overflow(wert, int128(c - u'0'), &wert))
      RaiseOverflow();
    if (fraction)
      ++stellen;
  }
  if (!anyDigit)
    throw invalid();
  if (i < n && (t[i] == u'e' || t[i] == u'E')) {
    ++i;
    bool negativeExponent = false;
    if (i < n && (t[i] == u'-' || t[i] == u'+'))
      negativeExponent = t[i++] == u'-';
    int exponent = 0;
    const qsizetype start = i;
    for (; i < n && t[i].unicode() >= u'0' && t[i].unicode() <= u'9'; ++i) {
      exponent = exponent * 10 + (t[i].unicode() - u'0');
      if (exponent > 1000)
        RaiseOverflow();
    }
    if (i == start)
      throw invalid();
    stellen += negativeExponent ? exponent : -exponent;
  }
  if (i != n)
    throw invalid();
  return Normalized(negative ? -wert : wert, stellen);
}

TScriptDecimal TScriptDecimal::FromDouble(double value)
{
  if (!std::isfinite(value))
    throw EScriptError(QStringLiteral("Ungültige Gleitkommaoperation"));
  char text[32];
  const std::to_chars_result written = std::to_chars(std::begin(text), std::end(text), value);
  return FromText(QString::fromLatin1(text, written.ptr - text));
}

double TScriptDecimal::ToDouble() const
{
  return ToText().toDouble();
}

QString TScriptDecimal::ToText() const
{
  uint128 magnitude = Magnitude(Wert);
  char buffer[48];
  int pos = sizeof buffer;
  int written = 0;
  do {
    buffer[--pos] = static_cast<char>('0' + static_cast<int>(magnitude % 10));
    magnitude /= 10;
    if (++written == Stellen)
      buffer[--pos] = '.';
  } while (magnitude > 0 || written < Stellen);
  if (buffer[pos] == '.')
    buffer[--pos] = '0';
  if (Wert < 0)
    buffer[--pos] = '-';
  return QString::fromLatin1(buffer + pos, static_cast<qsizetype>(sizeof buffer) - pos);
}

TScriptDecimal TScriptDecimal::operator+(const TScriptDecimal& other) const
{
  int128 x = 0;
  int128 y = 0;
  Aligned(*this, other, x, y);
  int128 sum = 0;
  if (__builtin_add_overflow(x, y, &sum))
    RaiseOverflow();
  return Normalized(sum, std::max(Stellen, other.Stellen));
}

TScriptDecimal TScriptDecimal::operator-(const TScriptDecimal& other) const
{
  return *this + -other;
}

TScriptDecimal TScriptDecimal::operator-() const
{
  return {CheckedMul(Wert, -1), Stellen};
}

TScriptDecimal TScriptDecimal::operator*(const TScriptDecimal& other) const
{
  return Normalized(CheckedMul(Wert, other.Wert), Stellen + other.Stellen);
}

TScriptDecimal TScriptDecimal::operator/(const TScriptDecimal& other) const
{
  if (other.Wert == 0)
    throw EScriptError(QStringLiteral("Division durch Null"));
  // the quotient × 10^kMaxStellen, digit by digit, then rounded by the remainder
  const uint128 divisor = Magnitude(other.Wert);
  const uint128 limit = static_cast<uint128>(~uint128(0) >> 1);
  uint128 quotient = Magnitude(Wert) / divisor;
  uint128 remainder = Magnitude(Wert) % divisor;
  for (int digits = kMaxStellen + other.Stellen - Stellen; digits > 0; --digits) {
    if (remainder > limit / 10 || quotient > limit / 10)
      RaiseOverflow();
    remainder *= 10;
    quotient = quotient * 10 + remainder / divisor;
    remainder %= divisor;
  }
  if (remainder >= divisor - remainder)
    ++quotient;
  if (quotient > limit)
    RaiseOverflow();
  const int128 wert = static_cast<int128>(quotient);
  return Normalized((Wert < 0) != (other.Wert < 0) ? -wert : wert, kMaxStellen);
}

int TScriptDecimal::Compare(const TScriptDecimal& other) const
{
  if ((Wert < 0) != (other.Wert < 0))
    return Wert < 0 ? -1 : 1;
  int128 x = 0;
  int128 y = 0;
  try {
    Aligned(*this, other, x, y);
  } catch (const EScriptError&) {
    // only the one with fewer places is scaled up: overflowing, it is the larger in magnitude
    const bool selfLarger = Stellen < other.Stellen;
    return (selfLarger == (Wert >= 0)) ? 1 : -1;
  }
  return x < y ? -1 : (x > y ? 1 : 0);
}
