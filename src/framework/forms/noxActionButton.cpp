#include "framework/forms/noxActionButton.h"

#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>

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
