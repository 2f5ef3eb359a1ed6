/*
 * Sends every noxExit call through one replaceable function object that starts out as DefaultExit.
 */
#include "framework/util/noxExit.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QThread>

#include <cstdio>
#include <cstdlib>

namespace {

void DefaultExit(int code)
{
  QCoreApplication* app = QCoreApplication::instance();
  // Without a running loop QCoreApplication::exit would have no effect, so the process then ends
  // directly, after open output streams are flushed.
  if (app && app->thread()->loopLevel() > 0) {
    QCoreApplication::exit(code);
    return;
  }
  std::fflush(nullptr);
  std::exit(code);
}

std::function<void(int)>& ExitRoutine()
{
  static std::function<void(int)> routine = DefaultExit;
  return routine;
}

} // namespace

void noxExit(int code)
{
  ExitRoutine()(code);
}

void SetExitRoutine(std::function<void(int)> routine)
{
  ExitRoutine() = routine ? std::move(routine) : std::function<void(int)>(DefaultExit);
}
