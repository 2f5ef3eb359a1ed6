#pragma once
// Calls a routine whenever the user leaves a control, changed or not: tabbing on, clicking
// elsewhere in the window. Switching to another window or opening a menu keeps the user in it.

#include <QtCore/QEvent>
#include <QtCore/QObject>
#include <QtGui/QFocusEvent>

#include <functional>
#include <utility>

class TEditExitFilter : public QObject
{
public:
  TEditExitFilter(QObject* control, std::function<void()> onExit) : QObject(control), fOnExit(std::move(onExit))
  {
    control->installEventFilter(this);
  }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if (event->type() == QEvent::FocusOut) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
        fOnExit();
    }
    return QObject::eventFilter(watched, event);
  }

private:
  std::function<void()> fOnExit;
};
