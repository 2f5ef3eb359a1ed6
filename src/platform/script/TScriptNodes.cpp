/*
 * Executes a script held as a tree of expression and statement nodes. Expressions yield a
 * TScriptValue through Eval, or a plain integer, double or boolean through the typed variants,
 * which skip the generic value when the node's type or mode already fixes the operand kind.
 * Statements run through Exec and hand back a TScriptFlow that blocks pass upwards until a loop
 * takes a Break or a routine body ends. The nodes share one TScriptContext, which holds the
 * current frame (Locals, Refs, Depth), the globals, the line used for error positions and the
 * stack of exceptions being handled. Arguments are evaluated in the caller's frame first, then
 * TScriptRoutine::Invoke switches the frame and restores it on every way out. Errors travel as
 * EScriptError, and calls into host code are wrapped so that standard exceptions arrive in that
 * form too.
 */
#include "platform/script/TScriptNodes.h"

#include "platform/script/EScriptError.h"

#include <cmath>

namespace {

// Throws without a position. The try statements fill in context.Line when they see an error whose
// line is still 0.
[[noreturn]] void Raise(const QString& message)
{
  throw EScriptError(message);
}

[[noreturn]] void RaiseDivision()
{
  Raise(QStringLiteral("Division durch Null"));
}

[[noreturn]] void RaiseNil()
{
  Raise(QStringLiteral("Zugriff auf ein nicht zugewiesenes Objekt (nil)"));
}

bool IsIntegral(const TScriptValue& v)
{
  return v.Kind() == TScriptKind::Integer;
}

bool IsText(const TScriptValue& v)
{
  return v.Kind() == TScriptKind::String;
}

// Exact decimal arithmetic and comparison: a decimal with a decimal or an integer. With anything
// else (a double above all) the double's rules apply.
bool IsDecimalPair(const TScriptValue& left, const TScriptValue& right)
{
  const auto exact = [](TScriptKind kind) { return kind == TScriptKind::Decimal || kind == TScriptKind::Integer; };
  // At least one side must really be a decimal. Two integers give false here and stay with the
  // integer rules.
  return (left.Kind() == TScriptKind::Decimal || right.Kind() == TScriptKind::Decimal) && exact(left.Kind())
         && exact(right.Kind());
}

// Evaluates call arguments into a buffer, copies by-reference arguments in and writes them back.
class TArgBuffer
{
public:
  // Up to eight arguments live inside the object; from the ninth on all of them move to the heap
  // vector, so the values are contiguous in both cases.
  static constexpr int kInline = 8;
  explicit TArgBuffer(size_t count)
  {
    if (count > kInline) {
      fHeap.resize(count);
      fValues = fHeap.data();
    }
  }
  TScriptValue* Values() { return fValues; }

private:
  TScriptValue fInline[kInline];
  std::vector<TScriptValue> fHeap;
  // Points into the object itself for small counts, so a buffer must be used where it was
  // constructed and not be copied or moved.
  TScriptValue* fValues = fInline;
};

// Runs only after the call has returned normally, so a call that raises leaves the caller's
// variables as they were. The assignment goes through the argument's own Assign, which converts to
// the target's type or raises if the expression cannot be assigned to.
void WriteBack(TScriptContext& context, const std::vector<TScriptExprPtr>& args, TScriptValue* values,
               const TScriptFunction* function)
{
  for (size_t i = 0; i < args.size(); ++i)
    if (function->ByReference(int(i)))
      args[i]->Assign(context, values[i]);
}

// Host code may raise anything: the script sees an EScriptError with the original kept inside.
template <typename TCall>
TScriptValue GuardHost(TScriptContext& context, TCall&& call)
{
  try {
    return call();
  } catch (EScriptError&) {
    // Passes script errors on unchanged, so that their position and kind survive and they are not
    // wrapped a second time.
    throw;
  } catch (const std::exception& e) {
    // The original is stored as an exception_ptr, which keeps it alive beyond this handler. The
    // line is that of the statement running now, because host code knows no script position.
    EScriptError error(QString::fromUtf8(e.what()), EScriptError::TKind::Runtime, context.Line, 0);
    error.SetInner(std::current_exception());
    throw error;
  }
}

// Evaluates the operand of a member access and raises for a non-object or nil. It returns the
// whole value rather than the bare instance pointer, and callers hold it in a local until the host
// call is over, so that an owner stored with the object lives that long.
TScriptValue ObjectOf(const TScriptExprPtr& expr, TScriptContext& context)
{
  TScriptValue object = expr->Eval(context);
  if (object.Kind() != TScriptKind::Object || !object.ObjectInstance())
    RaiseNil();
  return object;
}

// Array values share their TScriptArray when copied, so a real copy needs a new one. Nested arrays
// are copied recursively; otherwise the rows of a two-dimensional array would still be shared with
// the source. A value without array data is returned as it is.
TScriptValue CopyArray(const TScriptValue& value)
{
  const TScriptArray* source = value.ArrayData();
  if (!source)
    return value;
  auto copy = std::make_shared<TScriptArray>(*source);
  for (TScriptValue& item : copy->Items)
    if (item.Kind() == TScriptKind::Array)
      item = CopyArray(item);
  return TScriptValue::Array(std::move(copy));
}

} // namespace

// ---- values ---------------------------------------------------------------------------------

TScriptValue ScriptDefaultValue(const TScriptType& type)
{
  switch (type.Kind) {
  case TScriptTypeKind::Integer: return TScriptValue(qint64(0));
  case TScriptTypeKind::Double: return TScriptValue(0.0);
  case TScriptTypeKind::Decimal: return TScriptValue(TScriptDecimal());
  case TScriptTypeKind::String: return TScriptValue(QString());
  case TScriptTypeKind::Boolean: return TScriptValue(false);
  // A nil reference that still knows its class; ObjectOf raises as soon as a member is accessed
  // through it.
  case TScriptTypeKind::Object: return TScriptValue::Object(type.Class, nullptr);
  case TScriptTypeKind::Array: {
    auto array = std::make_shared<TScriptArray>();
    array->Type = type.Array;
    // Static arrays are filled completely, and nested ones by recursion: bounds 1..3 give Low = 1
    // and three default elements. A dynamic array starts empty.
    if (type.Array && !type.Array->Dynamic) {
      array->Low = type.Array->Low;
      for (qint64 i = type.Array->Low; i <= type.Array->High; ++i)
        array->Items.push_back(ScriptDefaultValue(type.Array->Element));
    }
    return TScriptValue::Array(std::move(array));
  }
  default: return TScriptValue();
  }
}

