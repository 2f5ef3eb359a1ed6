/*
 * Builds a workbook from a TWorkbookModel with libxlsxwriter and puts it in place of the target
 * file. SaveXlsxNewWorkbook checks the target folder, lets WriteBook fill a temporary file there
 * and then renames it. WriteBook adds the sheets, streams their cells in row order, defines the
 * names and closes the book. Only after closing does it reopen the archive to put in what the
 * library could not write: long name ranges and exact number texts. Model rows and columns count
 * from 1, the library's from 0. Failures found here end in Refuse, which throws ENoxError naming
 * the real target, not the temporary file.
 */
#include "documents/outputs/XlsxNewWorkbook.h"

#include "framework/export/LxwWorkbook.h"
#include "framework/util/noxTypes.h"
#include "platform/archive/ZipArchive.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryFile>

#include <xlsxwriter.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

QString FileText(const QString& path)
{
  return QDir::toNativeSeparators(path);
}

// Being noreturn, it lets callers go on without an else branch: code after a failed check can rely
// on the checked value.
[[noreturn]] void Refuse(const QString& outfile, const QString& reason)
{
  throw ENoxError(
      QStringLiteral("Die Arbeitsmappe %1 konnte nicht geschrieben werden: %2").arg(FileText(outfile), reason));
}

QString LxwReason(lxw_error error)
{
  return QString::fromUtf8(lxw_strerror(error));
}

// Row 12, column 28 gives "AB12". The same text appears in messages and as the key by which
// PatchNumbers finds a cell in the sheet's XML, so it must match the library's spelling of
// references.
QString CellText(int row, int column)
{
  return SheetColumnLetters(column) + QString::number(row);
}

// A new workbook that streams: rows go out in order, so each sheet goes to its temporary file
// instead of a cell tree.
lxw_workbook* NewStreamingWorkbook(const QByteArray& path)
{
  lxw_workbook_options options{};
  // In this mode the library keeps only the current row in memory, so a cell of an earlier row can
  // no longer be written. WriteCells must therefore go through the rows in ascending order.
  options.constant_memory = LXW_TRUE;
  return workbook_new_opt(path.constData(), &options);
}

// The workbook's cell formats: one per distinct TSheetCellFormat. Each column remembers the last
// formats it used, so most cells find theirs with one comparison.
class TFormats
{
public:
  explicit TFormats(lxw_workbook* book) : fBook(book) {}

  // Gives the library format for a model format, or null for an empty one, which the library takes
  // as its default. The lookup goes from the column's three recent formats to the list of all
  // formats, and creates one only when both fail. Columns count from 1, so slot 0 of fRecent stays
  // unused.
  lxw_format* For(const TSheetCellFormat& format, int column)
  {
    if (format.IsEmpty())
      return nullptr;
    // New slots start with -1, which marks an unused place and is skipped in the comparison below.
    if (static_cast<size_t>(column) >= fRecent.size())
      fRecent.resize(column + 1, {-1, -1, -1});
    std::array<int, 3>& recent = fRecent[column];
    for (size_t i = 0; i < recent.size(); ++i)
      if (recent[i] >= 0 && fFormats[recent[i]].first == format) {
        // The hit changes places with the front entry, so a run of equal cells matches at the
        // first comparison. With {4, 7, 2} and a hit on 2, the slot becomes {2, 7, 4}.
        std::swap(recent[i], recent[0]);
        return fFormats[recent[0]].second;
      }
    int found = -1;
    for (size_t i = 0; i < fFormats.size() && found < 0; ++i)
      if (fFormats[i].first == format)
        found = static_cast<int>(i);
    if (found < 0) {
      fFormats.emplace_back(format, Make(format));
      found = static_cast<int>(fFormats.size()) - 1;
    }
    // The found format goes to the front and the last entry drops out: {4, 7, 2} with format 9
    // becomes {9, 4, 7}.
    recent = {found, recent[0], recent[1]};
    return fFormats[found].second;
  }

private:
  // The workbook owns the format it returns and frees it on closing, so nothing here deletes it.
  // Each property is set only when the model gives it; otherwise the library's default stays.
  lxw_format* Make(const TSheetCellFormat& format)
  {
    lxw_format* made = workbook_add_format(fBook);
    if (format.NumberFormat)
      format_set_num_format(made, format.NumberFormat->toUtf8().constData());
    if (format.Fill) {
      format_set_pattern(made, LXW_PATTERN_SOLID);
      // The mask removes the top byte, where Qt keeps the alpha value; the library expects plain
      // 0xRRGGBB.
      format_set_bg_color(made, static_cast<lxw_color_t>(format.Fill->rgb() & 0xFFFFFF));
    }
    if (format.Border == TSheetBorder::Top)
      format_set_top(made, LXW_BORDER_THIN);
    else if (format.Border == TSheetBorder::Bottom)
      format_set_bottom(made, LXW_BORDER_THIN);
    if (format.VAlign == TSheetVAlign::Center)
      format_set_align(made, LXW_ALIGN_VERTICAL_CENTER);
    else if (format.VAlign == TSheetVAlign::Top)
      format_set_align(made, LXW_ALIGN_VERTICAL_TOP);
    if (format.Bold)
      format_set_bold(made);
    if (format.FontSize)
      format_set_font_size(made, *format.FontSize);
    return made;
  }

