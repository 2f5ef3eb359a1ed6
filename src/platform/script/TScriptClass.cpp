/*
 * Keeps properties and methods in two hashes under lower-case names and looks a name up in the
 * class itself first, then along its ancestors, so a member of a derived class hides one of the
 * same name further up.
 */
#include "platform/script/TScriptClass.h"

TScriptClass::TScriptClass(const QString& name, std::shared_ptr<const TScriptClass> ancestor)
    : fName(name), fAncestor(std::move(ancestor))
{}

void TScriptClass::AddProperty(const QString& name, TScriptProperty::TGetter getter, TScriptProperty::TSetter setter,
                               TScriptType type)
{
  // Adding a name twice, in whatever case, replaces the first entry; a shared_ptr already handed
  // out keeps the old one alive.
  fProperties.insert(name.toLower(), std::make_shared<TScriptProperty>(
                                         TScriptProperty{name, type, std::move(getter), std::move(setter)}));
}

void TScriptClass::AddMethod(const QString& name, int argCount, TScriptMethod::TCall call, TScriptType result)
{
  fMethods.insert(name.toLower(),
                  std::make_shared<TScriptMethod>(TScriptMethod{name, argCount, result, std::move(call)}));
}

std::shared_ptr<const TScriptProperty> TScriptClass::FindProperty(const QString& name) const
{
  const auto it = fProperties.constFind(name.toLower());
  if (it != fProperties.constEnd())
    return it.value();
  return fAncestor ? fAncestor->FindProperty(name) : nullptr;
}

std::shared_ptr<const TScriptMethod> TScriptClass::FindMethod(const QString& name) const
{
  const auto it = fMethods.constFind(name.toLower());
  if (it != fMethods.constEnd())
    return it.value();
  return fAncestor ? fAncestor->FindMethod(name) : nullptr;
}

// A class counts as inheriting from itself; a null argument matches nothing.
bool TScriptClass::InheritsFrom(const TScriptClass* other) const
{
  for (const TScriptClass* c = this; c; c = c->fAncestor.get())
    if (c == other)
      return true;
  return false;
}
