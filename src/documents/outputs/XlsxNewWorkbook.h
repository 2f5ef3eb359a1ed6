#pragma once
// Saves a workbook model as a new workbook through libxlsxwriter: one cell format per distinct
// TSheetCellFormat, names (local, hidden), print titles, page header and footer, row heights and
// column widths.

#include "documents/outputs/SheetModel.h"

#include <QtCore/QString>

// Writes `outfile`: first to a temporary file in the same folder, renamed over the target only
// when complete, so a failure never leaves a partial file under the target name nor removes the
// file that was there. Raises ENoxError (German) with the reason.
void SaveXlsxNewWorkbook(const TWorkbookModel& model, const QString& outfile);