  lxw_workbook* fBook;
  // Entries are only appended, so an index into this list stays valid when the vector grows. That
  // is why fRecent holds indices and not pointers to the pairs.
  std::vector<std::pair<TSheetCellFormat, lxw_format*>> fFormats;
  std::vector<std::array<int, 3>> fRecent;

public:
  TFormats(const TFormats&) = delete;
  TFormats& operator=(const TFormats&) = delete;
};

// Streams one sheet. The rows and the row heights are two lists sorted by row, walked together so
// that each height is set before the first cell of its row goes out.
void WriteCells(lxw_worksheet* sheet, const TSheet& model, TFormats& formats, const QString& outfile)
{
  auto heights = model.RowHeights.begin();
  auto setHeightsBefore = [&](int row) {
    // in streaming mode a row's height must be set before its cells
    for (; heights != model.RowHeights.end() && heights->first <= row; ++heights)
      worksheet_set_row(sheet, static_cast<lxw_row_t>(heights->first - 1), heights->second, nullptr);
  };
  // Declared outside the loop so that the UTF-8 bytes outlive the library call that gets the bare
  // pointer, and the buffer is a single variable for strings and formulas.
  QByteArray text;
  for (const auto& [row, cells] : model.Rows) {
    setHeightsBefore(row);
    const auto r = static_cast<lxw_row_t>(row - 1);
    for (const auto& [column, cell] : cells) {
      const auto c = static_cast<lxw_col_t>(column - 1);
      lxw_format* format = formats.For(cell.Format, column);
      lxw_error error = LXW_NO_ERROR;
      if (const auto* number = std::get_if<double>(&cell.Value)) {
        error = worksheet_write_number(sheet, r, c, *number, format);
      } else if (const auto* flag = std::get_if<bool>(&cell.Value)) {
        error = worksheet_write_boolean(sheet, r, c, *flag ? 1 : 0, format);
      } else if (const auto* string = std::get_if<QString>(&cell.Value)) {
        // An empty text is no string cell: with a format it becomes a blank formatted cell,
        // without one nothing is written at all.
        if (string->isEmpty()) {
          error = format != nullptr ? worksheet_write_blank(sheet, r, c, format) : LXW_NO_ERROR;
        } else {
          text = string->toUtf8();
          error = worksheet_write_string(sheet, r, c, text.constData(), format);
        }
      } else if (const auto* formula = std::get_if<TSheetFormula>(&cell.Value)) {
        // The model holds the formula without its equals sign; the library's call takes it with
        // one.
        text = QByteArray("=") + formula->Text.toUtf8();
        error = worksheet_write_formula(sheet, r, c, text.constData(), format);
      } else if (format != nullptr) {
        // A cell without a value is still written when it has a format, so that borders and fills
        // of empty cells appear.
        error = worksheet_write_blank(sheet, r, c, format);
      }
      if (error != LXW_NO_ERROR)
        Refuse(outfile, QStringLiteral("Zelle %1 des Arbeitsblatts \"%2\": %3")
                            .arg(CellText(row, column), model.Name, LxwReason(error)));
    }
  }
  // Sets the heights that are left, those of rows below the last row with cells; the loop above
  // only reaches heights up to a row it writes.
  setHeightsBefore(INT_MAX);
}

