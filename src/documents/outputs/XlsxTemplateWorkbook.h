#pragma once
// A workbook file used as the start of a spreadsheet export. libxlsxwriter writes new workbooks
// only, so the model is merged into a copy of the template here: the parts of the archive that
// the model does not touch are copied byte for byte.

#include "documents/outputs/SheetModel.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

// The sheet names of the template in workbook order. Raises ENoxError (German) when the file
// cannot be read as a workbook.
QStringList XlsxTemplateSheetNames(const QString& templatefile);

// Writes `outfile` (replacing it only with a complete file) from the template and the model: the
// model's sheets that come from the template are found by name, the others are added after the
// last. Raises ENoxError (German) when the template cannot be handled; nothing is written then.
void SaveXlsxFromTemplate(const TWorkbookModel& model, const QString& templatefile, const QString& outfile);
