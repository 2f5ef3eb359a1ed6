/*
 * Gives input controls their validity colours and moves the focus between them by key.
 * FinishValidation runs the window's handler and then colours the control through ApplyColors.
 * HandleFocusKey turns Tab and Enter into a walk along Qt's focus chain, which FocusNextControl
 * ends at the first control that qualifies.
 */
#include "framework/controls/TnoxControlLook.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QPalette>
#include <QtWidgets/QWidget>

void TnoxControlLook::ApplyValidity(QWidget* widget, bool valid)
{
  if (valid)
    ApplyColors(widget, ValidBackground(), ValidText());
  else
    ApplyColors(widget, InvalidBackground(), InvalidText());
}

bool TnoxControlLook::FinishValidation(QObject* sender, QWidget* shown, bool valid, QString& errorText,
                                       const TnoxValidateEvent& onValidate, bool highlight)
{
  // A failed built-in check skips the handler, so its message in errorText stays.
  if (valid && onValidate)
    onValidate(sender, valid, errorText);
  if (highlight)
    ApplyValidity(shown, valid);
  return valid;
}

void TnoxControlLook::ApplyColors(QWidget* widget, const QColor& background, const QColor& text)
{
  QPalette palette = widget->palette();
  // Setting a palette sends a change event to the widget, so unchanged colours stop here.
  if (palette.color(QPalette::Base) == background && palette.color(QPalette::Text) == text)
    return;
  // The Disabled group is left out, so a disabled control keeps its own look.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, QPalette::Base, background);
    palette.setColor(group, QPalette::Text, text);
    palette.setColor(group, QPalette::Button, background);
    palette.setColor(group, QPalette::ButtonText, text);
    palette.setColor(group, QPalette::Window, background);
    palette.setColor(group, QPalette::WindowText, text);
  }
  widget->setPalette(palette);
}

QColor TnoxControlLook::Background(const QWidget* widget)
{
  return widget->palette().color(QPalette::Active, QPalette::Base);
}

QColor TnoxControlLook::TextColor(const QWidget* widget)
{
  return widget->palette().color(QPalette::Active, QPalette::Text);
}

bool TnoxControlLook::HandleFocusKey(QWidget* widget, const QKeyEvent* event)
{
  const int key = event->key();
  const bool isTab = key == Qt::Key_Tab || key == Qt::Key_Backtab;
  const bool isEnter = key == Qt::Key_Return || key == Qt::Key_Enter;
  // False tells the caller to handle the key itself; a widget without a parent gets this answer
  // even for Tab and Enter.
  if ((!isTab && !isEnter) || !widget->parentWidget())
    return false;
  // Shift reverses Enter as well as Tab.
  const bool backward = key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
  FocusNextControl(widget, !backward);
  return true;
}

namespace {

bool TakesTabFocus(const QWidget* candidate, const QWidget* window)
{
  // A candidate with a focus proxy is passed over, since focus given to it would go to the proxy.
  return candidate->window() == window && candidate->isVisibleTo(window) && candidate->isEnabled()
         && (candidate->focusPolicy() & Qt::TabFocus) && !candidate->focusProxy();
}

// The control itself, or the compound control it belongs to when it is an inner part (the line
// edit of an editable combo box): the walk must start behind the whole compound.
QWidget* FocusOwner(QWidget* widget)
{
  QWidget* owner = widget;
  for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget())
    if (up->focusProxy() == owner)
      owner = up;
  return owner;
}

} // namespace

void TnoxControlLook::FocusNextControl(QWidget* widget, bool forward)
{
  QWidget* window = widget->window();
  QWidget* start = FocusOwner(widget);
  QWidget* candidate = start;
  do {
    candidate = forward ? candidate->nextInFocusChain() : candidate->previousInFocusChain();
    // Children of the start control are skipped, otherwise the focus would stay inside the same
    // compound. The chain is a ring: if nothing qualifies, the walk returns to start and the focus
    // does not move.
    if (candidate != start && TakesTabFocus(candidate, window) && !start->isAncestorOf(candidate)) {
      candidate->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
      return;
    }
  } while (candidate && candidate != start);
}
