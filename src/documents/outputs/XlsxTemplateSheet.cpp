/*
 * Merges a model sheet into the worksheet XML of a template and returns the new XML.
 * WriteXlsxTemplateSheet reads the part twice: ScanSheet first collects the rows, cell formats and
 * column ranges, then a second pass copies the part token by token. At the dimension, columns, row
 * data and header/footer it lets TSheetWriter write merged content instead. Template cells keep
 * their format but lose their value unless the model supplies one. CheckXlsxSheetCells tests a
 * model sheet against the limits of a worksheet and is a separate call that the writing does not
 * make itself.
 */
#include "documents/outputs/XlsxTemplateSheet.h"

#include "documents/outputs/XlsxTemplateStyles.h"
#include "documents/outputs/XlsxXmlTree.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QLocale>
#include <QtCore/QXmlStreamReader>
#include <QtCore/QXmlStreamWriter>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>

namespace {

// A sheet the model adds starts as the sheet a spreadsheet program makes for a new workbook.
const char* const kNewSheet =
    R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<dimension ref="A1"/><sheetViews><sheetView workbookViewId="0"/></sheetViews>)"
    R"(<sheetFormatPr defaultRowHeight="15"/><sheetData/>)"
    R"(<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/></worksheet>)";

// The children of a worksheet that the schema puts after headerFooter: a new headerFooter goes
// before the first of them.
const QStringView kAfterHeaderFooter[] = {
    u"rowBreaks", u"colBreaks",       u"customProperties", u"cellWatches", u"ignoredErrors",   u"smartTags",
    u"drawing",   u"legacyDrawing",   u"legacyDrawingHF",  u"drawingHF",   u"picture",         u"oleObjects",
    u"controls",  u"webPublishItems", u"tableParts",       u"extLst",      u"AlternateContent"};

using TAttributes = std::vector<std::pair<QString, QString>>;

// What survives of a template row: its attributes, its format and the format of each cell. Cell
// values are not collected, which is how old contents vanish from the result.
struct TTemplateRow
{
  TAttributes Attributes;   // without r and spans
  int Style = -1;           // the row's own format (customFormat), -1 = none
  std::map<int, int> Cells; // column -> the cell's format
};

// One col element: the columns Min to Max, both included and counted from 1, share its attributes.
struct TColumnRange
{
  int Min = 0;
  int Max = 0;
  TAttributes Attributes; // without min and max
};

// The result of the first pass. TSheetWriter keeps a reference to it, so it must outlive the
// writer.
struct TSheetScan
{
  std::map<int, TTemplateRow> Rows;
  std::vector<TColumnRange> Columns;
  bool HasSheetData = false;
};

