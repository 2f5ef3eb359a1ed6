#pragma once
// What the host has registered in an engine, by lower-case name: constants (copied), variables
// bound to the host's own storage, objects and functions.

#include "platform/script/TScriptClass.h"
#include "platform/script/TScriptFunction.h"
#include "platform/script/TScriptTypes.h"
#include "platform/script/TScriptValue.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

struct TScriptRegistryEntry
{
  enum class TKind { Constant, Variable, Object, Function };
  TKind Kind = TKind::Constant;
  QString Name; // as the host spelled it
  TScriptValue Value;
  TScriptType Type;
  void* Pointer = nullptr; // a bound variable: int, double, TScriptDecimal, bool or QString
  std::shared_ptr<const TScriptFunction> Function;
  std::shared_ptr<const TScriptClass> Class;
};

using TScriptRegistry = QHash<QString, TScriptRegistryEntry>;
