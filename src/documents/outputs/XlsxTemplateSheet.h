#pragma once
// One worksheet part of a template workbook rewritten from a model sheet: its cells keep their
// formats but lose their values and formulas, the model's cells are written over them, and the
// model's row heights, column widths and page header/footer replace the template's. Everything
// else of the part (views, merged cells, print setup, drawings ...) is copied as it stands.

#include "documents/outputs/SheetModel.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

class TXlsxTemplateStyles;

// Raises ENoxError (German) for what a spreadsheet program would refuse the whole file for: a
// row or column outside a sheet, a text longer than a cell holds. Cutting would lose data.
void CheckXlsxSheetCells(const TSheet& sheet);

// `part` is the template's worksheet, empty for a sheet the model adds; the caller has checked the
// sheet's cells (CheckXlsxSheetCells). Raises ENoxError (German,
// naming `partName`) when the part is no well-formed worksheet.
QByteArray WriteXlsxTemplateSheet(const QByteArray& part, const QString& partName, const TSheet& sheet,
                                  TXlsxTemplateStyles& styles);

// A column width in characters as the file stores it: with the cell padding of the default font
// added, the same value libxlsxwriter writes for new workbooks.
double XlsxColumnWidth(double characters);
