#include "framework/forms/noxAction.h"

#include "framework/db/noxGlobalsUnit.h"

#include <QtWidgets/QAbstractButton>

TnoxAction::TnoxAction(QObject* parent) : QAction(parent), TnoxScriptable(this) {}

TnoxAction::TnoxAction(const QString& text, QObject* parent) : QAction(text, parent), TnoxScriptable(this) {}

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

void BindButtonToAction(QAbstractButton* button, QAction* action)
{
  const auto follow = [button, action] {
    button->setEnabled(action->isEnabled());
    button->setVisible(action->isVisible());
    button->setText(action->text());
    button->setToolTip(action->toolTip());
  };
  QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::changed, button, follow);
  follow();
}
