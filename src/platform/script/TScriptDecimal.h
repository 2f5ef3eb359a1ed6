#pragma once
// The exact decimal of the script language: Wert × 10^-Stellen. Amounts and rates reach a script as
// decimals, and so do the number literals written with a decimal point, so that sums of amounts stay
// exact ("0.10" added ten times is 1).
//
// +, - and * are exact; a result with more than kMaxStellen places is rounded half away from zero to
// that many places (amount × rate has 8). / rounds the quotient half away from zero to kMaxStellen
// places, the rule by which the money types round. A value too large for 128 bits raises
// EScriptError. Trailing zeros are dropped, so 1.50 and 1.5 are the same value.

#include <QtCore/QString>
#include <QtCore/QStringView>

struct TScriptDecimal
{
  static constexpr int kMaxStellen = 18;

  __int128 Wert = 0;
  int Stellen = 0;

  static TScriptDecimal FromInteger(qint64 value) { return {value, 0}; }
  // wert × 10^-stellen, rounded to kMaxStellen places where it has more.
  static TScriptDecimal Of(__int128 wert, int stellen);
  // "1234.50", "-0.005", "1.5e3"; raises EScriptError on anything else.
  static TScriptDecimal FromText(QStringView text);
  // The shortest decimal that reads back as the double.
  static TScriptDecimal FromDouble(double value);

  double ToDouble() const;
  // "-1234.5": "." as decimal point, no trailing zeros, no group separators.
  QString ToText() const;
  bool IsZero() const { return Wert == 0; }

  TScriptDecimal operator+(const TScriptDecimal& other) const;
  TScriptDecimal operator-(const TScriptDecimal& other) const;
  TScriptDecimal operator-() const;
  TScriptDecimal operator*(const TScriptDecimal& other) const;
  // Raises EScriptError "Division durch Null" for a zero divisor.
  TScriptDecimal operator/(const TScriptDecimal& other) const;
  // -1, 0 or 1.
  int Compare(const TScriptDecimal& other) const;
};