// A part may bind the spreadsheet namespace to a prefix: "x:row" gives "row", and a name without a
// colon comes back unchanged.
QStringView Local(QStringView qualifiedName)
{
  const qsizetype colon = qualifiedName.indexOf(QLatin1Char(':'));
  return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

// "AB12" -> column 28, row 12; false for anything else.
bool ParseCellReference(QStringView reference, int& row, int& column)
{
  // Letters are digits of base 26 from A = 1: "AB" gives 1, then 1 * 26 + 2 = 28. The bound in the
  // loop stops a long run of letters before the number overflows. Lower case and "$" are not
  // accepted, so "$A$1" fails with no letter read. Row and column are overwritten even when the
  // result is false.
  qsizetype i = 0;
  column = 0;
  while (i < reference.size() && reference[i] >= u'A' && reference[i] <= u'Z' && column <= 16384)
    column = column * 26 + (reference[i++].unicode() - u'A' + 1);
  bool ok = false;
  row = reference.mid(i).toInt(&ok);
  return i > 0 && ok && row > 0 && column > 0 && column <= 16384;
}

// Compares the names as written, prefix included, so an attribute with a namespace prefix is kept
// even when its local part is in the list.
TAttributes AttributesWithout(const QXmlStreamAttributes& attributes, std::initializer_list<QStringView> left)
{
  TAttributes kept;
  for (const QXmlStreamAttribute& attribute : attributes)
    if (std::find(left.begin(), left.end(), attribute.qualifiedName()) == left.end())
      kept.emplace_back(attribute.qualifiedName().toString(), attribute.value().toString());
  return kept;
}

// Copies a token with its names as written: QXmlStreamWriter::writeCurrentToken drops the
// prefixes of a reader that does not process namespaces.
void CopyToken(const QXmlStreamReader& reader, QXmlStreamWriter& writer)
{
  // Start and end of the document fall to the default branch, because the caller writes its own
  // declaration.
  switch (reader.tokenType()) {
  case QXmlStreamReader::StartElement:
    writer.writeStartElement(reader.qualifiedName().toString());
    for (const QXmlStreamAttribute& attribute : reader.attributes())
      writer.writeAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
    break;
  case QXmlStreamReader::EndElement: writer.writeEndElement(); break;
  case QXmlStreamReader::Characters:
    if (reader.isCDATA())
      writer.writeCDATA(reader.text().toString());
    else
      writer.writeCharacters(reader.text().toString());
    break;
  case QXmlStreamReader::Comment: writer.writeComment(reader.text().toString()); break;
  case QXmlStreamReader::ProcessingInstruction:
    writer.writeProcessingInstruction(reader.processingInstructionTarget().toString(),
                                      reader.processingInstructionData().toString());
    break;
  default: break;
  }
}

[[noreturn]] void ThrowXmlError(const QXmlStreamReader& reader, const QString& partName)
{
  throw ENoxError(QStringLiteral("Der Teil %1 der Arbeitsmappe ist kein gültiges XML: %2 (Zeile %3, Spalte %4)")
                      .arg(partName, reader.errorString())
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber()));
}

// XML Schema allows both spellings of a true boolean, and templates may hold either.
bool IsTrue(QStringView value)
{
  return value == u"1" || value == u"true";
}

