#pragma once
// Compiles a script text into a resolved program. Names are looked up, in this order, in the
// current `with` objects, the routine's own declarations, the script's global declarations, the
// host's registrations and the standard library; an undeclared name is an error.

#include "platform/script/TScriptRegistry.h"

#include <QtCore/QString>

#include <memory>

struct TScriptProgram;

class TScriptCompiler
{
public:
  explicit TScriptCompiler(const TScriptRegistry& registry) : fRegistry(registry) {}
  // Raises EScriptError (compile kind) with the position of the first error.
  std::unique_ptr<TScriptProgram> Compile(const QString& source) const;

private:
  const TScriptRegistry& fRegistry;
};