// Names whose range is longer than the library keeps are defined with a stand-in text and put into
// the written workbook afterwards: stand-in and range.
using TLongNames = std::vector<std::pair<QByteArray, QByteArray>>;

// Excel's own limit for the text of a name's range.
constexpr int kMaxNameRange = 8192;

void DefineName(lxw_workbook* book, const TWorkbookModel& model, const TSheetDefinedName& name, TLongNames& longNames,
                const QString& outfile)
{
  // Takes the two row numbers at the end of a range: 'Liste'!$1:$3 gives 1 and 3.
  static const QRegularExpression rows(QStringLiteral(R"(\$(\d+):\$(\d+)$)"));
  if (name.LocalSheet >= static_cast<int>(model.Sheets.size()))
    Refuse(outfile, QStringLiteral("Der Name \"%1\" gehört zu keinem Arbeitsblatt.").arg(name.Name));
  // Print titles are no ordinary name for the library: it writes them itself from the repeated
  // rows of a sheet. They need a sheet, so a negative LocalSheet is refused.
  if (name.Name.compare(QLatin1String("_xlnm.Print_Titles"), Qt::CaseInsensitive) == 0) {
    const QRegularExpressionMatch match = rows.match(name.Range);
    if (!match.hasMatch() || name.LocalSheet < 0)
      Refuse(outfile, QStringLiteral("Die Drucktitel \"%1\" sind keine Zeilen eines Arbeitsblatts.").arg(name.Range));
    lxw_worksheet* sheet =
        workbook_get_worksheet_by_name(book, model.Sheets[name.LocalSheet].Name.toUtf8().constData());
    // The library counts rows from 0, so $1:$3 becomes rows 0 to 2.
    const lxw_error error = worksheet_repeat_rows(sheet, static_cast<lxw_row_t>(match.captured(1).toInt() - 1),
                                                  static_cast<lxw_row_t>(match.captured(2).toInt() - 1));
    if (error != LXW_NO_ERROR)
      Refuse(outfile, QStringLiteral("Drucktitel \"%1\": %2").arg(name.Range, LxwReason(error)));
    return;
  }
  QString scoped = name.Name;
  if (name.LocalSheet >= 0) {
    // the library finds the sheet by the text between the outer quotes and the first "!"
    const QString sheet = model.Sheets.at(name.LocalSheet).Name;
    if (sheet.contains(QLatin1Char('!')))
      Refuse(outfile, QStringLiteral("Der Name \"%1\" kann auf dem Arbeitsblatt \"%2\" nicht angelegt werden, "
                                     "weil dessen Name ein Ausrufezeichen enthält.")
                          .arg(name.Name, sheet));
    scoped = QLatin1Char('\'') + sheet + QStringLiteral("'!") + name.Name;
  }
  // The library's limit counts bytes with the closing zero, hence UTF-8 size and ">=". The sheet
  // prefix counts too, so the same name can fit for the book and be too long for a sheet.
  if (scoped.toUtf8().size() >= LXW_DEFINED_NAME_LENGTH)
    Refuse(outfile, QStringLiteral("Der Name \"%1\" ist zu lang.").arg(name.Name));
  if (name.Range.size() > kMaxNameRange)
    Refuse(outfile, QStringLiteral("Der Name \"%1\" umfasst zu viele Zellbereiche (%2 Zeichen; erlaubt sind %3).")
                        .arg(name.Name)
                        .arg(name.Range.size())
                        .arg(kMaxNameRange));
  QByteArray formula = (QLatin1Char('=') + name.Range).toUtf8();
  if (formula.size() >= LXW_DEFINED_NAME_LENGTH) {
    // The number is taken before the entry is added, so the first long name gets 1, the second 2.
    // The range is escaped here because it later goes into the XML as raw bytes, past the
    // library's own escaping.
    const QByteArray standIn = "MirandolBereich" + QByteArray::number(longNames.size() + 1);
    longNames.emplace_back(standIn, name.Range.toHtmlEscaped().toUtf8());
    formula = "=" + standIn;
  }
  const lxw_error error = workbook_define_name(book, scoped.toUtf8().constData(), formula.constData());
  if (error != LXW_NO_ERROR)
    Refuse(outfile,
           QStringLiteral("Der Name \"%1\" (%2) ist nicht zulässig: %3").arg(name.Name, name.Range, LxwReason(error)));
  if (!name.Hidden)
    return;
  // the library has no call for hidden names; its own list of names carries the mark
  const QByteArray plain = name.Name.toUtf8();
  lxw_defined_name* entry = nullptr;
  TAILQ_FOREACH(entry, book->defined_names, list_pointers)
  {
    // The same name may exist for the book and for several sheets, so the sheet index must match
    // as well; -1 stands for the whole book.
    if (qstricmp(entry->name, plain.constData()) == 0 && entry->index == (name.LocalSheet >= 0 ? name.LocalSheet : -1))
      entry->hidden = LXW_TRUE;
  }
}