// The first pass: what the template's rows, cells and columns hold, so that the second pass can
// write the merged rows where the part has them.
TSheetScan ScanSheet(const QByteArray& part, const QString& partName)
{
  TSheetScan scan;
  QXmlStreamReader reader(part);
  // With namespace processing off, prefixes and xmlns declarations arrive as ordinary names and
  // attributes, so they can be copied unchanged.
  reader.setNamespaceProcessing(false);
  // The depth counts open elements: 1 is the worksheet, 2 its children, 3 a row or col, 4 a cell.
  // Elements are recognised by depth and section together, so a "row" elsewhere in the part is not
  // taken for a sheet row.
  int depth = 0;
  QStringView section; // the child of the worksheet being read
  int row = 0;
  int column = 0;
  TTemplateRow* current = nullptr;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    // A document type definition is refused in this first pass, so the second pass, over the same
    // bytes, does not meet one.
    if (token == QXmlStreamReader::DTD)
      throw ENoxError(QStringLiteral("Der Teil %1 der Arbeitsmappe enthält eine Dokumenttypdefinition.").arg(partName));
    if (token == QXmlStreamReader::EndElement) {
      --depth;
      continue;
    }
    if (token != QXmlStreamReader::StartElement)
      continue;
    ++depth;
    const QStringView name = Local(reader.qualifiedName());
    const QXmlStreamAttributes attributes = reader.attributes();
    if (depth == 1) {
      if (name != u"worksheet")
        throw ENoxError(QStringLiteral("Der Teil %1 der Arbeitsmappe ist kein Tabellenblatt.").arg(partName));
    } else if (depth == 2) {
      // Set anew at each child of the worksheet, which also ends the section before it. The view
      // points to a literal and so stays valid while the reader moves on.
      section = name == u"sheetData" ? u"sheetData" : name == u"cols" ? u"cols" : u"";
      scan.HasSheetData = scan.HasSheetData || name == u"sheetData";
    } else if (depth == 3 && section == u"cols" && name == u"col") {
      TColumnRange range;
      range.Min = attributes.value(QStringLiteral("min")).toInt();
      range.Max = attributes.value(QStringLiteral("max")).toInt();
      range.Attributes = AttributesWithout(attributes, {u"min", u"max"});
      // A missing or unreadable min or max reads as 0, and such a range is dropped.
      if (range.Min > 0 && range.Max >= range.Min)
        scan.Columns.push_back(std::move(range));
    } else if (depth == 3 && section == u"sheetData" && name == u"row") {
      // r may be left out: the row then follows the one before
      const QStringView r = attributes.value(QStringLiteral("r"));
      // After row 5, a row without r is row 6. An r that is no number reads as 0 and is refused
      // just below.
      row = r.isEmpty() ? row + 1 : r.toInt();
      if (row <= 0)
        throw ENoxError(
            QStringLiteral("Der Teil %1 der Arbeitsmappe enthält eine ungültige Zeilennummer.").arg(partName));
      // The pointer stays valid when further rows are added, since inserting into a std::map does
      // not move its elements.
      current = &scan.Rows[row];
      // The spans hint names the columns a row uses; cells of the model may lie outside it, so it
      // is left out.
      current->Attributes = AttributesWithout(attributes, {u"r", u"spans"});
      // The s attribute counts as the row's format only together with customFormat; otherwise new
      // cells in the row look to their column.
      if (IsTrue(attributes.value(QStringLiteral("customFormat"))) && attributes.hasAttribute(QStringLiteral("s")))
        current->Style = attributes.value(QStringLiteral("s")).toInt();
      column = 0;
    } else if (depth == 4 && section == u"sheetData" && name == u"c" && current) {
      const QStringView r = attributes.value(QStringLiteral("r"));
      int cellRow = row;
      // A cell without r follows the one before: after C5 comes D5. A given reference must name
      // the row it stands in, and it also sets the column from which the count goes on.
      if (r.isEmpty())
        ++column;
      else if (!ParseCellReference(r, cellRow, column) || cellRow != row)
        throw ENoxError(
            QStringLiteral("Der Teil %1 der Arbeitsmappe enthält einen ungültigen Zellbezug %2.").arg(partName, r));
      // A missing s reads as 0, the default format, so every template cell has an entry here, even
      // an unformatted one.
      current->Cells[column] = attributes.value(QStringLiteral("s")).toInt();
    }
  }
  if (reader.hasError())
    ThrowXmlError(reader, partName);
  return scan;
}

// Writes the merged pieces of one sheet into the output stream. It holds references to the stream,
// the model sheet, the scan and the styles, so all four must outlive it. The columns are merged in
// the constructor because both WriteColumns and BaseFormat read the merged list.
class TSheetWriter
{
public:
  TSheetWriter(QXmlStreamWriter& writer, const QString& prefix, const TSheet& sheet, const TSheetScan& scan,
               TXlsxTemplateStyles& styles)
      : fWriter(writer), fPrefix(prefix), fSheet(sheet), fScan(scan), fStyles(styles)
  {
    MergeColumns();
  }

  void WriteDimension();
  void WriteColumns();
  void WriteSheetData();
  void WriteHeaderFooter(TXmlNode node);
  bool NeedsHeaderFooter() const { return !fSheet.PageHeader.isEmpty() || !fSheet.PageFooter.isEmpty(); }
  bool HasColumns() const { return !fColumns.empty(); }

private:
  void MergeColumns();
  int BaseFormat(int row, const TTemplateRow* templateRow, int column, const int* templateCell) const;
  void WriteCell(int row, int column, int format, const TSheetValue* value);
  int CellFormat(int column, int base, const TSheetCellFormat& format);
  const QString& Letters(int column);
  QString Name(const char* localName) const { return fPrefix + QLatin1String(localName); }

  QXmlStreamWriter& fWriter;
  QString fPrefix;
  const TSheet& fSheet;
  const TSheetScan& fScan;
  TXlsxTemplateStyles& fStyles;
  std::vector<TColumnRange> fColumns;
  std::vector<QString> fLetters;
  // The last derived format of each column: a data block repeats its columns' formats row by row.
  struct TLastFormat
  {
    // Starts at -1, which is no format index, so the first format of a column is derived and not
    // taken from the empty entry.
    int Base = -1;
    TSheetCellFormat Format;
    int Result = 0;
  };
  std::vector<TLastFormat> fLastFormats;
};

