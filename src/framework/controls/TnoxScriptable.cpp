/*
 * Switches publishing and fills an empty script name from the object name, which must be set
 * first.
 */
#include "framework/controls/TnoxScriptable.h"

#include <QtCore/QObject>

void TnoxScriptable::SetScriptable(bool value)
{
  fScriptable = value;
  if (value && fScriptName.isEmpty())
    fScriptName = fSelf->objectName();
}