// Brings a value to a declared type. A value that already has the right kind is passed through,
// scalars are converted, and objects and arrays are only checked for their kind: the class and the
// element type are not compared, and an array is not copied. Null is accepted for an object type.
// A variant target takes the value unchanged.
TScriptValue ScriptConvert(const TScriptValue& value, const TScriptType& type)
{
  switch (type.Kind) {
  case TScriptTypeKind::Integer: return value.Kind() == TScriptKind::Integer ? value : TScriptValue(value.ToInteger());
  case TScriptTypeKind::Double: return value.Kind() == TScriptKind::Double ? value : TScriptValue(value.ToDouble());
  case TScriptTypeKind::Decimal: return value.Kind() == TScriptKind::Decimal ? value : TScriptValue(value.ToDecimal());
  case TScriptTypeKind::String: return value.Kind() == TScriptKind::String ? value : TScriptValue(value.ToString());
  case TScriptTypeKind::Boolean: return value.Kind() == TScriptKind::Boolean ? value : TScriptValue(value.ToBoolean());
  case TScriptTypeKind::Object:
    if (value.Kind() != TScriptKind::Object && !value.IsNull())
      Raise(QStringLiteral("Ungültige Typumwandlung nach %1").arg(type.Name()));
    return value;
  case TScriptTypeKind::Array:
    if (value.Kind() != TScriptKind::Array)
      Raise(QStringLiteral("Ungültige Typumwandlung nach %1").arg(type.Name()));
    return value;
  default: return value;
  }
}

// The order of the tests decides which rule applies to mixed kinds: null first, then text with
// text, object identity, boolean, integer, decimal and finally double. Null equals only null.
bool ScriptEquals(const TScriptValue& left, const TScriptValue& right)
{
  if (left.IsNull() || right.IsNull())
    return left.IsNull() && right.IsNull();
  if (IsText(left) && IsText(right))
    return left.AsString() == right.AsString();
  if (left.Kind() == TScriptKind::Object || right.Kind() == TScriptKind::Object)
    return left.ObjectInstance() == right.ObjectInstance();
  if (left.Kind() == TScriptKind::Boolean || right.Kind() == TScriptKind::Boolean)
    return left.ToBoolean() == right.ToBoolean();
  // Compared as 64-bit integers, because a double cannot tell apart all values beyond 2^53.
  if (IsIntegral(left) && IsIntegral(right))
    return left.AsInteger() == right.AsInteger();
  if (IsDecimalPair(left, right))
    return left.ToDecimal().Compare(right.ToDecimal()) == 0;
  // An empty string against something that is not text is compared as text, so no attempt is made
  // to read a number from it.
  if (IsText(left) != IsText(right) && (left.IsEmpty() || right.IsEmpty()))
    return left.ToString() == right.ToString();
  return left.ToDouble() == right.ToDouble();
}

// Returns a negative number, zero or a positive number for less, equal or greater. Text is
// compared case-sensitively by character code, not by locale, so 'B' sorts before 'a'. There is no
// rule for null here; TScriptBinaryExpr::Apply answers null operands before calling it.
int ScriptCompare(const TScriptValue& left, const TScriptValue& right)
{
  if (IsText(left) && IsText(right))
    return left.AsString().compare(right.AsString());
  if (IsIntegral(left) && IsIntegral(right))
    return left.AsInteger() < right.AsInteger() ? -1 : (left.AsInteger() > right.AsInteger() ? 1 : 0);
  if (IsDecimalPair(left, right))
    return left.ToDecimal().Compare(right.ToDecimal());
  const double a = left.ToDouble();
  const double b = right.ToDouble();
  return a < b ? -1 : (a > b ? 1 : 0);
}

// ---- simple expressions ---------------------------------------------------------------------

void TScriptExpr::Assign(TScriptContext&, const TScriptValue&) const
{
  // Reached for expressions that do not override Assign, for example when a constant is passed for
  // a by-reference parameter of a library function and WriteBack tries to store the result.
  Raise(QStringLiteral("Diesem Ausdruck kann nichts zugewiesen werden"));
}

TScriptConstExpr::TScriptConstExpr(TScriptValue value, TScriptType type, int line, int column)
    : TScriptExpr(std::move(type), line, column), fValue(std::move(value))
{
  // The numeric forms are worked out once, at construction. For anything but a number the
  // conversion is skipped, since it has no use there and text might not convert.
  if (fValue.IsNumber()) {
    fInteger = fValue.ToInteger();
    fDouble = fValue.ToDouble();
  }
}

TScriptSlotExpr::TScriptSlotExpr(TFrame frame, int slot, TScriptType type, int line, int column)
    : TScriptExpr(std::move(type), line, column), fFrame(frame), fSlot(slot)
{}

qint64 TScriptSlotExpr::EvalInteger(TScriptContext& context) const
{
  const TScriptValue* v = Ref(context);
  // A slot declared as integer always holds an integer, because default values and assignments
  // both produce the declared type, so the value can be read without conversion. The double and
  // boolean variants rely on the same rule.
  return Type.Kind == TScriptTypeKind::Integer ? v->AsInteger() : v->ToInteger();
}

double TScriptSlotExpr::EvalDouble(TScriptContext& context) const
{
  const TScriptValue* v = Ref(context);
  if (Type.Kind == TScriptTypeKind::Double)
    return v->AsDouble();
  if (Type.Kind == TScriptTypeKind::Integer)
    return double(v->AsInteger());
  return v->ToDouble();
}

bool TScriptSlotExpr::EvalBoolean(TScriptContext& context) const
{
  const TScriptValue* v = Ref(context);
  return Type.Kind == TScriptTypeKind::Boolean ? v->AsBoolean() : v->ToBoolean();
}

// Converting here keeps the rule that a slot holds its declared type, on which the unconverted
// reads in the typed Eval methods depend.
void TScriptSlotExpr::Assign(TScriptContext& context, const TScriptValue& value) const
{
  *Ref(context) = ScriptConvert(value, Type);
}

// The pointer is untyped, and the declared type alone decides how it is read and written: Integer
// means a C++ int and not a qint64, Double a double, Decimal a TScriptDecimal, Boolean a bool and
// everything else a QString. The host variable must match this and outlive the node.
TScriptHostVarExpr::TScriptHostVarExpr(void* pointer, TScriptType type, int line, int column)
    : TScriptExpr(std::move(type), line, column), fPointer(pointer)
{}

TScriptValue TScriptHostVarExpr::Eval(TScriptContext&) const
{
  switch (Type.Kind) {
  case TScriptTypeKind::Integer: return TScriptValue(*static_cast<int*>(fPointer));
  case TScriptTypeKind::Double: return TScriptValue(*static_cast<double*>(fPointer));
  case TScriptTypeKind::Decimal: return TScriptValue(*static_cast<TScriptDecimal*>(fPointer));
  case TScriptTypeKind::Boolean: return TScriptValue(*static_cast<bool*>(fPointer));
  default: return TScriptValue(*static_cast<QString*>(fPointer));
  }
}

qint64 TScriptHostVarExpr::EvalInteger(TScriptContext& context) const
{
  if (Type.Kind == TScriptTypeKind::Integer)
    return *static_cast<int*>(fPointer);
  return Eval(context).ToInteger();
}

double TScriptHostVarExpr::EvalDouble(TScriptContext& context) const
{
  if (Type.Kind == TScriptTypeKind::Double)
    return *static_cast<double*>(fPointer);
  if (Type.Kind == TScriptTypeKind::Integer)
    return *static_cast<int*>(fPointer);
  return Eval(context).ToDouble();
}

