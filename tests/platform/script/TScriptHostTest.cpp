// What the host registers: constants, bound variables, objects, functions; listing them; and
// stopping a runaway script.

#include "ScriptTestSupport.h"
#include "support/ExpectThrow.h"

#include "platform/script/TScriptClass.h"

#include <stdexcept>

namespace {

// AddVariable is given the address of a host local, so the script works on the host's own storage.
// The script mixes ok and OK for one variable, which holds the lookup to ignoring case.
TEST(TScriptHostValues, BoundVariablesAreReadAndWrittenInPlace)
{
  bool ok = true;
  int count = 4;
  double amount = 1.5;
  QString remark = QStringLiteral("alt");
  TScriptEngine engine;
  engine.AddVariable(QStringLiteral("OK"), &ok);
  engine.AddVariable(QStringLiteral("Anzahl"), &count);
  engine.AddVariable(QStringLiteral("Betrag"), &amount);
  engine.AddVariable(QStringLiteral("Bemerkung"), &remark);
  engine.SetSource(QStringLiteral("procedure Run;\nbegin\n  ok := not OK;\n  Inc(Anzahl, 3);\n"
                                  "  Betrag := Betrag * Anzahl;\n  Bemerkung := Bemerkung + ' und neu';\nend;"));
  engine.Run(QStringLiteral("Run"));
  EXPECT_FALSE(ok);
  EXPECT_EQ(count, 7);
  // Inc has already written 7 when Betrag is multiplied, so 1.5 * 7 = 10.5; a value of Anzahl
  // cached at the start of the run would give 6.
  EXPECT_DOUBLE_EQ(amount, 10.5);
  EXPECT_EQ(remark, QStringLiteral("alt und neu"));
  // the host's later changes are seen by the next run without recompiling
  count = 100;
  engine.Run(QStringLiteral("Run"));
  EXPECT_EQ(count, 103);
}

TEST(TScriptHostValues, IntegerVariableRefusesValuesBeyondItsRange)
{
  int count = 0;
  TScriptEngine engine;
  engine.AddVariable(QStringLiteral("Anzahl"), &count);
  // 5000000000 is above 2147483647, the top of a 32-bit int. The run has to fail, and count must
  // still be 0 afterwards, not the low 32 bits of the number.
  engine.SetSource(QStringLiteral("procedure Run; begin Anzahl := 5000000000; end;"));
  EXPECT_THROW(engine.Run(QStringLiteral("Run")), EScriptError);
  EXPECT_EQ(count, 0);
}

TEST(TScriptHostValues, ConstantsAreCopiesAndNamesKeepTheHostsSpelling)
{
  double value = 2.5;
  TScriptEngine engine;
  engine.AddConstant(QStringLiteral("TheaterNetto"), TScriptValue(value));
  engine.AddConstant(QStringLiteral("FilmNr"), TScriptValue(17));
  engine.AddConstant(QStringLiteral("username"), TScriptValue(QStringLiteral("anna")));
  // Changed after registration and before the run: the expected 2,5 shows that the engine holds
  // its own copy, unlike the bound variables above.
  value = 99.0;
  engine.SetSource(QStringLiteral("function Test: String; begin Result := FloatToStr(theaternetto) + '/' + "
                                  "IntToStr(FILMNR) + '/' + UserName; end;"));
  EXPECT_EQ(engine.Run(QStringLiteral("Test")).ToString(), QStringLiteral("2,5/17/anna"));
  // The names come back sorted, not in the order of registration, and spelled as registered,
  // although the script wrote theaternetto, FILMNR and UserName.
  EXPECT_EQ(engine.ConstantNames(),
            (QStringList{QStringLiteral("FilmNr"), QStringLiteral("TheaterNetto"), QStringLiteral("username")}));
  EXPECT_TRUE(engine.VariableNames().isEmpty());
}

TEST(TScriptHostValues, ConstantCannotBeAssigned)
{
  TScriptEngine engine;
  engine.AddConstant(QStringLiteral("Kasse"), TScriptValue(1.0));
  engine.SetSource(QStringLiteral("procedure P; begin Kasse := 2; end;"));
  // Compile alone is called, so the assignment has to be refused before a statement runs.
  EXPECT_THROW(engine.Compile(), EScriptError);
}

TEST(TScriptHostValues, RegistrationAfterCompileTakesEffectOnNextRun)
{
  TScriptEngine engine;
  engine.SetSource(QStringLiteral("function Test: Integer; begin Result := Spaeter; end;"));
  // The unknown name fails here, not in SetSource. This failure must not stick: Run below gets no
  // new SetSource and still has to pick up the constant added in between.
  EXPECT_THROW(engine.Compile(), EScriptError);
  engine.AddConstant(QStringLiteral("Spaeter"), TScriptValue(8));
  EXPECT_EQ(engine.Run(QStringLiteral("Test")).ToInteger(), 8);
}

// A small host object: a label with a caption, a read-only length and a method.
struct TLabel
{
  QString Caption;
  int Clicks = 0;
};

// Describes TLabel to the engine. The accessors get the host object as void* and cast it back
// unchecked, so this class may be registered only with a pointer to a TLabel.
std::shared_ptr<TScriptClass> LabelClass()
{
  auto c = std::make_shared<TScriptClass>(QStringLiteral("TnoxLabel"));
  c->AddProperty(
      QStringLiteral("Caption"), [](void* self) { return TScriptValue(static_cast<TLabel*>(self)->Caption); },
      [](void* self, const TScriptValue& v) { static_cast<TLabel*>(self)->Caption = v.ToString(); },
      TScriptTypeKind::String);
  // The empty setter makes Laenge read-only; MemberErrorsAreCompileErrors relies on that. The size
  // is widened to qint64 for the script's integer.
  c->AddProperty(
      QStringLiteral("Laenge"),
      [](void* self) { return TScriptValue(qint64(static_cast<TLabel*>(self)->Caption.size())); }, {},
      TScriptTypeKind::Integer);
  // Click takes exactly one argument and returns the total so far, not the amount added, so a
  // result tells how many calls went before it.
  c->AddMethod(
      QStringLiteral("Click"), 1,
      [](void* self, TScriptArgs& args) {
        static_cast<TLabel*>(self)->Clicks += int(args[0].ToInteger());
        return TScriptValue(qint64(static_cast<TLabel*>(self)->Clicks));
      },
      TScriptTypeKind::Integer);
  return c;
}

TEST(TScriptHostObjects, PropertiesAndMethods)
{
  TLabel label;
  label.Caption = QStringLiteral("Kino");
  TScriptEngine engine;
  // The engine gets a plain pointer to the label, which stays the test's own. The label is
  // declared before the engine and therefore outlives it.
  engine.AddObject(QStringLiteral("TitelLabel"), LabelClass(), &label);
  engine.SetSource(
      QStringLiteral("function Test: Integer;\nbegin\n  titellabel.Caption := TitelLabel.Caption + ' 1';\n"
                     "  TitelLabel.Click(2);\n  Result := TitelLabel.Click(3) * 100 + TitelLabel.Laenge;\nend;"));
  // The caption grows to 'Kino 1', 6 characters; Click(2) brings the total to 2 and Click(3) to 5,
  // hence 5 * 100 + 6 = 506.
  EXPECT_EQ(engine.Run(QStringLiteral("Test")).ToInteger(), 506);
  EXPECT_EQ(label.Caption, QStringLiteral("Kino 1"));
  EXPECT_EQ(engine.ObjectNames(), QStringList{QStringLiteral("TitelLabel")});
}

TEST(TScriptHostObjects, WithStatementReachesMembers)
{
  TLabel label;
  TScriptEngine engine;
  engine.AddObject(QStringLiteral("TitelLabel"), LabelClass(), &label);
  // Within the with block, Caption and Click carry no object name and have to resolve to
  // TitelLabel, for a property write as well as a method call.
  engine.SetSource(
      QStringLiteral("procedure Run; begin with TitelLabel do begin Caption := 'neu'; Click(4); end; end;"));
  engine.Run(QStringLiteral("Run"));
  EXPECT_EQ(label.Caption, QStringLiteral("neu"));
  EXPECT_EQ(label.Clicks, 4);
}

TEST(TScriptHostObjects, MemberErrorsAreCompileErrors)
{
  TLabel label;
  TScriptEngine engine;
  engine.AddObject(QStringLiteral("TitelLabel"), LabelClass(), &label);
  // In turn: writing a property that has no setter, calling a method without its required
  // argument, and naming a member the class does not have.
  const char* broken[] = {"procedure P; begin TitelLabel.Laenge := 3; end;",
                          "procedure P; begin TitelLabel.Click; end;",
                          "procedure P; begin TitelLabel.Gibtsnicht := 1; end;"};
  for (const char* source : broken) {
    engine.SetSource(QString::fromLatin1(source));
    EXPECT_THROW(engine.Compile(), EScriptError) << source;
  }
}

TEST(TScriptHostObjects, MethodReturningObjectOfAnotherClass)
{
  // FieldByName('x').Value as the form scripts use it on their query
  auto fieldClass = std::make_shared<TScriptClass>(QStringLiteral("TField"));
  fieldClass->AddProperty(QStringLiteral("Value"),
                          [](void* self) { return TScriptValue(*static_cast<QString*>(self)); });
  auto queryClass = std::make_shared<TScriptClass>(QStringLiteral("TDataSet"));
  // The lambda holds fieldClass by shared pointer because the value it returns refers to the class
  // by raw pointer; the class thus lives as long as the registered method.
  queryClass->AddMethod(QStringLiteral("FieldByName"), 1, [fieldClass](void*, TScriptArgs& args) {
    auto value = std::make_shared<QString>(args[0].ToString().toUpper());
    // The third argument passes on a share in the string. Without it the string would die with the
    // local pointer at the return, before the script reads Value from it.
    return TScriptValue::Object(fieldClass.get(), value.get(), value);
  });
  TScriptEngine engine;
  // FieldByName ignores its object pointer, so the address of an int serves as the object.
  int dummy = 0;
  engine.AddObject(QStringLiteral("Query"), queryClass, &dummy);
  engine.SetSource(QStringLiteral("function Test: String; begin Result := Query.FieldByName('kurztitel').Value; end;"));
  EXPECT_EQ(engine.Run(QStringLiteral("Test")).ToString(), QStringLiteral("KURZTITEL"));
}

TEST(TScriptHostFunctions, CalledWithArgumentsAndCountChecked)
{
  TScriptEngine engine;
  QStringList calls;
  engine.AddFunction(QStringLiteral("IsMemberOf"), 1, [&](TScriptArgs& args) {
    calls << args[0].ToString();
    return TScriptValue(args[0].ToString() == QLatin1String("admin"));
  });
  engine.SetSource(
      QStringLiteral("function Test: Boolean; begin Result := ismemberof('admin') and IsMemberOf('gast'); end;"));
  // The first call yields True, so the second has to be made to decide the and. The log then shows
  // both calls, left to right.
  EXPECT_FALSE(engine.Run(QStringLiteral("Test")).ToBoolean());
  EXPECT_EQ(calls, (QStringList{QStringLiteral("admin"), QStringLiteral("gast")}));
  EXPECT_EQ(engine.FunctionNames(), QStringList{QStringLiteral("IsMemberOf")});
  engine.SetSource(QStringLiteral("function Test: Boolean; begin Result := IsMemberOf('a', 'b'); end;"));
  // The number of arguments is checked against the registered 1 when compiling, so the host
  // function is not entered with too many.
  EXPECT_THROW(engine.Compile(), EScriptError);
}

TEST(TScriptHostFunctions, HostExceptionIsCatchableAndKeptInside)
{
  TScriptEngine engine;
  // The return type is spelled out because a lambda that only throws would be deduced as returning
  // void.
  engine.AddFunction(QStringLiteral("Fail"), 1, [](TScriptArgs& args) -> TScriptValue {
    throw std::runtime_error(args[0].ToString().toStdString());
  });
  engine.SetSource(QStringLiteral(
      "function Test: String;\nbegin\n  try Fail('eins'); except on E: Exception do Result := E.Message; end;\n"
      "  Fail('zwei');\nend;"));
  const auto e =
      ExpectThrowsWithMessage<EScriptError>([&] { engine.Run(QStringLiteral("Test")); }, QStringLiteral("zwei"));
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Line(), 4);
  // The script error carries the host's exception along; rethrowing it shows that its type
  // survived.
  EXPECT_THROW(std::rethrow_exception(e->Inner()), std::runtime_error);
}

