// The standard routines, with German number and date formats.

#include "ScriptTestSupport.h"
#include "support/ExpectThrow.h"

#include "platform/script/TScriptFormat.h"

namespace {

class TScriptLibraryCase : public testing::TestWithParam<TScriptCase>
{};

TEST_P(TScriptLibraryCase, GivesExpectedResult)
{
  // The case's expression takes the place of %1. A result of type Variant lets one template serve
  // numbers, strings and booleans, which are all compared as text. The table holds umlauts and ß,
  // hence fromUtf8.
  const QString source =
      QStringLiteral("function Test: Variant; begin Result := %1; end;").arg(QString::fromUtf8(GetParam().Source));
  EXPECT_EQ(RunTest(source), QString::fromUtf8(GetParam().Expected));
}

// Some results need working out. StrToInt reads '$10' as hexadecimal, so 17 + 16 = 33. Round takes
// halves to the even neighbour: 2.5 gives 2, 3.5 gives 4, and -2.6 gives -3, joined to "24-3";
// FormatFloat instead takes 50.005 up to 50,01. Dates are day numbers counted from 30.12.1899, so
// 01.01.1900 is 2, and adding 0.75 of a day means 18:00. Abs has to keep the integer type, or div
// would not accept it.
const TScriptCase kRoutines[] = {
    {"Length", "Length('Kinosaal')", "8"},
    {"CopyMiddle", "Copy('Mirandol', 3, 4)", "rand"},
    {"CopyBeyondEnd", "Copy('abc', 2, 100)", "bc"},
    {"CopyStartPastEnd", "Copy('abc', 5, 1)", ""},
    {"Pos", "Pos('nd', 'Mirandol')", "5"},
    {"PosMissing", "Pos('x', 'abc')", "0"},
    {"UpperLower", "UpperCase('straße') + LowerCase('ÄB')", "STRASSEäb"},
    {"Trims", "'[' + Trim('  a  ') + '|' + TrimLeft('  a ') + '|' + TrimRight(' a  ') + ']'", "[a|a | a]"},
    {"IntToStr", "IntToStr(-42)", "-42"},
    {"StrToInt", "StrToInt(' 17') + StrToInt('$10')", "33"},
    {"StrToIntDef", "StrToIntDef('x1', 5)", "5"},
    {"FloatToStrUsesComma", "FloatToStr(1234.5)", "1234,5"},
    {"FloatToStrWhole", "FloatToStr(3.0)", "3"},
    {"StrToFloatReadsComma", "StrToFloat('2,25') * 2", "4,5"},
    {"FormatFloatThousands", "FormatFloat('#,##0.00', 1234567.891)", "1.234.567,89"},
    {"FormatFloatNegative", "FormatFloat('0.00', -0.5)", "-0,50"},
    {"FormatFloatOptionalDecimals", "FormatFloat('0.##', 2.5)", "2,5"},
    {"FormatFloatLiteralAndSections", "FormatFloat('0.00 \"EUR\";(0.00);\"null\"', -3)", "(3,00)"},
    {"FormatFloatZeroSection", "FormatFloat('0.00;-0.00;\"null\"', 0)", "null"},
    {"FormatFloatRoundsHalfAway", "FormatFloat('0.00', 50.005)", "50,01"},
    {"Format", "Format('%s: %d Stück zu %.2f (%n)', ['Film', 3, 2.5, 1234.5])", "Film: 3 Stück zu 2,50 (1.234,50)"},
    {"FormatWidth", "Format('[%5d|%-4s]', [42, 'ab'])", "[   42|ab  ]"},
    {"RoundIsBankers", "IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Round(-2.6))", "24-3"},
    {"Trunc", "Trunc(-2.7)", "-2"},
    {"IntAndFrac", "FloatToStr(Int(2.75)) + ' ' + FloatToStr(Frac(2.75))", "2 0,75"},
    {"Sqrt", "Sqrt(2.25)", "1,5"},
    {"AbsKeepsIntegers", "Abs(-3) div 2", "1"},
    {"MinMax", "IntToStr(Min(3, 7)) + FloatToStr(Max(2, 2.5))", "32,5"},
    {"OrdChr", "IntToStr(Ord('A')) + Chr(66) + IntToStr(Ord(True))", "65B1"},
    {"DateToStr", "DateToStr(StrToDate('5.3.2024'))", "05.03.2024"},
    {"DateAsNumber", "StrToDate('01.01.1900')", "2"},
    {"FormatDateTime", "FormatDateTime('dddd, d. mmmm yyyy hh:nn', StrToDate('24.12.2023') + 0.75)",
     "Sonntag, 24. Dezember 2023 18:00"},
    {"NowIsToday", "Trunc(Now) = Trunc(Date)", "True"},
    {"NullIsNull", "VarIsNull(Null)", "True"},
};
INSTANTIATE_TEST_SUITE_P(Routines, TScriptLibraryCase, testing::ValuesIn(kRoutines), CaseName);

TEST(TScriptLibraryProcedures, DeleteInsertIncDec)
{
  // Delete removes four characters from position 5, leaving 'Kino'; Insert puts the dash before
  // position 3, giving 'Ki-no'; the number goes 10, 11, 7. The routines change their argument in
  // place, so they need variables and do not fit the expression table.
  EXPECT_EQ(RunTest(QStringLiteral("function Test: String; var s: String; i: Integer; begin s := 'Kinosaal'; "
                                   "Delete(s, 5, 4); Insert('-', s, 3); i := 10; Inc(i); Dec(i, 4); "
                                   "Result := s + IntToStr(i); end;")),
            QStringLiteral("Ki-no7"));
}

struct TBadConversion
{
  const char* Call;
  const char* Message;
};

TEST(TScriptLibraryErrors, BadInputGivesGermanMessage)
{
  // The dot in '1.5' is refused because the decimal sign is the comma, and 31 February is refused,
  // not rolled over into March.
  const TBadConversion cases[] = {
      {"StrToInt('12a')", "'12a' ist kein gültiger Integerwert"},
      {"StrToFloat('1.5')", "'1.5' ist kein gültiger Gleitkommawert"},
      {"StrToDate('31.02.2024')", "'31.02.2024' ist kein gültiges Datum"},
      {"Format('%d', ['x'])", "Format '%d' ungültig oder nicht kompatibel mit Argument"},
      {"Sqrt(-1)", "Ungültige Gleitkommaoperation"},
  };
  for (const TBadConversion& c : cases) {
    // Names the failing call, as the expectation below is the same line for the whole table.
    SCOPED_TRACE(c.Call);
    ExpectThrowsWithMessage<EScriptError>(
        [&] {
          RunTest(QStringLiteral("function Test: Variant; begin Result := %1; end;").arg(QString::fromLatin1(c.Call)));
        },
        QString::fromUtf8(c.Message));
  }
}

TEST(TScriptLibraryErrors, DivisionByZero)
{
  // The zero comes from a variable, so the division is left to the run; it has to raise a script
  // error where plain double arithmetic would give infinity.
  EXPECT_THROW(RunTest(QStringLiteral("function Test: Double; var d: Double; begin d := 0; Result := 1 / d; end;")),
               EScriptError);
}

} // namespace