void TScriptHostVarExpr::Assign(TScriptContext&, const TScriptValue& value) const
{
  switch (Type.Kind) {
  case TScriptTypeKind::Integer: {
    const qint64 v = value.ToInteger();
    // Script integers have 64 bits but the host variable is an int. With a 32-bit int, 3000000000
    // lies above the maximum of 2147483647 and raises here instead of being cut off; the host
    // variable then keeps its old value.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
      Raise(QStringLiteral("Bereichsüberschreitung: %1").arg(v));
    *static_cast<int*>(fPointer) = int(v);
    break;
  }
  case TScriptTypeKind::Double: *static_cast<double*>(fPointer) = value.ToDouble(); break;
  case TScriptTypeKind::Decimal: *static_cast<TScriptDecimal*>(fPointer) = value.ToDecimal(); break;
  case TScriptTypeKind::Boolean: *static_cast<bool*>(fPointer) = value.ToBoolean(); break;
  default: *static_cast<QString*>(fPointer) = value.ToString(); break;
  }
}

// The base class is initialised before fOperand, so the position is read from the operand before
// it is moved away.
TScriptConvertExpr::TScriptConvertExpr(TScriptExprPtr operand, TScriptType type)
    : TScriptExpr(std::move(type), operand->Line, operand->Column), fOperand(std::move(operand))
{}

TScriptValue TScriptConvertExpr::Eval(TScriptContext& context) const
{
  return ScriptConvert(fOperand->Eval(context), Type);
}

// ---- operators ------------------------------------------------------------------------------

TScriptUnaryExpr::TScriptUnaryExpr(TScriptOp op, TScriptOpMode mode, TScriptExprPtr operand, TScriptType type, int line,
                                   int column)
    : TScriptExpr(std::move(type), line, column), fOp(op), fMode(mode), fOperand(std::move(operand))
{}

// Eval and the typed methods refer to each other without looping: Eval calls only the method that
// belongs to fMode, and that method computes directly when the mode is its own. A typed method
// asked for another type goes through Eval and converts.
TScriptValue TScriptUnaryExpr::Eval(TScriptContext& context) const
{
  switch (fMode) {
  case TScriptOpMode::Integer: return EvalInteger(context);
  case TScriptOpMode::Double: return EvalDouble(context);
  case TScriptOpMode::Boolean: return EvalBoolean(context);
  default: {
    const TScriptValue v = fOperand->Eval(context);
    // Null stays null under both minus and not.
    if (v.IsNull())
      return v;
    if (fOp == TScriptOp::Not)
      return v.Kind() == TScriptKind::Integer ? TScriptValue(~v.AsInteger()) : TScriptValue(!v.ToBoolean());
    if (v.Kind() == TScriptKind::Decimal)
      return TScriptValue(-v.ToDecimal());
    return v.Kind() == TScriptKind::Integer ? TScriptValue(-v.AsInteger()) : TScriptValue(-v.ToDouble());
  }
  }
}

qint64 TScriptUnaryExpr::EvalInteger(TScriptContext& context) const
{
  if (fMode != TScriptOpMode::Integer)
    return Eval(context).ToInteger();
  const qint64 v = fOperand->EvalInteger(context);
  return fOp == TScriptOp::Not ? ~v : -v;
}

double TScriptUnaryExpr::EvalDouble(TScriptContext& context) const
{
  // Double mode stands for negation only and fOp is not looked at, just as Boolean mode below
  // stands for not.
  if (fMode == TScriptOpMode::Double)
    return -fOperand->EvalDouble(context);
  if (fMode == TScriptOpMode::Integer)
    return double(EvalInteger(context));
  return Eval(context).ToDouble();
}

bool TScriptUnaryExpr::EvalBoolean(TScriptContext& context) const
{
  if (fMode == TScriptOpMode::Boolean)
    return !fOperand->EvalBoolean(context);
  return Eval(context).ToBoolean();
}

TScriptBinaryExpr::TScriptBinaryExpr(TScriptOp op, TScriptOpMode mode, TScriptExprPtr left, TScriptExprPtr right,
                                     TScriptType type, int line, int column)
    : TScriptExpr(std::move(type), line, column), fOp(op), fMode(mode), fLeft(std::move(left)), fRight(std::move(right))
{}

namespace {

// Relies on the six comparison operators standing together in TScriptOp, from Equal to
// GreaterEqual. An operator inserted between them would be treated as a comparison.
bool IsComparison(TScriptOp op)
{
  return op >= TScriptOp::Equal && op <= TScriptOp::GreaterEqual;
}

// Turns a three-way order, of which only the sign counts, into the answer for one operator. The
// default branch is GreaterEqual.
bool CompareResult(TScriptOp op, int order)
{
  switch (op) {
  case TScriptOp::Equal: return order == 0;
  case TScriptOp::NotEqual: return order != 0;
  case TScriptOp::Less: return order < 0;
  case TScriptOp::LessEqual: return order <= 0;
  case TScriptOp::Greater: return order > 0;
  default: return order >= 0;
  }
}

// Division and remainder follow C++ and truncate towards zero: -7 div 2 is -3 and -7 mod 2 is -1.
// And, Or and Xor work on the bits.
qint64 IntegerOp(TScriptOp op, qint64 a, qint64 b)
{
  switch (op) {
  case TScriptOp::Add: return a + b;
  case TScriptOp::Subtract: return a - b;
  case TScriptOp::Multiply: return a * b;
  case TScriptOp::IntDivide:
    if (b == 0)
      RaiseDivision();
    return a / b;
  case TScriptOp::Modulo:
    if (b == 0)
      RaiseDivision();
    return a % b;
  case TScriptOp::And: return a & b;
  case TScriptOp::Or: return a | b;
  case TScriptOp::Xor: return a ^ b;
  // The shift count is reduced to 0..63, because C++ leaves larger shifts undefined; a count of 65
  // therefore shifts by 1. Going through quint64 makes Shr fill with zeros, so -1 shr 1 gives
  // 9223372036854775807.
  case TScriptOp::Shl: return qint64(quint64(a) << (b & 63));
  case TScriptOp::Shr: return qint64(quint64(a) >> (b & 63));
  default: Raise(QStringLiteral("Ungültige Operation"));
  }
}

double DoubleOp(TScriptOp op, double a, double b)
{
  switch (op) {
  case TScriptOp::Add: return a + b;
  case TScriptOp::Subtract: return a - b;
  case TScriptOp::Multiply: return a * b;
  case TScriptOp::Divide:
    // Raises instead of letting IEEE arithmetic return infinity or NaN. The test also catches
    // -0.0.
    if (b == 0.0)
      Raise(QStringLiteral("Gleitkommadivision durch Null"));
    return a / b;
  default: Raise(QStringLiteral("Ungültige Operation"));
  }
}

// Apply passes only the four basic operations, so the default branch is Divide.
TScriptDecimal DecimalOp(TScriptOp op, const TScriptDecimal& a, const TScriptDecimal& b)
{
  switch (op) {
  case TScriptOp::Add: return a + b;
  case TScriptOp::Subtract: return a - b;
  case TScriptOp::Multiply: return a * b;
  default: return a / b;
  }
}

bool BooleanOp(TScriptOp op, bool a, bool b)
{
  switch (op) {
  case TScriptOp::And: return a && b;
  case TScriptOp::Or: return a || b;
  case TScriptOp::Xor: return a != b;
  case TScriptOp::Equal: return a == b;
  case TScriptOp::NotEqual: return a != b;
  // False orders before True: for False < True the difference is 0 - 1 = -1, which CompareResult
  // reads as less.
  default: return CompareResult(op, int(a) - int(b));
  }
}

} // namespace

