#pragma once
// Tells a control's real entries and exits from the focus changes that are none for its work:
// dropping a list down and switching to another window and back keep the user in the control.

class QFocusEvent;

class TnoxFocusTracker
{
public:
  // True when the user enters the control now (the entry text is to be remembered).
  bool Enter(const QFocusEvent* event);
  // True when the user leaves the control now (validation and change report are due).
  bool Leave(const QFocusEvent* event);

private:
  bool fInside = false;
};
