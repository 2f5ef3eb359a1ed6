#pragma once
// A window's push button that stands for one of its actions.

#include <functional>

class QAbstractButton;
class QAction;
class QWidget;
class TnoxAction;

// A click triggers the action, and the button is enabled, shown, captioned and hinted as the action
// is, now and after every change of the action.
void BindButtonToAction(QAbstractButton* button, QAction* action);

// A click triggers the action, and the button is enabled as the action is, now and after every
// change of the action; it keeps its own caption and hint.
void BindButtonEnabling(QAbstractButton* button, QAction* action);

// A window's action with its button: named `name`, captioned `caption`, added to `form` (so its
// shortcut works there) and run by `ausfuehren`; `button`, when given, follows it as above.
TnoxAction* ButtonAction(QWidget* form, const char* name, const char* caption, QAbstractButton* button,
                         std::function<void()> ausfuehren);

// The same for a member of the form, after which the form's `danach` runs (its enabling).
template <class Form>
TnoxAction* ButtonAction(Form* form, const char* name, const char* caption, QAbstractButton* button,
                         void (Form::*ausfuehren)(), void (Form::*danach)())
{
  return ButtonAction(form, name, caption, button, [form, ausfuehren, danach] {
    (form->*ausfuehren)();
    (form->*danach)();
  });
}
