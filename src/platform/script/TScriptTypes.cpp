/*
 * Spells a static type as text, following array elements recursively, so a nested array of Integer
 * gives "Array of Array of Integer".
 */
#include "platform/script/TScriptTypes.h"

#include "platform/script/TScriptClass.h"

QString TScriptType::Name() const
{
  switch (Kind) {
  case TScriptTypeKind::Variant: return QStringLiteral("Variant");
  case TScriptTypeKind::Integer: return QStringLiteral("Integer");
  case TScriptTypeKind::Double: return QStringLiteral("Double");
  case TScriptTypeKind::Decimal: return QStringLiteral("Currency");
  case TScriptTypeKind::String: return IsChar ? QStringLiteral("Char") : QStringLiteral("String");
  case TScriptTypeKind::Boolean: return QStringLiteral("Boolean");
  case TScriptTypeKind::Object: return Class ? Class->Name() : QStringLiteral("TObject");
  case TScriptTypeKind::Array:
    return QStringLiteral("Array of ") + (Array ? Array->Element.Name() : QStringLiteral("Variant"));
  case TScriptTypeKind::Void: return QStringLiteral("Prozedur");
  }
  // Every enumerator returns above, so only a Kind outside the enumeration gets this empty name.
  return QString();
}
