// Exact decimals in scripts: literals with a decimal point, Currency variables and the host's amounts
// compute without the errors of a double; a double among the operands makes the result a double.

#include "ScriptTestSupport.h"
#include "support/ExpectThrow.h"

namespace {

class TScriptDecimalArithmetic : public testing::TestWithParam<TScriptCase>
{};

TEST_P(TScriptDecimalArithmetic, GivesExpectedResult)
{
  EXPECT_EQ(RunTest(QString::fromUtf8(GetParam().Source)), QString::fromUtf8(GetParam().Expected));
}

const TScriptCase kDecimalCases[] = {
    {"TenthsAddUpToOne",
     "function Test: Boolean; var s: Variant; i: Integer; begin s := 0; for i := 1 to 10 do s := s + 0.10; "
     "Result := s = 1; end;",
     "True"},
    {"CurrencyVariableKeepsTheExactSum",
     "function Test: Boolean; var c: Currency; begin c := 0.1; c := c + 0.2; Result := c = 0.3; end;", "True"},
    {"IntegerTimesDecimalIsExact", "function Test: Boolean; begin Result := 3 * 0.1 = 0.3; end;", "True"},
    {"LargeAndSmallCompareExactly",
     "function Test: Boolean; var c: Currency; begin c := 10000000000000000.01; Result := c > 10000000000000000; end;",
     "True"},
    {"SubtractionAndNegation", "function Test: Currency; begin Result := -(0.5 - 1.25); end;", "0,75"},
    {"IntegerAssignedToCurrency", "function Test: Currency; var c: Currency; begin c := 7; Result := c / 2; end;",
     "3,5"},
    {"QuotientRoundsHalfAwayFromZeroAt18Places", "function Test: Currency; begin Result := 2 / 3.0; end;",
     "0,666666666666666667"},
    {"NegativeQuotientRoundsAwayFromZero",
     "function Test: Currency; var c: Currency; begin c := -2; Result := c / 3; end;", "-0,666666666666666667"},
    {"ProductBeyond18PlacesIsRounded",
     "function Test: Currency; var c: Currency; begin c := 0.000000001; Result := c * 0.0000000015; end;",
     "0,000000000000000002"},
    // the 20th decimal written is, after the exponent, the 19th place that decides the rounding
    {"LiteralWithExponentRoundsByItsDigits", "function Test: Currency; begin Result := 1.00000000000000000005e1; end;",
     "10,000000000000000001"},
    {"TrailingZerosDoNotCount", "function Test: String; var v: Variant; begin v := 1.50 * 2; Result := v; end;", "3"},
    {"CurrencyStartsAtZero", "function Test: Currency; var c: Currency; begin Result := c + 1; end;", "1"},
    // a double operand decides: 0.1 as a double plus 0.2 is not 0.3
    {"WithADoubleTheResultIsADouble",
     "function Test: Boolean; var d: Double; begin d := 0.1; Result := d + 0.2 = 0.3; end;", "False"},
};
INSTANTIATE_TEST_SUITE_P(Decimals, TScriptDecimalArithmetic, testing::ValuesIn(kDecimalCases), CaseName);

TEST(TScriptDecimalErrors, DivisionByZeroAndOverflowAreScriptErrors)
{
  ExpectThrowsWithMessage<EScriptError>(
      [] { RunTest(QStringLiteral("function Test: Currency; var z: Integer; begin z := 0; Result := 1.5 / z; end;")); },
      QStringLiteral("Division durch Null"));
  ExpectThrowsWithMessage<EScriptError>(
      [] {
        RunTest(QStringLiteral("function Test: Currency; var c: Currency; begin c := 1000000000000000000.5; "
                               "Result := c * c * c; end;"));
      },
      QStringLiteral("Zahlenüberlauf bei einer Dezimalrechnung"));
}

// The host's amount reaches the script exactly and comes back exactly.
TEST(TScriptDecimalHost, BoundDecimalIsReadAndWrittenExactly)
{
  TScriptDecimal betrag{123456789012345678, 2};
  TScriptEngine engine;
  engine.AddVariable(QStringLiteral("Betrag"), &betrag);
  engine.AddConstant(QStringLiteral("Satz"), TScriptValue(TScriptDecimal{75, 3}));
  engine.SetSource(QStringLiteral("procedure Run; begin Betrag := Betrag * Satz + 0.005; end;"));
  engine.Run(QStringLiteral("Run"));
  // 1234567890123456.78 × 0.075 + 0.005: a double holds no more than 16 of these 20 digits
  EXPECT_EQ(betrag.ToText(), QStringLiteral("92592591759259.2635"));
}

} // namespace
