/*
 * Returns the program's path, fixed at compile time by the macro MIRANDOL_PROGRAM.
 */
#include "BuiltProgram.h"

QString BuiltProgram()
{
  return QStringLiteral(MIRANDOL_PROGRAM);
}
