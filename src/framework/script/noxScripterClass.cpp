/*
 * Connects a script engine with the framework's functions and with the values that subclasses
 * publish. The constructor sets the source and registers the library, each function wrapped by
 * Function with a fixed argument count. The temp-table functions look up their builder in the
 * shared noxScriptServices when they are called, so builders may be installed after a host exists.
 * Published names go to the engine in lower case and, as spelled, into a sorted list.
 */
#include "framework/script/noxScripterClass.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/script/noxScriptServices.h"
#include "framework/util/noxBetrag.h"
#include "framework/util/noxTypes.h"

#include <algorithm>

namespace {

// The session a script's ExecSQL runs on: a script host has none of its own, and a script runs in
// the program's.
const TnoxGlobals& ScriptSession()
{
  // Checked on each call and not in the constructor, so a host can be created and run scripts
  // without SQL before there is a session.
  if (!noxGlobals)
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  return *noxGlobals;
}

[[noreturn]] void RaiseUnavailable(const QString& function)
{
  throw ENoxError(QStringLiteral("Die Scriptfunktion %1 ist nicht verfügbar: der Aufbau der Hilfstabellen ist in "
                                 "dieser Version nicht enthalten.")
                      .arg(function));
}

int IntArg(const TScriptArgs& args, int index)
{
  const qint64 value = args[index].ToInteger();
  // The test needs the 64-bit value: 2147483648 is refused here, whereas after the cast it would
  // arrive as -2147483648.
  if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    throw ENoxError(QStringLiteral("Der Wert %1 liegt außerhalb des gültigen Bereichs.").arg(value));
  return int(value);
}

// Builds the engine's entry for one function. Minimum and maximum are equal, so no argument is
// optional. The signature has one letter per argument, as in "SI" for the text and count of
// StringOfChar, and its length must agree with argCount. The script context is dropped because
// these functions work from their arguments alone.
std::shared_ptr<TScriptFunction> Function(const char* name, int argCount, const char* signature, TScriptType result,
                                          std::function<TScriptValue(TScriptArgs&)> call)
{
  auto function = std::make_shared<TScriptFunction>();
  function->Name = QString::fromLatin1(name);
  function->MinArgs = argCount;
  function->MaxArgs = argCount;
  function->Signature = QString::fromLatin1(signature);
  function->Result = result;
  function->Call = [call = std::move(call)](TScriptContext&, TScriptArgs& args) { return call(args); };
  return function;
}

TScriptValue ScriptStringOfChar(TScriptArgs& args)
{
  const QString text = args[0].ToString();
  const qint64 count = args[1].ToInteger();
  // An empty text has no first character to repeat, and this return also keeps text.at(0) below
  // within bounds.
  if (text.isEmpty() || count <= 0)
    return TScriptValue(QString());
  // Bounds the memory one call can claim: 100000000 characters already take about 200 MB as
  // UTF-16.
  if (count > 100000000)
    throw ENoxError(QStringLiteral("Der Wert %1 liegt außerhalb des gültigen Bereichs.").arg(count));
  // Only the first character counts: "ab" with 3 gives "aaa".
  return TScriptValue(QString(qsizetype(count), text.at(0)));
}

TScriptValue ScriptReplaceStr(TScriptArgs& args)
{
  QString text = args[0].ToString();
  const QString from = args[1].ToString();
  // an empty search text would be found between every two characters
  if (!from.isEmpty())
    text.replace(from, args[2].ToString(), Qt::CaseSensitive);
  return TScriptValue(text);
}

// Bookkeeping settlement temp tables: all companies, no cent adjustment, account groups 1, 2, 3,
// 5 and 6, with differences. The selection mode is the script's sixth argument.
TScriptValue ScriptAbrechnungenBuH(TScriptArgs& args)
{
  // The mode is checked before the builder is looked up, so a wrong mode is reported even when no
  // builder is installed.
  const int mode = IntArg(args, 5);
  if (mode < 1 || mode > 3)
    throw ENoxError(
        QStringLiteral("Ungültiger Auswahlmodus %1 für CreateAbrechnungenBuHTempTable (erlaubt: 1 bis 3).").arg(mode));
  const auto& build = noxScriptServices().AbrechnungenBuH;
  if (!build)
    RaiseUnavailable(QStringLiteral("CreateAbrechnungenBuHTempTable"));
  // Script arguments 1 to 4, counted from 0, are month, quarter, half-year and year. The -1
  // selects all companies, and the 1 after the mode is the cent handling.
  build(args[0].ToString(), -1, IntArg(args, 1), IntArg(args, 2), IntArg(args, 3), IntArg(args, 4), mode, 1,
        {1, 2, 3, 5, 6}, true);
  return TScriptValue();
}

// The same tables for the open-items report: all companies, whole months of the year, cent
// remainders of at most 0.02 dropped, all account groups, no differences.
TScriptValue ScriptOffenePostenBuH(TScriptArgs& args)
{
  const auto& build = noxScriptServices().AbrechnungenBuH;
  if (!build)
    RaiseUnavailable(QStringLiteral("CreateOffenePostenBuHTempTable"));
  // The zeros fill quarter and half-year, so script argument 2 lands in the year's place. After it
  // come selection mode 1 and cent handling 4.
  build(args[0].ToString(), -1, IntArg(args, 1), 0, 0, IntArg(args, 2), 1, 4, {1, 2, 3, 4, 5, 6}, false);
  return TScriptValue();
}

// Licence settlement temp tables, built by CreateLizTempTable with the arguments in script order.
TScriptValue ScriptLizAgentur(TScriptArgs& args)
{
  const auto& build = noxScriptServices().LizTempTable;
  if (!build)
    RaiseUnavailable(QStringLiteral("CreateLizAgenturTempTable"));
  // All seven parameters are integers, so a swapped pair would still compile. The year stands
  // before month, quarter and half-year here, while AbrechnungenBuH takes it after them.
  build(IntArg(args, 0), IntArg(args, 1), IntArg(args, 2), IntArg(args, 3), IntArg(args, 4), IntArg(args, 5),
        IntArg(args, 6));
  return TScriptValue();
}

} // namespace

