// Exact amounts and rates: reading the texts numeric columns send, rounding half away from zero on
// the decimal value, products through 128 bits, and overflow raised instead of wrapped.

#include "framework/util/noxBetrag.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/ExpectThrow.h"

#include <gtest/gtest.h>

#include <QtCore/QLocale>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

namespace {

// Amounts are counted in cents in 64 bits, so these limits stand for 92233720368547758.07 and
// -92233720368547758.08.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

TEST(TnoxBetrag, ReadsTextExactlyAndRoundsToCents)
{
  const struct
  {
    // Cents checks the value read, Written the text made from it. They are kept apart because the
    // writing is uniform: "+12" and ".5" come back as "12.00" and "0.50", without a plus sign and
    // with two decimals.
    const char* Text;
    qint64 Cents;
    const char* Written;
  } cases[] = {
      {"1234.50", 123450, "1234.50"},
      {"0", 0, "0.00"},
      {"-0.05", -5, "-0.05"},
      {"+12", 1200, "12.00"},
      {"  7.1 ", 710, "7.10"},
      {".5", 50, "0.50"},
      {"1.005", 101, "1.01"}, // half a cent: away from zero
      {"-1.005", -101, "-1.01"},
      {"0.125", 13, "0.13"},
      {"1.0049999", 100, "1.00"},
      {"1.5e3", 150000, "1500.00"},
      {"1E-2", 1, "0.01"},
      // beyond what a double holds: 99999999999999.99 as a double reads back as ...98
      {"99999999999999.99", 9999999999999999, "99999999999999.99"},
      {"92233720368547758.07", kMax, "92233720368547758.07"},
  };
  for (const auto& c : cases) {
    const TnoxBetrag amount = TnoxBetrag::FromText(QString::fromLatin1(c.Text));
    EXPECT_EQ(amount.Cents(), c.Cents) << c.Text;
    EXPECT_EQ(amount.ToText(), QString::fromLatin1(c.Written)) << c.Text;
  }
}

TEST(TnoxBetrag, RefusesWhatIsNoNumberAndWhatDoesNotFit)
{
  // A text that is no number has a message of its own, so it can be told from one that is a number
  // but too large, as in the list below. A decimal comma counts as no number here; FromGermanText
  // is the reader for that.
  for (const char* text : {"", " ", "abc", "1,5", "1.2.3", "NaN", "Infinity", "12a", "e5", "1e", "--1", "-"})
    ExpectThrowsWithMessage<ENoxError>([&] { TnoxBetrag::FromText(QString::fromLatin1(text)); },
                                       testing::StartsWith("Ungültige Zahl"));
  // Several of these miss the range by a single unit. kMax / 2 + 1 is 2^62, and doubled it gives
  // 2^63, one more than kMax. Negating kMin gives the same 2^63, and 9223372036854.775808 is that
  // number again, counted in millionths.
  const std::function<void()> overflows[] = {
      [] { TnoxBetrag::FromText(u"92233720368547758.08"); },
      [] { TnoxBetrag::FromText(u"1e40"); },
      [] { TnoxBetrag::FromDouble(1e300); },
      [] { (void)(TnoxBetrag::FromCents(kMax) + TnoxBetrag::FromCents(1)); },
      [] { (void)(TnoxBetrag::FromCents(kMin) - TnoxBetrag::FromCents(1)); },
      [] { (void)(-TnoxBetrag::FromCents(kMin)); },
      [] { (void)(TnoxBetrag::FromCents(kMax / 2 + 1) * 2); },
      [] { (void)(TnoxBetrag::FromCents(kMax) * TnoxSatz::FromMillionths(2000000)); },
      [] { TnoxSatz::FromText(u"9223372036854.775808"); },
  };
  for (const auto& call : overflows)
    ExpectThrowsWithMessage<ENoxError>(call, QStringLiteral("Zahlenüberlauf bei der Betragsberechnung."));
  ExpectThrows<ENoxError>([] { TnoxBetrag::FromDouble(std::nan("")); });
}

// A numeric column arrives through Qt SQL as text or as a double; integers and nulls come too.
TEST(TnoxBetrag, ReadsDatabaseValues)
{
  // Doubles are expected to round as their shortest text does, so 2.675 gives 268 cents. The last
  // three rows are a null of type double, an invalid variant and a null string, which count as
  // zero instead of raising an error as an empty text does in FromText.
  const struct
  {
    QVariant Value;
    qint64 Cents;
  } cases[] = {
      {QVariant(QStringLiteral("1234.56")), 123456},
      {QVariant(QStringLiteral("99999999999999.99")), 9999999999999999},
      {QVariant(0.1), 10},
      {QVariant(2.675), 268}, // the double nearest 2.675 lies below it; its shortest text does not
      {QVariant(-2.675), -268},
      {QVariant(1e-7), 0},                  // written "1e-07"
      {QVariant(1e15), 100000000000000000}, // written "1e+15"
      {QVariant(-0.005), -1},
      {QVariant(5), 500},
      {QVariant(qlonglong(-3)), -300},
      {QVariant(QMetaType(QMetaType::Double)), 0},
      {QVariant(), 0},
      {QVariant(QString()), 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TnoxBetrag::FromVariant(c.Value).Cents(), c.Cents) << c.Value.toString().toStdString();
  // The sum is 0.30000000000000004 as a double; the surplus lies far below half a cent and
  // disappears in the rounding.
  EXPECT_EQ(TnoxBetrag::FromDouble(0.1 + 0.2).Cents(), 30);
  EXPECT_EQ(TnoxBetrag::FromDouble(1.005).Cents(), 101);
  // These compare without tolerance: the result has to be the very double that the literal stands
  // for.
  EXPECT_EQ(TnoxBetrag::FromCents(123450).ToDouble(), 1234.5);
  EXPECT_EQ(TnoxBetrag::FromCents(-1).ToDouble(), -0.01);
  // The variant carries text, not a double, so large amounts keep their last cent on the way out.
  EXPECT_EQ(TnoxBetrag::FromCents(-1).ToVariant(), QVariant(QStringLiteral("-0.01")));
}

TEST(TnoxBetrag, ComputesExactly)
{
  const TnoxBetrag a = TnoxBetrag::FromCents(1050);
  const TnoxBetrag b = TnoxBetrag::FromCents(-275);
  EXPECT_EQ((a + b).Cents(), 775);
  EXPECT_EQ((a - b).Cents(), 1325);
  EXPECT_EQ((-b).Cents(), 275);
  EXPECT_EQ((b * 3).Cents(), -825);
  EXPECT_TRUE(b < a);
  EXPECT_TRUE(a == TnoxBetrag::FromText(u"10.5"));
  // A default amount is zero, so it can serve as the start of a sum.
  TnoxBetrag sum;
  for (int i = 0; i < 10; ++i)
    sum += TnoxBetrag::FromText(u"0.1");
  EXPECT_EQ(sum, TnoxBetrag::FromCents(100)); // ten dimes are one euro, which doubles miss

  // amount × rate: exact in 128 bits, then half a cent away from zero
  const struct
  {
    // For 12345 cents at a rate of 0.19 the product is 2345.55 cents, which rounds to 2346; -5 at
    // 0.1 is -0.5 and goes to -1, while -4 at 0.1 is -0.4 and goes to 0. With kMax and a rate of 1
    // the product before scaling back is a million times too large for 64 bits, although the
    // result fits.
    qint64 Cents, Millionths, Expected;
  } products[] = {
      {100000, 500000, 50000}, {1001, 500000, 501},     {-1001, 500000, -501}, {3, 500000, 2},
      {1, 333333, 0},          {-5, 100000, -1},        {-4, 100000, 0},       {12345, 190000, 2346},
      {kMax, 1000000, kMax},   {kMax, -1000000, -kMax}, {0, kMax, 0},
  };
  for (const auto& c : products) {
    const TnoxBetrag product = TnoxBetrag::FromCents(c.Cents) * TnoxSatz::FromMillionths(c.Millionths);
    EXPECT_EQ(product.Cents(), c.Expected) << c.Cents << " x " << c.Millionths;
    // The operands may stand in either order and must give the same amount.
    EXPECT_EQ(TnoxSatz::FromMillionths(c.Millionths) * TnoxBetrag::FromCents(c.Cents), product);
  }
}

TEST(TnoxSatz, ReadsAndWritesMillionths)
{
  const struct
  {
    // A rate has six decimals. 0.0000005 is half a millionth and rounds up to 1; 0.12345649 is
    // 123456.49 millionths and rounds down to 123456.
    const char* Text;
    qint64 Millionths;
    const char* Written;
  } cases[] = {
      {"0.5", 500000, "0.500000"},     {"19", 19000000, "19.000000"}, {"0.0000005", 1, "0.000001"},
      {"-0.0000005", -1, "-0.000001"}, {"0.07", 70000, "0.070000"},   {"0.12345649", 123456, "0.123456"},
  };
  for (const auto& c : cases) {
    const TnoxSatz rate = TnoxSatz::FromText(QString::fromLatin1(c.Text));
    EXPECT_EQ(rate.Millionths(), c.Millionths) << c.Text;
    EXPECT_EQ(rate.ToText(), QString::fromLatin1(c.Written)) << c.Text;
  }
  EXPECT_EQ(TnoxSatz::FromDouble(0.19).Millionths(), 190000);
  EXPECT_EQ(TnoxSatz::FromVariant(QVariant(QStringLiteral("0.160000"))).Millionths(), 160000);
  EXPECT_EQ(TnoxSatz::FromMillionths(160000).ToDouble(), 0.16);
  EXPECT_EQ((-TnoxSatz::FromMillionths(5)).Millionths(), -5);
}

// The texts windows and letters show, and what an edit field's German text reads as: each amount
// written in every form, and the edit form read back.
TEST(TnoxBetrag, WritesItsTextForms)
{
  const struct
  {
    // List groups thousands and keeps two decimals, Edit leaves out the grouping, and Kurz also
    // drops trailing zeros together with a comma left bare: 123450 cents give "1.234,50",
    // "1234,50" and "1234,5", and 100000 cents end as "1000".
    qint64 Cents;
    const char *List, *Edit, *Kurz;
  } cases[] = {
      {0, "0,00", "0,00", "0"},
      {5, "0,05", "0,05", "0,05"},
      {-5, "-0,05", "-0,05", "-0,05"},
      {99999, "999,99", "999,99", "999,99"},
      {-12345, "-123,45", "-123,45", "-123,45"},
      {100000, "1.000,00", "1000,00", "1000"},
      {123450, "1.234,50", "1234,50", "1234,5"},
      {-123450, "-1.234,50", "-1234,50", "-1234,5"},
      {-123456789, "-1.234.567,89", "-1234567,89", "-1234567,89"},
      {10000000000, "100.000.000,00", "100000000,00", "100000000"},
      {kMax, "92.233.720.368.547.758,07", "92233720368547758,07", "92233720368547758,07"},
      {kMin, "-92.233.720.368.547.758,08", "-92233720368547758,08", "-92233720368547758,08"},
  };
  for (const auto& c : cases) {
    const TnoxBetrag amount = TnoxBetrag::FromCents(c.Cents);
    EXPECT_EQ(amount.ListText(), QString::fromLatin1(c.List)) << c.Cents;
    EXPECT_EQ(amount.EditText(), QString::fromLatin1(c.Edit)) << c.Cents;
    EXPECT_EQ(amount.KurzText(), QString::fromLatin1(c.Kurz)) << c.Cents;
    // Both forms have to read back to the same amount, also for kMin. Its digits without the sign
    // are 2^63, which does not fit a positive qint64, so a reader that collects the digits first
    // and negates afterwards would fail on it.
    EXPECT_EQ(TnoxBetrag::FromGermanText(amount.EditText()), amount) << c.Cents;
    EXPECT_EQ(TnoxBetrag::FromGermanText(amount.ListText()), amount) << c.Cents;
  }
}

TEST(TnoxBetrag, ReadsGermanTextExactlyOrRefusesIt)
{
  const struct
  {
    // An empty optional means refused. Unlike FromText, this reader reports bad input and overflow
    // through its result and raises nothing. Points are accepted where they split off groups of
    // three digits after a first group of one to three, so "12.345.678,9" is read and "1234.567"
    // is not.
    const char* Text;
    std::optional<qint64> Cents;
  } cases[] = {
      {"1.234,50", 123450},
      {"1234,5", 123450},
      {" 7,1 ", 710},
      {"-12", -1200},
      {"+3", 300},
      {"0", 0},
      {"-0", 0},
      {",5", 50},
      {"-,5", -50},
      {"12,", 1200},
      {"12.345.678,9", 1234567890},
      {"0,005", 1}, // half a cent: away from zero
      {"-0,005", -1},
      {"1,0049999", 100},
      {"0,125", 13},
      {"92.233.720.368.547.758,07", kMax}, // the largest amount, far beyond what a double holds
      {"1,2,3", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"  ", std::nullopt},
      {"-", std::nullopt},
      {",", std::nullopt},
      {"12a", std::nullopt},
      {"12 000", std::nullopt},
      {"12.34", std::nullopt}, // a point groups thousands, it is no decimal point
      {"1.2345", std::nullopt},
      {"1.23,4", std::nullopt},
      {".123", std::nullopt},
      {"1234.567", std::nullopt}, // a first group has at most three digits
      {"1.234.", std::nullopt},
      {"1e3", std::nullopt},
      {"1,5-", std::nullopt},
      {"--1", std::nullopt},
      {"92.233.720.368.547.758,08", std::nullopt}, // does not fit
  };
  for (const auto& c : cases) {
    const std::optional<TnoxBetrag> amount = TnoxBetrag::FromGermanText(QString::fromLatin1(c.Text));
    // The amount is turned into optional cents, so that a refused text and a real zero such as
    // "-0" stay different in the comparison.
    EXPECT_EQ(amount ? std::optional<qint64>(amount->Cents()) : std::nullopt, c.Cents) << '"' << c.Text << '"';
  }
}

TEST(TnoxBetrag, DividesExactly)
{
  const struct
  {
    // The unit cancels out, so the quotient of two amounts is a plain decimal with the asked
    // number of places. 100 / 800 is 0.125 and gives 0.13; 1 / 200 is 0.005 and gives 0.01, while
    // 1 / 201 lies just below and gives 0.00.
    qint64 Cents, DivisorCents;
    int Places;
    const char* Expected;
  } ratios[] = {
      {100, 300, 4, "0.3333"},
      {200, 300, 2, "0.67"},
      {-200, 300, 2, "-0.67"},
      {200, -300, 2, "-0.67"},
      {100, 800, 2, "0.13"},
      {-100, 800, 2, "-0.13"},
      {100, 200, 0, "1"},
      {1, 201, 2, "0.00"},
      {1, 200, 2, "0.01"},
      {0, 7, 3, "0.000"},
      {kMax, 1, 0, "9223372036854775807"},
  };
  for (const auto& c : ratios)
    EXPECT_EQ(TnoxBetrag::FromCents(c.Cents).DividedBy(TnoxBetrag::FromCents(c.DivisorCents), c.Places).ToText(),
              QString::fromLatin1(c.Expected))
        << c.Cents << " / " << c.DivisorCents;

  const struct
  {
    // Dividing by a whole number gives an amount again, rounded to the cent: 2000 / 3 is 666.67
    // and gives 667, and 1001 / -2 is -500.5 and gives -501. The parts need not add up to the
    // whole: three times 333 is 999, not 1000.
    qint64 Cents, Divisor, Expected;
  } shares[] = {
      {1000, 3, 333}, {2000, 3, 667}, {1001, 2, 501}, {-1001, 2, -501}, {1001, -2, -501},
      {999, 2, 500},  {5, 10, 1},     {4, 10, 0},     {kMax, 1, kMax},  {kMin, 2, kMin / 2},
  };
  for (const auto& c : shares)
    EXPECT_EQ(TnoxBetrag::FromCents(c.Cents).DividedBy(c.Divisor).Cents(), c.Expected) << c.Cents << " / " << c.Divisor;

  // the VAT a gross holds: 119,00 at 19 %; 15,05 at 7 % is 0,98457...; 2,14 at 7 % is 0,14 exactly
  const auto enthalten = [](qint64 cents, qint64 millionths) {
    // Cents have 2 decimals and millionths 6, so their product has 8. For 11900 at 190000 this is
    // 22.61 divided by 1.19, which is 19.00. One rounding takes place, at the end, and the factor
    // is widened first because the product may leave 64 bits.
    return Quotient({__int128(cents) * millionths, 8}, {1000000 + millionths, 6}, 2).ToText();
  };
  EXPECT_EQ(enthalten(11900, 190000), QStringLiteral("19.00"));
  EXPECT_EQ(enthalten(1505, 70000), QStringLiteral("0.98"));
  EXPECT_EQ(enthalten(-1505, 70000), QStringLiteral("-0.98"));
  EXPECT_EQ(enthalten(214, 70000), QStringLiteral("0.14"));
  // a divisor far beyond the dividend leaves 0; a quotient beyond 128 bits is refused
  EXPECT_EQ(Quotient({1, 45}, {1, 0}, 2).ToText(), QStringLiteral("0.00"));
  // Bringing these operands to a common scale is the hard part: the divisor is both huge and 30
  // decimals away from the dividend.
  EXPECT_EQ(Quotient({1, 30}, {kMax, 0}, 2).ToText(), QStringLiteral("0.00"));
  EXPECT_EQ(Quotient({kMax, 0}, {kMax, 0}, 2).ToText(), QStringLiteral("1.00"));
  ExpectThrowsWithMessage<ENoxError>(
      [] {
        // The quotient is 10^40, while a signed 128-bit number ends near 1.7 × 10^38.
        Quotient({1, 0}, {1, 40}, 2);
      },
      QStringLiteral("Zahlenüberlauf bei der Betragsberechnung."));

  // Both divisions have their own zero check, by an amount and by a whole number, and share one
  // message.
  const std::function<void()> refused[] = {
      [] { (void)TnoxBetrag::FromCents(5).DividedBy(TnoxBetrag(), 2); },
      [] { (void)TnoxBetrag::FromCents(5).DividedBy(0); },
  };
  for (const auto& call : refused)
    ExpectThrowsWithMessage<ENoxError>(call, QStringLiteral("Division durch null bei der Betragsberechnung."));
}

// The exact members of the one rounding routine.
TEST(RoundDecimals, RoundsDecimalValuesHalfAwayFromZero)
{
  const struct
  {
    // A decimal is a whole number and its count of decimals: {2675, 3} is 2.675. Negative Decimals
    // round before the point, so 125 to -1 is 130. A value with fewer decimals than asked is left
    // as it is, "1.2" and not "1.200", and a result of zero has no minus sign.
    TnoxDezimal Value;
    int Decimals;
    const char* Expected;
  } cases[] = {
      {{2675, 3}, 2, "2.68"}, {{-2675, 3}, 2, "-2.68"}, {{5, 1}, 0, "1"},      {{-5, 1}, 0, "-1"},
      {{4, 1}, 0, "0"},       {{-4, 1}, 0, "0"},        {{125, 0}, -1, "130"}, {{-125, 0}, -1, "-130"},
      {{12, 1}, 3, "1.2"},    {{1, 40}, 2, "0.00"},     {{999, 3}, 2, "1.00"}, {{-999, 3}, 0, "-1"},
      {{49999, 5}, 1, "0.5"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RoundDecimals(c.Decimals, c.Value).ToText(), QString::fromLatin1(c.Expected))
        << c.Value.ToText().toStdString() << " to " << c.Decimals;

  const struct
  {
    // Decimals count from the whole unit, not from the cent: 1250 cents to 0 places is 12.50,
    // which becomes 13.00 or 1300 cents, and 1500 to -1 is 15.00, which becomes 20.00. Two or more
    // places change nothing, as there is nothing finer than a cent.
    qint64 Cents;
    int Decimals;
    qint64 Expected;
  } amounts[] = {
      {1250, 0, 1300}, {-1250, 0, -1300}, {1249, 0, 1200}, {1500, -1, 2000}, {1234, 2, 1234}, {1234, 5, 1234},
  };
  for (const auto& c : amounts)
    EXPECT_EQ(RoundDecimals(c.Decimals, TnoxBetrag::FromCents(c.Cents)).Cents(), c.Expected)
        << c.Cents << " to " << c.Decimals;
}

TEST(TnoxDezimal, WritesWithTheLocalesSigns)
{
  // The locale is named outright, so the result does not depend on the machine's settings.
  QLocale german(QLocale::German, QLocale::Germany);
  EXPECT_EQ(TnoxDezimal({123456789, 2}).ToLocaleText(german), QStringLiteral("1.234.567,89"));
  EXPECT_EQ(TnoxDezimal({-5, 2}).ToLocaleText(german), QStringLiteral("-0,05"));
  EXPECT_EQ(TnoxDezimal({-100000, 0}).ToLocaleText(german), QStringLiteral("-100.000"));
  // The number options of the locale are obeyed too: without group separators the same value loses
  // its points and keeps its comma.
  german.setNumberOptions(QLocale::OmitGroupSeparator);
  EXPECT_EQ(TnoxDezimal({123456789, 2}).ToLocaleText(german), QStringLiteral("1234567,89"));
  EXPECT_EQ(TnoxDezimal::FromText(u"1.5e3").ToText(), QStringLiteral("1500"));
  EXPECT_EQ(TnoxDezimal::FromText(u"-1.25e-1").ToText(), QStringLiteral("-0.125"));
  // AtStellen can add decimals, here from 1.5 to 1.500, which RoundDecimals does not do.
  EXPECT_EQ(TnoxDezimal({15, 1}).AtStellen(3).ToText(), QStringLiteral("1.500"));
}

} // namespace
