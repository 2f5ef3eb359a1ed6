// Entry of the test programs of the layers without windows (platform, framework core): an
// application that draws (the report engine paints and measures fonts) but has no widgets. The
// core's hooks stay empty, as in a program without windows: warnings go to the system log.

#include "support/TestStart.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>

int main(int argc, char** argv)
{
  QTemporaryDir home;
  PrepareTestProcess(home);
  QGuiApplication app(argc, argv);
  NameTestApplication();

  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
