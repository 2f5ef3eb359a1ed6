// Entry of the test programs of the platform's parts that draw without widgets (the report engine
// paints and measures fonts, PDF pages are rendered): a GUI application on the offscreen platform.

#include "support/TestStart.h"

#include <QtGui/QGuiApplication>

int main(int argc, char** argv)
{
  return RunTestProgram<QGuiApplication>(argc, argv);
}