TEST(TScriptHostFunctions, ShowMessageReachesTheHost)
{
  TScriptEngine engine;
  QStringList shown;
  engine.SetMessageHandler([&](const QString& text) { shown << text; });
  // The second call passes a number, not a string; it arrives as text with the German decimal
  // comma.
  engine.SetSource(QStringLiteral("procedure Run; begin ShowMessage('Hallo ' + IntToStr(2)); ShowMessage(1.5); end;"));
  engine.Run(QStringLiteral("Run"));
  EXPECT_EQ(shown, (QStringList{QStringLiteral("Hallo 2"), QStringLiteral("1,5")}));
}

// The loop has no exit and wraps its body in try/except. If the script could catch the abort, the
// handler would reset i and the loop would go on for good.
const char* const kRunaway = "procedure Run;\nvar i: Integer;\nbegin\n  i := 0;\n  while True do\n"
                             "    try\n      i := i + 1;\n    except\n      i := 0;\n    end;\nend;";

TEST(TScriptRunaway, StepLimitStopsAndTryExceptCannotCatchIt)
{
  TScriptEngine engine;
  engine.SetStepLimit(100000);
  engine.SetSource(QString::fromLatin1(kRunaway));
  const auto e = ExpectThrowsWithMessage<EScriptError>([&] { engine.Run(QStringLiteral("Run")); },
                                                       QStringLiteral("Script abgebrochen"));
  ASSERT_TRUE(e);
  // Stopped() sets an abort apart from an ordinary script error.
  EXPECT_TRUE(e->Stopped());
}

