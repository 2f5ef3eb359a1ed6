#pragma once
// The Pascal script engine as its hosts use it: set the source, compile (errors with line and
// column, reported to the compile-error handler), look routines up by name and run them.
// Hosts register constants (copied), variables bound to their own storage (read and written in
// place), objects with properties and methods, and functions; all names ignore case.
//
// A run is stopped by the host through a step budget, a cancel flag or a cancel check that the
// engine polls; a stopped run raises EScriptError whose Stopped() is true and that no
// try..except of the script can catch. Main thread only.

#include "platform/script/EScriptError.h"
#include "platform/script/TScriptClass.h"
#include "platform/script/TScriptFunction.h"
#include "platform/script/TScriptRegistry.h"
#include "platform/script/TScriptValue.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

struct TScriptProgram;

class TScriptEngine
{
public:
  using TCompileErrorHandler = std::function<void(const QString& message, int line, int column)>;
  using THostFunction = std::function<TScriptValue(TScriptArgs& args)>;

  TScriptEngine();
  ~TScriptEngine();
  TScriptEngine(const TScriptEngine&) = delete;
  TScriptEngine& operator=(const TScriptEngine&) = delete;

  // ---- source and compiling ----------------------------------------------------------------
  void SetSource(const QString& source);
  const QString& Source() const { return fSource; }
  // Compiles the source; on an error calls the compile-error handler, then raises EScriptError.
  void Compile();
  bool IsCompiled() const { return fProgram != nullptr && !fDirty; }
  void SetCompileErrorHandler(TCompileErrorHandler handler) { fCompileErrorHandler = std::move(handler); }
  // Compiles when needed; true when the script has a routine of that name (any case).
  bool RoutineExists(const QString& name);
  QStringList RoutineNames();

  // ---- running -----------------------------------------------------------------------------
  // Runs a routine (compiling first when needed); the result of a function, else Empty.
  // Raises EScriptError for a missing routine, a wrong argument count and run-time errors.
  TScriptValue Run(const QString& name, const std::vector<TScriptValue>& args = {});
  // Runs the main block `begin ... end.` when the script has one.
  void Execute();
  // The value of a global variable of the script (Empty when there is none).
  TScriptValue GlobalValue(const QString& name) const;

  // Steps are loop iterations and routine calls; 0 means no limit.
  void SetStepLimit(qint64 steps) { fStepLimit = steps; }
  // Called every few thousand steps; returning true stops the run.
  void SetCancelCheck(std::function<bool()> check) { fCancelCheck = std::move(check); }
  // Stops the running script at its next step (the flag is cleared when a new run starts).
  void Cancel() { fCancelled = true; }
  void SetMessageHandler(std::function<void(const QString&)> handler) { fMessageHandler = std::move(handler); }

  // ---- registration ------------------------------------------------------------------------
  void AddConstant(const QString& name, const TScriptValue& value);
  void AddVariable(const QString& name, bool* variable);
  void AddVariable(const QString& name, int* variable);
  void AddVariable(const QString& name, double* variable);
  // An exact amount or rate: what the script assigns is kept as it computed it.
  void AddVariable(const QString& name, TScriptDecimal* variable);
  void AddVariable(const QString& name, QString* variable);
  void AddObject(const QString& name, std::shared_ptr<const TScriptClass> scriptClass, void* instance);
  // A function with a fixed number of arguments (Variant); a Void result makes it a procedure.
  void AddFunction(const QString& name, int argCount, THostFunction function, TScriptType result = TScriptType());
  void AddFunction(std::shared_ptr<const TScriptFunction> function);
  void Remove(const QString& name);

  // Registered names as the host spelled them, sorted without regard to case.
  QStringList ConstantNames() const { return Names(TScriptRegistryEntry::TKind::Constant); }
  QStringList VariableNames() const { return Names(TScriptRegistryEntry::TKind::Variable); }
  QStringList ObjectNames() const { return Names(TScriptRegistryEntry::TKind::Object); }
  QStringList FunctionNames() const { return Names(TScriptRegistryEntry::TKind::Function); }

private:
  void Register(const QString& name, TScriptRegistryEntry entry);
  void AddBoundVariable(const QString& name, void* pointer, TScriptTypeKind kind);
  QStringList Names(TScriptRegistryEntry::TKind kind) const;
  void EnsureCompiled();
  TScriptValue Invoke(const struct TScriptRoutine& routine, const std::vector<TScriptValue>& args);

  QString fSource;
  TScriptRegistry fRegistry;
  std::unique_ptr<TScriptProgram> fProgram;
  std::vector<TScriptValue> fGlobals;
  bool fDirty = true;
  int fRunning = 0;
  TCompileErrorHandler fCompileErrorHandler;
  qint64 fStepLimit = 0;
  std::function<bool()> fCancelCheck;
  std::atomic<bool> fCancelled = false;
  std::function<void(const QString&)> fMessageHandler;
};
