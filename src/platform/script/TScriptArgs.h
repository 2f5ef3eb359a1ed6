#pragma once
// The arguments of a host function or method call: a view of values that the call may change
// (arguments passed by reference are written back after the call).

#include "platform/script/TScriptValue.h"

class TScriptArgs
{
public:
  TScriptArgs(TScriptValue* values, int count) : fValues(values), fCount(count) {}
  int Count() const { return fCount; }
  TScriptValue& operator[](int index) { return fValues[index]; }
  const TScriptValue& operator[](int index) const { return fValues[index]; }

private:
  TScriptValue* fValues;
  int fCount;
};