// Keeps the letters of each column once computed, as the same columns come back in every row. The
// reference holds only until the next call, which may enlarge the vector and move its strings.
const QString& TSheetWriter::Letters(int column)
{
  if (fLetters.size() <= static_cast<size_t>(column))
    fLetters.resize(static_cast<size_t>(column) + 1);
  QString& letters = fLetters[static_cast<size_t>(column)];
  if (letters.isEmpty())
    letters = SheetColumnLetters(column);
  return letters;
}

// Puts the model's widths into the template's column ranges. A range that contains such a column
// is split so that only this column changes: range 2 to 6 with a width for 4 becomes 4 alone, 2 to
// 3 and 5 to 6.
void TSheetWriter::MergeColumns()
{
  fColumns = fScan.Columns;
  for (const auto& [column, characters] : fSheet.ColumnWidths) {
    // Written as a negated comparison so that NaN is passed over along with zero and negative
    // widths.
    if (column < 1 || column > 16384 || !(characters > 0))
      continue;
    TAttributes width{{QStringLiteral("width"), Decimal(XlsxColumnWidth(characters))},
                      {QStringLiteral("customWidth"), QStringLiteral("1")}};
    auto range = std::find_if(fColumns.begin(), fColumns.end(),
                              [&](const TColumnRange& r) { return r.Min <= column && column <= r.Max; });
    if (range == fColumns.end()) {
      fColumns.push_back({column, column, width});
      continue;
    }
    // the column leaves its range: the part before and after keep the range's settings
    const TColumnRange whole = *range;
    // Starts from the range's attributes, so a style or hidden mark stays with the column; only
    // width and customWidth are replaced or added.
    TColumnRange own = whole;
    own.Min = own.Max = column;
    for (const auto& [name, value] : width) {
      auto at = std::find_if(own.Attributes.begin(), own.Attributes.end(),
                             [&](const auto& attribute) { return attribute.first == name; });
      if (at != own.Attributes.end())
        at->second = value;
      else
        own.Attributes.emplace_back(name, value);
    }
    *range = own;
    // From here on the iterator must not be used: push_back may move the vector. Both rests work
    // from the copy in whole.
    if (whole.Min < column)
      fColumns.push_back({whole.Min, column - 1, whole.Attributes});
    if (column < whole.Max)
      fColumns.push_back({column + 1, whole.Max, whole.Attributes});
  }
  // The split parts were appended at the end, but the col elements have to stand in ascending
  // order.
  std::sort(fColumns.begin(), fColumns.end(), [](const auto& a, const auto& b) { return a.Min < b.Min; });
}

void TSheetWriter::WriteColumns()
{
  // The schema wants at least one col inside cols, so an empty element must not be written.
  if (fColumns.empty())
    return;
  fWriter.writeStartElement(Name("cols"));
  for (const TColumnRange& range : fColumns) {
    fWriter.writeStartElement(Name("col"));
    fWriter.writeAttribute(QStringLiteral("min"), QString::number(range.Min));
    fWriter.writeAttribute(QStringLiteral("max"), QString::number(range.Max));
    for (const auto& [name, value] : range.Attributes)
      fWriter.writeAttribute(name, value);
    fWriter.writeEndElement();
  }
  fWriter.writeEndElement();
}