// Applies an operator to operands whose kinds are known only at run time. The rules are tried from
// the most specific to the most general, and whatever is left is computed as double. Text is
// joined only when both sides are text; with a number on the other side, + adds numerically.
TScriptValue TScriptBinaryExpr::Apply(TScriptOp op, const TScriptValue& left, const TScriptValue& right)
{
  if (IsComparison(op)) {
    // With a null operand, Equal is true only if both are null and NotEqual is its opposite. The
    // four ordering operators all give False, so neither Null < 1 nor Null >= 1 holds.
    if (left.IsNull() || right.IsNull())
      return op == TScriptOp::Equal ? ScriptEquals(left, right)
                                    : (op == TScriptOp::NotEqual ? !ScriptEquals(left, right) : false);
    // ScriptEquals is compared with what the operator wants: for 1 <> 2 it returns false, the
    // operator is not Equal, and false == false gives True.
    if (op == TScriptOp::Equal || op == TScriptOp::NotEqual)
      return ScriptEquals(left, right) == (op == TScriptOp::Equal);
    return CompareResult(op, ScriptCompare(left, right));
  }
  if (left.IsNull() || right.IsNull())
    return TScriptValue::Null();
  if (op == TScriptOp::Add && IsText(left) && IsText(right))
    return TScriptValue(left.AsString() + right.AsString());
  if (op == TScriptOp::And || op == TScriptOp::Or || op == TScriptOp::Xor) {
    // Two integers are combined bit by bit, so 6 and 3 gives 2. Any other pair is converted to
    // boolean and combined logically.
    if (IsIntegral(left) && IsIntegral(right))
      return IntegerOp(op, left.AsInteger(), right.AsInteger());
    return BooleanOp(op, left.ToBoolean(), right.ToBoolean());
  }
  if (IsDecimalPair(left, right)
      && (op == TScriptOp::Add || op == TScriptOp::Subtract || op == TScriptOp::Multiply || op == TScriptOp::Divide))
    return DecimalOp(op, left.ToDecimal(), right.ToDecimal());
  // Booleans count as integers in arithmetic. Divide is excluded, so 7 / 2 falls through to the
  // double rules and gives 3.5, whereas 7 div 2 gives 3.
  const bool integral = op != TScriptOp::Divide && (IsIntegral(left) || left.Kind() == TScriptKind::Boolean)
                        && (IsIntegral(right) || right.Kind() == TScriptKind::Boolean);
  // These four operators exist only for integers, so operands of other kinds are converted first.
  if (integral || op == TScriptOp::IntDivide || op == TScriptOp::Modulo || op == TScriptOp::Shl || op == TScriptOp::Shr)
    return IntegerOp(op, left.ToInteger(), right.ToInteger());
  return DoubleOp(op, left.ToDouble(), right.ToDouble());
}

TScriptValue TScriptBinaryExpr::Eval(TScriptContext& context) const
{
  // A comparison yields a boolean whatever its mode says, since the mode of a comparison describes
  // the operands and not the result.
  if (IsComparison(fOp) || fMode == TScriptOpMode::Boolean)
    return EvalBoolean(context);
  switch (fMode) {
  case TScriptOpMode::Integer: return EvalInteger(context);
  case TScriptOpMode::Double: return EvalDouble(context);
  case TScriptOpMode::String: {
    const TScriptValue left = fLeft->Eval(context);
    const TScriptValue right = fRight->Eval(context);
    // String mode reads both sides without conversion, so it may be chosen only when both operands
    // are known to yield text.
    return TScriptValue(left.AsString() + right.AsString());
  }
  default: {
    // The left operand is stored first because C++ does not fix the order in which function
    // arguments are evaluated. Operands may call routines with side effects, and the script must
    // see them run from left to right. The typed variants below do the same.
    const TScriptValue left = fLeft->Eval(context);
    return Apply(fOp, left, fRight->Eval(context));
  }
  }
}

qint64 TScriptBinaryExpr::EvalInteger(TScriptContext& context) const
{
  if (fMode != TScriptOpMode::Integer || IsComparison(fOp))
    return Eval(context).ToInteger();
  const qint64 a = fLeft->EvalInteger(context);
  return IntegerOp(fOp, a, fRight->EvalInteger(context));
}

double TScriptBinaryExpr::EvalDouble(TScriptContext& context) const
{
  if (IsComparison(fOp))
    return Eval(context).ToDouble();
  if (fMode == TScriptOpMode::Double) {
    const double a = fLeft->EvalDouble(context);
    return DoubleOp(fOp, a, fRight->EvalDouble(context));
  }
  // Computed as integer and widened afterwards, so 7 div 2 arrives as 3.0 and not as 3.5.
  if (fMode == TScriptOpMode::Integer)
    return double(EvalInteger(context));
  return Eval(context).ToDouble();
}

bool TScriptBinaryExpr::EvalBoolean(TScriptContext& context) const
{
  if (IsComparison(fOp)) {
    switch (fMode) {
    case TScriptOpMode::Integer: {
      const qint64 a = fLeft->EvalInteger(context);
      const qint64 b = fRight->EvalInteger(context);
      return CompareResult(fOp, a < b ? -1 : (a > b ? 1 : 0));
    }
    case TScriptOpMode::Double: {
      const double a = fLeft->EvalDouble(context);
      const double b = fRight->EvalDouble(context);
      return CompareResult(fOp, a < b ? -1 : (a > b ? 1 : 0));
    }
    case TScriptOpMode::Boolean: {
      const bool a = fLeft->EvalBoolean(context);
      return BooleanOp(fOp, a, fRight->EvalBoolean(context));
    }
    // Text and variant operands have no typed shortcut and go through Apply, which also knows the
    // rules for null.
    default: break;
    }
    const TScriptValue left = fLeft->Eval(context);
    return Apply(fOp, left, fRight->Eval(context)).ToBoolean();
  }
  if (fMode == TScriptOpMode::Boolean) {
    // Complete evaluation: both operands always run, as the scripts expect.
    const bool a = fLeft->EvalBoolean(context);
    const bool b = fRight->EvalBoolean(context);
    return BooleanOp(fOp, a, b);
  }
  return Eval(context).ToBoolean();
}

TScriptInExpr::TScriptInExpr(TScriptExprPtr value, std::vector<TRange> ranges, int line, int column)
    : TScriptExpr(TScriptTypeKind::Boolean, line, column), fValue(std::move(value)), fRanges(std::move(ranges))
{}

