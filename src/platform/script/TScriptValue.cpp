/*
 * Builds tagged run-time values and converts them between kinds. The tag in fKind says which field
 * holds the payload, and each conversion switches on it; kinds a conversion doesn't list end in
 * RaiseConversion, which throws EScriptError. Empty converts without error (0, False, an empty
 * text), while Null, Object and Array are refused. Objects and arrays share the type-erased
 * fShared, so the tag must be checked before casting it back.
 */
#include "platform/script/TScriptValue.h"

#include "platform/script/EScriptError.h"
#include "platform/script/TScriptFormat.h"

#include <cmath>

namespace {

// Being noreturn, it lets the default branches below end without returning a value.
[[noreturn]] void RaiseConversion(TScriptKind from, const QString& to)
{
  throw EScriptError(
      QStringLiteral("Ungültige Variant-Typumwandlung von %1 nach %2").arg(TScriptValue::KindName(from), to));
}

} // namespace

TScriptValue TScriptValue::Null()
{
  TScriptValue value;
  value.fKind = TScriptKind::Null;
  return value;
}

// The instance is held as a bare pointer and only `keep` can hold it alive; with an empty `keep`
// it must outlive the value.
TScriptValue TScriptValue::Object(const TScriptClass* scriptClass, void* instance, std::shared_ptr<void> keep)
{
  TScriptValue value;
  value.fKind = TScriptKind::Object;
  value.fClass = scriptClass;
  value.fInstance = instance;
  value.fShared = std::move(keep);
  return value;
}

// Takes a share in the caller's array without copying the elements. An empty pointer still yields
// kind Array, with ArrayData() returning nullptr.
TScriptValue TScriptValue::Array(std::shared_ptr<TScriptArray> array)
{
  TScriptValue value;
  value.fKind = TScriptKind::Array;
  value.fShared = std::move(array);
  return value;
}

// The result is borrowed: it stays valid only while some shared pointer still owns the array.
TScriptArray* TScriptValue::ArrayData() const
{
  return fKind == TScriptKind::Array ? static_cast<TScriptArray*>(fShared.get()) : nullptr;
}

// Unlike ArrayData(), this adds an owner, so the array can outlive the value.
std::shared_ptr<TScriptArray> TScriptValue::ArrayPointer() const
{
  if (fKind != TScriptKind::Array)
    return {};
  return std::static_pointer_cast<TScriptArray>(fShared);
}

qint64 TScriptValue::ToInteger() const
{
  switch (fKind) {
  case TScriptKind::Integer: return fInt;
  case TScriptKind::Double:
    // The limit lies just below 2^63 (about 9.223e18), so the cast below cannot overflow; NaN
    // needs isfinite, as it would pass the comparison.
    if (!std::isfinite(fDouble) || std::fabs(fDouble) > 9.2e18)
      throw EScriptError(QStringLiteral("Ungültige Gleitkommaoperation"));
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    return static_cast<qint64>(std::nearbyint(fDouble));
  // Goes through the Double case to share its rounding and range check.
  case TScriptKind::Decimal: return TScriptValue(fDecimal.ToDouble()).ToInteger();
  case TScriptKind::Boolean: return fBool ? 1 : 0;
  case TScriptKind::Empty: return 0;
  case TScriptKind::String: return ScriptStrToInt(fString);
  default: RaiseConversion(fKind, QStringLiteral("Integer"));
  }
}

double TScriptValue::ToDouble() const
{
  switch (fKind) {
  case TScriptKind::Double: return fDouble;
  case TScriptKind::Integer: return static_cast<double>(fInt);
  case TScriptKind::Decimal: return fDecimal.ToDouble();
  case TScriptKind::Boolean: return fBool ? 1.0 : 0.0;
  case TScriptKind::Empty: return 0.0;
  case TScriptKind::String: return ScriptStrToFloat(fString);
  default: RaiseConversion(fKind, QStringLiteral("Double"));
  }
}

TScriptDecimal TScriptValue::ToDecimal() const
{
  switch (fKind) {
  case TScriptKind::Decimal: return fDecimal;
  case TScriptKind::Integer: return TScriptDecimal::FromInteger(fInt);
  case TScriptKind::Double: return TScriptDecimal::FromDouble(fDouble);
  case TScriptKind::Boolean: return TScriptDecimal::FromInteger(fBool ? 1 : 0);
  case TScriptKind::Empty: return {};
  case TScriptKind::String: return TScriptDecimal::FromDouble(ScriptStrToFloat(fString));
  default: RaiseConversion(fKind, QStringLiteral("Currency"));
  }
}

QString TScriptValue::ToString() const
{
  switch (fKind) {
  case TScriptKind::String: return fString;
  case TScriptKind::Integer: return QString::number(fInt);
  case TScriptKind::Double: return ScriptFloatToStr(fDouble);
  // the German decimal comma, as a double is written
  case TScriptKind::Decimal: return fDecimal.ToText().replace(QLatin1Char('.'), QLatin1Char(','));
  case TScriptKind::Boolean: return fBool ? QStringLiteral("True") : QStringLiteral("False");
  case TScriptKind::Empty: return QString();
  default: RaiseConversion(fKind, QStringLiteral("String"));
  }
}

bool TScriptValue::ToBoolean() const
{
  switch (fKind) {
  case TScriptKind::Boolean: return fBool;
  case TScriptKind::Integer: return fInt != 0;
  case TScriptKind::Double: return fDouble != 0.0;
  case TScriptKind::Decimal: return !fDecimal.IsZero();
  case TScriptKind::Empty: return false;
  case TScriptKind::String: {
    // Case and outer blanks don't matter, so " TRUE " counts as true and the texts ToString()
    // writes for Booleans read back.
    const QString lower = fString.trimmed().toLower();
    if (lower == QLatin1String("true"))
      return true;
    if (lower == QLatin1String("false"))
      return false;
    // Other text is read as a number: "0" is false, "2" is true.
    return ScriptStrToFloat(fString) != 0.0;
  }
  default: RaiseConversion(fKind, QStringLiteral("Boolean"));
  }
}

QString TScriptValue::KindName(TScriptKind kind)
{
  switch (kind) {
  case TScriptKind::Empty: return QStringLiteral("Unassigned");
  case TScriptKind::Null: return QStringLiteral("Null");
  case TScriptKind::Integer: return QStringLiteral("Integer");
  case TScriptKind::Double: return QStringLiteral("Double");
  case TScriptKind::Decimal: return QStringLiteral("Currency");
  case TScriptKind::String: return QStringLiteral("String");
  case TScriptKind::Boolean: return QStringLiteral("Boolean");
  case TScriptKind::Object: return QStringLiteral("Object");
  case TScriptKind::Array: return QStringLiteral("Array");
  }
  return QString();
}
