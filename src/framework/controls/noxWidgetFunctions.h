#pragma once
// Free routines on widgets that the windows share.

class QComboBox;
class QWidget;

// Whether the mouse pointer stands over the control; false for none.
bool IsMouseOverControl(const QWidget* control);

// Makes the list of a long selection box drop down below it with `rows` rows and a scroll bar: the
// desktop style otherwise shows every entry over the whole height of the screen, the last ones
// under the task bar.
void LimitListRows(QComboBox& box, int rows);