// Computes the used area from the cells of template and model together, because cleared template
// cells are written too. Template cells B2 to D2 and a model cell F9 give "B2:F9".
void TSheetWriter::WriteDimension()
{
  // Zero means nothing seen yet, which works because rows and columns count from 1.
  int firstRow = 0, lastRow = 0, firstColumn = 0, lastColumn = 0;
  auto take = [&](int row, int column) {
    if (firstRow == 0 || row < firstRow)
      firstRow = row;
    lastRow = std::max(lastRow, row);
    if (firstColumn == 0 || column < firstColumn)
      firstColumn = column;
    lastColumn = std::max(lastColumn, column);
  };
  for (const auto& [row, cells] : fScan.Rows)
    if (!cells.Cells.empty()) {
      // The cells are sorted by column, so the first and last entry are enough to cover the row.
      take(row, cells.Cells.begin()->first);
      take(row, cells.Cells.rbegin()->first);
    }
  for (const auto& [row, cells] : fSheet.Rows)
    if (!cells.empty()) {
      take(row, cells.begin()->first);
      take(row, cells.rbegin()->first);
    }
  // Stays for a sheet without cells; a single used cell is written as one reference, without a
  // colon.
  QString reference = QStringLiteral("A1");
  if (firstRow > 0) {
    reference = Letters(firstColumn) + QString::number(firstRow);
    if (firstRow != lastRow || firstColumn != lastColumn)
      reference += QLatin1Char(':') + Letters(lastColumn) + QString::number(lastRow);
  }
  fWriter.writeEmptyElement(Name("dimension"));
  fWriter.writeAttribute(QStringLiteral("ref"), reference);
}

int TSheetWriter::BaseFormat(int, const TTemplateRow* templateRow, int column, const int* templateCell) const
{
  // a cell of the template has its own format (none = the default); a new cell takes its row's,
  // else its column's, as a spreadsheet program does when a value is typed there
  if (templateCell)
    return *templateCell;
  // A Style of 0 is a real choice of the default format and wins over the column; only -1 passes
  // on to the column.
  if (templateRow && templateRow->Style >= 0)
    return templateRow->Style;
  for (const TColumnRange& range : fColumns)
    if (range.Min <= column && column <= range.Max) {
      // After merging, a column lies in one range, so the search ends at the first match. Without
      // a style there, the default format 0 applies.
      for (const auto& [name, value] : range.Attributes)
        if (name == u"style")
          return value.toInt();
      break;
    }
  return 0;
}

// Combines a base format index with the model's format and returns the index for the s attribute.
// The last result of each column is kept, so a block of equal rows asks the styles once per column
// as long as base and format stay the same.
int TSheetWriter::CellFormat(int column, int base, const TSheetCellFormat& format)
{
  // An empty format goes past the cache, so it does not push out the column's last derived format.
  if (format.IsEmpty())
    return fStyles.CellFormat(base, format);
  if (fLastFormats.size() <= static_cast<size_t>(column))
    fLastFormats.resize(static_cast<size_t>(column) + 1);
  TLastFormat& last = fLastFormats[static_cast<size_t>(column)];
  if (last.Base != base || !(last.Format == format)) {
    last.Base = base;
    last.Format = format;
    last.Result = fStyles.CellFormat(base, format);
  }
  return last.Result;
}

// Writes one cell; a null value means a cleared template cell. Attributes must be written before
// the first child element, so each branch sets t ahead of the value. An empty text or a number
// that is infinite or NaN matches no branch and leaves a cell with only its format.
void TSheetWriter::WriteCell(int row, int column, int format, const TSheetValue* value)
{
  fWriter.writeStartElement(Name("c"));
  fWriter.writeAttribute(QStringLiteral("r"), Letters(column) + QString::number(row));
  // Format 0 is the default that a missing s already means, so it is not written.
  if (format != 0)
    fWriter.writeAttribute(QStringLiteral("s"), QString::number(format));
  if (value) {
    if (const double* number = std::get_if<double>(value); number && std::isfinite(*number)) {
      fWriter.writeTextElement(Name("v"), Decimal(*number));
    } else if (const bool* flag = std::get_if<bool>(value)) {
      fWriter.writeAttribute(QStringLiteral("t"), QStringLiteral("b"));
      fWriter.writeTextElement(Name("v"), *flag ? QStringLiteral("1") : QStringLiteral("0"));
    } else if (const QString* text = std::get_if<QString>(value); text && !text->isEmpty()) {
      // inline: the template's shared strings stay exactly as its other sheets use them
      fWriter.writeAttribute(QStringLiteral("t"), QStringLiteral("inlineStr"));
      fWriter.writeStartElement(Name("is"));
      fWriter.writeStartElement(Name("t"));
      // Without this mark a reader may drop blanks at the ends of the text; line breaks are kept
      // by it as well.
      if (text->front().isSpace() || text->back().isSpace() || text->contains(QLatin1Char('\n')))
        fWriter.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
      fWriter.writeCharacters(XlsxEscapeText(*text));
      fWriter.writeEndElement();
      fWriter.writeEndElement();
    } else if (const TSheetFormula* formula = std::get_if<TSheetFormula>(value)) {
      // no cached result: the workbook asks for a full recalculation when it is opened
      fWriter.writeTextElement(Name("f"), XlsxEscapeText(formula->Text));
    }
  }
  fWriter.writeEndElement();
}

