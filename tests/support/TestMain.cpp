// Entry of the test programs with windows: a widget application on the offscreen platform, German
// locale, and settings and data folders of its own so that tests never touch the user's.

#include "framework/forms/noxFormServices.h"
#include "support/TestStart.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>

int main(int argc, char** argv)
{
  QTemporaryDir home;
  PrepareTestProcess(home);
  QApplication app(argc, argv);
  NameTestApplication();
  // as the program does at start: the core's warnings and progress in the framework's windows
  InstallCoreWindowServices();

  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
