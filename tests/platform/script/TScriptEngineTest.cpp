// Statements and expressions of the script language, each run through a real script.

#include "ScriptTestSupport.h"
#include "support/ExpectThrow.h"

namespace {

// Runs small scripts and compares what they return, mostly as text. Two tables, one for statements
// and one for expressions, feed the same parameterized test, and RunTest gives a case its own
// engine, so script globals cannot leak from one case into the next. The plain tests after the
// tables hold an engine themselves where they need more than the result text: arguments, routine
// names, globals, or the kind and line of an error. They set the source and then query or run it
// without calling Compile first.
class TScriptLanguage : public testing::TestWithParam<TScriptCase>
{};

TEST_P(TScriptLanguage, GivesExpectedResult)
{
  // The comparison is on the text form, so Expected has to follow the engine's formatting: a
  // Double is written with a decimal comma (7 / 2 gives "3,5") and a Boolean as "True" or "False".
  EXPECT_EQ(RunTest(QString::fromUtf8(GetParam().Source)), QString::fromUtf8(GetParam().Expected));
}

// A source must declare a parameterless `Test`, since RunTest runs just that routine. Many cases
// build a string or a weighted sum so that one value shows the whole path taken. BreakAndContinue
// skips 2 and stops at 5, which leaves "134". ExitWithValue leaves at 8, because 7 * 7 = 49 is not
// above 50 but 64 is. DynamicArray gives 4 * 10 + Round(4.5) = 44, so this half rounds to the even
// 4. MainBlockRunsByExecuteOnly expects 0, because running `Test` does not run the main block that
// sets X to 5.
const TScriptCase kStatements[] = {
    {"AssignmentAndArithmetic",
     "function Test: Integer; var a, b: Integer; begin a := 7; b := a * 3 - 1; Result := b; end;", "20"},
    {"IfElse",
     "function Test: String; var i: Integer; begin i := 5; if i > 3 then Result := 'gross' else Result := 'klein'; end;",
     "gross"},
    {"NestedIfBindsElseToInner",
     "function Test: String; begin Result := 'x'; if True then if False then Result := 'a' else Result := 'b'; end;",
     "b"},
    {"CaseOrdinalWithRangeAndList",
     "function Test: String; var i: Integer; begin Result := ''; for i := 1 to 6 do case i of 1: Result := Result + 'a'; 2, 3: Result := Result + 'b'; 4..5: Result := Result + 'c'; else Result := Result + 'z'; end; end;",
     "abbccz"},
    {"CaseString",
     "function Test: Integer; var s: String; begin s := 'zwei'; case s of 'eins': Result := 1; 'zwei': Result := 2; else Result := 0; end; end;",
     "2"},
    {"ForToAndDownto",
     "function Test: String; var i: Integer; begin Result := ''; for i := 1 to 3 do Result := Result + IntToStr(i); for i := 3 downto 1 do Result := Result + IntToStr(i); end;",
     "123321"},
    {"ForWithEmptyRangeRunsNot",
     "function Test: Integer; var i: Integer; begin Result := 0; for i := 5 to 1 do Result := Result + 1; end;", "0"},
    {"WhileLoop",
     "function Test: Integer; var i: Integer; begin i := 0; Result := 1; while i < 10 do begin Result := Result * 2; i := i + 1; end; end;",
     "1024"},
    {"RepeatUntilRunsOnce", "function Test: Integer; begin Result := 0; repeat Result := Result + 1; until True; end;",
     "1"},
    {"BreakAndContinue",
     "function Test: String; var i: Integer; begin Result := ''; for i := 1 to 10 do begin if i = 2 then continue; if i = 5 then break; Result := Result + IntToStr(i); end; end;",
     "134"},
    {"BreakInRepeat",
     "function Test: Integer; begin Result := 0; repeat Inc(Result); if Result = 3 then break; until False; end;", "3"},
    {"ExitWithValue",
     "function Test: Integer; var i: Integer; begin for i := 1 to 100 do if i * i > 50 then Exit(i); Result := -1; end;",
     "8"},
    {"ExitKeepsResult", "function Test: String; begin Result := 'vorher'; Exit; Result := 'nachher'; end;", "vorher"},
    {"FunctionNameAssignsResult", "function Test: Integer; begin Test := 42; end;", "42"},
    {"TryExceptCatches",
     "function Test: String; begin try raise Exception.Create('kaputt'); Result := 'nein'; except Result := 'gefangen'; end; end;",
     "gefangen"},
    {"OnExceptionMessage",
     "function Test: String; var i: Integer; begin try i := 0; i := 10 div i; except on E: Exception do Result := E.Message; end; end;",
     "Division durch Null"},
    {"ReRaiseReachesOuterHandler",
     "function Test: String; begin Result := ''; try try raise Exception.Create('innen'); except Result := 'a'; raise; end; except on E: Exception do Result := Result + E.Message; end; end;",
     "ainnen"},
    {"TryFinallyRunsOnError",
     "var Log: String; procedure P; begin try raise Exception.Create('x'); finally Log := Log + 'f'; end; end; function Test: String; begin Log := ''; try P; except Log := Log + 'e'; end; Result := Log; end;",
     "fe"},
    {"TryFinallyRunsOnExit",
     "var Log: String; procedure P; begin try Exit; finally Log := 'f'; end; Log := 'nie'; end; function Test: String; begin P; Result := Log; end;",
     "f"},
    {"VarParameter",
     "procedure Twice(var x: Integer; y: Integer); begin x := x * 2; y := 0; end; function Test: String; var a, b: Integer; begin a := 4; b := 5; Twice(a, b); Result := IntToStr(a) + '/' + IntToStr(b); end;",
     "8/5"},
    {"VarParameterOnArrayElement",
     "procedure Add1(var x: Integer); begin x := x + 1; end; function Test: Integer; var a: array[1..3] of Integer; begin a[2] := 9; Add1(a[2]); Result := a[2]; end;",
     "10"},
    {"Recursion",
     "function Fak(n: Integer): Integer; begin if n <= 1 then Result := 1 else Result := n * Fak(n - 1); end; function Test: Integer; begin Result := Fak(10); end;",
     "3628800"},
    {"CallBeforeDeclaration",
     "function Test: Integer; begin Result := Later(2); end; function Later(x: Integer): Integer; begin Result := x + 40; end;",
     "42"},
    {"ForwardDeclaration",
     "function B(x: Integer): Integer; forward; function A(x: Integer): Integer; begin Result := B(x) + 1; end; function B(x: Integer): Integer; begin Result := x * 10; end; function Test: Integer; begin Result := A(4); end;",
     "41"},
    {"GlobalVariableKeepsValueBetweenCalls",
     "var Zaehler: Integer; procedure Plus; begin Zaehler := Zaehler + 1; end; function Test: Integer; begin Plus; Plus; Result := Zaehler; end;",
     "2"},
    {"ConstSection",
     "const Faktor = 2.5; Name = 'Film'; function Test: String; begin Result := Name + FloatToStr(Faktor * 2); end;",
     "Film5"},
    {"LocalConstAndVar",
     "function Test: Integer; const N = 3; var i, s: Integer; begin s := 0; for i := 1 to N do s := s + i; Result := s; end;",
     "6"},
    {"StaticArrayWithBounds",
     "function Test: String; var a: array[2..4] of String; i: Integer; begin for i := 2 to 4 do a[i] := Chr(63 + i); Result := a[2] + a[3] + a[4] + IntToStr(Low(a)) + IntToStr(High(a)); end;",
     "ABC24"},
    {"DynamicArray",
     "function Test: Integer; var a: array of Double; i: Integer; begin SetLength(a, 4); for i := 0 to High(a) do a[i] := i * 1.5; Result := Length(a) * 10 + Round(a[3]); end;",
     "44"},
    {"TwoDimensionalArray",
     "function Test: Integer; var m: array[1..2, 1..3] of Integer; i, j: Integer; begin for i := 1 to 2 do for j := 1 to 3 do m[i, j] := i * 10 + j; Result := m[2, 3] + m[1][2]; end;",
     "35"},
    {"StaticArrayAssignmentCopies",
     "function Test: Integer; var a, b: array[0..1] of Integer; begin a[0] := 1; b := a; b[0] := 2; Result := a[0] * 10 + b[0]; end;",
     "12"},
    {"StringIndexReadAndWrite",
     "function Test: String; var s: String; begin s := 'Haus'; s[1] := 'M'; Result := s + s[4]; end;", "Mauss"},
    {"StaticArrayByValueIsCopied",
     "procedure Clear(a: array[1..2] of Integer); begin a[1] := 0; end; function Test: Integer; var a: array[1..2] of Integer; begin a[1] := 7; Clear(a); Result := a[1]; end;",
     "7"},
    {"MainBlockRunsByExecuteOnly", "var X: Integer; function Test: Integer; begin Result := X; end; begin X := 5; end.",
     "0"},
    {"NamesIgnoreCase", "function Test: Integer; var Wert: Integer; begin WERT := 3; Result := wert + WeRt; end;", "6"},
    {"CommentsOfAllKinds", "// Zeile\nfunction Test: Integer; { Block\n Kommentar } begin (* alt *) Result := 1; end;",
     "1"},
};
// The fixture is instantiated twice, so the two prefixes must differ; a case is then named by
// prefix, fixture, test and CaseName.
INSTANTIATE_TEST_SUITE_P(Statements, TScriptLanguage, testing::ValuesIn(kStatements), CaseName);

// Precedence works out as 2 + 12 - ((10 div 3) mod 2) = 14 - 1 = 13, so div and mod bind alike and
// group from the left. BitwiseOnIntegers gives each operator its own decimal places: 8 + 15 * 100
// + 5 * 10000 + 0 + 16 * 1000000 = 16051508, so a wrong digit tells which operator failed. In
// Comparisons the branches for 'x' and 'y' must stay out, the latter because 'A' and 'a' differ as
// strings although identifiers ignore case.
const TScriptCase kExpressions[] = {
    {"Precedence", "function Test: Integer; begin Result := 2 + 3 * 4 - 10 div 3 mod 2; end;", "13"},
    {"Parentheses", "function Test: Integer; begin Result := (2 + 3) * 4; end;", "20"},
    {"RealDivisionGivesDouble", "function Test: Double; begin Result := 7 / 2; end;", "3,5"},
    {"UnaryMinus", "function Test: Integer; var i: Integer; begin i := 5; Result := -i + -(-2); end;", "-3"},
    {"MixedIntegerAndDouble",
     "function Test: Double; var i: Integer; d: Double; begin i := 3; d := 0.5; Result := i * d + i; end;", "4,5"},
    {"BooleanOperators",
     "function Test: String; var t, f: Boolean; begin t := True; f := False; Result := ''; if t and not f then Result := Result + 'a'; if f or t then Result := Result + 'b'; if t xor t then Result := Result + 'c'; end;",
     "ab"},
    {"BitwiseOnIntegers",
     "function Test: Integer; begin Result := (12 and 10) + (12 or 3) * 100 + (6 xor 3) * 10000 + (not 0) * 0 + (1 shl 4) * 1000000; end;",
     "16051508"},
    {"Comparisons",
     "function Test: String; begin Result := ''; if 1 < 2 then Result := Result + 'a'; if 2.5 >= 2 then Result := Result + 'b'; if 'abc' < 'abd' then Result := Result + 'c'; if 3 <> 3 then Result := Result + 'x'; if 'A' = 'a' then Result := Result + 'y'; end;",
     "abc"},
    {"InWithSet",
     "function Test: String; var i: Integer; begin Result := ''; for i := 1 to 9 do if i in [2, 5..7] then Result := Result + IntToStr(i); end;",
     "2567"},
    {"InWithChars", "function Test: Boolean; var c: Char; begin c := 'e'; Result := c in ['a', 'e', 'i']; end;",
     "True"},
    {"StringConcatWithChars", "function Test: String; begin Result := 'a' + #65 + 'b'#13#10'c'; end;", "aAb\r\nc"},
    {"QuoteInString", "function Test: String; begin Result := 'Kino''s'; end;", "Kino's"},
    {"HexLiteral", "function Test: Integer; begin Result := $FF; end;", "255"},
    {"VariantArithmetic", "function Test: Variant; var v: Variant; begin v := 4; v := v * 2.5 + 1; Result := v; end;",
     "11"},
    {"VariantConcat", "function Test: Variant; var v: Variant; begin v := 'ab'; Result := v + 'cd'; end;", "abcd"},
    {"VariantNull",
     "function Test: String; var v: Variant; begin v := Null; if VarIsNull(v) then Result := 'null' else Result := 'wert'; end;",
     "null"},
    {"ConstantFolding", "const K = 2 * 3 + 1; function Test: Integer; begin Result := K * K; end;", "49"},
};
// These rows run through the same test body as the statements; a new row in either table needs no
// further code.
INSTANTIATE_TEST_SUITE_P(Expressions, TScriptLanguage, testing::ValuesIn(kExpressions), CaseName);

// Both operands of and/or run, even when the left one already decides.
TEST(TScriptBooleanEvaluation, RightOperandRunsWhenLeftDecides)
{
  // Mark counts its calls in the global Calls and hands its argument back, which makes the
  // evaluation of the right operand visible.
  const QString source =
      QStringLiteral("var Calls: Integer;\n"
                     "function Mark(b: Boolean): Boolean; begin Calls := Calls + 1; Result := b; end;\n"
                     "function Test: Integer;\n"
                     "begin\n"
                     "  Calls := 0;\n"
                     "  if False and Mark(True) then Calls := Calls + 100;\n"
                     "  if True or Mark(False) then Calls := Calls + 10;\n"
                     "  Result := Calls;\n"
                     "end;");
  // Mark(True) raises Calls to 1, and the `and` is still False, so 100 is not added. Mark(False)
  // raises it to 2 before the second branch adds 10, which gives 12. Evaluation that stopped at
  // the left operand would give 10.
  EXPECT_EQ(RunTest(source), QStringLiteral("12"));
}

TEST(TScriptRoutines, RunsRoutineWithArgumentsAndReadsResult)
{
  TScriptEngine engine;
  engine.SetSource(QStringLiteral("function Add(a: Integer; b: Double): Double; begin Result := a + b; end;"));
  // The lookup ignores case, so "ADD" finds Add. The arguments fill a and b in order, an integer
  // and a double, and 2 + 0.25 has an exact binary form.
  EXPECT_DOUBLE_EQ(engine.Run(QStringLiteral("ADD"), {TScriptValue(2), TScriptValue(0.25)}).ToDouble(), 2.25);
  EXPECT_TRUE(engine.RoutineExists(QStringLiteral("add")));
  // The list keeps the spelling of the declaration, although the lookups above used other
  // spellings.
  EXPECT_EQ(engine.RoutineNames(), QStringList{QStringLiteral("Add")});
}

TEST(TScriptRoutines, MissingRoutineIsReported)
{
  TScriptEngine engine;
  engine.SetSource(QStringLiteral("procedure onInit; begin end;"));
  // Asking for an unknown name returns false, while running it, as below, throws; a host can
  // therefore test for an optional routine first.
  EXPECT_FALSE(engine.RoutineExists(QStringLiteral("onShow")));
  EXPECT_TRUE(engine.RoutineExists(QStringLiteral("ONINIT")));
  // The message quotes the name as the caller wrote it.
  ExpectThrowsWithMessage<EScriptError>([&] { engine.Run(QStringLiteral("onShow")); },
                                        QStringLiteral("Routine nicht gefunden: 'onShow'"));
  // The routine exists but takes no parameters, so one argument too many must also end in an
  // EScriptError; its text is left open here.
  EXPECT_THROW(engine.Run(QStringLiteral("onInit"), {TScriptValue(1)}), EScriptError);
}

TEST(TScriptRoutines, EmptySourceAndTheWindowTemplateCompile)
{
  TScriptEngine engine;
  // A source of nothing but blanks counts as a valid script without routines, so the query below
  // answers false instead of throwing.
  engine.SetSource(QStringLiteral("  \n"));
  EXPECT_FALSE(engine.RoutineExists(QStringLiteral("onInit")));
  // Replaces the blank source on the same engine. The text holds a comment with a non-ASCII letter
  // and two empty routines, and it has no main block, which must not be an error.
  engine.SetSource(QStringLiteral("// Scriptcode für: FilmForm\n\nprocedure onInit;\nbegin\nend;\n\n"
                                  "procedure onShow;\nbegin\nend;\n"));
  EXPECT_TRUE(engine.RoutineExists(QStringLiteral("OnShow")));
  engine.Run(QStringLiteral("onInit"));
}

TEST(TScriptRoutines, MainBlockAndGlobals)
{
  TScriptEngine engine;
  // S has its initial value before the main block runs, so the block appends to 'start'.
  engine.SetSource(QStringLiteral("var X: Integer; S: String = 'start';\nbegin\n  X := 5;\n  S := S + '!';\nend."));
  // Execute runs the main block; the globals are read only afterwards, since X gets its 5 there.
  engine.Execute();
  // Globals stay readable after the run has ended, and their names ignore case as well: "x" finds
  // X.
  EXPECT_EQ(engine.GlobalValue(QStringLiteral("x")).ToInteger(), 5);
  EXPECT_EQ(engine.GlobalValue(QStringLiteral("S")).ToString(), QStringLiteral("start!"));
}

TEST(TScriptRuntimeErrors, CarryMessageAndLine)
{
  TScriptEngine engine;
  engine.SetSource(QStringLiteral("function Test: Integer;\nvar a: array of Integer;\nbegin\n  SetLength(a, 2);\n"
                                  "  Result := a[5];\nend;"));
  const auto e = ExpectThrowsWithMessage<EScriptError>([&] { engine.Run(QStringLiteral("Test")); },
                                                       QStringLiteral("Index außerhalb des gültigen Bereichs: 5"));
  ASSERT_TRUE(e);
  // Tells a fault during the run from one found by the compiler, which throws the same exception
  // type with the kind Compile.
  EXPECT_EQ(e->Kind(), EScriptError::TKind::Runtime);
  EXPECT_EQ(e->Line(), 5);
}

TEST(TScriptRuntimeErrors, UncaughtRaiseInCalledRoutineKeepsItsLine)
{
  TScriptEngine engine;
  engine.SetSource(QStringLiteral("procedure Inner;\nbegin\n  raise Exception.Create('Abbruch ' + IntToStr(3));\nend;\n"
                                  "procedure Test;\nbegin\n  Inner;\nend;"));
  const auto e =
      ExpectThrowsWithMessage<EScriptError>([&] { engine.Run(QStringLiteral("Test")); }, QStringLiteral("Abbruch 3"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Line(), 3);
}

TEST(TScriptRuntimeErrors, DeepRecursionIsAnErrorNotACrash)
{
  TScriptEngine engine;
  // R calls itself without an end condition, so only a limit in the engine can stop it. Had the
  // calls used up the native stack instead, the whole test process would end, as C++ cannot catch
  // a stack overflow portably.
  engine.SetSource(QStringLiteral("function R(n: Integer): Integer; begin Result := R(n + 1); end;"));
  // Just the exception type is checked; neither the depth reached nor the message is fixed by this
  // test.
  EXPECT_THROW(engine.Run(QStringLiteral("R"), {TScriptValue(0)}), EScriptError);
}

} // namespace
