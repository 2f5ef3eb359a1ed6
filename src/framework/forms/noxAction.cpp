#include "framework/forms/noxAction.h"

#include "framework/db/noxGlobalsUnit.h"

TnoxAction::TnoxAction(QObject* parent) : QAction(parent) {}

TnoxAction::TnoxAction(const QString& text, QObject* parent) : QAction(text, parent) {}

void TnoxAction::SetEnabled(bool value)
{
  fEnabledMem = value;
  QAction::setEnabled(value && fPermitted);
}

void TnoxAction::SetPermitted(bool value)
{
  if (noxGlobals && noxGlobals->UserIsAdmin())
    value = true;
  if (value == fPermitted)
    return;
  fPermitted = value;
  QAction::setEnabled(fPermitted && fEnabledMem);
}

void TnoxAction::SetScriptable(bool value)
{
  if (value == fScriptable)
    return;
  fScriptable = value;
  if (fScriptName.isEmpty())
    fScriptName = objectName();
}
