#pragma once
// The name a user knows an input field by, for messages about it: the text of the label that stands
// for the field in its window.

#include <QtCore/QString>

class QWidget;

// The label whose buddy is the control (or a part of it), else the label named like the control
// ("LizenzBisLabel" for "LizenzBisEdit" with `baseName` "LizenzBis"), else the label before it in its
// layout (the form row's label, the grid cell to its left, the box item before it); its text without
// the mnemonic "&" and the closing colon. Empty when the window has no such label.
QString FieldLabel(const QWidget* control, const QString& baseName = QString());
