#pragma once
// A value of the script language at run time: empty (unassigned Variant), Null, integer (64 bit),
// floating-point, exact decimal (amounts, rates, literals with a decimal point), text, Boolean, host
// object or array. Date-times are floating-point day numbers counted from 30.12.1899, as the scripts
// have always handled them.

#include "platform/script/TScriptDecimal.h"
#include "platform/script/TScriptTypes.h"

#include <QtCore/QString>

#include <memory>
#include <vector>

class TScriptClass;
class TScriptArray;

enum class TScriptKind : quint8 { Empty, Null, Integer, Double, Decimal, String, Boolean, Object, Array };

class TScriptValue
{
public:
  TScriptValue() : fInt(0) {}
  TScriptValue(int value) : fKind(TScriptKind::Integer), fInt(value) {}
  TScriptValue(qint64 value) : fKind(TScriptKind::Integer), fInt(value) {}
  TScriptValue(double value) : fKind(TScriptKind::Double), fDouble(value) {}
  TScriptValue(const TScriptDecimal& value) : fKind(TScriptKind::Decimal), fDecimal(value) {}
  TScriptValue(bool value) : fKind(TScriptKind::Boolean), fBool(value) {}
  TScriptValue(const QString& value) : fKind(TScriptKind::String), fInt(0), fString(value) {}
  TScriptValue(const char*) = delete;

  static TScriptValue Null();
  // A host object: its class describes properties and methods; `keep` holds the instance alive
  // where the script owns it (for example an object returned by a method).
  static TScriptValue Object(const TScriptClass* scriptClass, void* instance, std::shared_ptr<void> keep = {});
  static TScriptValue Array(std::shared_ptr<TScriptArray> array);

  TScriptKind Kind() const { return fKind; }
  bool IsNull() const { return fKind == TScriptKind::Null; }
  bool IsEmpty() const { return fKind == TScriptKind::Empty; }
  bool IsNumber() const
  {
    return fKind == TScriptKind::Integer || fKind == TScriptKind::Double || fKind == TScriptKind::Decimal;
  }

  // Conversions as a Variant converts; an impossible one raises EScriptError.
  qint64 ToInteger() const;
  double ToDouble() const;
  // Integers and decimals exactly, a double as the shortest decimal that reads back as it.
  TScriptDecimal ToDecimal() const;
  QString ToString() const;
  bool ToBoolean() const;

  // Unchecked access for code that knows the kind.
  qint64 AsInteger() const { return fInt; }
  double AsDouble() const { return fDouble; }
  bool AsBoolean() const { return fBool; }
  const QString& AsString() const { return fString; }
  QString& StringRef() { return fString; }
  void SetInteger(qint64 value)
  {
    fKind = TScriptKind::Integer;
    fInt = value;
  }
  void SetDouble(double value)
  {
    fKind = TScriptKind::Double;
    fDouble = value;
  }

  const TScriptClass* ObjectClass() const { return fKind == TScriptKind::Object ? fClass : nullptr; }
  void* ObjectInstance() const { return fKind == TScriptKind::Object ? fInstance : nullptr; }
  TScriptArray* ArrayData() const;
  std::shared_ptr<TScriptArray> ArrayPointer() const;

  // A short German name of the kind, for error messages.
  static QString KindName(TScriptKind kind);

private:
  TScriptKind fKind = TScriptKind::Empty;
  union
  {
    qint64 fInt;
    double fDouble;
    TScriptDecimal fDecimal;
    bool fBool;
    const TScriptClass* fClass;
  };
  void* fInstance = nullptr;
  QString fString;
  std::shared_ptr<void> fShared;
};

// Elements of an array value; `Low` is the index of the first element (0 for dynamic arrays).
class TScriptArray
{
public:
  qint64 Low = 0;
  std::vector<TScriptValue> Items;
  std::shared_ptr<const TScriptArrayType> Type; // element type of a declared array, else Variant
};
