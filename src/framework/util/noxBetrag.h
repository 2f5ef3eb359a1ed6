#pragma once
// Exact amounts and rates. An amount is a whole number of cents (numeric(18,2) in the database), a
// rate a whole number of millionths (numeric(18,6)); every computation on them is exact in integers
// and rounds half away from zero through RoundDecimals. Doubles appear only at the edges (FromDouble,
// ToDouble); a numeric value read from the database is taken from its text, never through a double.
// A result that does not fit raises ENoxError instead of wrapping.

#include <QtCore/QString>
#include <QtCore/QStringView>
#include <QtCore/QVariant>

#include <compare>
#include <optional>

class QLocale;

// A decimal value of any scale: Wert × 10^-Stellen, exact up to 38 digits. The form in which texts
// are read and displayed and in which products are rounded.
struct TnoxDezimal
{
  __int128 Wert = 0;
  int Stellen = 0;

  // "1234.50", "-0.005", "+12", "1.5e3" (the forms PostgreSQL and Qt write); raises ENoxError on
  // anything else, NaN and infinities included.
  static TnoxDezimal FromText(QStringView text);
  // The shortest decimal that reads back as the double (what a database value read as a double was).
  static TnoxDezimal FromDouble(double value);
  // Numbers and their texts as a database column arrives through Qt SQL; null reads as 0.
  static TnoxDezimal FromVariant(const QVariant& value);
  // The value × 10^power, exact; raises ENoxError on overflow.
  TnoxDezimal Shifted(int power) const;
  // The value with exactly `places` decimals: padded with zeros, or rounded by RoundDecimals.
  TnoxDezimal AtStellen(int places) const;
  bool IsNegative() const { return Wert < 0; }
  double ToDouble() const;
  // "-1234.50": "." as decimal point, all Stellen decimals, no group separators.
  QString ToText() const;
  // The same with the locale's signs: decimal point, group separator (unless the locale omits
  // it), minus sign.
  QString ToLocaleText(const QLocale& locale) const;
};

class TnoxBetrag;
class TnoxSatz;

// A whole number of units of 10^-Places: what amounts (cents) and rates (millionths) share. Every
// reading rounds to Places decimals half away from zero by RoundDecimals; a value that does not fit
// raises ENoxError.
template <class T, int Places>
class TnoxFestwert
{
public:
  // The text rounded to Places decimals; raises ENoxError when it is no number.
  static T FromText(QStringView text);
  // Rounded to Places decimals; raises ENoxError on NaN, infinities and overflow.
  static T FromDouble(double value);
  // A value read from the database: its text (or integer) rounded; null reads as 0.
  static T FromVariant(const QVariant& value);
  static T FromDezimal(const TnoxDezimal& value);

  TnoxDezimal ToDezimal() const { return {fEinheiten, Places}; }
  // "1234.50" with all Places decimals, the form numeric reads.
  QString ToText() const;
  double ToDouble() const;
  // The text bound to a statement's parameter: the server reads it as numeric, exactly.
  QVariant ToVariant() const { return ToText(); }
  T operator-() const;
  constexpr auto operator<=>(const TnoxFestwert&) const = default;

protected:
  constexpr TnoxFestwert() = default;
  constexpr explicit TnoxFestwert(qint64 einheiten) : fEinheiten(einheiten) {}
  qint64 fEinheiten = 0;
};

// An amount in whole cents (numeric(18,2)).
class TnoxBetrag : public TnoxFestwert<TnoxBetrag, 2>
{
public:
  constexpr TnoxBetrag() = default;
  static constexpr TnoxBetrag FromCents(qint64 cents) { return TnoxBetrag(cents); }
  // An amount typed in German ("1.234,5", "-12", "0,125" rounds to 0,13); nullopt when the text is
  // no German number (DeutscheZahl) or the amount does not fit.
  static std::optional<TnoxBetrag> FromGermanText(const QString& text);

  constexpr qint64 Cents() const { return fEinheiten; }
  // The texts a window or a letter shows. ListText "-1.234,50": two decimals, thousands grouped,
  // as labels, lists and sums show an amount the user reads.
  QString ListText() const;
  // "-1234,50": two decimals, no group separator, as an edit field or an editable cell holds an
  // amount that FromGermanText reads back; the plain amount columns of the payment lists too.
  QString EditText() const;
  // "1234,5": without trailing zeros, as a letter's placeholder writes an amount.
  QString KurzText() const;

  TnoxBetrag operator+(const TnoxBetrag& other) const;
  TnoxBetrag operator-(const TnoxBetrag& other) const;
  using TnoxFestwert::operator-;
  TnoxBetrag& operator+=(const TnoxBetrag& other) { return *this = *this + other; }
  TnoxBetrag& operator-=(const TnoxBetrag& other) { return *this = *this - other; }
  // Exact product rounded to cents half away from zero.
  TnoxBetrag operator*(const TnoxSatz& rate) const;
  TnoxBetrag operator*(qint64 factor) const;
  // The exact quotients, rounded half away from zero by RoundDecimals: by an amount a ratio with
  // `places` decimals, by a whole number an amount in cents. A zero divisor raises ENoxError.
  TnoxDezimal DividedBy(const TnoxBetrag& divisor, int places) const;
  TnoxBetrag DividedBy(qint64 divisor) const;
  constexpr auto operator<=>(const TnoxBetrag&) const = default;

private:
  constexpr explicit TnoxBetrag(qint64 cents) : TnoxFestwert(cents) {}
};

// A rate in millionths (0.5 is 500000; numeric(18,6)).
class TnoxSatz : public TnoxFestwert<TnoxSatz, 6>
{
public:
  constexpr TnoxSatz() = default;
  static constexpr TnoxSatz FromMillionths(qint64 millionths) { return TnoxSatz(millionths); }

  constexpr qint64 Millionths() const { return fEinheiten; }
  constexpr auto operator<=>(const TnoxSatz&) const = default;

private:
  constexpr explicit TnoxSatz(qint64 millionths) : TnoxFestwert(millionths) {}
};

extern template class TnoxFestwert<TnoxBetrag, 2>;
extern template class TnoxFestwert<TnoxSatz, 6>;

inline TnoxBetrag operator*(const TnoxSatz& rate, const TnoxBetrag& amount)
{
  return amount * rate;
}
inline TnoxBetrag operator*(qint64 factor, const TnoxBetrag& amount)
{
  return amount * factor;
}

// The exact quotient dividend / divisor rounded half away from zero to `places` (0 or more)
// decimals; raises ENoxError on a zero divisor and on overflow.
TnoxDezimal Quotient(const TnoxDezimal& dividend, const TnoxDezimal& divisor, int places);

// A German number exactly as typed: an optional sign, digits with "." between groups of three
// where they are grouped ("1.234,5"), an optional decimal comma ("100,5", ",5"); blanks around it
// are ignored. nullopt for anything else ("1,2,3", "12.34", "1e3", "abc", an empty text).
std::optional<TnoxDezimal> DeutscheZahl(const QString& text);
// A number as the dialogs show it: `format` "0.00" gives two decimals, "0.0#" one or two, "0.0"
// one, each with the group separator; "0" none; rounded half away from zero.
QString ZahlText(const TnoxDezimal& value, const QString& format);