// The tested value is evaluated once, and the search ends at the first hit, so bounds after it are
// not evaluated. An entry without High is a single value; otherwise both ends belong to the range.
// For 5 in [1, 3..7], 5 differs from 1, then 5 >= 3 and 5 <= 7 give True.
bool TScriptInExpr::EvalBoolean(TScriptContext& context) const
{
  const TScriptValue value = fValue->Eval(context);
  for (const TRange& range : fRanges) {
    const TScriptValue low = range.Low->Eval(context);
    if (!range.High) {
      if (ScriptEquals(value, low))
        return true;
    } else if (ScriptCompare(value, low) >= 0 && ScriptCompare(value, range.High->Eval(context)) <= 0) {
      return true;
    }
  }
  return false;
}

TScriptArrayExpr::TScriptArrayExpr(std::vector<TScriptExprPtr> items, int line, int column)
    : TScriptExpr(TScriptTypeKind::Array, line, column), fItems(std::move(items))
{}

// Builds a new array on every evaluation, so two passes over the same literal never share
// elements. Items keep the kind they were evaluated to.
TScriptValue TScriptArrayExpr::Eval(TScriptContext& context) const
{
  auto array = std::make_shared<TScriptArray>();
  array->Items.reserve(fItems.size());
  for (const TScriptExprPtr& item : fItems)
    array->Items.push_back(item->Eval(context));
  return TScriptValue::Array(std::move(array));
}

// ---- indexing and members -------------------------------------------------------------------

TScriptIndexExpr::TScriptIndexExpr(TScriptExprPtr base, TScriptExprPtr index, TScriptType type, int line, int column)
    : TScriptExpr(std::move(type), line, column), fBase(std::move(base)), fIndex(std::move(index))
{}

// Translates a script index into a position in Items: with Low = 1 and three items, index 3 gives
// offset 2, while index 4 gives offset 3 and raises. The pointer refers to the array's own storage
// and is valid only until Items changes its size.
TScriptValue* TScriptIndexExpr::Element(const TScriptValue& base, qint64 index) const
{
  TScriptArray* array = base.ArrayData();
  if (!array)
    Raise(QStringLiteral("Array-Typ erforderlich"));
  const qint64 offset = index - array->Low;
  if (offset < 0 || offset >= qint64(array->Items.size()))
    Raise(QStringLiteral("Index außerhalb des gültigen Bereichs: %1").arg(index));
  return &array->Items[size_t(offset)];
}

TScriptValue TScriptIndexExpr::Eval(TScriptContext& context) const
{
  const TScriptValue base = fBase->Eval(context);
  const qint64 index = fIndex->EvalInteger(context);
  // Characters of a string are counted from 1, unlike QString positions, hence index - 1 below.
  // The result is a string of length one.
  if (base.Kind() == TScriptKind::String) {
    if (index < 1 || index > base.AsString().size())
      Raise(QStringLiteral("Index außerhalb des gültigen Bereichs: %1").arg(index));
    return TScriptValue(QString(base.AsString().at(index - 1)));
  }
  return *Element(base, index);
}

// Gives direct access to an element when the base is an array with storage. For a character of a
// string there is no TScriptValue to point to, so it returns nullptr and the caller has to use
// Assign. This node's index has not been evaluated at that point.
TScriptValue* TScriptIndexExpr::Ref(TScriptContext& context) const
{
  const TScriptValue* base = fBase->Ref(context);
  if (!base || base->Kind() != TScriptKind::Array)
    return nullptr;
  return Element(*base, fIndex->EvalInteger(context));
}

void TScriptIndexExpr::Assign(TScriptContext& context, const TScriptValue& value) const
{
  TScriptValue base = fBase->Eval(context);
  const qint64 index = fIndex->EvalInteger(context);
  // A string is a value, so the character is replaced in a copy and the whole text is assigned
  // back through the base, which must be assignable. With s = 'abc', s[2] := 'x' changes position
  // 1 and stores 'axc'. The new value must be exactly one character long.
  if (base.Kind() == TScriptKind::String) {
    QString text = base.AsString();
    const QString c = value.ToString();
    if (index < 1 || index > text.size() || c.size() != 1)
      Raise(QStringLiteral("Index außerhalb des gültigen Bereichs: %1").arg(index));
    text[index - 1] = c.at(0);
    fBase->Assign(context, TScriptValue(text));
    return;
  }
  // The evaluated base still shares its storage with the variable, so writing through the element
  // pointer changes the script's array without a write-back.
  TScriptValue* element = Element(base, index);
  *element = Type.Kind == TScriptTypeKind::Variant ? value : ScriptConvert(value, Type);
}

// The type is read from the property before the pointer is moved into fProperty, because the base
// class is initialised first.
TScriptPropertyExpr::TScriptPropertyExpr(TScriptExprPtr object, std::shared_ptr<const TScriptProperty> property,
                                         int line, int column)
    : TScriptExpr(property->Type, line, column), fObject(std::move(object)), fProperty(std::move(property))
{}

TScriptValue TScriptPropertyExpr::Eval(TScriptContext& context) const
{
  const TScriptValue object = ObjectOf(fObject, context);
  return GuardHost(context, [&] { return fProperty->Getter(object.ObjectInstance()); });
}

void TScriptPropertyExpr::Assign(TScriptContext& context, const TScriptValue& value) const
{
  const TScriptValue object = ObjectOf(fObject, context);
  GuardHost(context, [&] {
    fProperty->Setter(object.ObjectInstance(), value);
    // GuardHost hands back a TScriptValue, so the setter call returns an empty one that is
    // dropped.
    return TScriptValue();
  });
}

namespace {

// Shared by the statically bound and the dynamic method call. All arguments are evaluated from
// left to right before the host is entered. There is no WriteBack for methods, so whatever the
// host changes in the argument view ends with the buffer.
TScriptValue CallMethod(TScriptContext& context, const TScriptMethod& method, void* self,
                        const std::vector<TScriptExprPtr>& args)
{
  TArgBuffer buffer(args.size());
  TScriptValue* values = buffer.Values();
  for (size_t i = 0; i < args.size(); ++i)
    values[i] = args[i]->Eval(context);
  TScriptArgs view(values, int(args.size()));
  return GuardHost(context, [&] { return method.Call(self, view); });
}

} // namespace

TScriptMethodCallExpr::TScriptMethodCallExpr(TScriptExprPtr object, std::shared_ptr<const TScriptMethod> method,
                                             std::vector<TScriptExprPtr> args, int line, int column)
    : TScriptExpr(method->Result, line, column), fObject(std::move(object)), fMethod(std::move(method)),
      fArgs(std::move(args))
{}

TScriptValue TScriptMethodCallExpr::Eval(TScriptContext& context) const
{
  const TScriptValue object = ObjectOf(fObject, context);
  return CallMethod(context, *fMethod, object.ObjectInstance(), fArgs);
}

TScriptDynamicMemberExpr::TScriptDynamicMemberExpr(TScriptExprPtr object, QString name,
                                                   std::vector<TScriptExprPtr> args, bool hasArgs, int line, int column)
    : TScriptExpr(TScriptType(), line, column), fObject(std::move(object)), fName(std::move(name)),
      fArgs(std::move(args)), fHasArgs(hasArgs)
{}

