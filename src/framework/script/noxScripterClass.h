#pragma once
// A script host without a window: owns a script engine loaded with one script text, offers the
// framework's script functions (ExecSQL, QuotedStr, StringOfChar, ReplaceStr and the three
// temp-table builders of noxScriptServices) and lets its subclasses publish their values as named
// constants and variables before they run routines of the script.
//
// Names are registered in the engine in lower case (the script language ignores case anyway);
// the two name lists keep the caller's spelling for showing the vocabulary.

#include "platform/script/TScriptEngine.h"

struct TnoxDezimal;
struct TnoxScriptServices;

#include <QtCore/QString>
#include <QtCore/QStringList>

// The script's decimal and the money types' hold the same digits: amounts and rates pass between
// them exactly (a script's value beyond 18 places rounded half away from zero).
TScriptDecimal ScriptDezimal(const TnoxDezimal& value);
TnoxDezimal NoxDezimal(const TScriptDecimal& value);

class TnoxScripterClass
{
public:
  explicit TnoxScripterClass(const QString& script);
  virtual ~TnoxScripterClass();
  TnoxScripterClass(const TnoxScripterClass&) = delete;
  TnoxScripterClass& operator=(const TnoxScripterClass&) = delete;

  TScriptEngine& PascalScripter() { return fPascalScripter; }

  // Constants take the value at the time of the call.
  void AddIntegerConstant(const QString& name, int value);
  void AddStringConstant(const QString& name, const QString& value);
  void AddFloatConstant(const QString& name, double value);
  // An amount or rate: the script computes with its exact digits.
  void AddDecimalConstant(const QString& name, const TnoxDezimal& value);
  // Variables are bound: the script reads and writes the caller's variable, which must outlive
  // every run of the script.
  void AddBooleanVariable(const QString& name, bool& variable);
  void AddIntegerVariable(const QString& name, int& variable);
  void AddStringVariable(const QString& name, QString& variable);
  void AddFloatVariable(const QString& name, double& variable);
  void AddDecimalVariable(const QString& name, TScriptDecimal& variable);

  // Registered names as the caller spelled them, sorted without regard to case.
  const QStringList& ScriptConstantsList() const { return FScriptConstantsList; }
  const QStringList& ScriptVariablesList() const { return FScriptVariablesList; }

  bool Handled = false;

  // Registers the report temp-table builders behind the script functions; each area that builds
  // one passes it here, and members left empty keep what was registered before.
  static void SetTempTableBuilders(const TnoxScriptServices& builders);

private:
  void RegisterLibrary();
  static void AddName(QStringList& list, const QString& name);

  TScriptEngine fPascalScripter;
  QStringList FScriptConstantsList;
  QStringList FScriptVariablesList;
};
