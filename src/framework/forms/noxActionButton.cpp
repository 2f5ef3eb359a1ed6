/*
 * Ties buttons to actions by signals in both directions: a click triggers the action, and the
 * action's change signal copies its state back to the button.
 */
#include "framework/forms/noxActionButton.h"

#include "framework/forms/noxAction.h"

#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QWidget>

void BindButtonToAction(QAbstractButton* button, QAction* action)
{
  // Used for the signal and called once directly, because the signal reports only later changes
  // and the button must match from the start.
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

void BindButtonEnabling(QAbstractButton* button, QAction* action)
{
  QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
  QObject::connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
  button->setEnabled(action->isEnabled());
}

TnoxAction* ButtonAction(QWidget* form, const char* name, const char* caption, QAbstractButton* button,
                         std::function<void()> ausfuehren)
{
  // The form becomes the parent and so deletes the action; as context of the connection below it
  // also ends that connection when it is destroyed.
  auto* action = new TnoxAction(QString::fromUtf8(caption), form);
  action->setObjectName(QString::fromLatin1(name));
  form->addAction(action);
  QObject::connect(action, &QAction::triggered, form, std::move(ausfuehren));
  if (button)
    BindButtonToAction(button, action);
  return action;
}
