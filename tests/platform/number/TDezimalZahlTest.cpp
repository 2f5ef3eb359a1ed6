// The exact decimal under amounts, script decimals and report numbers, at the edges the kinds built
// on it rarely reach: the largest values of 128 bits, rounding ties on both sides of zero, changes of
// places, and long divisions whose remainders outgrow 128 bits.

#include "platform/number/TDezimalZahl.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace {

// 2^127 - 1 and its negative; -2^127 exists only as a result.
const char* const kGroesster = "170141183460469231731687303715884105727";
const char* const kKleinster = "-170141183460469231731687303715884105727";
// Stands in the Expected columns for a result that does not fit. Both forms of Shown return it,
// and it cannot be mistaken for a number's text.
const std::string kUeberlauf = "Überlauf";

// Builds the operands of the tables. A text that cannot be read fails the test but does not end
// it. -2^127 cannot be had this way, only by computing.
TDezimalZahl Zahl(const char* text)
{
  const TDezimalLesung lesung = TDezimalZahl::FromText(QString::fromUtf8(text));
  EXPECT_TRUE(lesung.Gelesen()) << text;
  return lesung.Zahl;
}

// An empty optional is how the arithmetic reports that a result does not fit into 128 bits.
std::string Shown(const std::optional<TDezimalZahl>& zahl)
{
  return zahl ? zahl->ToText().toStdString() : kUeberlauf;
}

// Keeps the two failures of reading apart: a number that is too large, and a text that is no
// number.
std::string Shown(const TDezimalLesung& lesung)
{
  switch (lesung.Fehler) {
  case TDezimalLesung::TFehler::Keiner: return lesung.Zahl.ToText().toStdString();
  case TDezimalLesung::TFehler::Ueberlauf: return kUeberlauf;
  case TDezimalLesung::TFehler::KeineZahl: break;
  }
  return "keine Zahl";
}

TEST(TDezimalZahl, ReadsTheCFormUpToTheLimitsOf128Bits)
{
  // GelesenStellen limits the decimals that are read. The largest value is about 1.7e38, so 1e38
  // fits and 1e39 does not, while 0e500 is plain zero whatever its exponent. With 3 places
  // "1.5e-2" keeps its one decimal and gets two more from the exponent: 0.015. With 2 places
  // "0.000125e3" is first moved to 0.125 and then cut to 0.12.
  const struct
  {
    const char* Text;
    int GelesenStellen;
    std::string Expected;
  } cases[] = {
      {kGroesster, TDezimalZahl::kAlleStellen, kGroesster},
      {kKleinster, TDezimalZahl::kAlleStellen, kKleinster},
      {"170141183460469231731687303715884105728", TDezimalZahl::kAlleStellen, kUeberlauf},
      {"1.70141183460469231731687303715884105727e38", TDezimalZahl::kAlleStellen, kGroesster},
      {"1e38", TDezimalZahl::kAlleStellen, "100000000000000000000000000000000000000"},
      {"1e39", TDezimalZahl::kAlleStellen, kUeberlauf},
      {"0e500", TDezimalZahl::kAlleStellen, "0"},
      {"1e1001", TDezimalZahl::kAlleStellen, kUeberlauf},
      {"-2.5E-3", TDezimalZahl::kAlleStellen, "-0.0025"},
      {" +1.50 ", TDezimalZahl::kAlleStellen, "1.50"}, // every place written is kept
      {"5.", TDezimalZahl::kAlleStellen, "5"},
      // decimals after the places read are dropped, not rounded; an exponent's places still count
      {"0.12399", 3, "0.123"},
      {"-0.12399", 3, "-0.123"},
      {"1e-5", 3, "0.00001"},
      {"1.5e-2", 3, "0.015"},
      // a positive exponent moves decimals written further out into the places read
      {"1.25e1", 1, "12.5"},
      {"-1.23999e2", 3, "-123.999"},
      {"0.000125e3", 2, "0.12"},
      {".", TDezimalZahl::kAlleStellen, "keine Zahl"},
      {"1e", TDezimalZahl::kAlleStellen, "keine Zahl"},
      {"1.2.3", TDezimalZahl::kAlleStellen, "keine Zahl"},
      {"1,5", TDezimalZahl::kAlleStellen, "keine Zahl"},
      {"\u0663", TDezimalZahl::kAlleStellen, "keine Zahl"}, // a digit, but no ASCII digit
  };
  for (const auto& c : cases)
    EXPECT_EQ(Shown(TDezimalZahl::FromText(QString::fromUtf8(c.Text), c.GelesenStellen)), c.Expected)
        << c.Text << " reading " << c.GelesenStellen;
}

