#pragma once
// What the framework's core (util, db, cache, script: no widgets) needs from the window layer: a
// warning box, a progress window and the wait cursor while a statement runs. The window layer fills
// them at program start (InstallCoreWindowServices in forms/noxFormServices.h); until it does, a
// warning goes to the system log, work runs without a progress window and statements show nothing.

#include <QtCore/QString>

#include <functional>

// A progress display: `done` of `total` steps.
using TnoxProgress = std::function<void(int done, int total)>;

struct TnoxCoreServices
{
  // A warning to the user under the program's name.
  std::function<void(const QString& text)> ShowWarning;
  // Runs the work with a progress window shown; the work reports its steps to the progress given.
  std::function<void(const std::function<void(const TnoxProgress& progress)>& work)> WithProgressWindow;
  // Called before the outermost statement of a nest runs, and after it ended (also by an error).
  std::function<void()> ShowWaitCursor;
  std::function<void()> RestoreWaitCursor;
};

// The services in use; members are empty until the window layer sets them.
TnoxCoreServices& noxCoreServices();
// Empties them again.
void ResetCoreServices();
