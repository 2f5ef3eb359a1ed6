#pragma once
// A routine that the script calls but the host (or the standard library) implements.

#include "platform/script/TScriptArgs.h"
#include "platform/script/TScriptTypes.h"

#include <QtCore/QString>

#include <functional>

class TScriptContext;

struct TScriptFunction
{
  using TCall = std::function<TScriptValue(TScriptContext& context, TScriptArgs& args)>;

  QString Name;
  int MinArgs = 0;
  int MaxArgs = 0; // -1: any number
  // One letter per argument: I integer, F number, S text, B Boolean, A array, V anything;
  // a lower-case letter passes the argument by reference (the routine may change it). Missing
  // letters mean V.
  QString Signature;
  TScriptType Result; // Void for a procedure
  // The result is Integer when all arguments are, otherwise Double (Abs, Min, Max).
  bool NumericResult = false;
  TCall Call;

  QChar ArgLetter(int index) const { return index < Signature.size() ? Signature.at(index) : QLatin1Char('V'); }
  bool ByReference(int index) const { return ArgLetter(index).isLower(); }
};