enum class TStellenArt { Rounded, AtStellen, Shifted };

// Rounding ties go away from zero on both sides; places are added only where asked for.
TEST(TDezimalZahl, ChangesItsPlacesRoundingHalfAwayFromZero)
{
  // The whole dropped tail decides, not one digit after the other: -2.4499 becomes -2.4, though
  // rounding by steps would pass -2.45 and end at -2.5. Negative places round before the point,
  // -125 at -1 to -130. At 38 places 1.7 is held as 1.7e38 and still fits, 1.8 does not; a zero
  // fits at 40 places because its digits stay zero. A negative value rounded to zero loses its
  // minus.
  const struct
  {
    const char* Value;
    TStellenArt Art;
    int Stellen;
    std::string Expected;
  } cases[] = {
      {"2.5", TStellenArt::Rounded, 0, "3"},
      {"-2.5", TStellenArt::Rounded, 0, "-3"},
      {"-2.45", TStellenArt::Rounded, 1, "-2.5"},
      {"-2.4499", TStellenArt::Rounded, 1, "-2.4"},
      {"-0.05", TStellenArt::Rounded, 1, "-0.1"},
      {"-125", TStellenArt::Rounded, -1, "-130"},
      {"-124", TStellenArt::Rounded, -1, "-120"},
      {"1.25", TStellenArt::Rounded, 5, "1.25"},
      {"-0.000000000000000000000000000000000000005", TStellenArt::Rounded, 2, "0.00"},
      {kGroesster, TStellenArt::Rounded, -1, kUeberlauf}, // ...727 rounds to ...730
      {kKleinster, TStellenArt::Rounded, -1, kUeberlauf},
      {"-150", TStellenArt::Rounded, -2, "-200"},
      {"1.5", TStellenArt::AtStellen, 3, "1.500"},
      {"-0.005", TStellenArt::AtStellen, 2, "-0.01"},
      {"-0.004", TStellenArt::AtStellen, 2, "0.00"},
      {"0", TStellenArt::AtStellen, 40, "0.0000000000000000000000000000000000000000"},
      {"1.7", TStellenArt::AtStellen, 38, "1.70000000000000000000000000000000000000"},
      {"1.8", TStellenArt::AtStellen, 38, kUeberlauf},
      {"1", TStellenArt::AtStellen, 39, kUeberlauf},
      {"1.5", TStellenArt::Shifted, 2, "150"},
      {"150", TStellenArt::Shifted, -2, "1.50"},
      {"0", TStellenArt::Shifted, 50, "0"},
      {"1", TStellenArt::Shifted, 39, kUeberlauf},
  };
  for (const auto& c : cases) {
    const TDezimalZahl zahl = Zahl(c.Value);
    const std::optional<TDezimalZahl> result = c.Art == TStellenArt::Rounded     ? zahl.Rounded(c.Stellen)
                                               : c.Art == TStellenArt::AtStellen ? zahl.AtStellen(c.Stellen)
                                                                                 : zahl.Shifted(c.Stellen);
    EXPECT_EQ(Shown(result), c.Expected) << c.Value << " kind " << static_cast<int>(c.Art) << " to " << c.Stellen;
  }
  // Trimmed takes zeros off the decimals only, so 100 keeps its own; its argument is the number of
  // places that must stay. A zero is left without places and without a sign.
  EXPECT_EQ(Zahl("1.500").Trimmed().ToText(), QStringLiteral("1.5"));
  EXPECT_EQ(Zahl("1.500").Trimmed(2).ToText(), QStringLiteral("1.50"));
  EXPECT_EQ(Zahl("100").Trimmed().ToText(), QStringLiteral("100"));
  EXPECT_EQ(Zahl("-0.000").Trimmed().ToText(), QStringLiteral("0"));
}

