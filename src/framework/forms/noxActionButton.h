#pragma once
// A window's push button that stands for one of its actions.

class QAbstractButton;
class QAction;

// A click triggers the action, and the button is enabled, shown, captioned and hinted as the action
// is, now and after every change of the action.
void BindButtonToAction(QAbstractButton* button, QAction* action);
