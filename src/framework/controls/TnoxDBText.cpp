/*
 * Turns a field's value into label text and carries a rename over to the script name.
 */
#include "framework/controls/TnoxDBText.h"

#include "framework/db/noxFunctions.h"

void TnoxDBText::SetFieldValue(const QVariant& value)
{
  setText(FieldAsString(value));
}

void TnoxDBText::SetName(const QString& name)
{
  if (name == objectName() || !Scriptable())
    return;
  // Kept before the rename, since the script name is compared with the former name.
  const QString old = objectName();
  setObjectName(name);
  if (ScriptName().isEmpty() || ScriptName() == old)
    SetScriptName(name);
}
