#pragma once
// Static types of the script language, known at compile time. Integer, Int64 and Cardinal share
// one 64-bit integer; Double, Extended, Single, Real and TDateTime one floating-point type;
// Currency is the exact decimal (TScriptDecimal), the type of amounts, rates and literals with a
// decimal point; Char is a one-character String. Variant values are checked when the script runs.

#include <QtCore/QString>

#include <memory>

class TScriptClass;
struct TScriptArrayType;

enum class TScriptTypeKind : quint8 { Variant, Integer, Double, Decimal, String, Boolean, Object, Array, Void };

struct TScriptType
{
  TScriptTypeKind Kind = TScriptTypeKind::Variant;
  bool IsChar = false;
  const TScriptClass* Class = nullptr;           // for objects, when known
  std::shared_ptr<const TScriptArrayType> Array; // for arrays

  TScriptType() = default;
  TScriptType(TScriptTypeKind kind) : Kind(kind) {}

  bool IsNumeric() const
  {
    return Kind == TScriptTypeKind::Integer || Kind == TScriptTypeKind::Double || Kind == TScriptTypeKind::Decimal;
  }
  bool Is(TScriptTypeKind kind) const { return Kind == kind; }
  QString Name() const;
};

struct TScriptArrayType
{
  TScriptType Element;
  bool Dynamic = true;
  qint64 Low = 0;
  qint64 High = -1;
};
