/*
 * Keeps the requested state and the permission apart and enables the action only when both hold.
 */
#include "framework/forms/noxAction.h"

#include "framework/db/noxGlobalsUnit.h"

TnoxAction::TnoxAction(QObject* parent) : QAction(parent), TnoxScriptable(this) {}

TnoxAction::TnoxAction(const QString& text, QObject* parent) : QAction(text, parent), TnoxScriptable(this) {}

void TnoxAction::SetEnabled(bool value)
{
  fEnabledMem = value;
  QAction::setEnabled(value && fPermitted);
}

void TnoxAction::SetPermitted(bool value)
{
  // For an administrator a withdrawal becomes a grant before the comparison below.
  if (noxGlobals && noxGlobals->UserIsAdmin())
    value = true;
  if (value == fPermitted)
    return;
  fPermitted = value;
  QAction::setEnabled(fPermitted && fEnabledMem);
}