// Resolves the member by name at run time. Without an argument list a property is tried first and
// then a method, so a method without parameters can be called without parentheses. With an
// argument list only methods are considered. An object without class information ends in the
// unknown-member error.
TScriptValue TScriptDynamicMemberExpr::Eval(TScriptContext& context) const
{
  const TScriptValue object = ObjectOf(fObject, context);
  const TScriptClass* scriptClass = object.ObjectClass();
  if (!fHasArgs)
    if (const auto property = scriptClass ? scriptClass->FindProperty(fName) : nullptr)
      return GuardHost(context, [&] { return property->Getter(object.ObjectInstance()); });
  const auto method = scriptClass ? scriptClass->FindMethod(fName) : nullptr;
  if (!method)
    Raise(QStringLiteral("Unbekannte Eigenschaft oder Methode: '%1'").arg(fName));
  // Checked before any argument is evaluated, so a wrong call has no side effects from its
  // arguments.
  if (method->ArgCount != int(fArgs.size()))
    Raise(QStringLiteral("Falsche Anzahl von Parametern für '%1'").arg(fName));
  return CallMethod(context, *method, object.ObjectInstance(), fArgs);
}

void TScriptDynamicMemberExpr::Assign(TScriptContext& context, const TScriptValue& value) const
{
  const TScriptValue object = ObjectOf(fObject, context);
  const auto property = object.ObjectClass() ? object.ObjectClass()->FindProperty(fName) : nullptr;
  if (!property)
    Raise(QStringLiteral("Unbekannte Eigenschaft: '%1'").arg(fName));
  // The target is known only at run time, so this is where writing to a read-only property is
  // rejected.
  if (!property->Setter)
    Raise(QStringLiteral("Eigenschaft '%1' ist schreibgeschützt").arg(fName));
  GuardHost(context, [&] {
    property->Setter(object.ObjectInstance(), value);
    return TScriptValue();
  });
}

// ---- calls ----------------------------------------------------------------------------------

TScriptFunctionCallExpr::TScriptFunctionCallExpr(std::shared_ptr<const TScriptFunction> function,
                                                 std::vector<TScriptExprPtr> args, TScriptType type, int line,
                                                 int column)
    : TScriptExpr(std::move(type), line, column), fFunction(std::move(function)), fArgs(std::move(args))
{}

TScriptValue TScriptFunctionCallExpr::Eval(TScriptContext& context) const
{
  TArgBuffer buffer(fArgs.size());
  TScriptValue* values = buffer.Values();
  for (size_t i = 0; i < fArgs.size(); ++i)
    values[i] = fArgs[i]->Eval(context);
  TScriptArgs view(values, int(fArgs.size()));
  // The result is kept in a local because the write-back must follow the call, and assigning to
  // the arguments can itself run script or host code.
  TScriptValue result = GuardHost(context, [&] { return fFunction->Call(context, view); });
  WriteBack(context, fArgs, values, fFunction.get());
  return result;
}

TScriptRoutineCallExpr::TScriptRoutineCallExpr(std::vector<TScriptExprPtr> args, TScriptType type, int line, int column)
    : TScriptExpr(std::move(type), line, column), fArgs(std::move(args))
{}

TScriptValue TScriptRoutineCallExpr::Eval(TScriptContext& context) const
{
  // The constructor does not set fRoutine, so it has to be filled in before the first evaluation.
  // The argument count must equal the number of parameters, since both are indexed together.
  const TScriptRoutine& routine = *fRoutine;
  // Layout of the frame: the parameters come first, in order, followed by the remaining slots. The
  // entry of a by-reference parameter stays unused, because its value is reached through refs.
  std::vector<TScriptValue> frame(routine.SlotTypes.size());
  std::vector<TScriptValue*> refs;
  std::vector<TScriptValue> temps; // by-reference arguments without storage of their own
  const size_t count = fArgs.size();
  for (size_t i = 0; i < count; ++i) {
    if (!routine.Params[i].ByReference) {
      frame[i] = fArgs[i]->Eval(context);
      continue;
    }
    // Allocated at the first by-reference argument, and at full size: temps must not grow later,
    // since refs keeps pointers to its elements.
    if (refs.empty()) {
      refs.resize(count, nullptr);
      temps.resize(count);
    }
    refs[i] = fArgs[i]->Ref(context);
    // A character of a string, for example, has no storage to point to. The routine then works on
    // a temporary that is assigned back after the call.
    if (!refs[i]) {
      temps[i] = fArgs[i]->Eval(context);
      refs[i] = &temps[i];
    }
  }
  TScriptValue result = routine.Invoke(context, frame, refs.empty() ? nullptr : refs.data());
  // Invoke has restored the caller's frame by now, so Assign resolves the targets there. Only
  // arguments that went through a temporary need this; the others were changed in place. If the
  // routine raises, the temporaries are dropped.
  for (size_t i = 0; i < temps.size(); ++i)
    if (refs[i] == &temps[i])
      fArgs[i]->Assign(context, temps[i]);
  return result;
}

// Runs the body in a frame that the caller owns and has filled with the by-value arguments.
// Dynamic arrays passed by value stay shared with the caller; only static ones are copied.
TScriptValue TScriptRoutine::Invoke(TScriptContext& context, std::vector<TScriptValue>& frame,
                                    TScriptValue** refs) const
{
  for (size_t i = 0; i < Params.size(); ++i)
    if (!Params[i].ByReference && Params[i].Type.Array && !Params[i].Type.Array->Dynamic)
      frame[i] = CopyArray(frame[i]); // a static array passed by value is the callee's own copy
  // All slots behind the parameters, including a result slot among them, start with their type's
  // default on each call, so nothing is left over from an earlier one.
  for (size_t i = Params.size(); i < SlotTypes.size(); ++i)
    frame[i] = ScriptDefaultValue(SlotTypes[i]);
  // Tested before anything in the context is changed, so raising here leaves the caller's frame in
  // place.
  if (context.Depth >= TScriptContext::kMaxDepth)
    Raise(QStringLiteral("Stapelüberlauf: zu tiefe Rekursion in '%1'").arg(Name));
  context.Tick();
  // Restores the caller's frame in its destructor, so this happens both on return and when the
  // body raises. It has to capture the old pointers before the new ones are set below.
  struct TFrameSwap
  {
    TScriptContext& Context;
    TScriptValue* Locals;
    TScriptValue** Refs;
    ~TFrameSwap()
    {
      Context.Locals = Locals;
      Context.Refs = Refs;
      --Context.Depth;
    }
  } restore{context, context.Locals, context.Refs};
  context.Locals = frame.data();
  context.Refs = refs;
  ++context.Depth;
  // The returned flow is dropped on purpose of scope: an Exit ends this routine and must not reach
  // the caller's statements.
  Body->Exec(context);
  // A negative ResultSlot marks a routine without a result, which yields an empty value.
  return ResultSlot >= 0 ? frame[size_t(ResultSlot)] : TScriptValue();
}

// ---- statements -----------------------------------------------------------------------------

