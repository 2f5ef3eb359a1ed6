#pragma once
// The exact decimal under the program's decimal kinds (amounts and rates, the script language's
// decimal, the report expressions' numbers): Wert × 10^-Stellen in 128 bits. It reads and writes the
// C form ("-1234.50") that numeric columns and scripts write, rounds half away from zero, and says
// when a result does not fit instead of wrapping. It raises nothing: each kind tells its user in its
// own words what went wrong.

#include <QtCore/QString>
#include <QtCore/QStringView>

#include <optional>

struct TDezimalLesung;

struct TDezimalZahl
{
  // Every place is read.
  static constexpr int kAlleStellen = -1;

  __int128 Wert = 0;
  int Stellen = 0;

  // "1234.50", "-0.005", "+12", ".5", "1.5e3": ASCII digits with at most one point and an optional
  // exponent; blanks around it are ignored. Every place written is kept ("1.50" has two); an
  // exponent is multiplied out, so the value never has negative places. Decimals of the value after
  // `gelesenStellen` places (an exponent moves them) are not read: a caller that rounds to fewer
  // places needs them no more.
  static TDezimalLesung FromText(QStringView text, int gelesenStellen = kAlleStellen);
  // The shortest decimal that reads back as the double; NaN and infinities are no number.
  static TDezimalLesung FromDouble(double value);

  bool IsZero() const { return Wert == 0; }
  bool IsNegative() const { return Wert < 0; }
  // The double nearest to the value.
  double ToDouble() const;
  // "-1234.50": all Stellen decimals after `komma`, groups of three digits before it separated by
  // `gruppe` (none when empty), `minus` before a negative value, at least `ganzStellen` digits
  // before the decimal sign (0 writes 0.5 as ".5").
  QString ToText(QStringView komma = u".", QStringView gruppe = {}, QStringView minus = u"-",
                 int ganzStellen = 1) const;

  // The value × 10^power, exactly, with no negative places.
  std::optional<TDezimalZahl> Shifted(int power) const;
  // Rounded half away from zero to `stellen` places where it has more (2.675 is 2.68, -0.5 is -1);
  // a value with no more places stays as it is. Fewer than 0 places round to tens, hundreds ...
  // and give a value with 0 places. nullopt only where that rounds beyond 128 bits.
  std::optional<TDezimalZahl> Rounded(int stellen) const;
  // Exactly `stellen` places: padded with zeros or Rounded.
  std::optional<TDezimalZahl> AtStellen(int stellen) const;
  // Without trailing zeros after the decimal sign, keeping at least `minStellen` places.
  TDezimalZahl Trimmed(int minStellen = 0) const;

  // Exact results; nullopt where they do not fit 128 bits.
  std::optional<TDezimalZahl> Plus(const TDezimalZahl& other) const;
  std::optional<TDezimalZahl> Minus(const TDezimalZahl& other) const;
  std::optional<TDezimalZahl> Times(const TDezimalZahl& other) const;
  // The exact quotient rounded once, half away from zero, to `stellen` (0 or more) places. The
  // divisor is not 0.
  std::optional<TDezimalZahl> DividedBy(const TDezimalZahl& divisor, int stellen) const;
  // -1, 0 or 1, exactly, whatever the places of the two.
  int Compare(const TDezimalZahl& other) const;
};

// What reading a text gave: the number, or why there is none.
struct TDezimalLesung
{
  enum class TFehler { Keiner, KeineZahl, Ueberlauf };

  TDezimalZahl Zahl;
  TFehler Fehler = TFehler::Keiner;

  bool Gelesen() const { return Fehler == TFehler::Keiner; }
};