TScriptDecimal ScriptDezimal(const TnoxDezimal& value)
{
  return TScriptDecimal::Of(value.Wert, value.Stellen);
}

TnoxDezimal NoxDezimal(const TScriptDecimal& value)
{
  return {value.Wert, value.Stellen};
}

TnoxScripterClass::TnoxScripterClass(const QString& script)
{
  fPascalScripter.SetSource(script);
  RegisterLibrary();
}

TnoxScripterClass::~TnoxScripterClass() = default;

void TnoxScripterClass::RegisterLibrary()
{
  const TScriptType integer(TScriptTypeKind::Integer);
  const TScriptType text(TScriptTypeKind::String);
  const TScriptType none(TScriptTypeKind::Void);
  fPascalScripter.AddFunction(Function("ExecSQL", 1, "S", integer, [](TScriptArgs& args) {
    return TScriptValue(ExecSQL(ScriptSession(), args[0].ToString()));
  }));
  fPascalScripter.AddFunction(Function("QuotedStr", 1, "S", text,
                                       [](TScriptArgs& args) { return TScriptValue(QuotedStr(args[0].ToString())); }));
  fPascalScripter.AddFunction(Function("StringOfChar", 2, "SI", text, ScriptStringOfChar));
  fPascalScripter.AddFunction(Function("ReplaceStr", 3, "SSS", text, ScriptReplaceStr));
  fPascalScripter.AddFunction(Function("CreateAbrechnungenBuHTempTable", 6, "SIIIII", none, ScriptAbrechnungenBuH));
  fPascalScripter.AddFunction(Function("CreateOffenePostenBuHTempTable", 3, "SII", none, ScriptOffenePostenBuH));
  fPascalScripter.AddFunction(Function("CreateLizAgenturTempTable", 7, "IIIIIII", none, ScriptLizAgentur));
}

void TnoxScripterClass::AddName(QStringList& list, const QString& name)
{
  const auto lessNoCase = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; };
  // The search relies on the list being sorted by this same comparison, which holds because names
  // enter only through here. With Datum and Jahr present, Firma goes between them, while DATUM
  // meets Datum and the first spelling stays.
  const auto at = std::lower_bound(list.begin(), list.end(), name, lessNoCase);
  if (at != list.end() && at->compare(name, Qt::CaseInsensitive) == 0)
    return; // a sorted list keeps each name once
  list.insert(at, name);
}

void TnoxScripterClass::AddIntegerConstant(const QString& name, int value)
{
  // The engine comes first here and in the other Add methods, so a name it refuses by raising is
  // not listed.
  fPascalScripter.AddConstant(name.toLower(), TScriptValue(value));
  AddName(FScriptConstantsList, name);
}

void TnoxScripterClass::AddStringConstant(const QString& name, const QString& value)
{
  fPascalScripter.AddConstant(name.toLower(), TScriptValue(value));
  AddName(FScriptConstantsList, name);
}

void TnoxScripterClass::AddFloatConstant(const QString& name, double value)
{
  fPascalScripter.AddConstant(name.toLower(), TScriptValue(value));
  AddName(FScriptConstantsList, name);
}

void TnoxScripterClass::AddDecimalConstant(const QString& name, const TnoxDezimal& value)
{
  fPascalScripter.AddConstant(name.toLower(), TScriptValue(ScriptDezimal(value)));
  AddName(FScriptConstantsList, name);
}

void TnoxScripterClass::AddBooleanVariable(const QString& name, bool& variable)
{
  fPascalScripter.AddVariable(name.toLower(), &variable);
  AddName(FScriptVariablesList, name);
}

void TnoxScripterClass::AddIntegerVariable(const QString& name, int& variable)
{
  fPascalScripter.AddVariable(name.toLower(), &variable);
  AddName(FScriptVariablesList, name);
}

void TnoxScripterClass::AddStringVariable(const QString& name, QString& variable)
{
  fPascalScripter.AddVariable(name.toLower(), &variable);
  AddName(FScriptVariablesList, name);
}

void TnoxScripterClass::AddFloatVariable(const QString& name, double& variable)
{
  fPascalScripter.AddVariable(name.toLower(), &variable);
  AddName(FScriptVariablesList, name);
}

void TnoxScripterClass::AddDecimalVariable(const QString& name, TScriptDecimal& variable)
{
  // Binding is by address, which leaves no point at which to convert. The caller therefore holds a
  // TScriptDecimal and uses ScriptDezimal and NoxDezimal around the run.
  fPascalScripter.AddVariable(name.toLower(), &variable);
  AddName(FScriptVariablesList, name);
}

void TnoxScripterClass::SetTempTableBuilders(const TnoxScriptServices& builders)
{
  // The reference matters: a copy would lose the assignments. Since the registry is shared, a new
  // builder also serves hosts that already exist.
  TnoxScriptServices& registered = noxScriptServices();
  if (builders.AbrechnungenBuH)
    registered.AbrechnungenBuH = builders.AbrechnungenBuH;
  if (builders.LizTempTable)
    registered.LizTempTable = builders.LizTempTable;
}
