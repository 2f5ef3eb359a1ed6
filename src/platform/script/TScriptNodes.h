#pragma once
// The compiled form of a script: a tree of expressions and statements whose names are already
// resolved to frame slots, host bindings and routines, so running it looks nothing up by name.
// Expressions with a known type offer unboxed evaluation (EvalInteger, EvalDouble, EvalBoolean).

#include "platform/script/TScriptClass.h"
#include "platform/script/TScriptContext.h"
#include "platform/script/TScriptFunction.h"
#include "platform/script/TScriptTypes.h"
#include "platform/script/TScriptValue.h"

#include <QtCore/QHash>

#include <memory>
#include <vector>

class TScriptExpr;
class TScriptStmt;
struct TScriptRoutine;
using TScriptExprPtr = std::unique_ptr<TScriptExpr>;
using TScriptStmtPtr = std::unique_ptr<TScriptStmt>;

// The fresh value of a variable of the type (static arrays get their elements).
TScriptValue ScriptDefaultValue(const TScriptType& type);
// Converts a value to the static type on assignment; Variant takes anything.
TScriptValue ScriptConvert(const TScriptValue& value, const TScriptType& type);
// Equality and ordering of two values as the comparison operators see them.
bool ScriptEquals(const TScriptValue& left, const TScriptValue& right);
int ScriptCompare(const TScriptValue& left, const TScriptValue& right);

// ---- expressions ---------------------------------------------------------------------------

class TScriptExpr
{
public:
  TScriptExpr(TScriptType type, int line, int column) : Type(std::move(type)), Line(line), Column(column) {}
  virtual ~TScriptExpr() = default;
  TScriptExpr(const TScriptExpr&) = delete;
  TScriptExpr& operator=(const TScriptExpr&) = delete;

  virtual TScriptValue Eval(TScriptContext& context) const = 0;
  virtual qint64 EvalInteger(TScriptContext& context) const { return Eval(context).ToInteger(); }
  virtual double EvalDouble(TScriptContext& context) const { return Eval(context).ToDouble(); }
  virtual bool EvalBoolean(TScriptContext& context) const { return Eval(context).ToBoolean(); }

  virtual bool IsAssignable() const { return false; }
  virtual bool IsConstant() const { return false; }
  // Storage of a variable that can be changed in place; nullptr when the expression has none.
  virtual TScriptValue* Ref(TScriptContext&) const { return nullptr; }
  virtual void Assign(TScriptContext& context, const TScriptValue& value) const;

  TScriptType Type;
  int Line;
  int Column;
};

class TScriptConstExpr : public TScriptExpr
{
public:
  TScriptConstExpr(TScriptValue value, TScriptType type, int line, int column);
  TScriptValue Eval(TScriptContext&) const override { return fValue; }
  qint64 EvalInteger(TScriptContext&) const override { return fInteger; }
  double EvalDouble(TScriptContext&) const override { return fDouble; }
  bool IsConstant() const override { return true; }
  const TScriptValue& Value() const { return fValue; }

private:
  TScriptValue fValue;
  qint64 fInteger = 0;
  double fDouble = 0.0;
};

