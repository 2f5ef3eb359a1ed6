#pragma once
// A workbook file used as the start of a spreadsheet export. libxlsxwriter writes new workbooks
// only, so the model is merged into a copy of the template here: the parts of the archive that
// the model does not touch are copied byte for byte.
//
// What the merger changes: the written sheets' rows (every template cell keeps its format and
// loses its value and formula; the model's cells start from the template cell's format, else the
// row's, else the column's, and get the model's changes as new cell formats appended to the style
// sheet), their column widths, row heights and page header/footer; the sheets the model adds
// (after the last); the model's defined names; the calculation chain is dropped and the workbook
// asks for a full recalculation when it is opened, since formulas are written without results.
// Texts are written as inline strings, so the shared strings stay as the other sheets use them.
// The template's active sheet stays active.
//
// What it refuses (German ENoxError, the out file untouched): no ZIP archive or no workbook in
// it, an encrypted or old binary (XLS) file, Strict Open XML, a part that is no well-formed XML,
// a sheet to write that is missing or is a chart or macro sheet, a sheet name or defined name a
// spreadsheet program would not accept, a cell beyond the sheet or a text longer than a cell, and
// a template that counts its dates from 1904 (the model's day numbers count from 1900).
// Not adjusted: tables, pivot tables, charts or conditional formats over the written rows keep
// their ranges.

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
