#pragma once
// The look and the keys every data-bound control shares: the validation colours, the filtered
// colour, and Tab/Enter moving the focus like a dialog does.

#include <QtGui/QColor>

#include "framework/controls/noxControlTypes.h"

class QKeyEvent;
class QWidget;

class TnoxControlLook
{
public:
  // Valid entries: white background, black text; invalid: red background, white text.
  static QColor ValidBackground() { return QColor(255, 255, 255); }
  static QColor ValidText() { return QColor(0, 0, 0); }
  static QColor InvalidBackground() { return QColor(255, 0, 0); }
  static QColor InvalidText() { return QColor(255, 255, 255); }
  // Background of a control whose content restricts a list (a filter is active).
  static QColor FilteredBackground() { return QColor(224, 224, 255); }
  // Text of negative numbers unless a label says otherwise.
  static QColor NegativeText() { return QColor(255, 0, 0); }
  static QColor LinkText() { return QColor(0, 0, 255); }

  // Colours the widget's base and text with the valid or the invalid pair.
  static void ApplyValidity(QWidget* widget, bool valid);
  // The common end of a control's validation: the owner's own check runs only when the built-in
  // checks passed; then the colours (when asked) show the result, which is returned.
  static bool FinishValidation(QObject* sender, QWidget* shown, bool valid, QString& errorText,
                               const TnoxValidateEvent& onValidate, bool highlight);
  // Sets the widget's base (background of its input area) and text colour.
  static void ApplyColors(QWidget* widget, const QColor& background, const QColor& text);
  static QColor Background(const QWidget* widget);
  static QColor TextColor(const QWidget* widget);

  // Tab and Enter (with or without Shift) move the focus to the next (previous) control of the
  // window. Returns true when the key was used this way and must go no further.
  static bool HandleFocusKey(QWidget* widget, const QKeyEvent* event);
  // Moves the focus from `widget` to the next or previous control that takes the Tab focus.
  static void FocusNextControl(QWidget* widget, bool forward);
};