void TSheetWriter::WriteSheetData()
{
  // The union of all rows that appear in the template, in the model's cells or in its heights,
  // sorted and without duplicates. A row that has only a height still gets its element, otherwise
  // the height would be lost.
  std::set<int> rows;
  for (const auto& entry : fScan.Rows)
    rows.insert(entry.first);
  for (const auto& entry : fSheet.Rows)
    rows.insert(entry.first);
  for (const auto& entry : fSheet.RowHeights)
    rows.insert(entry.first);

  // Empty maps that the references below can bind to when a side has no such row; that spares a
  // check at each use and a copy of the cells.
  static const std::map<int, int> noTemplateCells;
  static const std::map<int, TSheetCell> noModelCells;
  fWriter.writeStartElement(Name("sheetData"));
  for (const int row : rows) {
    const auto templateRow = fScan.Rows.find(row);
    const TTemplateRow* source = templateRow != fScan.Rows.end() ? &templateRow->second : nullptr;
    const auto modelRow = fSheet.Rows.find(row);
    const std::map<int, TSheetCell>& modelCells = modelRow != fSheet.Rows.end() ? modelRow->second : noModelCells;
    const std::map<int, int>& templateCells = source ? source->Cells : noTemplateCells;

    fWriter.writeStartElement(Name("row"));
    fWriter.writeAttribute(QStringLiteral("r"), QString::number(row));
    // A height from the model replaces the template's ht and customHeight. Those two are skipped
    // in the copy, since an attribute written twice would make the XML ill-formed.
    const auto height = fSheet.RowHeights.find(row);
    if (source)
      for (const auto& [name, value] : source->Attributes)
        if (height == fSheet.RowHeights.end() || (name != u"ht" && name != u"customHeight"))
          fWriter.writeAttribute(name, value);
    if (height != fSheet.RowHeights.end()) {
      fWriter.writeAttribute(QStringLiteral("ht"), Decimal(height->second));
      fWriter.writeAttribute(QStringLiteral("customHeight"), QStringLiteral("1"));
    }

    // both maps are sorted by column: walk them side by side
    auto t = templateCells.begin();
    auto m = modelCells.begin();
    while (t != templateCells.end() || m != modelCells.end()) {
      // Takes the smaller of the two next columns, so cells come out in ascending order. Template
      // columns 1 and 3 with model columns 2 and 3 give 1 cleared, 2 new and 3 with the model's
      // value on the template's format.
      const int column = m == modelCells.end()      ? t->first
                         : t == templateCells.end() ? m->first
                                                    : std::min(t->first, m->first);
      const int* templateCell = (t != templateCells.end() && t->first == column) ? &t->second : nullptr;
      const TSheetCell* cell = (m != modelCells.end() && m->first == column) ? &m->second : nullptr;
      const int base = BaseFormat(row, source, column, templateCell);
      if (cell)
        WriteCell(row, column, CellFormat(column, base, cell->Format), &cell->Value);
      else
        WriteCell(row, column, base, nullptr); // cleared: the value goes, the format stays
      // Both sides advance when both had this column; at least one does in each round, so the loop
      // ends.
      if (templateCell)
        ++t;
      if (cell)
        ++m;
    }
    fWriter.writeEndElement();
  }
  fWriter.writeEndElement();
}

