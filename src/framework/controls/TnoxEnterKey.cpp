/*
 * Filters key presses on a dialog, and on its controls if asked, and turns Enter into either the
 * start action or a focus move. `Takes` decides whether a watched object's key counts; other
 * events go on unchanged. The filter is a child of the dialog, which deletes it, so its references
 * stay valid while it is in use.
 */
#include "framework/controls/TnoxEnterKey.h"

#include "framework/controls/TnoxControlLook.h"
#include "framework/db/noxGlobalsUnit.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

namespace {

// The dialog's own Tab order walk. QWidget::focusNextChild is protected; its address, taken through
// a class derived from QWidget, calls it on any widget.
struct TFocusWalk : QWidget
{
  static void Next(QWidget& widget) { (widget.*&TFocusWalk::focusNextChild)(); }
};

} // namespace

TnoxEnterKey::TnoxEnterKey(QWidget& dialog, QAbstractButton& start, std::function<void()> onStart, TReach reach)
    : QObject(&dialog), fDialog(dialog), fStart(start), fOnStart(std::move(onStart)), fReach(reach)
{
  fDialog.installEventFilter(this);
  // The search is recursive but runs once: controls created later get no filter.
  if (fReach == TReach::EveryControl)
    for (QWidget* child : fDialog.findChildren<QWidget*>())
      child->installEventFilter(this);
}

void TnoxEnterKey::Install(QWidget& dialog, QAbstractButton& start, std::function<void()> onStart, TReach reach)
{
  new TnoxEnterKey(dialog, start, std::move(onStart), reach);
}

bool TnoxEnterKey::Takes(const QObject* watched) const
{
  if (fReach == TReach::Dialog)
    return watched == &fDialog;
  // `findChildren` also reaches separate windows owned by the dialog; comparing `window()` leaves
  // their Enter key alone.
  return !QApplication::activePopupWidget() && watched->isWidgetType()
         && static_cast<const QWidget*>(watched)->window() == &fDialog;
}

bool TnoxEnterKey::eventFilter(QObject* watched, QEvent* event)
{
  if (event->type() != QEvent::KeyPress)
    return QObject::eventFilter(watched, event);
  const int key = static_cast<const QKeyEvent*>(event)->key();
  if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !Takes(watched))
    return QObject::eventFilter(watched, event);
  // The start button's focus is tested first, so Enter there works even without a session.
  if (fStart.hasFocus() || (noxGlobals && noxGlobals->EnterMenuChecked))
    fOnStart();
  else if (fReach == TReach::Dialog)
    TFocusWalk::Next(fDialog);
  else if (QWidget* focus = QApplication::focusWidget())
    TnoxControlLook::FocusNextControl(focus, true);
  // Ends the key here, so the control neither handles it nor passes it up to the dialog.
  return true;
}