// Reads the written workbook's entries and writes them again, each after `patch` has seen it: the
// few things the library cannot write are put right in its output.
void RewriteEntries(const QString& path, const QString& outfile,
                    const std::function<void(const QString& entry, QByteArray& bytes)>& patch)
{
  // All entries are held in memory before the writer opens, because it writes to the path they are
  // read from. The inner block ends the reader's life first. Archive errors become the same
  // ENoxError as other failures.
  try {
    std::vector<std::pair<QString, QByteArray>> entries;
    {
      const TZipReader reader(path);
      for (const QString& entry : reader.Names())
        entries.emplace_back(entry, reader.Read(entry));
    }
    TZipWriter writer(path);
    for (auto& [entry, bytes] : entries) {
      patch(entry, bytes);
      writer.Add(entry, bytes);
    }
    writer.Commit();
  } catch (const EZipError& error) {
    Refuse(outfile, error.Message());
  }
}

// Puts the long ranges in place of their stand-ins in the written workbook.
void PatchLongNames(const QString& path, const TLongNames& longNames, const QString& outfile)
{
  static const QString book = QStringLiteral("xl/workbook.xml");
  RewriteEntries(path, outfile, [&](const QString& entry, QByteArray& bytes) {
    if (entry != book)
      return;
    for (const auto& [standIn, range] : longNames) {
      const QByteArray marked = ">" + standIn + "<";
      if (!bytes.contains(marked))
        Refuse(outfile, QStringLiteral("Der Bereich eines langen Namens fehlt in der Arbeitsmappe."));
      bytes.replace(marked, QByteArray(">" + range + "<"));
    }
  });
}

// A number as the workbook should hold it: the shortest text that reads back as the same double.
// The library writes 16 significant digits, which turns 688.06 into 688.0599999999999; the cells
// where the two differ are put right in the written workbook afterwards.
QByteArray ExactNumberText(double value)
{
  return QString::number(value, 'g', QLocale::FloatingPointShortest).toUtf8();
}

