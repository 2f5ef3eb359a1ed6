// The xlsx cases of bench_outputs (see bench_outputs.cpp): 100,000 rows of 10 columns with a caption
// row and a sum row, once through the layout writer (layout interpreted, workbook model, widths
// estimated, formats shared) and once written with libxlsxwriter directly, the same cells with the
// same formats and options.

#include "BenchDatabase.h"
#include "OutputsBench.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/FlexcellDataUnit.h"

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <xlsxwriter.h>

#include <array>

namespace {

// One column of the bench rows: its caption, field and number format; sums under the numbers.
struct TColumn
{
  // Serves as caption and as the layout's field name; WriteDirect uses it only for the caption and
  // reads values by position.
  const char* Field;
  const char* Format; // nullptr: none
  bool Sum;
};

// The order must match OutputFields(), because WriteDirect takes record.value(c) for column c. A
// swapped entry would put a value under the wrong caption and format.
const std::array<TColumn, 10> kColumns = {{
    {"EinsatzID", "#,##0", false},
    {"Titel", "@", false},
    {"Anteil", "#,##0.0####", false},
    {"TerminVon", "DD.MM.YYYY", false},
    {"Geaendert", "DD.MM.YYYY hh:mm:ss", false},
    {"Betrag", "#,##0.0####", true},
    {"Abgerechnet", nullptr, false},
    {"Notiz", "@", false},
    {"Besucher", "#,##0", true},
    {"Ort", "@", false},
}};

// Builds caption, data and sum cells in one pass, so the three rows have equally many cells.
// Columns without a sum still get an empty cell; without it the sums of Betrag (sixth) and
// Besucher (ninth) would slide left.
QString BenchLayout()
{
  QString header;
  QString data;
  QString footer;
  for (const TColumn& column : kColumns) {
    const QString field = QString::fromLatin1(column.Field);
    header += QStringLiteral("<cell text=\"%1\"/>").arg(field);
    data += QStringLiteral("<cell field=\"%1\"/>").arg(field);
    footer += column.Sum ? QStringLiteral("<cell formula=\"SUM([#above])\"/>") : QStringLiteral("<cell/>");
  }
  return QStringLiteral("<template><workbook><worksheets><worksheet><name>Einsätze</name>"
                        "<header><rows><row style=\"h3\"><cells>%1</cells></row></rows></header>"
                        "<data><rows><row><cells>%2</cells></row></rows></data>"
                        "<footer><rows><row style=\"h3\"><cells>%3</cells></row></rows></footer>"
                        "</worksheet></worksheets></workbook></template>")
      .arg(header, data, footer);
}

void BM_XlsxLayoutWriter(benchmark::State& state)
{
  // Filled before the loop, so making the rows is not timed.
  FillExportRows();
  const QString layout = BenchLayout();
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("einsaetze.xlsx"));
  for (auto _ : state)
    TFlexcellData().ExportXLSX(layout, file, QString());
  // Read while the temporary folder still exists; its destructor deletes the file.
  state.counters["Bytes"] = double(QFile(file).size());
  TGRIMData::Instance().RADOExportQuery().Close();
}

// Day zero of spreadsheet date serials: 2026-01-01 minus this day gives 46023.
const qint64 kSerialZero = QDate(1899, 12, 30).toJulianDay();

// Writes strictly row by row from top to bottom, which constant_memory requires: the library keeps
// only the current row, so a cell for an earlier row would be lost.
void WriteDirect(const QString& file)
{
  const TGRIMExportRows& rows = TGRIMData::Instance().RADOExportQuery();
  lxw_workbook_options options{};
  options.constant_memory = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(QFile::encodeName(file).constData(), &options);
  lxw_worksheet* sheet = workbook_add_worksheet(book, "Einsätze");
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);
  // The braces set every pointer to null, so a column without a number format is written with the
  // default format.
  std::array<lxw_format*, kColumns.size()> formats{};
  for (size_t c = 0; c < kColumns.size(); ++c) {
    if (kColumns[c].Format == nullptr)
      continue;
    // One format per column, made once and shared by all its cells.
    formats[c] = workbook_add_format(book);
    format_set_num_format(formats[c], kColumns[c].Format);
  }
  for (size_t c = 0; c < kColumns.size(); ++c) {
    worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), 14, nullptr);
    worksheet_write_string(sheet, 0, lxw_col_t(c), kColumns[c].Field, bold);
  }
  // Rows count from 0 here: row 0 holds the captions, and after the loop row is the one for the
  // sums.
  lxw_row_t row = 1;
  QByteArray text;
  for (const QSqlRecord& record : rows.Rows) {
    for (size_t c = 0; c < kColumns.size(); ++c) {
      const QVariant value = record.value(int(c));
      const auto column = lxw_col_t(c);
      // The value's type decides, not the column. Int, LongLong and Double share the default
      // branch; a double holds the whole numbers here exactly, the largest being 99,999,000.
      switch (value.typeId()) {
      case QMetaType::QString:
        text = value.toString().toUtf8();
        worksheet_write_string(sheet, row, column, text.constData(), formats[c]);
        break;
      case QMetaType::QDate:
        worksheet_write_number(sheet, row, column, double(value.toDate().toJulianDay() - kSerialZero), formats[c]);
        break;
      case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        // The time is a fraction of a day: 14:05:00 is 50,700,000 ms, divided by 86,400,000 about
        // 0.5868.
        worksheet_write_number(sheet, row, column,
                               double(moment.date().toJulianDay() - kSerialZero)
                                   + moment.time().msecsSinceStartOfDay() / 86400000.0,
                               formats[c]);
        break;
      }
      case QMetaType::Bool: worksheet_write_boolean(sheet, row, column, value.toBool(), formats[c]); break;
      default: worksheet_write_number(sheet, row, column, value.toDouble(), formats[c]);
      }
    }
    ++row;
  }
  for (size_t c = 0; c < kColumns.size(); ++c) {
    if (!kColumns[c].Sum) {
      // The library skips a blank cell that has no format, so bold is what gets it written.
      worksheet_write_blank(sheet, row, lxw_col_t(c), bold);
      continue;
    }
    // One letter is enough up to 26 columns; here index 5 gives F and index 8 gives I.
    const QString letter = QChar(u'A' + int(c));
    // Formula rows count from 1 and the captions take row 1, so 100,000 rows give
    // =SUM(F2:F100001).
    const QByteArray formula = QStringLiteral("=SUM(%1%2:%1%3)").arg(letter).arg(2).arg(rows.Rows.size() + 1).toUtf8();
    worksheet_write_formula(sheet, row, lxw_col_t(c), formula.constData(), bold);
  }
  // Assembles the file and frees the book with its sheet and formats; no pointer from it may be
  // used afterwards.
  workbook_close(book);
}

void BM_XlsxDirect(benchmark::State& state)
{
  FillExportRows();
  QTemporaryDir folder;
  const QString file = folder.filePath(QStringLiteral("einsaetze.xlsx"));
  for (auto _ : state)
    WriteDirect(file);
  state.counters["Bytes"] = double(QFile(file).size());
  TGRIMData::Instance().RADOExportQuery().Close();
}

} // namespace

BENCHMARK(BM_XlsxLayoutWriter)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxDirect)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