enum class TRechenArt { Plus, Minus, Times, DividedBy };

TEST(TDezimalZahl, ComputesExactlyOrSaysItDoesNotFit)
{
  // Sums are formed at the larger number of places, so adding "0.0" to the largest value overflows
  // though the sum itself would fit. Below zero the range goes one further: -(2^127 - 1) - 1 fits,
  // one more does not. Quotients are rounded once from the exact value, ties away from zero: 1 /
  // -8 is -0.125 and gives -0.13, while 12.345 gives 12.3. In the last row the quotient lies about
  // 5.9e-39 below 1, more than half a unit of the 38th place, so it stays at nines and does not
  // become 1.
  const struct
  {
    const char* A;
    TRechenArt Art;
    const char* B;
    // Only DividedBy takes it; the other rows hold 0 there.
    int Stellen; // of a quotient
    std::string Expected;
  } cases[] = {
      {"0.1", TRechenArt::Plus, "0.2", 0, "0.3"},
      {kGroesster, TRechenArt::Plus, "0", 0, kGroesster},
      {kGroesster, TRechenArt::Plus, "0.0", 0, kUeberlauf}, // brought to one place it does not fit
      {kGroesster, TRechenArt::Plus, "1", 0, kUeberlauf},
      {kKleinster, TRechenArt::Minus, "1", 0, "-170141183460469231731687303715884105728"},
      {kKleinster, TRechenArt::Minus, "2", 0, kUeberlauf},
      {"1", TRechenArt::Plus, "0.000000000000000000000000000000000000001", 0, kUeberlauf}, // 1 at 39 places
      {"-0.5", TRechenArt::Times, "0.5", 0, "-0.25"},
      {"1e19", TRechenArt::Times, "1e19", 0, "100000000000000000000000000000000000000"},
      {"2e19", TRechenArt::Times, "1e19", 0, kUeberlauf},
      {"2", TRechenArt::DividedBy, "3", 18, "0.666666666666666667"},
      {"-2", TRechenArt::DividedBy, "3", 18, "-0.666666666666666667"},
      {"1", TRechenArt::DividedBy, "-8", 2, "-0.13"},
      {"-12.35", TRechenArt::DividedBy, "1", 1, "-12.4"}, // a divisor scaled by the dropped places
      {"12.345", TRechenArt::DividedBy, "1", 1, "12.3"},
      {"0.000000000000000000000000000000000000000000001", TRechenArt::DividedBy, "1", 2, "0.00"},
      {"1", TRechenArt::DividedBy, "0.0000000000000000000000000000000000000003", 2, kUeberlauf},
      {kGroesster, TRechenArt::DividedBy, "2", 0, "85070591730234615865843651857942052864"},
      {kGroesster, TRechenArt::DividedBy, "0.5", 0, kUeberlauf},
      // remainders of a divisor near 2^127 outgrow 128 bits when multiplied by ten
      {"1", TRechenArt::DividedBy, kGroesster, 45, "0.000000000000000000000000000000000000005877472"},
      {"170141183460469231731687303715884105726", TRechenArt::DividedBy, kGroesster, 38,
       "0.99999999999999999999999999999999999999"},
  };
  for (const auto& c : cases) {
    const TDezimalZahl a = Zahl(c.A);
    const TDezimalZahl b = Zahl(c.B);
    const std::optional<TDezimalZahl> result = c.Art == TRechenArt::Plus    ? a.Plus(b)
                                               : c.Art == TRechenArt::Minus ? a.Minus(b)
                                               : c.Art == TRechenArt::Times ? a.Times(b)
                                                                            : a.DividedBy(b, c.Stellen);
    EXPECT_EQ(Shown(result), c.Expected) << c.A << " kind " << static_cast<int>(c.Art) << ' ' << c.B;
  }
}

