/*
 * Runs a statement in a read-only transaction and writes its rows to an XLSX file, with a header
 * row on each worksheet and, if wanted, group headings and a footer of formulas. Write walks the
 * query once and decides when a new worksheet begins; TWriter does the cell work and keeps the
 * current sheet, its next free row and the current group. Starting a sheet finishes the one
 * before, and the last must be finished before the workbook is closed. Groups are found by
 * comparing neighbouring rows, so the statement has to sort by the group fields.
 */
#include "framework/export/XLSXExport.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/export/LxwWorkbook.h"
#include "framework/export/XLSXSettings.h"
#include "framework/util/noxMetaTypes.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>
#include <QtCore/QSet>
#include <QtSql/QSqlField>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <xlsxwriter.h>

#include <vector>

namespace {

enum class TColumnKind { Text, Integer, Float, Date, DateTime };

// The kind is taken from the column's type, not from its values, so a column is treated alike in
// every row. Types not listed here are written as text.
TColumnKind KindOf(const QSqlField& field)
{
  if (IsIntegerType(field.metaType().id()))
    return TColumnKind::Integer;
  switch (field.metaType().id()) {
  case QMetaType::Double:
  case QMetaType::Float: return TColumnKind::Float;
  case QMetaType::QDate: return TColumnKind::Date;
  case QMetaType::QDateTime: return TColumnKind::DateTime;
  default: return TColumnKind::Text;
  }
}

QByteArray Utf8(const QString& text)
{
  return text.toUtf8();
}

// Milliseconds go into the fractional seconds: 5 s and 250 ms become 5.25.
lxw_datetime ToLxw(const QDateTime& value)
{
  const QDate d = value.date();
  const QTime t = value.time();
  return lxw_datetime{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
}

// Column letters are a base-26 number without a zero, hence the shift by one at each step. Column
// 0 gives "A". For column 27, c starts at 28: 27 % 26 = 1 gives "B", then c = 27 / 26 = 1 puts "A"
// in front, so the result is "AB".
QString ColumnLetters(int column)
{
  QString letters;
  for (int c = column + 1; c > 0; c = (c - 1) / 26)
    letters.prepend(QChar(u'A' + (c - 1) % 26));
  return letters;
}

// One export run: the formats of the workbook and the state of the worksheet being written.
class TWriter
{
public:
  TWriter(lxw_workbook* book, const TXLSXSettings& settings, const QSqlRecord& record)
      : fBook(book), fSettings(settings), fRecord(record)
  {
    fBold = workbook_add_format(book);
    format_set_bold(fBold);
    fInteger = NumberFormat("0");
    fFloat = NumberFormat(settings.Currency ? "#,##0.00 \"€\"" : "#,##0.00");
    fDate = NumberFormat("dd.mm.yyyy");
    fDateTime = NumberFormat("dd.mm.yyyy hh:mm");
    for (int i = 0; i < record.count(); ++i)
      fKinds.push_back(KindOf(record.field(i)));
  }

  void StartSheet(const QString& wanted)
  {
    FinishSheet();
    QString name = TXLSXExport::WorksheetName(wanted);
    // Excel compares worksheet names without regard to case, so the set holds them in lower case.
    // A second "Nord" becomes "Nord (2)". Cutting to 27 characters leaves room for the four of "
    // (2)" within the limit of 31.
    for (int n = 2; fSheetNames.contains(name.toLower()); ++n)
      name = TXLSXExport::WorksheetName(wanted.left(27) + QStringLiteral(" (%1)").arg(n));
    fSheetNames.insert(name.toLower());
    fSheet = workbook_add_worksheet(fBook, Utf8(name).constData());
    if (!fSheet)
      throw ENoxError(QStringLiteral("Das Arbeitsblatt \"%1\" konnte nicht angelegt werden.").arg(name));
    fSheetName = name;
    fRow = 0;
    for (int i = 0; i < fRecord.count(); ++i)
      worksheet_write_string(fSheet, 0, static_cast<lxw_col_t>(i), Utf8(fRecord.fieldName(i)).constData(),
                             fSettings.AutoFormat ? fBold : nullptr);
    if (fSettings.Col1Width > 0)
      worksheet_set_column(fSheet, 0, 0, fSettings.Col1Width, nullptr);
    fRow = 1;
    fFirstDataRow = 1;
    // Forgetting the group makes the first row of the new sheet write its heading again, even when
    // its value equals the last one of the previous sheet.
    fGroupValue.reset();
  }

  void WriteRow(const QSqlQuery& query)
  {
    if (fSettings.GroupWorksheet)
      StartGroupWhenChanged(query);
    for (int i = 0; i < fRecord.count(); ++i)
      WriteCell(fRow, i, query.value(i));
    ++fRow;
  }

  void FinishSheet()
  {
    if (!fSheet)
      return;
    // Rows count from 0 with the header in row 0, so last is 0 on a sheet without data and at
    // least 1 otherwise.
    const lxw_row_t last = fRow - 1;
    // Only a simple table gets a named range, and only the first sheet with data, since
    // fDefinedTable stays set afterwards. The range includes the header: with 3 columns and 10
    // data rows fRow is 11 and last is 10, which gives $A$1:$C$11.
    if (fSettings.TabelleArt == 0 && !fSettings.TableName.trimmed().isEmpty() && fDefinedTable.isEmpty() && last >= 1) {
      fDefinedTable =
          QStringLiteral("='%1'!$A$1:$%2$%3").arg(fSheetName, ColumnLetters(fRecord.count() - 1)).arg(last + 1);
      workbook_define_name(fBook, Utf8(fSettings.TableName.trimmed()).constData(), Utf8(fDefinedTable).constData());
    }
    if (fSettings.Summen || fSettings.Anzahl)
      WriteFooter(last);
    // Makes a second call do nothing, so StartSheet and Write may both call this without writing a
    // footer twice.
    fSheet = nullptr;
  }

private:
  lxw_format* NumberFormat(const char* pattern)
  {
    lxw_format* format = workbook_add_format(fBook);
    format_set_num_format(format, pattern);
    return format;
  }

  void StartGroupWhenChanged(const QSqlQuery& query)
  {
    const QVariant value = query.value(fSettings.WorksheetGroupField);
    // An empty optional means that no group has begun on this sheet, which differs from a group
    // whose value is null.
    if (fGroupValue && *fGroupValue == value)
      return;
    // The blank row goes between groups only, never above the first.
    if (fGroupValue && fSettings.ExtraFooterRow)
      ++fRow;
    fGroupValue = value;
    worksheet_write_string(fSheet, fRow, 0, Utf8(query.value(fSettings.WorksheetHeaderField).toString()).constData(),
                           fBold);
    ++fRow;
  }

  void WriteCell(lxw_row_t row, int column, const QVariant& value)
  {
    const auto col = static_cast<lxw_col_t>(column);
    // Null leaves the cell blank instead of writing 0 or an empty text, so COUNTA in the footer
    // does not count it.
    if (value.isNull())
      return;
    const bool format = fSettings.AutoFormat;
    switch (fKinds[static_cast<size_t>(column)]) {
    case TColumnKind::Integer:
      worksheet_write_number(fSheet, row, col, value.toDouble(), format ? fInteger : nullptr);
      return;
    case TColumnKind::Float:
      worksheet_write_number(fSheet, row, col, value.toDouble(), format ? fFloat : nullptr);
      return;
    case TColumnKind::Date:
    case TColumnKind::DateTime: {
      lxw_datetime stamp = ToLxw(value.toDateTime());
      lxw_format* dateFormat = fKinds[static_cast<size_t>(column)] == TColumnKind::Date ? fDate : fDateTime;
      // Excel stores a date as a plain number and would show it as one without a date format, so
      // fDate is used even when automatic formatting is off.
      worksheet_write_datetime(fSheet, row, col, &stamp, format ? dateFormat : fDate);
      return;
    }
    case TColumnKind::Text:
      worksheet_write_string(fSheet, row, col, Utf8(value.toString()).constData(), nullptr);
      return;
    }
  }

  void WriteFooter(lxw_row_t last)
  {
    // Cell references count from 1 while rows here count from 0. With 10 data rows last is 10, so
    // the range of the first column is A2:A11 and the formulas land in row 12.
    const lxw_row_t footer = fRow;
    const auto range = [&](int column) -> QString {
      const QString letters = ColumnLetters(column);
      return letters + QString::number(fFirstDataRow + 1) + QLatin1Char(':') + letters + QString::number(last + 1);
    };
    for (int i = 0; i < fRecord.count(); ++i) {
      const TColumnKind kind = fKinds[static_cast<size_t>(i)];
      QString formula;
      // In the first column the count takes precedence over a sum, as a cell holds one formula.
      if (i == 0 && fSettings.Anzahl)
        formula = QStringLiteral("=COUNTA(") + range(i) + QLatin1Char(')');
      else if (fSettings.Summen && (kind == TColumnKind::Integer || kind == TColumnKind::Float))
        formula = QStringLiteral("=SUM(") + range(i) + QLatin1Char(')');
      if (!formula.isEmpty())
        worksheet_write_formula(fSheet, footer, static_cast<lxw_col_t>(i), Utf8(formula).constData(), fBold);
    }
  }

  lxw_workbook* fBook;
  // Held by reference, so the settings must outlive the writer.
  const TXLSXSettings& fSettings;
  QSqlRecord fRecord;
  std::vector<TColumnKind> fKinds;
  lxw_format* fBold = nullptr;
  lxw_format* fInteger = nullptr;
  lxw_format* fFloat = nullptr;
  lxw_format* fDate = nullptr;
  lxw_format* fDateTime = nullptr;
  lxw_worksheet* fSheet = nullptr;
  QString fSheetName;
  QSet<QString> fSheetNames;
  QString fDefinedTable;
  lxw_row_t fRow = 0;
  lxw_row_t fFirstDataRow = 1;
  std::optional<QVariant> fGroupValue;
};

} // namespace

QString TXLSXExport::WorksheetName(const QString& wanted)
{
  static const QRegularExpression invalid(QStringLiteral(R"([\[\]:*?/\\])"));
  QString name = wanted;
  name.replace(invalid, QStringLiteral("_"));
  // Trimming comes before the cut, so leading blanks do not use up any of the 31 characters.
  name = name.trimmed().left(31);
  return name.isEmpty() ? QStringLiteral("Tabelle1") : name;
}

void TXLSXExport::Write(const QString& sql, const TXLSXSettings& settings, const QString& fileName)
{
  // the statement comes from a definition or a user: it may read, never write
  TTransactionScope readOnly(*noxGlobals, TTransactionScope::ReadOnly);
  QSqlQuery query = noxGlobals->Run(sql);
  TLxwWorkbook book(workbook_new(Utf8(fileName).constData()));
  if (!book.Get())
    throw ENoxError(QStringLiteral("Die Datei \"%1\" konnte nicht angelegt werden.").arg(fileName));
  TWriter writer(book.Get(), settings, query.record());
  const bool perGroup = settings.GroupWorksheets && !settings.WorksheetsGroupField.isEmpty();
  // Stays empty until the first row, so that a null group value in that row still starts a
  // worksheet.
  std::optional<QVariant> sheetGroup;
  bool started = false;
  while (query.next()) {
    if (perGroup) {
      const QVariant value = query.value(settings.WorksheetsGroupField);
      if (!sheetGroup || *sheetGroup != value) {
        sheetGroup = value;
        writer.StartSheet(query.value(settings.WorksheetsGroupNameField).toString());
        started = true;
      }
    } else if (!started) {
      writer.StartSheet(settings.WorksheetName);
      started = true;
    }
    writer.WriteRow(query);
  }
  // A statement without rows still yields one worksheet with the column names.
  if (!started)
    writer.StartSheet(settings.WorksheetName);
  writer.FinishSheet();
  // libxlsxwriter writes the file on closing, so a full disk or a locked file shows up only here.
  // Close() has given up the handle by then, and the destructor does not close it again after the
  // throw.
  if (book.Close() != LXW_NO_ERROR)
    throw ENoxError(QStringLiteral("Die Datei \"%1\" konnte nicht geschrieben werden.").arg(fileName));
}
