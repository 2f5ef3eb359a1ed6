#pragma once
// What the unattended box-office run needs from the box-office import, which lives in the
// settlement area above the shell. The settlement area fills the member from its install call; the
// program's silent run reaches the import only through it and the area never sees the run.

#include <QtCore/QString>

#include <functional>

// What one import of a box-office file came to.
struct TSilentImportResult
{
  bool Loaded = false;   // the file was read and accepted
  bool Imported = false; // its takings were written
  int Einsaetze = 0;     // the number of engagements the file held data for
};

struct TSilentModeServices
{
  // Imports the box-office file without a progress window: reads it and, when that succeeded,
  // writes its takings. The import reports its own failures into the start-up log. Empty until the
  // box-office import is installed.
  std::function<TSilentImportResult(const QString& fileName)> BoxofficeImport;
};

TSilentModeServices& SilentModeServices();
