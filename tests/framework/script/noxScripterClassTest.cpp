// The window-less script host: registrations with the caller's spelling kept, bound variables,
// and the framework's script functions against the real server.

#include "framework/script/noxScripterClass.h"
#include "framework/script/noxScriptServices.h"

#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

namespace {

// Evaluates one script expression and gives its result as text. The expression is wrapped in a
// function that replaces the host's whole source, which is why callers can create the host with an
// empty string; names registered on the host before the call stay known to the new source.
QString RunText(TnoxScripterClass& host, const QString& expression)
{
  host.PascalScripter().SetSource(QStringLiteral("function Test: Variant; begin Result := %1; end;").arg(expression));
  return host.PascalScripter().Run(QStringLiteral("Test")).ToString();
}

TEST(TnoxScripterClass, MixedCaseConstantIsKnownInAnyCaseAndListedAsGiven)
{
  // The source uses names that are registered only afterwards. That works as long as the
  // registrations come before the first run.
  TnoxScripterClass host(
      QStringLiteral("function Test: Integer; begin Result := FilmNr * 10 + filmnr + TBWOCHE; end;"));
  host.AddIntegerConstant(QStringLiteral("FilmNr"), 4);
  host.AddIntegerConstant(QStringLiteral("TBWoche"), 2);
  host.AddStringConstant(QStringLiteral("Bemerkung"), QStringLiteral("x"));
  host.AddFloatConstant(QStringLiteral("anteilGesamt"), 1.5);
  // FilmNr * 10 + filmnr + TBWOCHE is 4 * 10 + 4 + 2 = 46, so each spelling finds its constant.
  // The function itself is also called in another case than it is declared.
  EXPECT_EQ(host.PascalScripter().Run(QStringLiteral("test")).ToInteger(), 46);
  // The list is sorted without regard to case: anteilGesamt was registered last and comes first,
  // whereas a plain comparison would put its small letter behind the capitals.
  EXPECT_EQ(host.ScriptConstantsList(), (QStringList{QStringLiteral("anteilGesamt"), QStringLiteral("Bemerkung"),
                                                     QStringLiteral("FilmNr"), QStringLiteral("TBWoche")}));
  // the engine holds the lower-cased names
  EXPECT_TRUE(host.PascalScripter().ConstantNames().contains(QStringLiteral("filmnr")));
  EXPECT_TRUE(host.ScriptVariablesList().isEmpty());
}

// The script computes with 2.5 and gives 5; had the constant followed the caller's variable, the
// result would be 14.
TEST(TnoxScripterClass, ConstantIsACopyTakenAtRegistration)
{
  double value = 2.5;
  TnoxScripterClass host{QString()};
  host.AddFloatConstant(QStringLiteral("Kasse"), value);
  value = 7;
  EXPECT_EQ(RunText(host, QStringLiteral("Kasse * 2")), QStringLiteral("5"));
}

// Variables are bound by reference, in contrast to constants, so the caller's variables have to
// outlive the run. After it the flag went from 0 to 1 and the share from 100 to 100 * 0.4 = 40.
TEST(TnoxScripterClass, BoundVariablesChangedByTheScriptChangeTheCallersVariables)
{
  int flag = 0;
  double share = 100.0;
  QString remark;
  bool handled = false;
  TnoxScripterClass host(QStringLiteral(
      "procedure Lizenzabrechnung;\nbegin\n  GarantieNurErsteWoche := GarantieNurErsteWoche + 1;\n"
      "  AnteilLizenzgeber := AnteilLizenzgeber * 0.4;\n  Bemerkung := 'per Script';\n  Handled := True;\nend;"));
  host.AddIntegerVariable(QStringLiteral("GarantieNurErsteWoche"), flag);
  host.AddFloatVariable(QStringLiteral("AnteilLizenzgeber"), share);
  host.AddStringVariable(QStringLiteral("Bemerkung"), remark);
  host.AddBooleanVariable(QStringLiteral("Handled"), handled);
  host.PascalScripter().Run(QStringLiteral("Lizenzabrechnung"));
  EXPECT_EQ(flag, 1);
  EXPECT_DOUBLE_EQ(share, 40.0);
  EXPECT_EQ(remark, QStringLiteral("per Script"));
  EXPECT_TRUE(handled);
  EXPECT_EQ(host.ScriptVariablesList(),
            (QStringList{QStringLiteral("AnteilLizenzgeber"), QStringLiteral("Bemerkung"),
                         QStringLiteral("GarantieNurErsteWoche"), QStringLiteral("Handled")}));
}

// An amount reaches the script exactly and comes back exactly: ten times 0,10 added to it is 1,00 more,
// which the script itself sees as equal; a double would stop just below.
TEST(TnoxScripterClass, AmountsAndRatesPassThroughTheScriptExactly)
{
  // The amount starts at 123.45 and ends at 124.45 after ten additions, which is the 12445 cents
  // expected below.
  TScriptDecimal anteil = ScriptDezimal(TnoxBetrag::FromCents(12345).ToDezimal());
  bool handled = false;
  TnoxScripterClass host(
      QStringLiteral("procedure Lizenzabrechnung;\nvar i: Integer;\nbegin\n  for i := 1 to 10 do AnteilLizenzgeber := "
                     "AnteilLizenzgeber + 0.10;\n  Handled := AnteilLizenzgeber - Kasse * Satz = 1;\nend;"));
  host.AddDecimalVariable(QStringLiteral("AnteilLizenzgeber"), anteil);
  // 246.90 times the rate 0.5 is 123.45, the starting amount again. The script's difference is
  // therefore exactly the 1.00 that was added, and its test for equality holds only if no step
  // goes through a double.
  host.AddDecimalConstant(QStringLiteral("Kasse"), TnoxBetrag::FromCents(24690).ToDezimal());
  host.AddDecimalConstant(QStringLiteral("Satz"), TnoxSatz::FromMillionths(500000).ToDezimal());
  host.AddBooleanVariable(QStringLiteral("Handled"), handled);
  host.PascalScripter().Run(QStringLiteral("Lizenzabrechnung"));
  EXPECT_EQ(TnoxBetrag::FromDezimal(NoxDezimal(anteil)), TnoxBetrag::FromCents(12445));
  EXPECT_TRUE(handled);
  EXPECT_TRUE(host.ScriptConstantsList().contains(QStringLiteral("Kasse")));
}

// Names that differ only in case are one name, and the list keeps the spelling of the first
// registration.
TEST(TnoxScripterClass, SameNameTwiceIsListedOnce)
{
  int a = 0;
  TnoxScripterClass host{QString()};
  host.AddIntegerVariable(QStringLiteral("Wert"), a);
  host.AddIntegerVariable(QStringLiteral("WERT"), a);
  EXPECT_EQ(host.ScriptVariablesList(), QStringList{QStringLiteral("Wert")});
}

// Expression is script source, so an apostrophe inside a script string is written twice.
struct TFunctionCase
{
  const char* Expression;
  const char* Expected;
};

TEST(TnoxScripterClass, TextFunctions)
{
  // StringOfChar repeats only the first character of its text, and an empty text or a negative
  // count gives an empty string. QuotedStr receives O'Neil, doubles the inner apostrophe and adds
  // the outer ones. ReplaceStr respects case, and an empty search text leaves the input as it is.
  const TFunctionCase cases[] = {
      {"StringOfChar('-=', 3)", "---"},
      {"StringOfChar('', 3)", ""},
      {"StringOfChar('x', -1)", ""},
      {"QuotedStr('O''Neil')", "'O''Neil'"},
      {"ReplaceStr('Film FILM film', 'Film', 'Kino')", "Kino FILM film"},
      {"ReplaceStr('abc', '', 'x')", "abc"},
  };
  // One host serves all rows, so each new source also has to replace the function Test of the row
  // before.
  TnoxScripterClass host{QString()};
  for (const TFunctionCase& c : cases)
    EXPECT_EQ(RunText(host, QString::fromUtf8(c.Expression)), QString::fromUtf8(c.Expected)) << c.Expression;
}

TEST(TnoxScripterClass, TempTableFunctionsSayTheyAreNotAvailable)
{
  // The builders are shared by the whole process; the reset makes sure that none is registered
  // when the calls run.
  ResetScriptServices();
  const char* calls[] = {"CreateAbrechnungenBuHTempTable('tmp_x', 1, 0, 0, 2024, 1)",
                         "CreateOffenePostenBuHTempTable('tmp_x', 1, 2024)",
                         "CreateLizAgenturTempTable(1, 2, 3, 2024, 1, 0, 0)"};
  TnoxScripterClass host{QString()};
  for (const char* call : calls) {
    host.PascalScripter().SetSource(QStringLiteral("procedure Run; begin %1; end;").arg(QString::fromLatin1(call)));
    SCOPED_TRACE(call);
    const auto e = ExpectThrowsWithMessage<EScriptError>([&] { host.PascalScripter().Run(QStringLiteral("Run")); },
                                                         testing::HasSubstr("nicht verfügbar"));
    // The script error wraps the original exception, whose type has to survive. The check is a
    // plain if because an ASSERT would leave the test and skip the remaining calls.
    if (e) {
      EXPECT_THROW(std::rethrow_exception(e->Inner()), ENoxError);
    }
  }
}

TEST(TnoxScripterClass, TempTableFunctionsPassTheirFixedSettings)
{
  QStringList seen;
  // This is the shared object itself, so the builders are in force as soon as they are assigned,
  // without a further call.
  TnoxScriptServices& builders = noxScriptServices();
  builders.AbrechnungenBuH = [&](const QString& table, int company, int month, int quarter, int halfYear, int year,
                                 int mode, int cents, const QList<int>& groups, bool difference) {
    QStringList g;
    for (int group : groups)
      g << QString::number(group);
    // QString reads up to two digits after the percent sign, so %10 is the tenth place and not the
    // first followed by a zero. The bool is printed as 1 or 0.
    seen << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
                .arg(table)
                .arg(company)
                .arg(month)
                .arg(quarter)
                .arg(halfYear)
                .arg(year)
                .arg(mode)
                .arg(cents)
                .arg(g.join(QLatin1Char(',')))
                .arg(difference);
  };
  builders.LizTempTable = [&](int company, int distributor, int country, int year, int month, int quarter,
                              int halfYear) {
    seen << QStringLiteral("Liz %1 %2 %3 %4 %5 %6 %7")
                .arg(company)
                .arg(distributor)
                .arg(country)
                .arg(year)
                .arg(month)
                .arg(quarter)
                .arg(halfYear);
  };
  TnoxScripterClass host(
      QStringLiteral("procedure Run; begin CreateAbrechnungenBuHTempTable('tmp_a', 3, 1, 0, 2024, 2); "
                     "CreateOffenePostenBuHTempTable('tmp_b', 12, 2023); "
                     "CreateLizAgenturTempTable(1, 2, 3, 2024, 5, 2, 1); end;"));
  host.PascalScripter().Run(QStringLiteral("Run"));
  // The builders hold a reference to the local list; they have to be removed before it goes out of
  // scope, or a later script would write into a dead object.
  ResetScriptServices();
  // In the first line the script gave the table, 3, 1, 0, 2024 and 2; the host added company -1,
  // cents 1, the groups without 4, and the difference. The second call gave only table, month and
  // year, and got quarter and half-year 0, mode 1, cents 4, all six groups and no difference. The
  // third passes its seven numbers on unchanged.
  EXPECT_EQ(seen, (QStringList{QStringLiteral("tmp_a -1 3 1 0 2024 2 1 1,2,3,5,6 1"),
                               QStringLiteral("tmp_b -1 12 0 0 2023 1 4 1,2,3,4,5,6 0"),
                               QStringLiteral("Liz 1 2 3 2024 5 2 1")}));
}

TEST(TnoxScripterClass, SelectionModeOutsideOneToThreeIsRefused)
{
  // No builder is registered here, yet the message about the mode is expected, so the mode has to
  // be checked before a builder is looked for.
  TnoxScripterClass host(
      QStringLiteral("procedure Run; begin CreateAbrechnungenBuHTempTable('t', 1, 0, 0, 2024, 4); end;"));
  ExpectThrowsWithMessage<EScriptError>([&] { host.PascalScripter().Run(QStringLiteral("Run")); },
                                        testing::StartsWith("Ungültiger Auswahlmodus 4"));
}

TEST(TnoxScripterClass, WrongArgumentCountIsACompileError)
{
  TnoxScripterClass host(QStringLiteral("procedure Run; begin ShowMessage(StringOfChar('x')); end;"));
  // Compile() alone has to find the missing second argument; nothing is executed, so no message
  // box can open.
  EXPECT_THROW(host.PascalScripter().Compile(), EScriptError);
}

// Only the ExecSQL tests need a server; the others use the plain TEST and run without a connection
// of their own.
class TnoxScripterClassSql : public TDatabaseTest
{};

TEST_F(TnoxScripterClassSql, ExecSQLGivesFirstColumnOfFirstRow)
{
  TnoxScripterClass host{QString()};
  EXPECT_EQ(RunText(host, QStringLiteral("ExecSQL('SELECT 40 + 2 UNION ALL SELECT 7')")), QStringLiteral("42"));
  // A query without rows gives 0 and neither an empty text nor an error.
  EXPECT_EQ(RunText(host, QStringLiteral("ExecSQL('SELECT 1 WHERE 1 = 0')")), QStringLiteral("0"));
}

TEST_F(TnoxScripterClassSql, ExecSQLFailureReachesTheCallerWithTheDatabaseError)
{
  TnoxScripterClass host(QStringLiteral("procedure Run;\nbegin\n  ExecSQL('SELECT * FROM GibtEsNicht');\nend;"));
  const auto e = ExpectThrows<EScriptError>([&] { host.PascalScripter().Run(QStringLiteral("Run")); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->Line(), 3);
  const auto inner = ExpectThrows<ENoxDatabaseError>([&] { std::rethrow_exception(e->Inner()); });
  ASSERT_TRUE(inner);
  // 42P01 is PostgreSQL's code for an undefined table. It is read from the inner exception, as the
  // script error only wraps the database error.
  EXPECT_EQ(inner->SqlState(), QStringLiteral("42P01"));
}

} // namespace

TEST(TnoxScripterClass, BuildersRegisteredOneByOneKeepTheEarlierOnes)
{
  QStringList seen;
  TnoxScriptServices first;
  first.AbrechnungenBuH = [&](const QString& table, int, int, int, int, int, int, int, const QList<int>&, bool) {
    seen << table;
  };
  TnoxScripterClass::SetTempTableBuilders(first);
  // Only one builder is set in this object. Its empty member must not clear the one registered
  // before, so the script below can reach both.
  TnoxScriptServices second;
  second.LizTempTable = [&](int, int, int, int, int, int, int) { seen << QStringLiteral("Liz"); };
  TnoxScripterClass::SetTempTableBuilders(second);
  TnoxScripterClass host(
      QStringLiteral("procedure Run; begin CreateAbrechnungenBuHTempTable('tmp_a', 3, 1, 0, 2024, 2); "
                     "CreateLizAgenturTempTable(1, 2, 3, 2024, 5, 2, 1); end;"));
  host.PascalScripter().Run(QStringLiteral("Run"));
  // As the builders refer to the local list, they have to go before the test ends.
  ResetScriptServices();
  EXPECT_EQ(seen, (QStringList{QStringLiteral("tmp_a"), QStringLiteral("Liz")}));
}
