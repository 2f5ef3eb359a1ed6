#pragma once
// What the list windows of the areas share: actions with a shortcut whose buttons keep their own
// captions, and the panel a list row is painted on.

#include <QtCore/QRect>
#include <QtGui/QKeySequence>

#include <functional>

class QAbstractButton;
class QColor;
class QPainter;
class QStyleOptionViewItem;
class QWidget;
class TnoxAction;

// A window's action named `name`, captioned `caption` and run by `ausfuehren`; its shortcut works in
// the window and its children. `button`, when given, triggers it and is enabled as the action is,
// keeping its own caption and hint.
TnoxAction* ShortcutButtonAction(QWidget* form, const char* name, const char* caption, const QKeySequence& key,
                                 QAbstractButton* button, std::function<void()> ausfuehren);

// The same for a member of the form, after which the form's `danach` runs (its enabling).
template <class Form>
TnoxAction* ShortcutButtonAction(Form* form, const char* name, const char* caption, const QKeySequence& key,
                                 QAbstractButton* button, void (Form::*ausfuehren)(), void (Form::*danach)())
{
  return ShortcutButtonAction(form, name, caption, key, button, [form, ausfuehren, danach] {
    (form->*ausfuehren)();
    (form->*danach)();
  });
}

// The panel of one list row: the cell filled (a light highlight when selected) and framed, with a
// bar of `balkenBreite` pixels in `balken` at its left edge (none for an invalid colour). Gives the
// panel's rectangle, inside of which the row draws its texts.
QRect PaintListPanel(QPainter* painter, const QStyleOptionViewItem& option, const QColor& balken, int balkenBreite);
