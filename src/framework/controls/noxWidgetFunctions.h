#pragma once
// Free routines on widgets that the windows share.

class QWidget;

// Whether the mouse pointer stands over the control; false for none.
bool IsMouseOverControl(const QWidget* control);
