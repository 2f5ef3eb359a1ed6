#pragma once
// A workbook as the layout interpreter (TFlexcellData) fills it and one of two writers saves it:
// libxlsxwriter for a new workbook, the template merger for a workbook that starts from a file.
// It holds only what the layout language can say. Rows and columns count from 1, as the sheet
// shows them.
//
// A cell's format is a change applied to the format it starts from: nothing for a new workbook,
// the template cell's own format (else its row's, its column's, the workbook default) when the
// sheet comes from a template file. Unset members leave the start format as it is.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <map>
#include <optional>
#include <variant>
#include <vector>

enum class TSheetBorder { None, Top, Bottom };
enum class TSheetVAlign { Unchanged, Center, Top };

struct TSheetCellFormat
{
  std::optional<QString> NumberFormat; // a number format code, e.g. "#,##0.00\ "€""
  std::optional<QColor> Fill;          // solid fill
  TSheetBorder Border = TSheetBorder::None;
  TSheetVAlign VAlign = TSheetVAlign::Unchanged;
  bool Bold = false;
  std::optional<double> FontSize; // points

  bool IsEmpty() const
  {
    return !NumberFormat && !Fill && Border == TSheetBorder::None && VAlign == TSheetVAlign::Unchanged && !Bold
           && !FontSize;
  }
  bool operator==(const TSheetCellFormat&) const = default;
};

// A formula is kept as its text without the leading "=", placeholders already resolved.
struct TSheetFormula
{
  QString Text;
  bool operator==(const TSheetFormula&) const = default;
};

// Empty (a cell that carries only a format), a number (also a date as its serial day number, with
// a date format), a Boolean, a text, or a formula.
using TSheetValue = std::variant<std::monostate, double, bool, QString, TSheetFormula>;

struct TSheetCell
{
  TSheetValue Value;
  TSheetCellFormat Format;
};

struct TSheet
{
  QString Name;
  // Kept from the template workbook and not written by the layout: the merger copies it as it
  // stands. A sheet of the template that the layout writes has FromTemplate and !Untouched: the
  // merger clears its values and formulas (their formats stay) and writes the model's cells.
  bool FromTemplate = false;
  bool Untouched = false;
  QString PageHeader; // header/footer code syntax ("&L", "&C", "&P" ...); empty = leave as it is
  QString PageFooter;
  std::map<int, std::map<int, TSheetCell>> Rows; // row -> column -> cell
  std::map<int, double> RowHeights;              // points; rows without an entry keep their height
  std::map<int, double> ColumnWidths;            // in characters of the default font

  TSheetCell& Cell(int row, int column) { return Rows[row][column]; }
};

struct TSheetDefinedName
{
  QString Name;        // e.g. "Summe", or the built-in "_xlnm.Print_Titles"
  QString Range;       // without "=": "'Kino'!$A$2:$F$41", "'Kino'!$1:$2"
  int LocalSheet = -1; // index into TWorkbookModel::Sheets; -1 = global to the workbook
  bool Hidden = false;
};

struct TWorkbookModel
{
  std::vector<TSheet> Sheets; // in workbook order
  // Names the layout defines; a name of the template with the same text and scope is replaced,
  // every other name of the template stays.
  std::vector<TSheetDefinedName> DefinedNames;
  int ActiveSheet = 0; // index into Sheets
  // Started from a template: the sheet the template shows first stays so, ActiveSheet is not used.
  bool ActiveFromTemplate = false;

  int SheetIndex(const QString& name) const
  {
    for (size_t i = 0; i < Sheets.size(); ++i)
      if (Sheets[i].Name == name)
        return static_cast<int>(i);
    return -1;
  }
};

// The letters of a sheet column counted from 1: 1 = A, 26 = Z, 27 = AA, 16384 = XFD.
QString SheetColumnLetters(int column);
