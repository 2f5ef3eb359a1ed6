#pragma once
// The booking world of EinsatzTestBasis.h for the test programs with windows: what goes through the
// form services (questions, the windows' failure route) is recorded in `Services`.

#include "shell/EinsatzTestBasis.h"
#include "support/TFormServicesRecorder.h"

class TEinsatzTest : public TEinsatzTestBasis
{
protected:
  // Whether an error shown through the form services contains the text.
  bool ErrorShown(const QString& text) const
  {
    for (const QString& error : Services.Errors)
      if (error.contains(text))
        return true;
    return false;
  }

  // Built before SetUp and gone after TearDown, so that a fixture deriving from this one may still
  // replace single services in its own SetUp.
  TFormServicesRecorder Services;
};
