/*
 * Prefixes relative paths with the source root compiled in.
 */
#include "support/TestPaths.h"

QString TestSupportDir()
{
  return SourcePath(QStringLiteral("tests/support"));
}

QString SourcePath(const QString& relative)
{
  // The macro must be a string literal to join "/".
  return QStringLiteral(MIRANDOL_SOURCE_DIR "/") + relative;
}
