#pragma once
// The wait cursor while a statement runs. The database layer knows no screen: it calls the core
// services' ShowWaitCursor and RestoreWaitCursor (framework/util/noxCoreServices.h), which the user
// interface sets at start; without them, as in a run without windows, a statement shows nothing.

#include "framework/util/noxCoreServices.h"

// Shows the wait cursor for its lifetime. Nested ones (a transaction's statements inside a
// routine that shows it already) call the services only once, for the outermost.
class TnoxWaitCursor
{
public:
  TnoxWaitCursor()
  {
    if (fDepth++ == 0 && noxCoreServices().ShowWaitCursor)
      noxCoreServices().ShowWaitCursor();
  }
  ~TnoxWaitCursor()
  {
    if (--fDepth == 0 && noxCoreServices().RestoreWaitCursor)
      noxCoreServices().RestoreWaitCursor();
  }
  TnoxWaitCursor(const TnoxWaitCursor&) = delete;
  TnoxWaitCursor& operator=(const TnoxWaitCursor&) = delete;

private:
  // per thread: a second workstation's session in a thread of its own counts apart
  static inline thread_local int fDepth = 0;
};