TScriptBlockStmt::TScriptBlockStmt(std::vector<TScriptStmtPtr> statements, int line)
    : TScriptStmt(line), fStatements(std::move(statements))
{}

TScriptFlow TScriptBlockStmt::Exec(TScriptContext& context) const
{
  for (const TScriptStmtPtr& statement : fStatements) {
    const TScriptFlow flow = statement->Exec(context);
    // Anything but Normal skips the remaining statements and is passed up, to be handled by the
    // enclosing loop or routine.
    if (flow != TScriptFlow::Normal)
      return flow;
  }
  return TScriptFlow::Normal;
}

// Picks the way of assigning once, so that Exec need not inspect types. The integer and double
// shortcuts require a slot as target, because Exec writes through its Ref without testing for
// nullptr.
TScriptAssignStmt::TScriptAssignStmt(TScriptExprPtr target, TScriptExprPtr value, int line)
    : TScriptStmt(line), fTarget(std::move(target)), fValue(std::move(value)), fMode(TMode::General)
{
  const bool slot = dynamic_cast<const TScriptSlotExpr*>(fTarget.get()) != nullptr;
  if (fTarget->Type.Is(TScriptTypeKind::Array) && fTarget->Type.Array && !fTarget->Type.Array->Dynamic)
    fMode = TMode::CopyArray;
  else if (slot && fTarget->Type.Is(TScriptTypeKind::Integer))
    fMode = TMode::Integer;
  else if (slot && fTarget->Type.Is(TScriptTypeKind::Double))
    fMode = TMode::Double;
}

TScriptFlow TScriptAssignStmt::Exec(TScriptContext& context) const
{
  context.Line = Line;
  // In every mode the value is computed before the target is located. Evaluating it may call a
  // routine that resizes an array, and a pointer taken earlier would then be stale.
  switch (fMode) {
  case TMode::Integer: {
    const qint64 v = fValue->EvalInteger(context);
    fTarget->Ref(context)->SetInteger(v);
    break;
  }
  case TMode::Double: {
    const double v = fValue->EvalDouble(context);
    fTarget->Ref(context)->SetDouble(v);
    break;
  }
  // Static arrays have value semantics: after a := b, a change to a[1] must not show up in b,
  // which it would if both shared the same storage.
  case TMode::CopyArray: fTarget->Assign(context, CopyArray(fValue->Eval(context))); break;
  default: {
    TScriptValue v = fValue->Eval(context);
    // Writes in place if the target has storage, with the conversion its Assign would have done.
    // Other targets, such as a character of a string, go through Assign.
    if (TScriptValue* target = fTarget->Ref(context))
      *target = fTarget->Type.Is(TScriptTypeKind::Variant) ? std::move(v) : ScriptConvert(v, fTarget->Type);
    else
      fTarget->Assign(context, v);
    break;
  }
  }
  return TScriptFlow::Normal;
}

TScriptCallStmt::TScriptCallStmt(TScriptExprPtr call, int line) : TScriptStmt(line), fCall(std::move(call)) {}

TScriptFlow TScriptCallStmt::Exec(TScriptContext& context) const
{
  context.Line = Line;
  fCall->Eval(context);
  return TScriptFlow::Normal;
}

TScriptIfStmt::TScriptIfStmt(TScriptExprPtr condition, TScriptStmtPtr thenPart, TScriptStmtPtr elsePart, int line)
    : TScriptStmt(line), fCondition(std::move(condition)), fThen(std::move(thenPart)), fElse(std::move(elsePart))
{}

TScriptFlow TScriptIfStmt::Exec(TScriptContext& context) const
{
  context.Line = Line;
  if (fCondition->EvalBoolean(context))
    return fThen ? fThen->Exec(context) : TScriptFlow::Normal;
  return fElse ? fElse->Exec(context) : TScriptFlow::Normal;
}

TScriptCaseStmt::TScriptCaseStmt(TScriptExprPtr selector, std::vector<TBranch> branches, TScriptStmtPtr elsePart,
                                 int line)
    : TScriptStmt(line), fSelector(std::move(selector)), fBranches(std::move(branches)), fElse(std::move(elsePart))
{}

// The first matching branch wins and there is no fall-through. The selector is evaluated once,
// while the bounds are ready-made values.
TScriptFlow TScriptCaseStmt::Exec(TScriptContext& context) const
{
  context.Line = Line;
  const TScriptValue value = fSelector->Eval(context);
  for (const TBranch& branch : fBranches)
    for (const auto& [low, high] : branch.Ranges) {
      // Equality with the lower bound is tested first, which settles single labels. For the range
      // 1..5 and the value 3, 3 is not 1, but 3 > 1 and 3 <= 5 match.
      const bool match = ScriptEquals(value, low) || (ScriptCompare(value, low) > 0 && ScriptCompare(value, high) <= 0);
      if (match)
        return branch.Body ? branch.Body->Exec(context) : TScriptFlow::Normal;
    }
  return fElse ? fElse->Exec(context) : TScriptFlow::Normal;
}

TScriptForStmt::TScriptForStmt(TScriptExprPtr variable, TScriptExprPtr from, TScriptExprPtr to, bool down,
                               TScriptStmtPtr body, int line)
    : TScriptStmt(line), fVariable(std::move(variable)), fFrom(std::move(from)), fTo(std::move(to)), fDown(down),
      fBody(std::move(body))
{}

TScriptFlow TScriptForStmt::Exec(TScriptContext& context) const
{
  context.Line = Line;
  // Both bounds are evaluated once, before the first pass, so changing them in the body has no
  // effect on the number of passes. With from = 3 and to = 1 an upward loop does not run and
  // leaves the variable untouched.
  const qint64 from = fFrom->EvalInteger(context);
  const qint64 to = fTo->EvalInteger(context);
  const qint64 step = fDown ? -1 : 1;
  for (qint64 i = from; fDown ? i >= to : i <= to; i += step) {
    context.Tick();
    // The loop counts in its own i and overwrites the variable at the start of each pass, so an
    // assignment to it in the body cannot change the course of the loop. The variable must have
    // storage, since Ref is used unchecked.
    fVariable->Ref(context)->SetInteger(i);
    if (!fBody)
      continue;
    const TScriptFlow flow = fBody->Exec(context);
    if (flow == TScriptFlow::Break)
      break;
    // Exit has to leave the whole routine and is passed on, whereas Break ends here. Any other
    // flow simply leads to the next pass.
    if (flow == TScriptFlow::Exit)
      return flow;
  }
  return TScriptFlow::Normal;
}

TScriptLoopStmt::TScriptLoopStmt(TScriptExprPtr condition, TScriptStmtPtr body, bool testFirst, int line)
    : TScriptStmt(line), fCondition(std::move(condition)), fBody(std::move(body)), fTestFirst(testFirst)
{}

