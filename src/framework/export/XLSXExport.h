#pragma once
// Writes the rows of a statement into an XLSX workbook as the settings of the wizard "XLSX erstellen"
// ask: header row, automatic formats, sums and count footer, width of the first column, one worksheet
// per group or groups with header lines on one worksheet. The statement runs read-only.

#include <QtCore/QString>

struct TXLSXSettings;

class TXLSXExport
{
public:
  // Raises ENoxError (German text) when the file cannot be written, ENoxDatabaseError for the query.
  static void Write(const QString& sql, const TXLSXSettings& settings, const QString& fileName);
  // A name Excel accepts for a worksheet: no []:*?/\, at most 31 characters, never empty.
  static QString WorksheetName(const QString& wanted);
};
