// Broken scripts: the compile error names the fault and points at its line and column, and the
// compile-error handler hears of it before the exception leaves Compile.

#include "ScriptTestSupport.h"
#include "support/ExpectThrow.h"

namespace {

// Runs a table of faulty sources through one parameterized test and compares the thrown
// EScriptError with the row it came from. A row travels from kBroken through
// INSTANTIATE_TEST_SUITE_P into GetParam, and its source goes to a new engine. The handler has to
// be set before Compile, so that the two reports of the same fault can be held against each other.
// A separate test checks that an engine whose compile has failed accepts a corrected source.
struct TBrokenScript
{
  const char* Name;
  const char* Source;
  const char* Message; // the start of the message
  int Line;
  int Column;
};

// GoogleTest prints the parameter of a failing case through this operator; without it the struct
// would appear as raw bytes. It stands in the namespace of the type so that argument-dependent
// lookup finds it.
std::ostream& operator<<(std::ostream& out, const TBrokenScript& c)
{
  return out << c.Name;
}

class TScriptCompileErrors : public testing::TestWithParam<TBrokenScript>
{};

TEST_P(TScriptCompileErrors, ReportsMessageLineAndColumn)
{
  const TBrokenScript& c = GetParam();
  TScriptEngine engine;
  engine.SetSource(QString::fromUtf8(c.Source));
  QString heard;
  int heardLine = 0;
  int heardColumn = 0;
  engine.SetCompileErrorHandler([&](const QString& message, int line, int column) {
    heard = message;
    heardLine = line;
    heardColumn = column;
  });
  // Only the start of the message is compared here; the full text is compared between the
  // exception and the handler further down.
  const auto e = ExpectThrowsWithMessage<EScriptError>([&] { engine.Compile(); }, testing::StartsWith(c.Message));
  // Stops the test when nothing suitable was caught, because the lines below dereference e.
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Kind(), EScriptError::TKind::Compile);
  EXPECT_EQ(e->Line(), c.Line);
  EXPECT_EQ(e->Column(), c.Column);
  EXPECT_EQ(heard, e->Message());
  EXPECT_EQ(heardLine, c.Line);
  EXPECT_EQ(heardColumn, c.Column);
  EXPECT_FALSE(engine.IsCompiled());
}

const TBrokenScript kBroken[] = {
    {"MissingEnd", "procedure P;\nbegin\n  ShowMessage('x');\n", "'END' erwartet, aber Dateiende gefunden", 4, 1},
    {"MissingSemicolon", "procedure P;\nvar i: Integer;\nbegin\n  i := 1\n  i := 2;\nend;",
     "';' erwartet, aber 'i' gefunden", 5, 3},
    {"UndeclaredVariable", "procedure P;\nbegin\n  Zahl := 1;\nend;", "Undeklarierter Bezeichner: 'Zahl'", 3, 3},
    {"UndeclaredInExpression", "function F: Integer;\nbegin\n  Result := 1 + Unbekannt;\nend;",
     "Undeklarierter Bezeichner: 'Unbekannt'", 3, 17},
    {"TypeMismatchAssignment", "procedure P;\nvar i: Integer;\nbegin\n  i := 'Text';\nend;",
     "Inkompatible Typen: 'Integer' und 'String'", 4, 5},
    {"TypeMismatchOperator", "function F: Integer;\nbegin\n  Result := 1 + 'a';\nend;",
     "Inkompatible Typen: 'Integer' und 'Char'", 3, 15},
    {"TypeMismatchCondition", "procedure P;\nbegin\n  if 1 then ShowMessage('x');\nend;",
     "Inkompatible Typen: 'Boolean' und 'Integer'", 3, 6},
    {"TypeMismatchLibraryArgument", "procedure P;\nbegin\n  ShowMessage(IntToStr('a'));\nend;",
     "Inkompatible Typen: 'Integer' und 'Char'", 3, 24},
    {"TooFewArguments",
     "function F(a, b: Integer): Integer;\nbegin\n  Result := a;\nend;\nprocedure P;\nbegin\n  F(1);\nend;",
     "Nicht genügend wirkliche Parameter", 7, 3},
    {"TooManyLibraryArguments", "procedure P;\nbegin\n  ShowMessage(Copy('abc', 1, 2, 3));\nend;", "Zu viele Parameter",
     3, 15},
    {"VarParameterNeedsVariable", "procedure Q(var x: Integer);\nbegin\nend;\nprocedure P;\nbegin\n  Q(1 + 2);\nend;",
     "Variable erforderlich", 6, 5},
    {"ProcedureAsValue", "procedure Q;\nbegin\nend;\nfunction F: Integer;\nbegin\n  Result := Q;\nend;",
     "Prozedur 'Q' liefert keinen Wert", 6, 13},
    {"DuplicateDeclaration", "var a: Integer;\n    A: String;\nbegin\nend.", "Bezeichner redefiniert: 'A'", 2, 5},
    {"UnterminatedString", "procedure P;\nbegin\n  ShowMessage('offen);\nend;", "Nicht beendeter String", 3, 15},
    {"UnterminatedComment", "procedure P;\n{ kein Ende\nbegin\nend;", "Unerwartetes Dateiende im Kommentar", 2, 1},
    {"BreakOutsideLoop", "procedure P;\nbegin\n  break;\nend;", "BREAK oder CONTINUE außerhalb einer Schleife", 3, 3},
    {"AssignToConstant", "const K = 1;\nprocedure P;\nbegin\n  K := 2;\nend;",
     "Der linken Seite kann nichts zugewiesen werden", 4, 3},
    {"ForNeedsOrdinalVariable", "procedure P;\nvar d: Double;\nbegin\n  for d := 1 to 2 do ;\nend;",
     "Für die Schleifenvariable 'd' ist ein Ordinaltyp erforderlich", 4, 7},
    {"UnknownType", "var x: TGibtEsNicht;\nbegin\nend.", "Undeklarierter Bezeichner: 'TGibtEsNicht'", 1, 8},
    {"MissingRoutineCalledAhead", "procedure P;\nbegin\n  Spaeter(1);\nend;", "Undeklarierter Bezeichner: 'Spaeter'", 3,
     3},
    {"ForwardWithoutBody", "procedure Q; forward;\nbegin\nend.", "Ungenügende Forward-Deklaration: 'Q'", 1, 11},
    {"CaseNeedsConstants", "procedure P;\nvar i, j: Integer;\nbegin\n  case i of\n    j: ;\n  end;\nend;",
     "Konstanter Ausdruck erwartet", 5, 5},
};
std::string BrokenName(const testing::TestParamInfo<TBrokenScript>& param)
{
  // Becomes the last part of the test name, so a row's Name must be unique in the table and hold
  // only letters, digits or underscores.
  return param.param.Name;
}

INSTANTIATE_TEST_SUITE_P(Broken, TScriptCompileErrors, testing::ValuesIn(kBroken), BrokenName);

TEST(TScriptCompile, FixedSourceCompilesAfterError)
{
  // One engine serves both compiles on purpose: the error of the first source must not linger once
  // SetSource has replaced it.
  TScriptEngine engine;
  engine.SetSource(QStringLiteral("procedure P; begin x := 1; end;"));
  EXPECT_THROW(engine.Compile(), EScriptError);
  engine.SetSource(QStringLiteral("procedure P; var x: Integer; begin x := 1; end;"));
  engine.Compile();
  EXPECT_TRUE(engine.IsCompiled());
}

} // namespace