// Writes the header/footer element with the model's texts put in. The caller passes the template's
// element, or an empty node, whose missing name marks that a new element is to be made.
void TSheetWriter::WriteHeaderFooter(TXmlNode node)
{
  if (node.Name.isEmpty())
    node.Name = Name("headerFooter");
  // An empty text leaves the template's child as it is, so a model with only a footer keeps the
  // template's header. The names in before are the siblings the schema puts after the new child,
  // so it is inserted ahead of them.
  auto set = [&](const QString& localName, const QString& text, const std::vector<QStringView>& before) {
    if (text.isEmpty())
      return;
    TXmlNode* child = node.Child(localName);
    if (!child)
      child = &node.InsertChild(localName, before);
    // The node gets no name, only text, and replaces all former children, so nothing of the old
    // header text remains.
    TXmlNode content;
    content.Text = XlsxEscapeText(text);
    child->Children = {content};
  };
  set(QStringLiteral("oddHeader"), fSheet.PageHeader,
      {u"oddFooter", u"evenHeader", u"evenFooter", u"firstHeader", u"firstFooter"});
  set(QStringLiteral("oddFooter"), fSheet.PageFooter, {u"evenHeader", u"evenFooter", u"firstHeader", u"firstFooter"});
  WriteXmlNode(fWriter, node);
}

} // namespace

// Throws at the first cell or row height outside the sheet limits or the first text that is too
// long. It is kept apart from the writing, so a caller has to run it itself.
void CheckXlsxSheetCells(const TSheet& sheet)
{
  const auto where = [&](int row, int column) {
    return QStringLiteral("in Zeile %2, Spalte %3 des Blatts \"%1\"").arg(sheet.Name).arg(row).arg(column);
  };
  for (const auto& [row, cells] : sheet.Rows)
    for (const auto& [column, cell] : cells) {
      if (row < 1 || row > 1048576 || column < 1 || column > 16384)
        throw ENoxError(QStringLiteral("Die Zelle %1 liegt außerhalb eines Tabellenblatts (höchstens 1048576 Zeilen "
                                       "und 16384 Spalten).")
                            .arg(where(row, column)));
      // The size counts UTF-16 units, so a character outside the basic plane, such as an emoji,
      // counts as two.
      if (const QString* text = std::get_if<QString>(&cell.Value); text && text->size() > 32767)
        throw ENoxError(QStringLiteral("Der Text der Zelle %1%2 (Blatt \"%3\") ist %4 Zeichen lang; eine Zelle fasst "
                                       "höchstens 32767.")
                            .arg(SheetColumnLetters(column))
                            .arg(row)
                            .arg(sheet.Name)
                            .arg(text->size()));
    }
  for (const auto& entry : sheet.RowHeights)
    if (entry.first < 1 || entry.first > 1048576)
      throw ENoxError(QStringLiteral("Die Zeile %1 liegt außerhalb eines Tabellenblatts.").arg(entry.first));
}

// Turns a width in characters into the width the file stores, padding included. Ten characters
// give 10 * 7 + 5 = 75 pixels, and 75 / 7 cut to 1/256 is 10.7109375. Below one character the
// padding shrinks in proportion: 0.5 gives 6 pixels and 0.85546875. At exactly 1 both formulas
// give 12 pixels, so there is no jump.
double XlsxColumnWidth(double characters)
{
  // Calibri 11: seven pixels a digit and five pixels of padding, stored in 1/256 of a digit
  const double digit = 7.0;
  const double padding = 5.0;
  const double pixels = characters < 1 ? std::floor(characters * (digit + padding) + 0.5)
                                       : std::floor(characters * digit + 0.5) + padding;
  return std::floor(pixels / digit * 256.0) / 256.0;
}

