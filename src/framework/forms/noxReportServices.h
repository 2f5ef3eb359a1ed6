#pragma once
// What the report dialogs need from the query engine and the documents subsystem: running a stored
// definition to an output file, exporting a definition with a replaced statement, appending one PDF
// to another and showing or opening the result. The documents subsystem installs these at start;
// while ExecRADO is missing the report dialogs say that printing is not yet available.

#include <QtCore/QString>

#include <functional>

struct TnoxReportServices
{
  // Runs definition `id` for the condition; returns the path of the PDF it wrote. Raises on error.
  std::function<QString(int id, const QString& title, const QString& subtitle, const QString& where)> ExecRADO;
  // The statement of definition `id` without its context (for the dialogs' custom hook).
  std::function<QString(int id)> DefinitionSQL;
  // Exports definition `id` with the given statement in place of its own; returns the output path.
  std::function<QString(int id, const QString& title, const QString& subtitle, const QString& sql)> ExportDefinition;
  // Appends `source` to `target`; false when that failed.
  std::function<bool(const QString& target, const QString& source)> AppendPDF;
  std::function<void(const QString& path)> ShowPDF;
  // Opens a spreadsheet or XML output with the desktop's program for it.
  std::function<void(const QString& path)> OpenFile;
};

// The services in use; members are empty until the documents subsystem sets them.
TnoxReportServices& noxReportServices();