TEST(TScriptRunaway, CancelCheckStopsAndEngineRunsAgainAfterwards)
{
  TScriptEngine engine;
  int polls = 0;
  engine.SetCancelCheck([&] { return ++polls >= 3; });
  engine.SetSource(QString::fromLatin1(kRunaway) + QStringLiteral("\nfunction Ok: Integer; begin Result := 1; end;"));
  EXPECT_THROW(engine.Run(QStringLiteral("Run")), EScriptError);
  // The third poll answers true and there is no fourth: the stop takes effect at once and the
  // except branch does not resume the loop.
  EXPECT_EQ(polls, 3);
  // The check has to go before the next run, since polls stays at 3 or more and it would answer
  // true again.
  engine.SetCancelCheck({});
  EXPECT_EQ(engine.Run(QStringLiteral("Ok")).ToInteger(), 1);
}

TEST(TScriptRunaway, CancelFromAHostFunction)
{
  TScriptEngine engine;
  int calls = 0;
  engine.AddFunction(
      QStringLiteral("Tick"), 0,
      [&](TScriptArgs&) {
        // Cancel is called from inside the running script, once, on the tenth Tick.
        if (++calls == 10)
          engine.Cancel();
        return TScriptValue();
      },
      TScriptTypeKind::Void);
  engine.SetSource(QStringLiteral("procedure Run; begin repeat Tick; until False; end;"));
  EXPECT_THROW(engine.Run(QStringLiteral("Run")), EScriptError);
  EXPECT_GE(calls, 10);
  // The engine may finish some more rounds before it notices the request, so the test sets a wide
  // bound instead of an exact count.
  EXPECT_LT(calls, 10000);
}

} // namespace
