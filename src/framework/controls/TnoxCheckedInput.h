#pragma once
// What the typed edit and the pick list share: validation that keeps the message of the last
// check and ends with the window's own check, and the report of a text the user changed when he
// leaves the control.

#include "framework/controls/TnoxFocusTracker.h"
#include "framework/controls/noxControlTypes.h"

#include <QtCore/QString>

class QFocusEvent;
class QWidget;

class TnoxCheckedInput
{
public:
  // Validates with colour marking.
  bool IsValid() { return Validate(true); }
  const QString& ErrorText() const { return fErrorText; }
  virtual bool Validate(bool highlight) = 0;

  TnoxValidateEvent OnValidate;
  TnoxNotifyEvent OnExitChange;

protected:
  explicit TnoxCheckedInput(QWidget* self) : fSelf(self) {}
  virtual ~TnoxCheckedInput() = default;
  TnoxCheckedInput(const TnoxCheckedInput&) = delete;
  TnoxCheckedInput& operator=(const TnoxCheckedInput&) = delete;

  // The text the control shows, compared on leaving with the one it showed on entry.
  virtual QString InputText() const = 0;
  // The end of Validate: the window's own check when the built-in checks passed, then the colours
  // when asked; returns the result.
  bool FinishValidation(bool valid, bool highlight);
  // True when the user enters the control now; its text is remembered.
  bool Entered(const QFocusEvent* event);
  // True when the user leaves the control now; CheckExit is then due.
  bool Left(const QFocusEvent* event) { return fFocus.Leave(event); }
  // Validates without colours and reports a text changed since the entry.
  void CheckExit();
  void ForgetEntry() { fEntryText.clear(); }

  bool fValid = false;
  QString fErrorText;

private:
  QWidget* fSelf;
  QString fEntryText;
  TnoxFocusTracker fFocus;
};
