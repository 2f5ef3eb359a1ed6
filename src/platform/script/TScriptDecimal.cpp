/*
 * Does the script's decimal arithmetic by handing each operation to TDezimalZahl and bringing the
 * result back to one normal form. ScriptZahl converts the operands, the operation yields an
 * optional, and NormalizedScriptDecimal turns an empty one into the overflow error or else rounds
 * and trims it. Text and doubles first pass ScriptDecimalRead, which raises the error that fits a
 * failed reading.
 */
#include "platform/script/TScriptDecimal.h"

#include "platform/number/TDezimalZahl.h"
#include "platform/script/EScriptError.h"

#include <cmath>
#include <optional>

namespace {

[[noreturn]] void RaiseOverflow()
{
  throw EScriptError(QStringLiteral("Zahlenüberlauf bei einer Dezimalrechnung"));
}

TDezimalZahl ScriptZahl(const TScriptDecimal& value)
{
  return {value.Wert, value.Stellen};
}

TDezimalZahl FittingScriptZahl(const std::optional<TDezimalZahl>& result)
{
  if (!result)
    RaiseOverflow();
  return *result;
}

// The value with at most kMaxStellen places (rounded half away from zero), no negative places and
// no trailing zeros.
TScriptDecimal NormalizedScriptDecimal(const std::optional<TDezimalZahl>& value)
{
  // Negative places go first: 15 with -2 places has to become 1500 with 0, which may no longer
  // fit, so this intermediate result is checked as well.
  const TDezimalZahl ganz = FittingScriptZahl(FittingScriptZahl(value).Shifted(0));
  const TDezimalZahl zahl = FittingScriptZahl(ganz.Rounded(TScriptDecimal::kMaxStellen)).Trimmed();
  return {zahl.Wert, zahl.Stellen};
}

TScriptDecimal ScriptDecimalRead(const TDezimalLesung& lesung, QStringView text)
{
  switch (lesung.Fehler) {
  case TDezimalLesung::TFehler::Keiner: break;
  // RaiseOverflow does not return, so this case cannot run on into the next one.
  case TDezimalLesung::TFehler::Ueberlauf: RaiseOverflow();
  case TDezimalLesung::TFehler::KeineZahl:
    throw EScriptError(QStringLiteral("'%1' ist kein gültiger Gleitkommawert").arg(text));
  }
  return NormalizedScriptDecimal(lesung.Zahl);
}

} // namespace

TScriptDecimal TScriptDecimal::Of(__int128 wert, int stellen)
{
  return NormalizedScriptDecimal(TDezimalZahl{wert, stellen});
}

TScriptDecimal TScriptDecimal::FromText(QStringView text)
{
  // one place more than kept decides the rounding; the places after it no more
  return ScriptDecimalRead(TDezimalZahl::FromText(text, kMaxStellen + 1), text);
}

TScriptDecimal TScriptDecimal::FromDouble(double value)
{
  if (!std::isfinite(value))
    throw EScriptError(QStringLiteral("Ungültige Gleitkommaoperation"));
  // a finite double always has a text: the only failure left is a value beyond 128 bits
  return ScriptDecimalRead(TDezimalZahl::FromDouble(value), {});
}

double TScriptDecimal::ToDouble() const
{
  return ScriptZahl(*this).ToDouble();
}

QString TScriptDecimal::ToText() const
{
  return ScriptZahl(*this).ToText();
}

TScriptDecimal TScriptDecimal::operator+(const TScriptDecimal& other) const
{
  return NormalizedScriptDecimal(ScriptZahl(*this).Plus(ScriptZahl(other)));
}

TScriptDecimal TScriptDecimal::operator-(const TScriptDecimal& other) const
{
  return NormalizedScriptDecimal(ScriptZahl(*this).Minus(ScriptZahl(other)));
}

TScriptDecimal TScriptDecimal::operator-() const
{
  // Going through the subtraction gives a negated value the same normal form and the same overflow
  // error as other results.
  return TScriptDecimal{} - *this;
}

TScriptDecimal TScriptDecimal::operator*(const TScriptDecimal& other) const
{
  return NormalizedScriptDecimal(ScriptZahl(*this).Times(ScriptZahl(other)));
}

TScriptDecimal TScriptDecimal::operator/(const TScriptDecimal& other) const
{
  // Has to come before the division, since an empty result would be reported as an overflow.
  if (other.Wert == 0)
    throw EScriptError(QStringLiteral("Division durch Null"));
  // 1 / 8 ends as 0.125 after trimming, while 1 / 3 keeps 18 threes.
  return NormalizedScriptDecimal(ScriptZahl(*this).DividedBy(ScriptZahl(other), kMaxStellen));
}

int TScriptDecimal::Compare(const TScriptDecimal& other) const
{
  return ScriptZahl(*this).Compare(ScriptZahl(other));
}
