#pragma once
// A class of host objects as scripts see it: properties (read, and write where a setter is
// given) and methods with a fixed number of arguments, found by name regardless of case. Classes
// may inherit from an ancestor; members added to a class later are seen by every script
// compiled afterwards.

#include "platform/script/TScriptArgs.h"
#include "platform/script/TScriptTypes.h"
#include "platform/script/TScriptValue.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

struct TScriptProperty
{
  using TGetter = std::function<TScriptValue(void* self)>;
  using TSetter = std::function<void(void* self, const TScriptValue& value)>;
  QString Name;
  TScriptType Type;
  TGetter Getter;
  TSetter Setter; // empty: read-only
};

struct TScriptMethod
{
  using TCall = std::function<TScriptValue(void* self, TScriptArgs& args)>;
  QString Name;
  int ArgCount = 0;
  TScriptType Result; // Void for a procedure
  TCall Call;
};

class TScriptClass
{
public:
  explicit TScriptClass(const QString& name, std::shared_ptr<const TScriptClass> ancestor = {});

  const QString& Name() const { return fName; }
  void AddProperty(const QString& name, TScriptProperty::TGetter getter, TScriptProperty::TSetter setter = {},
                   TScriptType type = TScriptType());
  void AddMethod(const QString& name, int argCount, TScriptMethod::TCall call, TScriptType result = TScriptType());

  // The member of this class or of its ancestors; nullptr when there is none.
  std::shared_ptr<const TScriptProperty> FindProperty(const QString& name) const;
  std::shared_ptr<const TScriptMethod> FindMethod(const QString& name) const;
  bool InheritsFrom(const TScriptClass* other) const;

private:
  QString fName;
  std::shared_ptr<const TScriptClass> fAncestor;
  QHash<QString, std::shared_ptr<TScriptProperty>> fProperties;
  QHash<QString, std::shared_ptr<TScriptMethod>> fMethods;
};