// Repeats the library's own formatting so that the two texts can be compared. snprintf follows the
// C locale, which may use a decimal comma, so a comma is turned into a point.
QByteArray LibraryNumberText(double value)
{
  std::array<char, 64> text{};
  std::snprintf(text.data(), text.size(), "%.16G", value);
  return QByteArray(text.data()).replace(',', '.');
}

// The number cells of one sheet whose value the library writes inexactly: cell name and exact text,
// in the order the sheet's XML holds them (rows, then columns).
using TNumberFixes = std::vector<std::pair<QByteArray, QByteArray>>;

// The comparison is between texts, not values. 0.5 gives "0.5" both ways and needs no fix; 0.1 +
// 0.2 gives 0.30000000000000004 against 0.3 and does. 1e+20 against 1E+20 also counts as
// different, which costs a replacement but changes no value.
TNumberFixes InexactNumbers(const TSheet& model)
{
  TNumberFixes fixes;
  for (const auto& [row, cells] : model.Rows)
    for (const auto& [column, cell] : cells)
      if (const auto* number = std::get_if<double>(&cell.Value)) {
        QByteArray exact = ExactNumberText(*number);
        if (exact != LibraryNumberText(*number))
          fixes.emplace_back(CellText(row, column).toUtf8(), std::move(exact));
      }
  return fixes;
}

// Puts the exact texts into the sheets' XML (xl/worksheets/sheetN.xml, N the sheet's position).
void PatchNumbers(const QString& path, const std::vector<TNumberFixes>& fixes, const QString& outfile)
{
  RewriteEntries(path, outfile, [&](const QString& entry, QByteArray& bytes) {
    for (size_t i = 0; i < fixes.size(); ++i) {
      if (fixes[i].empty() || entry != QStringLiteral("xl/worksheets/sheet%1.xml").arg(i + 1))
        continue;
      QByteArray patched;
      patched.reserve(bytes.size());
      // Everything before this position is already copied. The search only moves forward, so the
      // fixes must stand in the order of the cells in the XML; one out of order would not be found
      // and would end in the refusal below.
      qsizetype from = 0;
      for (const auto& [cell, exact] : fixes[i]) {
        // The closing quote belongs to the search text, so that A1 does not match A10.
        const qsizetype at = bytes.indexOf(QByteArray("<c r=\"" + cell + "\""), from);
        const qsizetype value = at < 0 ? -1 : bytes.indexOf("<v>", at);
        const qsizetype end = value < 0 ? -1 : bytes.indexOf("</v>", value);
        if (end < 0)
          Refuse(outfile,
                 QStringLiteral("Die Zahl der Zelle %1 fehlt in der Arbeitsmappe.").arg(QString::fromUtf8(cell)));
        // Copies up to and including the three characters of "<v>", then the exact text.
        // Continuing at "</v>" leaves out the library's digits.
        patched += bytes.mid(from, value + 3 - from);
        patched += exact;
        from = end;
      }
      patched += bytes.mid(from);
      bytes = std::move(patched);
    }
  });
}

