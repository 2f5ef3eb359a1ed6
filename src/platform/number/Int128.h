#pragma once
// Whole numbers of 128 bits, the ground of TDezimalZahl, the program's one exact decimal: powers of
// ten, a product that says when it does not fit, the magnitude, division rounded half away from
// zero and the digits.

#include <QtCore/QString>

namespace nox128 {

using int128 = __int128;
using uint128 = unsigned __int128;

// 10^38 is the largest power of ten an int128 holds.
constexpr int kMaxPower = 38;

constexpr int128 Pow10(int power)
{
  int128 result = 1;
  for (int i = 0; i < power; ++i)
    result *= 10;
  return result;
}

// a × b into `result`; false where the product does not fit.
inline bool Multiplied(int128 a, int128 b, int128& result)
{
  return !__builtin_mul_overflow(a, b, &result);
}

constexpr uint128 Magnitude(int128 value)
{
  return value < 0 ? uint128(0) - static_cast<uint128>(value) : static_cast<uint128>(value);
}

// a / b rounded half away from zero, the rounding of every amount of this program (b is not 0).
constexpr int128 DivideRounded(int128 a, int128 b)
{
  const uint128 ua = Magnitude(a);
  const uint128 ub = Magnitude(b);
  uint128 quotient = ua / ub;
  const uint128 rest = ua % ub;
  if (rest >= ub - rest)
    ++quotient;
  const int128 magnitude = static_cast<int128>(quotient);
  return (a < 0) != (b < 0) ? -magnitude : magnitude;
}

// The decimal digits of a magnitude, "0" for zero.
inline QString Digits(uint128 value)
{
  if (value == 0)
    return QStringLiteral("0");
  char buffer[40];
  int pos = sizeof buffer;
  while (value > 0) {
    buffer[--pos] = static_cast<char>('0' + static_cast<int>(value % 10));
    value /= 10;
  }
  return QString::fromLatin1(buffer + pos, static_cast<qsizetype>(sizeof buffer) - pos);
}

} // namespace nox128