QByteArray WriteXlsxTemplateSheet(const QByteArray& templatePart, const QString& partName, const TSheet& sheet,
                                  TXlsxTemplateStyles& styles)
{
  // An empty part stands for a sheet the template does not have; the built-in blank sheet then
  // takes the same way as a template.
  const QByteArray part = templatePart.isEmpty() ? QByteArray(kNewSheet) : templatePart;
  // The scan is complete before any output, since the dimension stands ahead of the rows it
  // describes and needs them all.
  const TSheetScan scan = ScanSheet(part, partName);
  if (!scan.HasSheetData)
    throw ENoxError(
        QStringLiteral("Der Teil %1 der Arbeitsmappe ist ein Tabellenblatt ohne Zeilenbereich.").arg(partName));

  QByteArray out;
  // A rough guess of 512 bytes per model row, to spare repeated growth; a wrong guess costs only
  // time or memory.
  out.reserve(part.size() + 64 * static_cast<qsizetype>(sheet.Rows.size()) * 8);
  QXmlStreamWriter writer(&out);
  writer.writeStartDocument(QStringLiteral("1.0"), true);

  QXmlStreamReader reader(part);
  reader.setNamespaceProcessing(false);
  // Created at the root element, because only there is the part's prefix known.
  std::optional<TSheetWriter> sheetWriter;
  int depth = 0;
  bool columnsWritten = false;
  bool headerFooterWritten = false;
  while (!reader.atEnd()) {
    const QXmlStreamReader::TokenType token = reader.readNext();
    switch (token) {
    case QXmlStreamReader::StartElement: {
      ++depth;
      const QStringView name = Local(reader.qualifiedName());
      if (depth == 1) {
        const QString qualified = reader.qualifiedName().toString();
        // Cuts the local name off the end: "x:worksheet" leaves "x:", plain "worksheet" leaves
        // nothing. New elements get this prefix and so land in the same namespace as the copied
        // ones.
        sheetWriter.emplace(writer, qualified.left(qualified.size() - name.size()), sheet, scan, styles);
      } else if (depth == 2) {
        if (name == u"dimension") {
          sheetWriter->WriteDimension();
          // Skipping also consumes the end tag, so the end-element branch does not see it and the
          // depth has to be taken back by hand. The same holds for the other replaced elements
          // below.
          reader.skipCurrentElement();
          --depth;
          continue;
        }
        if (name == u"cols" || name == u"sheetData") {
          // The merged columns go where the template has its cols element. If it has none, they
          // are written right before sheetData, the place the schema gives them; the flag prevents
          // a second set.
          if (!columnsWritten)
            sheetWriter->WriteColumns();
          columnsWritten = true;
          if (name == u"sheetData")
            sheetWriter->WriteSheetData();
          reader.skipCurrentElement();
          --depth;
          continue;
        }
        if (sheetWriter->NeedsHeaderFooter() && !headerFooterWritten) {
          if (name == u"headerFooter") {
            // ReadXmlElement takes in the whole element with its end tag, so the depth is taken
            // back here too and the element is not copied again.
            sheetWriter->WriteHeaderFooter(ReadXmlElement(reader));
            headerFooterWritten = true;
            --depth;
            continue;
          }
          if (std::find(std::begin(kAfterHeaderFooter), std::end(kAfterHeaderFooter), name)
              != std::end(kAfterHeaderFooter)) {
            // The template has no headerFooter before this element, so a new one goes in now; the
            // element itself is then copied as usual.
            sheetWriter->WriteHeaderFooter({});
            headerFooterWritten = true;
          }
        }
      }
      CopyToken(reader, writer);
      break;
    }
    case QXmlStreamReader::EndElement:
      // Neither a headerFooter nor an element that follows it came up, so the new one becomes the
      // last child, just ahead of the closing worksheet tag.
      if (depth == 1 && sheetWriter->NeedsHeaderFooter() && !headerFooterWritten) {
        sheetWriter->WriteHeaderFooter({});
        headerFooterWritten = true;
      }
      --depth;
      CopyToken(reader, writer);
      break;
    case QXmlStreamReader::Characters:
    case QXmlStreamReader::Comment:
    case QXmlStreamReader::ProcessingInstruction:
      // Text, comments and instructions outside the root element are dropped.
      if (depth > 0)
        CopyToken(reader, writer);
      break;
    default: break;
    }
  }
  if (reader.hasError())
    ThrowXmlError(reader, partName);
  writer.writeEndDocument();
  return out;
}