// Serves both loop forms. With fTestFirst it is a while loop that runs as long as the condition is
// true; otherwise it is a repeat loop that ends once the condition becomes true.
TScriptFlow TScriptLoopStmt::Exec(TScriptContext& context) const
{
  for (;;) {
    // Called on every pass, even with an empty body, so a loop that contains no calls still
    // reaches Tick.
    context.Tick();
    if (fTestFirst) {
      context.Line = Line;
      if (!fCondition->EvalBoolean(context))
        return TScriptFlow::Normal;
    }
    const TScriptFlow flow = fBody ? fBody->Exec(context) : TScriptFlow::Normal;
    if (flow == TScriptFlow::Break)
      return TScriptFlow::Normal;
    if (flow == TScriptFlow::Exit)
      return flow;
    // A flow other than Break or Exit also arrives here, so skipping the rest of a repeat body
    // still tests the condition. The line is taken from the condition, which stands at the end of
    // the loop.
    if (!fTestFirst) {
      context.Line = fCondition->Line;
      if (fCondition->EvalBoolean(context))
        return TScriptFlow::Normal;
    }
  }
}

namespace {

// An exception as `on E: Exception do` sees it.
const TScriptClass& ExceptionClass()
{
  // Created on first use and kept for the whole run, because script values hold its bare address.
  static const TScriptClass* instance = [] {
    auto* c = new TScriptClass(QStringLiteral("Exception"));
    // The getter treats the instance as a QString, so every object of this class must point to
    // one, as TScriptTryExceptStmt arranges.
    c->AddProperty(
        QStringLiteral("Message"), [](void* self) { return TScriptValue(*static_cast<QString*>(self)); }, {},
        TScriptTypeKind::String);
    return c;
  }();
  return *instance;
}

} // namespace

TScriptTryExceptStmt::TScriptTryExceptStmt(TScriptStmtPtr body, TScriptStmtPtr handler, int exceptionSlot,
                                           bool globalSlot, int line)
    : TScriptStmt(line), fBody(std::move(body)), fHandler(std::move(handler)), fExceptionSlot(exceptionSlot),
      fGlobalSlot(globalSlot)
{}

TScriptFlow TScriptTryExceptStmt::Exec(TScriptContext& context) const
{
  // Remembers the frame in which the handler has to run, since the error may come from a more
  // deeply nested call.
  TScriptValue* const locals = context.Locals;
  TScriptValue** const refs = context.Refs;
  const int depth = context.Depth;
  QString message;
  std::exception_ptr caught;
  try {
    return fBody->Exec(context);
  } catch (EScriptError& e) {
    // A stop request is no ordinary error: it passes through every handler, so a script cannot
    // swallow it.
    if (e.Stopped())
      throw;
    // Done while context.Line still names the failing statement, since the handler will overwrite
    // it, and before the exception is captured, so that a later re-raise carries the position.
    if (e.Line() == 0)
      e.SetPosition(context.Line, 0);
    message = e.Message();
    caught = std::current_exception();
  }
  context.Locals = locals;
  context.Refs = refs;
  context.Depth = depth;
  // Makes the exception available to a raise without a message. Nested handlers stack up, and the
  // innermost is at the back.
  context.Handling.push_back(caught);
  // Removes the entry however the handler ends, whether normally, by a jump or by raising again.
  struct TPop
  {
    TScriptContext& Context;
    ~TPop() { Context.Handling.pop_back(); }
  } pop{context};
  if (fExceptionSlot >= 0) {
    TScriptValue& slot = fGlobalSlot ? context.Globals[fExceptionSlot] : context.Locals[fExceptionSlot];
    // The message string is both the instance and its own owner. Passing the shared pointer along
    // lets the script variable keep it alive after this method has returned.
    auto text = std::make_shared<QString>(message);
    slot = TScriptValue::Object(&ExceptionClass(), text.get(), text);
  }
  return fHandler ? fHandler->Exec(context) : TScriptFlow::Normal;
}

TScriptTryFinallyStmt::TScriptTryFinallyStmt(TScriptStmtPtr body, TScriptStmtPtr final, int line)
    : TScriptStmt(line), fBody(std::move(body)), fFinally(std::move(final))
{}

TScriptFlow TScriptTryFinallyStmt::Exec(TScriptContext& context) const
{
  TScriptValue* const locals = context.Locals;
  TScriptValue** const refs = context.Refs;
  const int depth = context.Depth;
  TScriptFlow flow = TScriptFlow::Normal;
  try {
    flow = fBody->Exec(context);
  } catch (EScriptError& e) {
    if (e.Line() == 0)
      e.SetPosition(context.Line, 0);
    context.Locals = locals;
    context.Refs = refs;
    context.Depth = depth;
    // Runs before the error continues, in the restored frame, but not for a stopped script. If the
    // finally part raises an error itself, that one replaces the original; a jump out of it has no
    // effect here, because the error is thrown on below.
    if (!e.Stopped() && fFinally)
      fFinally->Exec(context);
    throw;
  }
  // Also reached when the body ended with Break or Exit, so the finally part runs before the jump
  // takes effect. A jump made in the finally part itself takes precedence over that of the body.
  if (fFinally) {
    const TScriptFlow finalFlow = fFinally->Exec(context);
    if (finalFlow != TScriptFlow::Normal)
      return finalFlow;
  }
  return flow;
}

TScriptRaiseStmt::TScriptRaiseStmt(TScriptExprPtr message, int line) : TScriptStmt(line), fMessage(std::move(message))
{}

TScriptFlow TScriptRaiseStmt::Exec(TScriptContext& context) const
{
  context.Line = Line;
  if (fMessage)
    throw EScriptError(fMessage->Eval(context).ToString(), EScriptError::TKind::Runtime, Line, 0);
  if (context.Handling.empty())
    throw EScriptError(QStringLiteral("Keine Exception zum erneuten Auslösen"), EScriptError::TKind::Runtime, Line, 0);
  // Re-raises the exception of the innermost running handler, with its original position.
  // TScriptTryExceptStmt keeps this stack, so outside a handler it is empty and the error above is
  // raised instead.
  std::rethrow_exception(context.Handling.back());
}

TScriptJumpStmt::TScriptJumpStmt(TScriptFlow flow, TScriptExprPtr result, TScriptExprPtr value, int line)
    : TScriptStmt(line), fFlow(flow), fResult(std::move(result)), fValue(std::move(value))
{}

TScriptFlow TScriptJumpStmt::Exec(TScriptContext& context) const
{
  // A jump may carry a value, which is stored in the routine's result before the flow is returned;
  // fResult must be set in that case. Without a value only the flow is passed on.
  if (fValue) {
    context.Line = Line;
    fResult->Assign(context, fValue->Eval(context));
  }
  return fFlow;
}

TScriptWithStmt::TScriptWithStmt(TScriptExprPtr slot, TScriptExprPtr object, TScriptStmtPtr body, int line)
    : TScriptStmt(line), fSlot(std::move(slot)), fObject(std::move(object)), fBody(std::move(body))
{}

// The object expression is evaluated once and kept in a slot, so its side effects happen once
// however often the body refers to it, and reassigning the original variable in the body does not
// change the object in use. Nil is not rejected at this point.
TScriptFlow TScriptWithStmt::Exec(TScriptContext& context) const
{
  context.Line = Line;
  *fSlot->Ref(context) = fObject->Eval(context);
  return fBody ? fBody->Exec(context) : TScriptFlow::Normal;
}