void WriteBook(const TWorkbookModel& model, const QString& path, const QString& outfile)
{
  TLxwWorkbook book(NewStreamingWorkbook(QFile::encodeName(path)));
  if (book.Get() == nullptr)
    Refuse(outfile, QStringLiteral("Die Datei ließ sich nicht anlegen."));
  TFormats formats(book.Get());
  std::vector<lxw_worksheet*> sheets;
  // All sheets are added before any is filled, so sheets[i] belongs to model.Sheets[i] in the
  // loops below.
  for (const TSheet& each : model.Sheets) {
    lxw_worksheet* sheet = workbook_add_worksheet(book.Get(), each.Name.toUtf8().constData());
    if (sheet == nullptr)
      Refuse(outfile,
             QStringLiteral("\"%1\" ist als Name eines Arbeitsblatts nicht zulässig oder doppelt.").arg(each.Name));
    sheets.push_back(sheet);
  }
  for (size_t i = 0; i < model.Sheets.size(); ++i) {
    const TSheet& sheetModel = model.Sheets[i];
    lxw_worksheet* sheet = sheets[i];
    if (!sheetModel.PageHeader.isEmpty() && worksheet_set_header(sheet, sheetModel.PageHeader.toUtf8().constData()))
      Refuse(
          outfile,
          QStringLiteral("Die Kopfzeile des Arbeitsblatts \"%1\" ist zu lang oder fehlerhaft.").arg(sheetModel.Name));
    if (!sheetModel.PageFooter.isEmpty() && worksheet_set_footer(sheet, sheetModel.PageFooter.toUtf8().constData()))
      Refuse(outfile,
             QStringLiteral("Die Fußzeile des Arbeitsblatts \"%1\" ist zu lang oder fehlerhaft.").arg(sheetModel.Name));
    for (const auto& [column, width] : sheetModel.ColumnWidths)
      worksheet_set_column(sheet, static_cast<lxw_col_t>(column - 1), static_cast<lxw_col_t>(column - 1), width,
                           nullptr);
    WriteCells(sheet, sheetModel, formats, outfile);
  }
  TLongNames longNames;
  for (const TSheetDefinedName& name : model.DefinedNames)
    DefineName(book.Get(), model, name, longNames, outfile);
  // An index outside the sheets is passed over, and the library's default, the first sheet, stays
  // active.
  if (model.ActiveSheet >= 0 && model.ActiveSheet < static_cast<int>(sheets.size()))
    worksheet_activate(sheets[model.ActiveSheet]);
  // Closing writes the archive. Both patches work on the finished file and so must come after it.
  const lxw_error error = book.Close();
  if (error != LXW_NO_ERROR)
    Refuse(outfile, LxwReason(error));
  if (!longNames.empty())
    PatchLongNames(path, longNames, outfile);
  std::vector<TNumberFixes> fixes;
  bool inexact = false;
  for (const TSheet& sheetModel : model.Sheets) {
    // A sheet without fixes still gets its empty entry, because PatchNumbers derives the sheet's
    // file name from the position in this list.
    fixes.push_back(InexactNumbers(sheetModel));
    inexact = inexact || !fixes.back().empty();
  }
  // Skipped when no number differs, since a patch reads and writes the whole archive again.
  if (inexact)
    PatchNumbers(path, fixes, outfile);
}

} // namespace

void SaveXlsxNewWorkbook(const TWorkbookModel& model, const QString& outfile)
{
  if (model.Sheets.empty())
    Refuse(outfile, QStringLiteral("Die Arbeitsmappe hat kein Arbeitsblatt."));
  const QFileInfo target(outfile);
  if (!target.absoluteDir().exists())
    Refuse(outfile, QStringLiteral("Den Ordner %1 gibt es nicht.").arg(FileText(target.absolutePath())));
  // the finished file replaces the target in one step; until then the target stays as it was
  QTemporaryFile temporary(
      target.absoluteDir().filePath(QStringLiteral(".~") + target.fileName() + QStringLiteral(".XXXXXX")));
  if (!temporary.open())
    Refuse(outfile, temporary.errorString());
  // Opening created the file and fixed its name; closing keeps it, so the library can write to
  // that name. If anything below throws, the object's destructor removes the file.
  temporary.close();
  WriteBook(model, temporary.fileName(), outfile);
  // a temporary file is private to its owner; the workbook is an ordinary file of the folder
  QFile::setPermissions(temporary.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                  | QFileDevice::ReadOther);
  // std::rename is used because QFile::rename refuses a target that exists. The temporary file
  // lies in the target's folder, so the rename stays within one file system.
  if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(outfile).constData()) != 0)
    Refuse(outfile, QString::fromLocal8Bit(std::strerror(errno)));
  // After the rename the file lives under the target name, so there is nothing left to remove
  // under the temporary one.
  temporary.setAutoRemove(false);
}
