/*
 * Ends a control's validation and remembers its text on entry; on leaving it validates first, then
 * reports the text only if it differs from the remembered one.
 */
#include "framework/controls/TnoxCheckedInput.h"

#include "framework/controls/TnoxControlLook.h"

bool TnoxCheckedInput::FinishValidation(bool valid, bool highlight)
{
  fValid = TnoxControlLook::FinishValidation(fSelf, fSelf, valid, fErrorText, OnValidate, highlight);
  return fValid;
}

bool TnoxCheckedInput::Entered(const QFocusEvent* event)
{
  if (!fFocus.Enter(event))
    return false;
  fEntryText = InputText();
  return true;
}

void TnoxCheckedInput::CheckExit()
{
  Validate(false);
  if (OnExitChange && InputText() != fEntryText)
    OnExitChange(fSelf);
}
