/*
 * Holds a script's source, the host's registrations and the program compiled from both, and runs
 * its routines. New source or a changed registration only sets a dirty mark; the next lookup or
 * run compiles again through EnsureCompiled, unless a run is active. Run and Execute meet in
 * Invoke, which builds the frame and context of one run. Global variables live in the engine, so
 * they keep their values from run to run until the next compile.
 */
#include "platform/script/TScriptEngine.h"

#include "platform/script/TScriptCompiler.h"
#include "platform/script/TScriptContext.h"
#include "platform/script/TScriptNodes.h"

#include <algorithm>

// Constructor and destructor are defined here because the unique_ptr needs the complete
// TScriptProgram, which the header only declares.
TScriptEngine::TScriptEngine() = default;
TScriptEngine::~TScriptEngine() = default;

void TScriptEngine::SetSource(const QString& source)
{
  fSource = source;
  fDirty = true;
}

void TScriptEngine::Compile()
{
  // A run holds a reference to its routine inside fProgram and a pointer into fGlobals; replacing
  // either would leave it with dangling memory.
  if (fRunning > 0)
    throw EScriptError(QStringLiteral("Das Script wird gerade ausgeführt und kann nicht übersetzt werden"));
  try {
    std::unique_ptr<TScriptProgram> program = TScriptCompiler(fRegistry).Compile(fSource);
    // Runs change this copy, not the program's initial values; each compile therefore resets the
    // globals.
    fGlobals = program->GlobalValues;
    fProgram = std::move(program);
    fDirty = false;
  } catch (const EScriptError& e) {
    // After an error the previous program is gone too, so an outdated script cannot run in its
    // place; the dirty mark makes the next call compile again.
    fProgram.reset();
    fGlobals.clear();
    fDirty = true;
    if (fCompileErrorHandler)
      fCompileErrorHandler(e.Message(), e.Line(), e.Column());
    throw;
  }
}

void TScriptEngine::EnsureCompiled()
{
  // A host function may call back into the engine during a run. Such a nested call uses the
  // program already running, even if the source or a registration has changed since.
  if (!IsCompiled() && fRunning == 0)
    Compile();
  if (!fProgram)
    throw EScriptError(QStringLiteral("Das Script ist nicht übersetzt"));
}

bool TScriptEngine::RoutineExists(const QString& name)
{
  EnsureCompiled();
  return fProgram->RoutineByName.contains(name.toLower());
}

QStringList TScriptEngine::RoutineNames()
{
  EnsureCompiled();
  QStringList names;
  for (const auto& routine : fProgram->Routines)
    if (routine.get() != fProgram->Main)
      names << routine->Name;
  return names;
}

TScriptValue TScriptEngine::Run(const QString& name, const std::vector<TScriptValue>& args)
{
  EnsureCompiled();
  const TScriptRoutine* routine = fProgram->RoutineByName.value(name.toLower());
  if (!routine)
    throw EScriptError(QStringLiteral("Routine nicht gefunden: '%1'").arg(name));
  // Invoke indexes Params by argument position without a check of its own, so the counts must
  // match here.
  if (args.size() != routine->Params.size())
    throw EScriptError(QStringLiteral("Falsche Anzahl von Parametern für '%1'").arg(name));
  return Invoke(*routine, args);
}

void TScriptEngine::Execute()
{
  EnsureCompiled();
  if (fProgram->Main)
    Invoke(*fProgram->Main, {});
}

TScriptValue TScriptEngine::Invoke(const TScriptRoutine& routine, const std::vector<TScriptValue>& args)
{
  // Parameter i occupies slot i of the frame. A var parameter leaves that slot unset and is
  // reached through refs, which points into byReference; that vector gets its full size up front
  // so the pointers stay valid. What the script assigns to a var parameter stays in this copy and
  // does not reach the caller's args.
  std::vector<TScriptValue> frame(routine.SlotTypes.size());
  std::vector<TScriptValue> byReference(args.size());
  std::vector<TScriptValue*> refs(args.size(), nullptr);
  for (size_t i = 0; i < args.size(); ++i) {
    const TScriptValue value = ScriptConvert(args[i], routine.Params[i].Type);
    if (routine.Params[i].ByReference) {
      byReference[i] = value;
      refs[i] = &byReference[i];
    } else {
      frame[i] = value;
    }
  }
  TScriptContext context;
  context.Globals = fGlobals.data();
  context.StepLimit = fStepLimit;
  context.CancelFlag = &fCancelled;
  context.CancelCheck = fCancelCheck;
  context.ShowMessage = fMessageHandler;
  // Only the outermost run clears the flag; a nested run doing so would swallow a Cancel meant for
  // the run around it.
  if (fRunning == 0)
    fCancelled = false;
  context.Start();
  // Counts down on every way out, exceptions included. A failed argument conversion happens
  // earlier and leaves the count untouched.
  struct TRunning
  {
    int& Count;
    ~TRunning() { --Count; }
  } running{++fRunning};
  try {
    return routine.Invoke(context, frame, refs.empty() ? nullptr : refs.data());
  } catch (EScriptError& e) {
    if (e.Line() == 0)
      e.SetPosition(context.Line, 0);
    throw;
  }
}

