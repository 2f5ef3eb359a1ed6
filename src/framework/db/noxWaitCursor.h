#pragma once
// The wait cursor while a statement runs. The database layer knows no screen: the user interface
// sets the two routines at start (InstallWaitCursor in framework/forms); without them, as in a
// run without windows, a statement shows nothing.

#include <functional>

struct TnoxWaitCursorHooks
{
  // Called before the outermost statement of a nest runs, and after it ended (also by an error).
  std::function<void()> Show;
  std::function<void()> Restore;
};

inline TnoxWaitCursorHooks noxWaitCursorHooks;

// Shows the wait cursor for its lifetime. Nested ones (a transaction's statements inside a
// routine that shows it already) call the hooks only once, for the outermost.
class TnoxWaitCursor
{
public:
  TnoxWaitCursor()
  {
    if (fDepth++ == 0 && noxWaitCursorHooks.Show)
      noxWaitCursorHooks.Show();
  }
  ~TnoxWaitCursor()
  {
    if (--fDepth == 0 && noxWaitCursorHooks.Restore)
      noxWaitCursorHooks.Restore();
  }
  TnoxWaitCursor(const TnoxWaitCursor&) = delete;
  TnoxWaitCursor& operator=(const TnoxWaitCursor&) = delete;

private:
  // per thread: a second workstation's session in a thread of its own counts apart
  static inline thread_local int fDepth = 0;
};