// A variable in a frame: Local (the running routine), Global (the script), or a var parameter.
class TScriptSlotExpr : public TScriptExpr
{
public:
  enum class TFrame { Local, Global, Reference };
  TScriptSlotExpr(TFrame frame, int slot, TScriptType type, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override { return *Ref(context); }
  qint64 EvalInteger(TScriptContext& context) const override;
  double EvalDouble(TScriptContext& context) const override;
  bool EvalBoolean(TScriptContext& context) const override;
  bool IsAssignable() const override { return true; }
  TScriptValue* Ref(TScriptContext& context) const override
  {
    switch (fFrame) {
    case TFrame::Local: return &context.Locals[fSlot];
    case TFrame::Global: return &context.Globals[fSlot];
    default: return context.Refs[fSlot];
    }
  }
  void Assign(TScriptContext& context, const TScriptValue& value) const override;

private:
  TFrame fFrame;
  int fSlot;
};

// A variable of the host, read and written in place.
class TScriptHostVarExpr : public TScriptExpr
{
public:
  TScriptHostVarExpr(void* pointer, TScriptType type, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;
  qint64 EvalInteger(TScriptContext& context) const override;
  double EvalDouble(TScriptContext& context) const override;
  bool IsAssignable() const override { return true; }
  void Assign(TScriptContext& context, const TScriptValue& value) const override;

private:
  void* fPointer;
};

class TScriptConvertExpr : public TScriptExpr
{
public:
  TScriptConvertExpr(TScriptExprPtr operand, TScriptType type);
  TScriptValue Eval(TScriptContext& context) const override;
  qint64 EvalInteger(TScriptContext& context) const override { return fOperand->EvalInteger(context); }
  double EvalDouble(TScriptContext& context) const override { return fOperand->EvalDouble(context); }
  bool EvalBoolean(TScriptContext& context) const override { return fOperand->EvalBoolean(context); }

private:
  TScriptExprPtr fOperand;
};

enum class TScriptOp : quint8 {
  Add,
  Subtract,
  Multiply,
  Divide,
  IntDivide,
  Modulo,
  And,
  Or,
  Xor,
  Shl,
  Shr,
  Equal,
  NotEqual,
  Less,
  LessEqual,
  Greater,
  GreaterEqual,
  Negate,
  Not
};

// How an operator computes, chosen from the operand types at compile time.
enum class TScriptOpMode : quint8 { Integer, Double, String, Boolean, Variant };

class TScriptUnaryExpr : public TScriptExpr
{
public:
  TScriptUnaryExpr(TScriptOp op, TScriptOpMode mode, TScriptExprPtr operand, TScriptType type, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;
  qint64 EvalInteger(TScriptContext& context) const override;
  double EvalDouble(TScriptContext& context) const override;
  bool EvalBoolean(TScriptContext& context) const override;

private:
  TScriptOp fOp;
  TScriptOpMode fMode;
  TScriptExprPtr fOperand;
};

class TScriptBinaryExpr : public TScriptExpr
{
public:
  TScriptBinaryExpr(TScriptOp op, TScriptOpMode mode, TScriptExprPtr left, TScriptExprPtr right, TScriptType type,
                    int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;
  qint64 EvalInteger(TScriptContext& context) const override;
  double EvalDouble(TScriptContext& context) const override;
  bool EvalBoolean(TScriptContext& context) const override;
  // The operator on two run-time values (the Variant mode).
  static TScriptValue Apply(TScriptOp op, const TScriptValue& left, const TScriptValue& right);

private:
  TScriptOp fOp;
  TScriptOpMode fMode;
  TScriptExprPtr fLeft;
  TScriptExprPtr fRight;
};

// `x in [a, b, c..d]`
class TScriptInExpr : public TScriptExpr
{
public:
  struct TRange
  {
    TScriptExprPtr Low;
    TScriptExprPtr High; // empty for a single value
  };
  TScriptInExpr(TScriptExprPtr value, std::vector<TRange> ranges, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override { return EvalBoolean(context); }
  bool EvalBoolean(TScriptContext& context) const override;

private:
  TScriptExprPtr fValue;
  std::vector<TRange> fRanges;
};

// `[a, b, c]` outside of `in`: an open array (Format's arguments).
class TScriptArrayExpr : public TScriptExpr
{
public:
  TScriptArrayExpr(std::vector<TScriptExprPtr> items, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;

private:
  std::vector<TScriptExprPtr> fItems;
};

// Element of an array or character of a text (counted from 1).
class TScriptIndexExpr : public TScriptExpr
{
public:
  TScriptIndexExpr(TScriptExprPtr base, TScriptExprPtr index, TScriptType type, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;
  bool IsAssignable() const override { return fBase->IsAssignable(); }
  TScriptValue* Ref(TScriptContext& context) const override;
  void Assign(TScriptContext& context, const TScriptValue& value) const override;

private:
  TScriptValue* Element(const TScriptValue& base, qint64 index) const;

  TScriptExprPtr fBase;
  TScriptExprPtr fIndex;
};

class TScriptPropertyExpr : public TScriptExpr
{
public:
  TScriptPropertyExpr(TScriptExprPtr object, std::shared_ptr<const TScriptProperty> property, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;
  bool IsAssignable() const override { return bool(fProperty->Setter); }
  void Assign(TScriptContext& context, const TScriptValue& value) const override;

private:
  TScriptExprPtr fObject;
  std::shared_ptr<const TScriptProperty> fProperty;
};

class TScriptMethodCallExpr : public TScriptExpr
{
public:
  TScriptMethodCallExpr(TScriptExprPtr object, std::shared_ptr<const TScriptMethod> method,
                        std::vector<TScriptExprPtr> args, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;

private:
  TScriptExprPtr fObject;
  std::shared_ptr<const TScriptMethod> fMethod;
  std::vector<TScriptExprPtr> fArgs;
};

// A member of an object whose class is known only when the script runs.
class TScriptDynamicMemberExpr : public TScriptExpr
{
public:
  TScriptDynamicMemberExpr(TScriptExprPtr object, QString name, std::vector<TScriptExprPtr> args, bool hasArgs,
                           int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;
  bool IsAssignable() const override { return !fHasArgs; }
  void Assign(TScriptContext& context, const TScriptValue& value) const override;

private:
  TScriptExprPtr fObject;
  QString fName;
  std::vector<TScriptExprPtr> fArgs;
  bool fHasArgs;
};

// Call of a host or library routine.
class TScriptFunctionCallExpr : public TScriptExpr
{
public:
  TScriptFunctionCallExpr(std::shared_ptr<const TScriptFunction> function, std::vector<TScriptExprPtr> args,
                          TScriptType type, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;

private:
  std::shared_ptr<const TScriptFunction> fFunction;
  std::vector<TScriptExprPtr> fArgs;
};

// Call of a routine of the script; the routine is bound when the whole script has been read, so
// a routine may be called before its declaration.
class TScriptRoutineCallExpr : public TScriptExpr
{
public:
  TScriptRoutineCallExpr(std::vector<TScriptExprPtr> args, TScriptType type, int line, int column);
  TScriptValue Eval(TScriptContext& context) const override;
  std::vector<TScriptExprPtr>& Args() { return fArgs; }
  void Bind(const TScriptRoutine* routine) { fRoutine = routine; }

private:
  const TScriptRoutine* fRoutine = nullptr;
  std::vector<TScriptExprPtr> fArgs;
};

// ---- statements ----------------------------------------------------------------------------

enum class TScriptFlow : quint8 { Normal, Break, Continue, Exit };

class TScriptStmt
{
public:
  TScriptStmt(int line) : Line(line) {}
  virtual ~TScriptStmt() = default;
  TScriptStmt(const TScriptStmt&) = delete;
  TScriptStmt& operator=(const TScriptStmt&) = delete;
  virtual TScriptFlow Exec(TScriptContext& context) const = 0;
  int Line;
};

class TScriptBlockStmt : public TScriptStmt
{
public:
  TScriptBlockStmt(std::vector<TScriptStmtPtr> statements, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  std::vector<TScriptStmtPtr> fStatements;
};

class TScriptAssignStmt : public TScriptStmt
{
public:
  TScriptAssignStmt(TScriptExprPtr target, TScriptExprPtr value, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  enum class TMode : quint8 { General, Integer, Double, CopyArray };
  TScriptExprPtr fTarget;
  TScriptExprPtr fValue;
  TMode fMode;
};

class TScriptCallStmt : public TScriptStmt
{
public:
  TScriptCallStmt(TScriptExprPtr call, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptExprPtr fCall;
};

class TScriptIfStmt : public TScriptStmt
{
public:
  TScriptIfStmt(TScriptExprPtr condition, TScriptStmtPtr thenPart, TScriptStmtPtr elsePart, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptExprPtr fCondition;
  TScriptStmtPtr fThen;
  TScriptStmtPtr fElse;
};

class TScriptCaseStmt : public TScriptStmt
{
public:
  struct TBranch
  {
    std::vector<std::pair<TScriptValue, TScriptValue>> Ranges; // low and high (equal for a value)
    TScriptStmtPtr Body;
  };
  TScriptCaseStmt(TScriptExprPtr selector, std::vector<TBranch> branches, TScriptStmtPtr elsePart, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptExprPtr fSelector;
  std::vector<TBranch> fBranches;
  TScriptStmtPtr fElse;
};

class TScriptForStmt : public TScriptStmt
{
public:
  TScriptForStmt(TScriptExprPtr variable, TScriptExprPtr from, TScriptExprPtr to, bool down, TScriptStmtPtr body,
                 int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptExprPtr fVariable;
  TScriptExprPtr fFrom;
  TScriptExprPtr fTo;
  bool fDown;
  TScriptStmtPtr fBody;
};

// `while c do s` and `repeat s until c`.
class TScriptLoopStmt : public TScriptStmt
{
public:
  TScriptLoopStmt(TScriptExprPtr condition, TScriptStmtPtr body, bool testFirst, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptExprPtr fCondition;
  TScriptStmtPtr fBody;
  bool fTestFirst;
};

class TScriptTryExceptStmt : public TScriptStmt
{
public:
  // `exceptionSlot` is the local slot of `on E: Exception do` (-1 without it).
  TScriptTryExceptStmt(TScriptStmtPtr body, TScriptStmtPtr handler, int exceptionSlot, bool globalSlot, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptStmtPtr fBody;
  TScriptStmtPtr fHandler;
  int fExceptionSlot;
  bool fGlobalSlot;
};

class TScriptTryFinallyStmt : public TScriptStmt
{
public:
  TScriptTryFinallyStmt(TScriptStmtPtr body, TScriptStmtPtr final, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptStmtPtr fBody;
  TScriptStmtPtr fFinally;
};

// `raise Exception.Create(msg)`, or `raise` alone inside an except block.
class TScriptRaiseStmt : public TScriptStmt
{
public:
  TScriptRaiseStmt(TScriptExprPtr message, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptExprPtr fMessage;
};

// `exit`, `exit(value)`, `break`, `continue`.
class TScriptJumpStmt : public TScriptStmt
{
public:
  TScriptJumpStmt(TScriptFlow flow, TScriptExprPtr result, TScriptExprPtr value, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptFlow fFlow;
  TScriptExprPtr fResult;
  TScriptExprPtr fValue;
};

// `with obj do s`: the object is evaluated once into a hidden slot.
class TScriptWithStmt : public TScriptStmt
{
public:
  TScriptWithStmt(TScriptExprPtr slot, TScriptExprPtr object, TScriptStmtPtr body, int line);
  TScriptFlow Exec(TScriptContext& context) const override;

private:
  TScriptExprPtr fSlot;
  TScriptExprPtr fObject;
  TScriptStmtPtr fBody;
};

// ---- routines and the program --------------------------------------------------------------

struct TScriptParam
{
  QString Name;
  TScriptType Type;
  bool ByReference = false;
};

struct TScriptRoutine
{
  QString Name;
  int Line = 0;
  int Column = 0;
  std::vector<TScriptParam> Params;
  TScriptType Result;                 // Void for a procedure
  std::vector<TScriptType> SlotTypes; // parameters first, then Result, locals, hidden slots
  int ResultSlot = -1;
  TScriptStmtPtr Body; // empty while only declared (forward)

  bool IsFunction() const { return !Result.Is(TScriptTypeKind::Void); }
  // Runs the routine with its parameters already in `frame` (by-reference ones in `refs`).
  TScriptValue Invoke(TScriptContext& context, std::vector<TScriptValue>& frame, TScriptValue** refs) const;
};

struct TScriptProgram
{
  std::vector<std::unique_ptr<TScriptRoutine>> Routines;
  QHash<QString, TScriptRoutine*> RoutineByName; // lower-case names
  std::vector<TScriptType> GlobalTypes;
  std::vector<TScriptValue> GlobalValues; // initial values of the global variables
  QHash<QString, int> GlobalSlots;        // lower-case names of the global variables
  TScriptRoutine* Main = nullptr;         // the main block, when the script has one
};