// Two values compare exactly even where one of them cannot be brought to the places of the other.
TEST(TDezimalZahl, ComparesWhateverThePlaces)
{
  // Trailing zeros and the sign of a zero do not count. The largest value against 1.5 would
  // overflow if it were brought to one place, yet the order must come out right.
  const struct
  {
    const char *A, *B;
    int Expected;
  } cases[] = {
      {"1.50", "1.5", 0},
      {"0", "-0.000", 0},
      {"-0.1", "0", -1},
      {kGroesster, "1.5", 1},
      {kKleinster, "-1.5", -1},
      {"0.000000000000000000000000000000000000001", kGroesster, -1},
      {"-0.000000000000000000000000000000000000001", kKleinster, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Zahl(c.A).Compare(Zahl(c.B)), c.Expected) << c.A << " <=> " << c.B;
    // Swapped operands must give the opposite sign, which also puts the value that cannot be
    // scaled on the other side.
    EXPECT_EQ(Zahl(c.B).Compare(Zahl(c.A)), -c.Expected) << c.B << " <=> " << c.A;
  }
}

TEST(TDezimalZahl, WritesItsDigitsInTheSignsAsked)
{
  // Decimal sign, group sign, minus sign and the least number of digits before the decimal sign.
  // With 0 of these a whole part of zero is left out: 0.5 is written ",5", and a plain 0 leaves an
  // empty text. An empty group sign means no grouping.
  const struct
  {
    const char* Value;
    const char16_t *Komma, *Gruppe, *Minus;
    int GanzStellen;
    const char* Expected;
  } cases[] = {
      {"-1234567.5", u",", u".", u"-", 1, "-1.234.567,5"},
      {"0.5", u",", u"", u"-", 0, ",5"},
      {"0", u".", u"", u"-", 0, ""},
      {"5", u",", u".", u"-", 4, "0.005"}, // padding zeros are grouped with the digits
      {"-0.05", u".", u"", u"\u2212", 1, "\u22120.05"},
      {"0.00", u".", u"", u"-", 1, "0.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Zahl(c.Value).ToText(c.Komma, c.Gruppe, c.Minus, c.GanzStellen), QString::fromUtf8(c.Expected))
        << c.Value;
  // -2^127 is reached by subtracting, as no text reads to it. Its amount is one more than the
  // largest positive value, so the digits cannot be had by simply negating it in 128 signed bits.
  // The optional is read unchecked; the subtraction table above has the same sum with a result.
  EXPECT_EQ(Zahl(kKleinster).Minus(Zahl("1"))->ToText(u",", u"."),
            QStringLiteral("-170.141.183.460.469.231.731.687.303.715.884.105.728"));
}

TEST(TDezimalZahl, ConvertsDoublesBothWays)
{
  const struct
  {
    const char* Value;
    double Expected;
  } toDouble[] = {
      {"0.1", 0.1},
      {"-2.675", -2.675},
      {"9007199254740993", 9007199254740992.0}, // beyond 2^53: the nearest double
      {"123456789012345678.9", 1.2345678901234568e17},
      {"-0.000000000000000000000000000012345", -1.2345e-29},
      {kGroesster, 1.7014118346046923e38},
  };
  for (const auto& c : toDouble)
    EXPECT_EQ(Zahl(c.Value).ToDouble(), c.Expected) << c.Value;

  // The shortest digits that name the double are taken, not its exact binary value: 0.1 + 0.2
  // shows its 17 digits, and 1e38 becomes a one with 38 zeros although no double is exactly that.
  // Too large a value is an overflow, while NaN and infinity are no number at all.
  const struct
  {
    double Value;
    std::string Expected;
  } fromDouble[] = {
      {0.1 + 0.2, "0.30000000000000004"},
      {-1e15, "-1000000000000000"},
      {1e38, "100000000000000000000000000000000000000"},
      {1e300, kUeberlauf},
      {std::numeric_limits<double>::quiet_NaN(), "keine Zahl"},
      {-std::numeric_limits<double>::infinity(), "keine Zahl"},
  };
  for (const auto& c : fromDouble)
    EXPECT_EQ(Shown(TDezimalZahl::FromDouble(c.Value)), c.Expected) << c.Value;
}

} // namespace
