// Entry of the test programs of the layers without windows (framework core, the money engines, the
// platform's base): an application without a window system, so that nothing it links may bring Qt's
// drawing along. The core's hooks stay empty, as in a program without windows: warnings go to the
// system log.

#include "support/TestStart.h"

int main(int argc, char** argv)
{
  return RunTestProgram<QCoreApplication>(argc, argv);
}
