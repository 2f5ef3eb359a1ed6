// Entry of the test programs with windows: a widget application on the offscreen platform, German
// locale, and settings and data folders of its own so that tests never touch the user's.

#include "framework/forms/noxFormServices.h"
#include "support/TestStart.h"

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
  // as the program does at start: the core's warnings and progress in the framework's windows
  return RunTestProgram<QApplication>(argc, argv, [] { InstallCoreWindowServices(); });
}
