#pragma once
// What the framework's core (util, db, cache, script: no widgets) needs from the window layer: a
// warning box and a progress window. The window layer fills them at program start
// (InstallCoreWindowServices in forms/noxFormServices.h); until it does, a warning goes to the
// system log and work runs without a progress window.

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
};

// The services in use; members are empty until the window layer sets them.
TnoxCoreServices& noxCoreServices();
// Empties them again.
void ResetCoreServices();