TScriptValue TScriptEngine::GlobalValue(const QString& name) const
{
  // Does not compile: after SetSource it still answers from the last compiled program.
  if (!fProgram)
    return TScriptValue();
  const auto it = fProgram->GlobalSlots.constFind(name.toLower());
  return it == fProgram->GlobalSlots.constEnd() ? TScriptValue() : fGlobals[size_t(it.value())];
}

void TScriptEngine::Register(const QString& name, TScriptRegistryEntry entry)
{
  entry.Name = name;
  fRegistry.insert(name.toLower(), std::move(entry));
  // Names are resolved while compiling, so a program built before this registration no longer
  // counts as current.
  fDirty = true;
}

void TScriptEngine::AddConstant(const QString& name, const TScriptValue& value)
{
  TScriptRegistryEntry entry;
  entry.Kind = TScriptRegistryEntry::TKind::Constant;
  entry.Value = value;
  switch (value.Kind()) {
  case TScriptKind::Integer: entry.Type = TScriptTypeKind::Integer; break;
  case TScriptKind::Double: entry.Type = TScriptTypeKind::Double; break;
  case TScriptKind::Decimal: entry.Type = TScriptTypeKind::Decimal; break;
  case TScriptKind::String: entry.Type = TScriptTypeKind::String; break;
  case TScriptKind::Boolean: entry.Type = TScriptTypeKind::Boolean; break;
  default: entry.Type = TScriptTypeKind::Variant; break;
  }
  Register(name, std::move(entry));
}

void TScriptEngine::AddBoundVariable(const QString& name, void* pointer, TScriptTypeKind kind)
{
  // The kind is the only record of what the untyped pointer refers to, so the two must match, as
  // the AddVariable overloads ensure. The host's variable has to outlive its use by scripts.
  TScriptRegistryEntry entry;
  entry.Kind = TScriptRegistryEntry::TKind::Variable;
  entry.Pointer = pointer;
  entry.Type = kind;
  Register(name, std::move(entry));
}

void TScriptEngine::AddVariable(const QString& name, bool* variable)
{
  AddBoundVariable(name, variable, TScriptTypeKind::Boolean);
}

void TScriptEngine::AddVariable(const QString& name, int* variable)
{
  AddBoundVariable(name, variable, TScriptTypeKind::Integer);
}

void TScriptEngine::AddVariable(const QString& name, double* variable)
{
  AddBoundVariable(name, variable, TScriptTypeKind::Double);
}

void TScriptEngine::AddVariable(const QString& name, TScriptDecimal* variable)
{
  AddBoundVariable(name, variable, TScriptTypeKind::Decimal);
}

void TScriptEngine::AddVariable(const QString& name, QString* variable)
{
  AddBoundVariable(name, variable, TScriptTypeKind::String);
}

void TScriptEngine::AddObject(const QString& name, std::shared_ptr<const TScriptClass> scriptClass, void* instance)
{
  TScriptRegistryEntry entry;
  entry.Kind = TScriptRegistryEntry::TKind::Object;
  entry.Value = TScriptValue::Object(scriptClass.get(), instance);
  entry.Type = TScriptTypeKind::Object;
  entry.Type.Class = scriptClass.get();
  // The entry shares ownership of the class, which keeps the raw pointers above valid; moving
  // comes last because they are read from the same shared_ptr. The instance stays with the host.
  entry.Class = std::move(scriptClass);
  Register(name, std::move(entry));
}

void TScriptEngine::AddFunction(const QString& name, int argCount, THostFunction function, TScriptType result)
{
  auto descriptor = std::make_shared<TScriptFunction>();
  descriptor->Name = name;
  descriptor->MinArgs = argCount;
  descriptor->MaxArgs = argCount;
  descriptor->Result = std::move(result);
  // Adapts a host function that takes no context to the common call signature.
  descriptor->Call = [call = std::move(function)](TScriptContext&, TScriptArgs& args) { return call(args); };
  AddFunction(std::move(descriptor));
}

void TScriptEngine::AddFunction(std::shared_ptr<const TScriptFunction> function)
{
  TScriptRegistryEntry entry;
  entry.Kind = TScriptRegistryEntry::TKind::Function;
  entry.Function = std::move(function);
  // Read through the entry because the parameter has been moved from, and copied because the entry
  // is moved next.
  const QString name = entry.Function->Name;
  Register(name, std::move(entry));
}

void TScriptEngine::Remove(const QString& name)
{
  // Removing an unknown name leaves the compiled program current.
  if (fRegistry.remove(name.toLower()) > 0)
    fDirty = true;
}

QStringList TScriptEngine::Names(TScriptRegistryEntry::TKind kind) const
{
  QStringList names;
  for (const TScriptRegistryEntry& entry : fRegistry)
    if (entry.Kind == kind)
      names << entry.Name;
  std::sort(names.begin(), names.end(),
            [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
  return names;
}
