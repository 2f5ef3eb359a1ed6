// The template-workbook merger: a model written into a copy of a template workbook and read back by
// openpyxl. The templates are an openpyxl workbook (tests/support/xlsx_make_template.py) and one
// laid out as a spreadsheet program writes it (shared strings, calculation chain, number formats,
// a theme, names and print titles), assembled here part by part. What the merger must keep is
// compared byte for byte; what it cannot handle must leave the out file as it was.

#include "documents/outputs/XlsxTemplateWorkbook.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/FlexcellDataUnit.h"
#include "documents/outputs/XlsxTemplateSheet.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/ZipArchive.h"
#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"
#include "support/TestPaths.h"
#include "support/TestXlsxDump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <map>

namespace {

using testing::HasSubstr;

// ---- the workbook as a spreadsheet program writes it ------------------------------------------

const char* const kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/theme/theme1.xml" ContentType="application/vnd.openxmlformats-officedocument.theme+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/><Override PartName="/xl/calcChain.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.calcChain+xml"/><Override PartName="/docProps/core.xml" ContentType="application/vnd.openxmlformats-package.core-properties+xml"/><Override PartName="/docProps/app.xml" ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/></Types>)";

// The strict case in the failure table replaces the officeDocument relationship type in this text.
// The address there and here must stay spelled the same, or the replacement finds nothing and the
// case runs on an ordinary workbook.
const char* const kRootRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties" Target="docProps/app.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties" Target="docProps/core.xml"/><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)";

// TitlesOfParts lists two sheets. The merge tests expect this part copied byte for byte although
// the result has three sheets, so the list is not brought up to date.
const char* const kApp =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties" xmlns:vt="http://schemas.openxmlformats.org/officeDocument/2006/docPropsVTypes"><Application>Microsoft Excel</Application><DocSecurity>0</DocSecurity><ScaleCrop>false</ScaleCrop><HeadingPairs><vt:vector size="2" baseType="variant"><vt:variant><vt:lpstr>Arbeitsblätter</vt:lpstr></vt:variant><vt:variant><vt:i4>2</vt:i4></vt:variant></vt:vector></HeadingPairs><TitlesOfParts><vt:vector size="2" baseType="lpstr"><vt:lpstr>Deckblatt</vt:lpstr><vt:lpstr>Daten</vt:lpstr></vt:vector></TitlesOfParts><AppVersion>16.0300</AppVersion></Properties>)";

// The creation time is fixed text, and the part is compared byte for byte after the merge, so a
// merger that stamped its own date or creator here would fail.
const char* const kCore =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" xmlns:dcmitype="http://purl.org/dc/dcmitype/" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><dc:creator>Verleih</dc:creator><dcterms:created xsi:type="dcterms:W3CDTF">2024-01-31T14:05:00Z</dcterms:created></cp:coreProperties>)";

// The data sheet is the first part but the second sheet: the order comes from the workbook.
const char* const kWorkbook =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x15" xmlns:x15="http://schemas.microsoft.com/office/spreadsheetml/2010/11/main"><fileVersion appName="xl" lastEdited="7" lowestEdited="7" rupBuild="27425"/><workbookPr defaultThemeVersion="166925"/><bookViews><workbookView xWindow="-120" yWindow="-120" windowWidth="29040" windowHeight="15840" activeTab="1"/></bookViews><sheets><sheet name="Deckblatt" sheetId="1" r:id="rId2"/><sheet name="Daten" sheetId="4" r:id="rId1"/></sheets><definedNames><definedName name="_xlnm.Print_Titles" localSheetId="1">Daten!$1:$1</definedName><definedName name="Summe" localSheetId="1">Daten!$C$9</definedName><definedName name="Summe">Deckblatt!$B$9</definedName><definedName name="Titel">Deckblatt!$A$1</definedName></definedNames><calcPr calcId="191029"/></workbook>)";

// Joins the r:id values of the workbook's sheets to their parts: Deckblatt is rId2 and so
// sheet2.xml, Daten is rId1 and so sheet1.xml. A sheet's part has to be looked up here and cannot
// be taken from its position or its sheetId. The calcChain entry must be gone from the result
// along with the part it points to.
const char* const kWorkbookRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/theme" Target="theme/theme1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId6" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/calcChain" Target="calcChain.xml"/><Relationship Id="rId5" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)";

// Fonts: 0 Calibri 11, 1 Calibri 16 bold, 2 Arial 9 blue (the data cells). Formats: 0 default,
// 1 title, 2 header (bold, yellow), 3 data text, 4 data amount (custom number format 164).
const char* const kStyles =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac x16r2" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" xmlns:x16r2="http://schemas.microsoft.com/office/spreadsheetml/2015/02/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="#,##0.00\ &quot;€&quot;"/></numFmts><fonts count="3" x14ac:knownFonts="1"><font><sz val="11"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font><font><b/><sz val="16"/><color theme="1"/><name val="Calibri"/><family val="2"/><scheme val="minor"/></font><font><sz val="9"/><color rgb="FF1F4E79"/><name val="Arial"/><family val="2"/></font></fonts><fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/><bgColor indexed="64"/></patternFill></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="5"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="1" fillId="0" borderId="0" xfId="0" applyFont="1"/><xf numFmtId="0" fontId="1" fillId="2" borderId="0" xfId="0" applyFont="1" applyFill="1"/><xf numFmtId="0" fontId="2" fillId="0" borderId="0" xfId="0" applyFont="1"/><xf numFmtId="164" fontId="2" fillId="0" borderId="0" xfId="0" applyNumberFormat="1" applyFont="1"/></cellXfs><cellStyles count="1"><cellStyle name="Standard" xfId="0" builtinId="0"/></cellStyles><dxfs count="0"/><tableStyles count="0" defaultTableStyle="TableStyleMedium2" defaultPivotStyle="PivotStyleLight16"/></styleSheet>)";

// Cells with t="s" hold a zero-based index into this list: 0 is "Einsatzübersicht", 2 to 4 are the
// data headers, 5 is "Altes Kino". The eight references in the two sheets use seven different
// texts, since A2 and A3 of the data sheet share index 5. Inserting or reordering entries changes
// the text of the cells in both sheets.
const char* const kSharedStrings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="8" uniqueCount="7"><si><t>Einsatzübersicht</t></si><si><t>Stand</t></si><si><t>Kino</t></si><si><t>Ort</t></si><si><t>Umsatz</t></si><si><t>Altes Kino</t></si><si><t xml:space="preserve">Alte Notiz </t></si></sst>)";

// A2 stores the result 2 beside its formula: three filled cells in column A of Daten, less the
// header. The sheet is copied unchanged, so after three records are written the stored 2 is stale
// where 3 is due. That is why the result must be marked for recalculation.
const char* const kCoverSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac xr" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" xr:uid="{00000000-0001-0000-0000-000000000000}"><dimension ref="A1:B3"/><sheetViews><sheetView workbookViewId="0"/></sheetViews><sheetFormatPr defaultRowHeight="15" x14ac:dyDescent="0.25"/><sheetData><row r="1" spans="1:2" x14ac:dyDescent="0.25"><c r="A1" s="1" t="s"><v>0</v></c></row><row r="2" spans="1:2" x14ac:dyDescent="0.25"><c r="A2"><f>COUNTA(Daten!A:A)-1</f><v>2</v></c></row><row r="3" spans="1:2" x14ac:dyDescent="0.25"><c r="B3" t="s"><v>1</v></c></row></sheetData><pageMargins left="0.7" right="0.7" top="0.78740157499999996" bottom="0.78740157499999996" header="0.3" footer="0.3"/></worksheet>)";

// Row 1 is the header, rows 2 and 3 old data with a formula in C4; row 6 is a row of its own
// format (customFormat) without cells, column E has a column format.
const char* const kDataSheet =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" mc:Ignorable="x14ac xr" xmlns:x14ac="http://schemas.microsoft.com/office/spreadsheetml/2009/9/ac" xmlns:xr="http://schemas.microsoft.com/office/spreadsheetml/2014/revision" xr:uid="{00000000-0001-0000-0100-000000000000}"><dimension ref="A1:D4"/><sheetViews><sheetView tabSelected="1" workbookViewId="0"><pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/><selection pane="bottomLeft" activeCell="A2" sqref="A2"/></sheetView></sheetViews><sheetFormatPr defaultRowHeight="15" x14ac:dyDescent="0.25"/><cols><col min="1" max="3" width="18.7109375" customWidth="1"/><col min="5" max="5" width="9.140625" style="3"/></cols><sheetData><row r="1" spans="1:3" ht="20.25" customHeight="1" x14ac:dyDescent="0.3"><c r="A1" s="2" t="s"><v>2</v></c><c r="B1" s="2" t="s"><v>3</v></c><c r="C1" s="2" t="s"><v>4</v></c></row><row r="2" spans="1:4" x14ac:dyDescent="0.25"><c r="A2" s="3" t="s"><v>5</v></c><c r="B2" s="3"><v>12</v></c><c r="C2" s="4"><v>250.5</v></c><c r="D2" s="3" t="s"><v>6</v></c></row><row r="3" spans="1:4" x14ac:dyDescent="0.25"><c r="A3" s="3" t="s"><v>5</v></c><c r="B3" s="3" t="b"><v>1</v></c><c r="C3" s="4"><v>99</v></c></row><row r="4" spans="1:4" x14ac:dyDescent="0.25"><c r="C4" s="4"><f>SUM(C2:C3)</f><v>349.5</v></c></row><row r="6" s="2" customFormat="1"/></sheetData><mergeCells count="1"><mergeCell ref="A8:C8"/></mergeCells><pageMargins left="0.7" right="0.7" top="0.78740157499999996" bottom="0.78740157499999996" header="0.3" footer="0.3"/><pageSetup paperSize="9" orientation="landscape" r:id="rId1"/><headerFooter><oddHeader>&amp;LAlt</oddHeader><oddFooter>&amp;CSeite &amp;P</oddFooter></headerFooter></worksheet>)";

// The data sheet's pageSetup names rId1, which is resolved here to the binary printer settings.
// Both the id and this part have to survive a rewrite of the sheet, or the reference hangs in the
// air.
const char* const kDataSheetRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/printerSettings" Target="../printerSettings/printerSettings1.bin"/></Relationships>)";

// The i attribute is the sheetId from the workbook, not a position: 4 is Daten, 1 is Deckblatt.
// The merge replaces the formula in C4 of Daten by a number, after which the first entry would
// name a cell without a formula.
const char* const kCalcChain =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<calcChain xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><c r="C4" i="4" l="1"/><c r="A2" i="1"/></calcChain>)";

// The damaged-part case of the failure table overwrites bytes 20 to 59 of this part's data inside
// the archive, so the text must stay long enough to be larger than that when compressed.
const char* const kTheme =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<a:theme xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" name="Office"><a:themeElements><a:clrScheme name="Office"><a:dk1><a:sysClr val="windowText" lastClr="000000"/></a:dk1><a:lt1><a:sysClr val="window" lastClr="FFFFFF"/></a:lt1><a:dk2><a:srgbClr val="44546A"/></a:dk2><a:lt2><a:srgbClr val="E7E6E6"/></a:lt2><a:accent1><a:srgbClr val="4472C4"/></a:accent1><a:accent2><a:srgbClr val="ED7D31"/></a:accent2><a:accent3><a:srgbClr val="A5A5A5"/></a:accent3><a:accent4><a:srgbClr val="FFC000"/></a:accent4><a:accent5><a:srgbClr val="5B9BD5"/></a:accent5><a:accent6><a:srgbClr val="70AD47"/></a:accent6><a:hlink><a:srgbClr val="0563C1"/></a:hlink><a:folHlink><a:srgbClr val="954F72"/></a:folHlink></a:clrScheme><a:fontScheme name="Office"><a:majorFont><a:latin typeface="Calibri Light"/><a:ea typeface=""/><a:cs typeface=""/></a:majorFont><a:minorFont><a:latin typeface="Calibri"/><a:ea typeface=""/><a:cs typeface=""/></a:minorFont></a:fontScheme><a:fmtScheme name="Office"><a:fillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:fillStyleLst><a:lnStyleLst><a:ln w="6350"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="12700"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln><a:ln w="19050"><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:ln></a:lnStyleLst><a:effectStyleLst><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle><a:effectStyle><a:effectLst/></a:effectStyle></a:effectStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill><a:solidFill><a:schemeClr val="phClr"/></a:solidFill></a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>)";

// The parts in the order a spreadsheet program stores them.
std::vector<std::pair<QString, QByteArray>> ExcelParts()
{
  // The position matters to one test, which reads the data sheet as entry 5. The printer settings
  // give their length of 11 explicitly because the first byte is zero; built from the bare literal
  // the array would be empty.
  return {
      {QStringLiteral("[Content_Types].xml"), kContentTypes},
      {QStringLiteral("_rels/.rels"), kRootRels},
      {QStringLiteral("xl/workbook.xml"), kWorkbook},
      {QStringLiteral("xl/_rels/workbook.xml.rels"), kWorkbookRels},
      {QStringLiteral("xl/worksheets/sheet2.xml"), kCoverSheet},
      {QStringLiteral("xl/worksheets/sheet1.xml"), kDataSheet},
      {QStringLiteral("xl/theme/theme1.xml"), kTheme},
      {QStringLiteral("xl/styles.xml"), kStyles},
      {QStringLiteral("xl/sharedStrings.xml"), kSharedStrings},
      {QStringLiteral("xl/worksheets/_rels/sheet1.xml.rels"), kDataSheetRels},
      {QStringLiteral("xl/printerSettings/printerSettings1.bin"), QByteArray("\x00\x01\x02printer\xff", 11)},
      {QStringLiteral("xl/calcChain.xml"), kCalcChain},
      {QStringLiteral("docProps/core.xml"), kCore},
      {QStringLiteral("docProps/app.xml"), kApp},
  };
}

// The parts come as a vector of pairs and not as a map, so they are added to the archive in the
// given order, with [Content_Types].xml first for the Excel-like template.
void WriteParts(const QString& path, const std::vector<std::pair<QString, QByteArray>>& parts)
{
  TZipWriter writer(path);
  for (const auto& [name, data] : parts)
    writer.Add(name, data);
  writer.Commit();
}

// Reads all parts of an archive into memory, keyed by name. The stored order is lost, which suits
// comparisons by part name. The tests fetch parts with at(), which throws for a missing name, so a
// part that vanished fails the test instead of comparing as empty.
std::map<QString, QByteArray> ReadParts(const QString& path)
{
  std::map<QString, QByteArray> parts;
  TZipReader reader(path);
  for (const QString& name : reader.Names())
    parts[name] = reader.Read(name);
  return parts;
}

// Replaces the content of an existing file. The ASSERT leaves only this function when the file
// cannot be opened: the test is marked as failed, but the caller carries on. The file is closed
// when the QFile goes out of scope.
void WriteFile(const QString& path, const QByteArray& data)
{
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(data);
}

// Describes a sheet that exists in the template under this name. With untouched set, the tests
// expect its part to be copied as it is; without it, the old values are cleared, the model's cells
// are written and the formats of the template's cells stay.
TSheet TemplateSheet(const QString& name, bool untouched)
{
  TSheet sheet;
  sheet.Name = name;
  sheet.FromTemplate = true;
  sheet.Untouched = untouched;
  return sheet;
}

// The default format asks for no change, so the written cell keeps the look of the template cell
// it replaces. The same holds for Number.
TSheetCell Text(const QString& text, TSheetCellFormat format = {})
{
  return {text, format};
}

TSheetCell Number(double value, TSheetCellFormat format = {})
{
  return {value, format};
}

// Googletest builds a new fixture for each test, so each one has its own temporary folder and the
// tests can share names such as out.xlsx without meeting each other's files.
class TXlsxTemplateWorkbookTest : public testing::Test
{
public: // the failure table's lambdas make their templates through it
  // A fatal failure in SetUp makes googletest skip the test body, so no test runs with an unusable
  // folder.
  void SetUp() override { ASSERT_TRUE(fDir.isValid()); }

  QString Path(const QString& name) const { return fDir.filePath(name); }

  // Has openpyxl build the template in a separate Python process. The file is named after the
  // kind, so a second call with the same kind in one test replaces the first file.
  QString MakeTemplate(const QString& kind)
  {
    const QString path = Path(kind + QStringLiteral(".xlsx"));
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {TestSupportDir() + QStringLiteral("/xlsx_make_template.py"), path, kind});
    // The exit code has a meaning only once the process has finished, hence the order of the two
    // conditions. The wait ends after 60 seconds. The check is not fatal: the path is returned
    // even if the script failed, and the script's error output is then in the test log.
    EXPECT_TRUE(process.waitForFinished(60000) && process.exitCode() == 0)
        << process.readAllStandardError().toStdString();
    return path;
  }

  // Writes to the same path on each call, so a test that damages the file gets an intact one back
  // by calling this again.
  QString MakeExcelTemplate()
  {
    const QString path = Path(QStringLiteral("excel.xlsx"));
    WriteParts(path, ExcelParts());
    return path;
  }

  // The data sheet of the Excel-like template written with three records, a sum under them and a
  // sheet added after the last.
  static TWorkbookModel ExcelModel()
  {
    // The order of the sheets matters twice: the defined names below refer to them by zero-based
    // index, 0 for Deckblatt, 1 for Daten and 2 for Anhang, and the tests read the dumped sheets
    // by the same index.
    TWorkbookModel model;
    model.Sheets.push_back(TemplateSheet(QStringLiteral("Deckblatt"), true));
    TSheet data = TemplateSheet(QStringLiteral("Daten"), false);
    // The header texts are the template's own, but they must be in the model all the same: a sheet
    // that is not untouched loses the values the model does not give. They carry no format, so
    // bold on yellow can come only from the template.
    data.Cell(1, 1) = Text(QStringLiteral("Kino"));
    data.Cell(1, 2) = Text(QStringLiteral("Ort"));
    data.Cell(1, 3) = Text(QStringLiteral("Umsatz"));
    const QStringList cinemas = {QStringLiteral("Apollo"), QStringLiteral("Odeon & Söhne"), QStringLiteral("Capitol")};
    // The records fill rows 2 to 4 below the header with 100.25, 200.5 and 300.75. Only i = 1, row
    // 3, gets the fill, so rows with and without a change of format sit next to each other. The
    // ampersand in that row's name checks the escaping of cell text.
    for (int i = 0; i < 3; ++i) {
      TSheetCellFormat striped;
      if (i % 2 == 1)
        striped.Fill = QColor(0xDD, 0xEB, 0xF7);
      data.Cell(2 + i, 1) = Text(cinemas[i], striped);
      data.Cell(2 + i, 2) = Text(QStringLiteral("Köln"), striped);
      data.Cell(2 + i, 3) = Number(100.25 * (i + 1), striped);
    }
    // The format code is the template's custom format 164, written here as plain text where the
    // styles part has it XML-escaped. The two must be recognised as the same code.
    TSheetCellFormat total;
    total.Bold = true;
    total.Border = TSheetBorder::Top;
    total.NumberFormat = QStringLiteral("#,##0.00\\ \"€\"");
    // The template has no row 5, only rows 4 and 6, so the row has to be put between them: the
    // rows of a sheet part stand in ascending order. The formula is given without an equals sign,
    // as the file stores it.
    data.Cell(5, 3) = {TSheetFormula{QStringLiteral("SUM(C2:C4)")}, total};
    // Heights and widths are keyed by one-based row and column. Column 2 lies inside the
    // template's single entry for columns 1 to 3, so its new width means splitting that range. The
    // unit is characters, not the padded width that is stored.
    data.RowHeights[5] = 24;
    data.ColumnWidths[2] = 20;
    // Only the header is set. The template has both a header and a footer, and the footer must
    // survive the replacement of the header.
    data.PageHeader = QStringLiteral("&CKinoliste");
    model.Sheets.push_back(data);

    // This sheet does not set FromTemplate, which makes it a new one. Its second cell is in column
    // 27, the first column with a two-letter name, and its footer goes into a part that has no
    // header or footer before.
    TSheet added;
    added.Name = QStringLiteral("Anhang");
    added.Cell(1, 1) = Text(QStringLiteral("Nachtrag"));
    added.Cell(2, 27) = Number(27);
    added.PageFooter = QStringLiteral("&RSeite &P");
    model.Sheets.push_back(added);

    // The third value is the index of the sheet a name belongs to, or -1 for the whole workbook;
    // the fourth hides it. "Summe" exists twice in the template, once for Daten and once for the
    // workbook, and the entry with index 1 must replace only the former.
    model.DefinedNames = {
        {QStringLiteral("Summe"), QStringLiteral("'Daten'!$C$5"), 1, true},
        {QStringLiteral("tblFlexcell"), QStringLiteral("'Daten'!$A$1:$C$4"), 1, true},
        {QStringLiteral("_xlnm.Print_Titles"), QStringLiteral("'Anhang'!$1:$2"), 2, false},
        {QStringLiteral("Alles"), QStringLiteral("'Anhang'!$A$1:$AA$2"), -1, false},
    };
    return model;
  }

  // The folder and its files are removed when the fixture is destroyed. Path only builds names
  // inside it and creates nothing.
  QTemporaryDir fDir;
};

// Finds a defined name by its text and its scope together, as the text alone is not unique here.
// For a name of one sheet, local is the zero-based sheet index; for a name of the workbook it is
// JSON null, which is what a default QJsonValue is. The comparison is by type too, so null does
// not match index 0.
QJsonObject NameEntry(const QJsonObject& dump, const QString& name, const QJsonValue& local)
{
  for (const QJsonValue entry : dump[QStringLiteral("names")].toArray())
    if (entry[QStringLiteral("name")] == name && entry[QStringLiteral("local")] == local)
      return entry.toObject();
  // An empty object lets the caller's comparison fail with a readable message, since none of its
  // fields equals an expected range.
  return {};
}

// ---- tests ------------------------------------------------------------------------------------

TEST_F(TXlsxTemplateWorkbookTest, SheetNamesComeInWorkbookOrderWithChartsheets)
{
  // Going by part names would give Daten first, because it is sheet1.xml; the workbook lists
  // Deckblatt first.
  EXPECT_EQ(XlsxTemplateSheetNames(MakeExcelTemplate()), QStringList({"Deckblatt", "Daten"}));
  // The chartsheet is part of the list although it cannot take cells. Writing to it is one of the
  // failure cases further down.
  EXPECT_EQ(XlsxTemplateSheetNames(MakeTemplate(QStringLiteral("basic"))),
            QStringList({"Deckblatt", "Diagramm", "Daten"}));
}

TEST_F(TXlsxTemplateWorkbookTest, ExcelTemplateKeepsWhatTheModelDoesNotWrite)
{
  const QString templ = MakeExcelTemplate();
  const QString out = Path(QStringLiteral("out.xlsx"));
  SaveXlsxFromTemplate(ExcelModel(), templ, out);

  // Both archives are read as raw parts, since a reader such as openpyxl would hide differences in
  // the bytes. As the shared strings must come out unchanged, new texts such as "Apollo" cannot be
  // added to that list and have to be stored in the sheet itself.
  const auto before = ReadParts(templ);
  const auto after = ReadParts(out);
  // the other sheet, the shared strings, the theme, the print settings are copied byte for byte
  for (const char* part : {"xl/worksheets/sheet2.xml", "xl/sharedStrings.xml", "xl/theme/theme1.xml",
                           "xl/printerSettings/printerSettings1.bin", "xl/worksheets/_rels/sheet1.xml.rels",
                           "docProps/core.xml", "docProps/app.xml", "_rels/.rels"})
    EXPECT_EQ(after.at(QLatin1String(part)), before.at(QLatin1String(part))) << part;
  // the calculation chain is gone with its relationship and content type; the workbook is
  // recalculated when opened
  EXPECT_FALSE(after.contains(QStringLiteral("xl/calcChain.xml")));
  // The part, its relationship and its content type have to go together. If either of the last two
  // stayed, the package would declare a part that it does not contain.
  EXPECT_FALSE(after.at(QStringLiteral("xl/_rels/workbook.xml.rels")).contains("calcChain"));
  EXPECT_FALSE(after.at(QStringLiteral("[Content_Types].xml")).contains("calcChain"));
  // The recalculation flag is needed because results stored in copied sheets are no longer right,
  // such as the 2 in A2 of Deckblatt, which now counts three records.
  EXPECT_TRUE(after.at(QStringLiteral("xl/workbook.xml")).contains("fullCalcOnLoad=\"1\""));
  // The template uses sheet1.xml and sheet2.xml, so the added sheet becomes sheet3.xml and needs a
  // content type entry of its own.
  EXPECT_TRUE(after.at(QStringLiteral("[Content_Types].xml")).contains("/xl/worksheets/sheet3.xml"));
  // a sheet without page header and footer gets them where the schema puts them
  EXPECT_TRUE(after.at(QStringLiteral("xl/worksheets/sheet3.xml"))
                  .contains("<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
                            "footer=\"0.3\"/><headerFooter><oddFooter>&amp;RSeite &amp;P</oddFooter></headerFooter>"
                            "</worksheet>"));

  // From here on the result is judged as openpyxl reads it. The check for an empty dump is fatal,
  // because without a dump the comparisons below would only add noise.
  const QJsonObject dump = DumpXlsx(out);
  ASSERT_FALSE(dump.isEmpty());
  const QJsonArray sheets = dump[QStringLiteral("sheets")].toArray();
  ASSERT_EQ(sheets.size(), 3);
  EXPECT_EQ(sheets[0][QStringLiteral("name")], QStringLiteral("Deckblatt"));
  EXPECT_EQ(sheets[1][QStringLiteral("name")], QStringLiteral("Daten"));
  EXPECT_EQ(sheets[2][QStringLiteral("name")], QStringLiteral("Anhang"));
  EXPECT_EQ(dump[QStringLiteral("active")].toInt(), 1); // the template's active tab

  // the untouched sheet reads its shared strings and its formula as before
  const QJsonObject title = DumpedCell(dump, 0, QStringLiteral("A1"));
  // The cell still holds index 0 of the shared strings, so this also shows that the index and the
  // list still fit together.
  EXPECT_EQ(title[QStringLiteral("v")], QStringLiteral("Einsatzübersicht"));
  EXPECT_TRUE(title[QStringLiteral("bold")].toBool());
  EXPECT_EQ(title[QStringLiteral("size")].toDouble(), 16.0);
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("A2"))[QStringLiteral("v")], QStringLiteral("=COUNTA(Daten!A:A)-1"));
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("B3"))[QStringLiteral("v")], QStringLiteral("Stand"));

  // written cells start from their template cell's format: the header keeps bold 16 on yellow,
  // the data cells Arial 9 in blue with the template's number format, the model's fill on top
  const QJsonObject header = DumpedCell(dump, 1, QStringLiteral("A1"));
  EXPECT_EQ(header[QStringLiteral("v")], QStringLiteral("Kino"));
  EXPECT_EQ(header[QStringLiteral("fill")], QStringLiteral("FFFF00"));
  EXPECT_TRUE(header[QStringLiteral("bold")].toBool());
  const QJsonObject name = DumpedCell(dump, 1, QStringLiteral("A3"));
  EXPECT_EQ(name[QStringLiteral("v")], QStringLiteral("Odeon & Söhne"));
  EXPECT_EQ(name[QStringLiteral("font")], QStringLiteral("Arial"));
  EXPECT_EQ(name[QStringLiteral("size")].toDouble(), 9.0);
  EXPECT_EQ(name[QStringLiteral("fill")], QStringLiteral("DDEBF7"));
  // A2 and A3 start from the same template format, 3. The fill for row 3 must therefore go into a
  // new format: changing format 3 itself would colour A2 as well.
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A2"))[QStringLiteral("fill")], QJsonValue());
  // The second record, 100.25 * 2. The model gives this cell a fill but no number format, so the
  // currency format can come only from the template.
  const QJsonObject amount = DumpedCell(dump, 1, QStringLiteral("C3"));
  EXPECT_EQ(amount[QStringLiteral("v")].toDouble(), 200.5);
  EXPECT_EQ(amount[QStringLiteral("fmt")], QStringLiteral("#,##0.00\\ \"€\""));
  EXPECT_EQ(amount[QStringLiteral("font")], QStringLiteral("Arial"));

  // C4 had a formula, now the model's number; C5 had no cell and gets the sum, bold with a line on
  // top and the template's number format, which the model names by its code
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("C4"))[QStringLiteral("v")].toDouble(), 300.75);
  // With no cell, no row 5 and no format for column C in the template, this cell starts from the
  // default format 0. What is checked here can come only from the model's total format.
  const QJsonObject sum = DumpedCell(dump, 1, QStringLiteral("C5"));
  EXPECT_EQ(sum[QStringLiteral("v")], QStringLiteral("=SUM(C2:C4)"));
  EXPECT_TRUE(sum[QStringLiteral("bold")].toBool());
  EXPECT_EQ(sum[QStringLiteral("top")], QStringLiteral("thin"));
  EXPECT_EQ(sum[QStringLiteral("fmt")], QStringLiteral("#,##0.00\\ \"€\""));

  // the cleared sheet has no old value left; the old cells keep their formats
  const QJsonObject oldNote = DumpedCell(dump, 1, QStringLiteral("D2"));
  // D2 must still be in the dump, with a null value: oldNote is const, so a missing field would
  // read as undefined, which is not equal to null. A merger that removed the cell instead of its
  // value would also lose the font checked next.
  EXPECT_EQ(oldNote[QStringLiteral("v")], QJsonValue());
  EXPECT_EQ(oldNote[QStringLiteral("font")], QStringLiteral("Arial"));
  // Walks over all dumped cells and not just the old positions, so a leftover that had moved to
  // another address would be found too.
  const QJsonObject dataCells = sheets[1][QStringLiteral("cells")].toObject();
  for (auto it = dataCells.begin(); it != dataCells.end(); ++it) {
    const QJsonValue value = it.value()[QStringLiteral("v")];
    EXPECT_NE(value, QStringLiteral("Altes Kino")) << it.key().toStdString();
    EXPECT_NE(value, QStringLiteral("=SUM(C2:C3)")) << it.key().toStdString();
  }

  // heights, widths and the page header: the model's where it has one, the template's elsewhere
  EXPECT_EQ(sheets[1][QStringLiteral("heights")][QStringLiteral("5")].toDouble(), 24.0);
  // Row 1 has its height in the template only. Rewriting the row's cells must not drop the
  // attributes of the row.
  EXPECT_EQ(sheets[1][QStringLiteral("heights")][QStringLiteral("1")].toDouble(), 20.25);
  EXPECT_EQ(sheets[1][QStringLiteral("widths")][QStringLiteral("B")].toDouble(), XlsxColumnWidth(20));
  // The dump gives the text without the &C that puts it in the centre. The raw part is checked as
  // well, because there the codes and the kept footer can be seen in their order.
  EXPECT_EQ(sheets[1][QStringLiteral("header")], QStringLiteral("Kinoliste"));
  const QByteArray dataPart = after.at(QStringLiteral("xl/worksheets/sheet1.xml"));
  EXPECT_TRUE(dataPart.contains("<headerFooter><oddHeader>&amp;CKinoliste</oddHeader>"
                                "<oddFooter>&amp;CSeite &amp;P</oddFooter></headerFooter>"));
  // what the model does not touch stays: frozen header row, merged cells, print setup
  EXPECT_TRUE(dataPart.contains("state=\"frozen\""));
  EXPECT_TRUE(dataPart.contains("<mergeCell ref=\"A8:C8\"/>"));
  // The r:id is compared with the rest of the element. Together with the unchanged relationship
  // part it keeps the printer settings attached to the sheet.
  EXPECT_TRUE(dataPart.contains("<pageSetup paperSize=\"9\" orientation=\"landscape\" r:id=\"rId1\"/>"));

  // the added sheet, its column 27 is AA
  EXPECT_EQ(DumpedCell(dump, 2, QStringLiteral("A1"))[QStringLiteral("v")], QStringLiteral("Nachtrag"));
  EXPECT_EQ(DumpedCell(dump, 2, QStringLiteral("AA2"))[QStringLiteral("v")].toDouble(), 27.0);

  // names: the sheet's "Summe" replaced, the workbook's "Summe" and "Titel" kept, the new ones
  // local and hidden as asked, print titles of the template's and of the added sheet
  EXPECT_EQ(NameEntry(dump, QStringLiteral("Summe"), 1)[QStringLiteral("range")], QStringLiteral("'Daten'!$C$5"));
  EXPECT_TRUE(NameEntry(dump, QStringLiteral("Summe"), 1)[QStringLiteral("hidden")].toBool());
  // The workbook-wide "Summe" must not have been touched when the one of Daten was replaced, so a
  // search by name alone in the merger would show up here.
  EXPECT_EQ(NameEntry(dump, QStringLiteral("Summe"), QJsonValue())[QStringLiteral("range")],
            QStringLiteral("Deckblatt!$B$9"));
  EXPECT_EQ(NameEntry(dump, QStringLiteral("Titel"), QJsonValue())[QStringLiteral("range")],
            QStringLiteral("Deckblatt!$A$1"));
  EXPECT_TRUE(NameEntry(dump, QStringLiteral("tblFlexcell"), 1)[QStringLiteral("hidden")].toBool());
  EXPECT_EQ(NameEntry(dump, QStringLiteral("Alles"), QJsonValue())[QStringLiteral("range")],
            QStringLiteral("'Anhang'!$A$1:$AA$2"));
  // The first range comes from the template, the second from the model. The two names are spelled
  // the same and differ only in their sheet.
  EXPECT_EQ(sheets[1][QStringLiteral("print_titles")], QStringLiteral("$1:$1"));
  EXPECT_EQ(sheets[2][QStringLiteral("print_titles")], QStringLiteral("$1:$2"));
}

TEST_F(TXlsxTemplateWorkbookTest, OpenpyxlTemplateKeepsChartsheetNameAndFonts)
{
  const QString templ = MakeTemplate(QStringLiteral("basic"));
  const QString out = Path(QStringLiteral("out.xlsx"));
  TWorkbookModel model;
  model.Sheets = {TemplateSheet(QStringLiteral("Deckblatt"), true), TemplateSheet(QStringLiteral("Diagramm"), true),
                  TemplateSheet(QStringLiteral("Daten"), false)};
  // A reference into the vector, valid as long as no sheet is added to it. The sheets are
  // therefore all set up before it is taken.
  TSheet& data = model.Sheets[2];
  data.Cell(2, 1) = Text(QStringLiteral("Apollo"));
  TSheetCellFormat big;
  big.FontSize = 25;
  big.Bold = true;
  big.VAlign = TSheetVAlign::Center;
  // The leading blanks and the line break at the end are part of the text. XML readers may drop
  // such white space unless the element asks for it to be kept.
  data.Cell(2, 2) = Text(QStringLiteral("  Köln\n"), big);
  data.Cell(2, 3) = Number(12.5);
  data.Cell(3, 3) = {true, {}};
  // a control character XML cannot carry is written escaped as spreadsheet files do, not raw
  data.Cell(4, 1) = Text(QStringLiteral("Zeile\x01"
                                        "Ende"));
  // The literal above is cut in two after \x01 because a hex escape takes as many hex digits as
  // follow: in one piece, the E of "Ende" would become part of the escape.
  SaveXlsxFromTemplate(model, templ, out);

  const auto before = ReadParts(templ);
  const auto after = ReadParts(out);
  // In this template sheet1.xml is the cover sheet, unlike in the Excel-like one, where that part
  // is the data sheet. The chart and the drawing are reached only through the chartsheet and have
  // to be copied along with it.
  for (const char* part :
       {"xl/chartsheets/sheet1.xml", "xl/charts/chart1.xml", "xl/drawings/drawing1.xml", "xl/worksheets/sheet1.xml"})
    EXPECT_EQ(after.at(QLatin1String(part)), before.at(QLatin1String(part))) << part;

  const QJsonObject dump = DumpXlsx(out);
  ASSERT_FALSE(dump.isEmpty());
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("A1"))[QStringLiteral("v")], QStringLiteral("Einsatzübersicht"));
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("A2"))[QStringLiteral("v")], QStringLiteral("=1+1"));
  EXPECT_EQ(NameEntry(dump, QStringLiteral("Titel"), QJsonValue())[QStringLiteral("range")],
            QStringLiteral("Deckblatt!$A$1"));

  // Daten is index 2 in the model but index 1 in the dump, as the dumped sheets do not count the
  // chartsheet.
  const QJsonObject kino = DumpedCell(dump, 1, QStringLiteral("A2"));
  EXPECT_EQ(kino[QStringLiteral("v")], QStringLiteral("Apollo"));
  EXPECT_EQ(kino[QStringLiteral("font")], QStringLiteral("Arial"));
  EXPECT_EQ(kino[QStringLiteral("size")].toDouble(), 9.0);
  // a derived font keeps the template font's name and colour, the model sets bold and size
  const QJsonObject ort = DumpedCell(dump, 1, QStringLiteral("B2"));
  EXPECT_EQ(ort[QStringLiteral("v")], QStringLiteral("  Köln\n"));
  EXPECT_EQ(ort[QStringLiteral("font")], QStringLiteral("Arial"));
  EXPECT_EQ(ort[QStringLiteral("size")].toDouble(), 25.0);
  EXPECT_TRUE(ort[QStringLiteral("bold")].toBool());
  EXPECT_EQ(ort[QStringLiteral("valign")], QStringLiteral("center"));
  // The model gives C2 a bare number, so the format is the one the template has for that cell.
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("C2"))[QStringLiteral("fmt")], QStringLiteral("#,##0.00 €"));
  // Compared with true and not with 1, so a truth value stored as a number would fail.
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("C3"))[QStringLiteral("v")], true);
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A4"))[QStringLiteral("v")].toString(),
            QStringLiteral("Zeile_x0001_Ende"));
  // not written: cleared, the formula D2 too, but its alignment stays
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A3"))[QStringLiteral("v")], QJsonValue());
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("D2"))[QStringLiteral("v")], QJsonValue());
  // The header row is not in this model, so its text is cleared like any other value, while the
  // yellow fill of the cell stays.
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A1"))[QStringLiteral("v")], QJsonValue());
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A1"))[QStringLiteral("fill")], QStringLiteral("FFFF00"));
}

// Parts written with a prefix for the spreadsheet namespace (as some generators do) are written
// back with that prefix: new rows, cells, formats, sheets and names use it too.
TEST_F(TXlsxTemplateWorkbookTest, PrefixedPartsKeepTheirPrefix)
{
  // Matches the start of an opening or closing tag whose name is letters only. The XML declaration
  // is left alone because of its question mark, and a name that already has a prefix because of
  // its colon.
  const QRegularExpression element(QStringLiteral("<(/?)([A-Za-z]+)([ />])"));
  // Moves the spreadsheet namespace from the default to the prefix x and then adds the prefix to
  // the element names: <b/> becomes <x:b/> and </row> becomes </x:row>. Attributes stay as they
  // are, since attributes without a prefix are in no namespace.
  auto prefixed = [&](const char* part) {
    QString text = QString::fromUtf8(part);
    text.replace(QStringLiteral("xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""),
                 QStringLiteral("xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\""));
    return text.replace(element, QStringLiteral("<\\1x:\\2\\3")).toUtf8();
  };
  auto parts = ExcelParts();
  // Only three parts are changed; the shared strings and the cover sheet keep the default
  // namespace. The prefix can thus differ from part to part and has to be taken from the part
  // being written.
  for (auto& [name, data] : parts) {
    if (name == u"xl/worksheets/sheet1.xml")
      data = prefixed(kDataSheet);
    else if (name == u"xl/styles.xml")
      data = prefixed(kStyles);
    else if (name == u"xl/workbook.xml")
      data = prefixed(kWorkbook);
  }
  // Makes sure that the replacement really took place and that entry 5 is the data sheet.
  // Otherwise the test would run on an ordinary template and prove nothing about prefixes.
  ASSERT_TRUE(
      parts[5].second.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<x:worksheet"));
  const QString templ = Path(QStringLiteral("prefixed.xlsx"));
  WriteParts(templ, parts);
  const QString out = Path(QStringLiteral("out.xlsx"));
  SaveXlsxFromTemplate(ExcelModel(), templ, out);

  const auto after = ReadParts(out);
  const QByteArray sheet = after.at(QStringLiteral("xl/worksheets/sheet1.xml"));
  // The 7 follows from the formats in the order they are first needed. The template has 0 to 4;
  // the striped text cells of row 3 add 5, the striped amount in C3 adds 6, and the sum in C5 adds
  // 7. Changing the model's formats or the order of its cells changes this number.
  EXPECT_TRUE(
      sheet.contains("<x:row r=\"5\" ht=\"24\" customHeight=\"1\"><x:c r=\"C5\" s=\"7\"><x:f>SUM(C2:C4)</x:f></x:c>"));
  // Looks for any opening tag without a prefix. In <x:row the colon follows the first letters,
  // where the pattern wants a blank, a slash or a bracket, so prefixed tags do not match.
  EXPECT_FALSE(QString::fromUtf8(sheet).contains(QRegularExpression(QStringLiteral("<[a-zA-Z]+[ />]"))));
  EXPECT_FALSE(QString::fromUtf8(after.at(QStringLiteral("xl/styles.xml")))
                   .contains(QRegularExpression(QStringLiteral("<[a-zA-Z]+[ />]"))));
  // The template's calcPr element is extended, not replaced or doubled: calcId keeps its value and
  // the new attribute is added to the same element.
  EXPECT_TRUE(
      after.at(QStringLiteral("xl/workbook.xml")).contains("<x:calcPr calcId=\"191029\" fullCalcOnLoad=\"1\"/>"));

  // Reading the file with openpyxl shows that the new elements are in the right namespace, which
  // the text comparisons above cannot tell.
  const QJsonObject dump = DumpXlsx(out);
  ASSERT_FALSE(dump.isEmpty());
  EXPECT_EQ(dump[QStringLiteral("sheets")][2][QStringLiteral("name")], QStringLiteral("Anhang"));
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A3"))[QStringLiteral("fill")], QStringLiteral("DDEBF7"));
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A3"))[QStringLiteral("font")], QStringLiteral("Arial"));
  EXPECT_TRUE(DumpedCell(dump, 1, QStringLiteral("C5"))[QStringLiteral("bold")].toBool());
  EXPECT_TRUE(NameEntry(dump, QStringLiteral("tblFlexcell"), 1)[QStringLiteral("hidden")].toBool());
}

// Widths in characters are stored as a spreadsheet program stores them: 8.43 characters, the
// default column, is 9.140625 in the file.
TEST(XlsxColumnWidthTest, StoresThePaddedWidthOfTheDefaultFont)
{
  // The first three values fit a digit width of 7 pixels with 5 pixels of padding, cut down to
  // steps of 1/256: 20 characters give 145 / 7 = 20.714..., cut to 20.7109375. Below one character
  // the padding shrinks in proportion: 0.5 * 12 / 7 = 0.857..., cut to 0.85546875. Multiples of
  // 1/256 are exact in a double, so an exact comparison works here.
  const std::pair<double, double> cases[] = {{8.43, 9.140625}, {20, 20.7109375}, {1, 1.7109375}, {0.5, 0.85546875}};
  for (const auto& [characters, stored] : cases)
    EXPECT_EQ(XlsxColumnWidth(characters), stored) << characters;
}

// The formats the merger adds: one per distinct start format and change, however many cells use
// it; a number format code the template has, or a built-in one, is not added again.
TEST_F(TXlsxTemplateWorkbookTest, DerivedFormatsAreAddedOnce)
{
  const QString templ = MakeExcelTemplate();
  const QString out = Path(QStringLiteral("out.xlsx"));
  TWorkbookModel model;
  model.Sheets = {TemplateSheet(QStringLiteral("Deckblatt"), true), TemplateSheet(QStringLiteral("Daten"), false)};
  TSheetCellFormat percent;
  percent.NumberFormat = QStringLiteral("0.00%"); // built-in 10
  TSheetCellFormat date;
  date.NumberFormat = QStringLiteral("DD.MM.YYYY");
  TSheetCellFormat euro;
  euro.NumberFormat = QStringLiteral("#,##0.00\\ \"€\""); // the template's 164
  // 199 rows of three cells make 597 formatted cells, but only a few different pairs of start
  // format and change. A merger that added one format per cell would be far off the counts below.
  for (int row = 2; row <= 200; ++row) {
    model.Sheets[1].Cell(row, 1) = Number(row, percent); // start: template xf 3 (A2, A3), else 0
    model.Sheets[1].Cell(row, 2) = Number(45000 + row, date);
    model.Sheets[1].Cell(row, 3) = Number(row, euro);
  }
  SaveXlsxFromTemplate(model, templ, out);

  const QByteArray styles = ReadParts(out).at(QStringLiteral("xl/styles.xml"));
  // Reads the count attribute of a list in the styles part, not the number of its elements. A list
  // that is missing gives 0, because the empty capture converts to 0.
  auto count = [&](const char* list) {
    const QRegularExpression pattern(QStringLiteral("<%1 count=\"(\\d+)\"").arg(QLatin1String(list)));
    return pattern.match(QString::fromUtf8(styles)).captured(1).toInt();
  };
  // the cells start from xf 3 (A2:B3), xf 4 (C2:C4), the row format xf 2 (row 6) or xf 0:
  // percent and date on 3, 2 and 0 are new, the euro format on 2 and 0; xf 4 has it already
  EXPECT_EQ(count("cellXfs"), 5 + 8);
  EXPECT_EQ(count("numFmts"), 2); // 164 kept, DD.MM.YYYY added, 0.00% built in
  // None of the three formats changes a font, so the new cell formats must point to the template's
  // fonts and add none.
  EXPECT_EQ(count("fonts"), 3);
  EXPECT_TRUE(styles.contains("formatCode=\"DD.MM.YYYY\""));

  const QJsonObject dump = DumpXlsx(out);
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A2"))[QStringLiteral("fmt")], QStringLiteral("0.00%"));
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A2"))[QStringLiteral("font")], QStringLiteral("Arial"));
  // The value is 45000 + 100 = 45100, which counted in days is 23 June 2023. The dump shows a date
  // and not the number only because the new format is recognised as a date format.
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("B100"))[QStringLiteral("v")], QStringLiteral("2023-06-23T00:00:00"));
  // C200 lies below the template's rows, so it starts from format 0 and gets the template's number
  // format 164 through the model's code.
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("C200"))[QStringLiteral("fmt")], QStringLiteral("#,##0.00\\ \"€\""));
}

// A template the merger cannot handle, or a model it cannot write, gives a German message and
// leaves an existing out file exactly as it was, without a temporary file beside it.
TEST_F(TXlsxTemplateWorkbookTest, FailuresLeaveTheOutFileAlone)
{
  // Returns a function that builds the Excel-like template with one part exchanged. The captures
  // are copies, as the function is stored in the table and runs after the arguments are gone. The
  // name must match an entry of ExcelParts exactly; with a misspelt one the workbook stays intact
  // and the case would fail for want of an error.
  auto replacePart = [](const QString& part, const QByteArray& data) {
    return [=](TXlsxTemplateWorkbookTest& test) {
      auto parts = ExcelParts();
      for (auto& entry : parts)
        if (entry.first == part)
          entry.second = data;
      const QString path = test.Path(QStringLiteral("changed.xlsx"));
      WriteParts(path, parts);
      return path;
    };
  };
  auto excel = [](TXlsxTemplateWorkbookTest& test) { return test.MakeExcelTemplate(); };
  // The smallest model that can be written. With it a failure must come from the template or the
  // out path. The cases about names and cells call it first and then add the one thing that is not
  // allowed, as it replaces the list of sheets.
  auto writeData = [](TWorkbookModel& model) {
    model.Sheets = {TemplateSheet(QStringLiteral("Daten"), false)};
    model.Sheets[0].Cell(1, 1) = Text(QStringLiteral("neu"));
  };
  // One row of the failure table: how to make the template, how to fill the model, and a piece of
  // the expected message. Template and Model are called in the loop and not while the table is
  // built, so each case makes its files just before it needs them.
  struct TCase
  {
    const char* Name;
    std::function<QString(TXlsxTemplateWorkbookTest&)> Template;
    std::function<void(TWorkbookModel&)> Model;
    const char* Message;
    // Left empty, the case writes to out.xlsx, which holds old content beforehand. A path given
    // here lies in a folder that does not exist, so there is no old file to compare with.
    QString Out = {};
  };
  const std::vector<TCase> cases = {
      {"missing file", [](TXlsxTemplateWorkbookTest& test) { return test.Path(QStringLiteral("fehlt.xlsx")); },
       writeData, "ist nicht vorhanden"},
      {"no archive",
       [](TXlsxTemplateWorkbookTest& test) {
         // Plain text, so the file cannot be opened as an archive at all. The encrypted case is no
         // ZIP archive either, but must get a message of its own.
         const QString path = test.Path(QStringLiteral("text.xlsx"));
         WriteFile(path, "Kino;Ort\nApollo;Köln\n");
         return path;
       },
       writeData, "ist keine XLSX-Arbeitsmappe"},
      {"encrypted",
       [](TXlsxTemplateWorkbookTest& test) {
         const QString path = test.Path(QStringLiteral("geschuetzt.xlsx"));
         // Eight leading bytes and 504 zeros make a file of 512 bytes. There is nothing else in
         // it, so the message has to be chosen from those first bytes.
         WriteFile(path, QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0'));
         return path;
       },
       writeData, "verschlüsselt"},
      {"archive without workbook",
       [](TXlsxTemplateWorkbookTest& test) {
         // A sound archive, so opening it succeeds and the failure must come from looking for the
         // workbook in it.
         const QString path = test.Path(QStringLiteral("anderes.zip"));
         WriteParts(path, {{QStringLiteral("liesmich.txt"), "Hallo"}});
         return path;
       },
       writeData, "enthält keine Arbeitsmappe"},
      {"strict",
       replacePart(QStringLiteral("_rels/.rels"),
                   QByteArray(kRootRels).replace(
                       "http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument",
                       "http://purl.oclc.org/ooxml/officeDocument/relationships/officeDocument")),
       writeData, "Strict Open XML"},
      {"dates from 1904",
       replacePart(QStringLiteral("xl/workbook.xml"),
                   QByteArray(kWorkbook).replace("<workbookPr ", "<workbookPr date1904=\"1\" ")),
       writeData, "zählt Datumswerte ab 1904"},
      {"damaged part that is only copied",
       [](TXlsxTemplateWorkbookTest& test) {
         // the archive's directory is sound, the theme's compressed bytes are not: found only
         // while the out file is being written
         const QString path = test.MakeExcelTemplate();
         // In a ZIP file the name of an entry follows the 30 fixed bytes of its local header, so
         // 30 bytes before the name is where the header starts. The first match is that header, as
         // the directory comes at the end and the parts stored earlier, which also mention the
         // name, are compressed.
         QByteArray bytes = ReadFileBytes(path);
         const qsizetype header = bytes.indexOf("xl/theme/theme1.xml") - 30;
         // The two lengths are stored low byte first. The casts keep bytes above 127 from turning
         // negative. The name has 19 characters, so its bytes are 19 and 0, and the data starts at
         // header + 49 plus the length of the extra field.
         const int nameLength = static_cast<uchar>(bytes[header + 26]) | static_cast<uchar>(bytes[header + 27]) << 8;
         const int extraLength = static_cast<uchar>(bytes[header + 28]) | static_cast<uchar>(bytes[header + 29]) << 8;
         const qsizetype data = header + 30 + nameLength + extraLength;
         // Changes 40 bytes and leaves the length alone, so the positions in the archive's
         // directory still fit. XOR with a value other than zero changes each byte for certain.
         for (qsizetype i = data + 20; i < data + 60; ++i)
           bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
         WriteFile(path, bytes);
         return path;
       },
       writeData, "kann nicht gelesen werden: Der Eintrag xl/theme/theme1.xml"},
      {"missing sheet", excel,
       [](TWorkbookModel& model) { model.Sheets = {TemplateSheet(QStringLiteral("Einsätze"), false)}; },
       "enthält kein Tabellenblatt \"Einsätze\""},
      {"broken sheet part", replacePart(QStringLiteral("xl/worksheets/sheet1.xml"), QByteArray(kDataSheet).left(900)),
       writeData, "xl/worksheets/sheet1.xml der Arbeitsmappe ist kein gültiges XML"},
      {"broken styles", replacePart(QStringLiteral("xl/styles.xml"), "<styleSheet><fonts>"), writeData,
       "xl/styles.xml der Arbeitsmappe ist kein gültiges XML"},
      {"chartsheet", [](TXlsxTemplateWorkbookTest& test) { return test.MakeTemplate(QStringLiteral("basic")); },
       [](TWorkbookModel& model) { model.Sheets = {TemplateSheet(QStringLiteral("Diagramm"), false)}; },
       "ist kein Tabellenblatt"},
      {"added sheet named like a template sheet", excel,
       [](TWorkbookModel& model) {
         // The model starts without sheets, so this makes one default sheet, which counts as
         // added. Its name differs from the template's "Daten" only in case, and sheet names are
         // compared without regard to case.
         model.Sheets.resize(1);
         model.Sheets[0].Name = QStringLiteral("DATEN");
       },
       "enthält bereits ein Blatt \"DATEN\""},
      {"invalid sheet name", excel,
       [](TWorkbookModel& model) {
         // A slash is one of the characters a sheet name must not contain.
         model.Sheets.resize(1);
         model.Sheets[0].Name = QStringLiteral("Kino/Ort");
       },
       "Der Blattname \"Kino/Ort\" ist in einer Arbeitsmappe nicht zulässig"},
      {"name with a blank", excel,
       [&](TWorkbookModel& model) {
         writeData(model);
         // Index 0 is valid here, as it counts the sheets of the model, where Daten is the only
         // one. The blank in the name is thus the only thing wrong.
         model.DefinedNames = {{QStringLiteral("Kino Liste"), QStringLiteral("'Daten'!$A$1"), 0, false}};
       },
       "Der Name \"Kino Liste\" ist in einer Arbeitsmappe nicht zulässig"},
      {"name that is a cell reference", excel,
       [&](TWorkbookModel& model) {
         writeData(model);
         // Column AB, row 12, in lower case: cell references are recognised in either case, so the
         // name would be ambiguous in a formula.
         model.DefinedNames = {{QStringLiteral("ab12"), QStringLiteral("'Daten'!$A$1"), -1, false}};
       },
       "Der Name \"ab12\" ist in einer Arbeitsmappe nicht zulässig"},
      {"print titles without their sheet", excel,
       [&](TWorkbookModel& model) {
         writeData(model);
         // Print titles are a property of one sheet. With -1 the name would belong to the whole
         // workbook, where it has no meaning.
         model.DefinedNames = {{QStringLiteral("_xlnm.Print_Titles"), QStringLiteral("'Daten'!$1:$1"), -1, false}};
       },
       "Der Name \"_xlnm.Print_Titles\" muss zu einem Blatt gehören"},
      {"text longer than a cell holds", excel,
       [&](TWorkbookModel& model) {
         writeData(model);
         // A cell holds at most 32767 characters, so this is the shortest text that must be
         // refused.
         model.Sheets[0].Cell(3, 2) = Text(QString(32768, QLatin1Char('x')));
       },
       "Der Text der Zelle B3 (Blatt \"Daten\") ist 32768 Zeichen lang"},
      {"cell beyond the last column", excel,
       [&](TWorkbookModel& model) {
         writeData(model);
         // A sheet has 16384 columns, the last being XFD. Column 16385 has no place in it, so the
         // message gives numbers instead of a cell reference.
         model.Sheets[0].Cell(2, 16385) = Number(1);
       },
       "Die Zelle in Zeile 2, Spalte 16385 des Blatts \"Daten\" liegt außerhalb eines Tabellenblatts"},
      {"out folder missing", excel, writeData, "kann nicht geschrieben werden", QStringLiteral("fehlt/out.xlsx")},
  };
  // All rows share one folder and mostly the same out file, which is written afresh with the old
  // content before each merge.
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const QString out = Path(c.Out.isEmpty() ? QStringLiteral("out.xlsx") : c.Out);
    const QByteArray old = "die alte Arbeitsmappe";
    if (c.Out.isEmpty())
      WriteFile(out, old);
    // The template is made outside the guarded call, so an exception from the preparation cannot
    // pass for the expected one.
    const QString templ = c.Template(*this);
    TWorkbookModel model;
    c.Model(model);
    const auto error = ExpectThrows<ENoxError>([&] { SaveXlsxFromTemplate(model, templ, out); });
    // Fatal, since the message is read through this result. If one row raises no error, the rows
    // after it are not run.
    ASSERT_TRUE(error);
    EXPECT_THAT(error->Message().toStdString(), HasSubstr(c.Message));
    // The listing below holds for the row with the missing folder too, because earlier rows left
    // out.xlsx in the temporary folder. That row therefore cannot be the first in the table. The
    // pattern also finds files whose names merely begin with out.xlsx.
    if (c.Out.isEmpty())
      EXPECT_EQ(ReadFileBytes(out), old);
    else
      EXPECT_FALSE(QFile::exists(out));
    // no temporary file of the archive is left beside it
    EXPECT_EQ(QDir(fDir.path()).entryList({QStringLiteral("out.xlsx*")}, QDir::Files),
              QStringList{QStringLiteral("out.xlsx")});
  }
}

// The example definition carries its template workbook through the installation into the run:
// the XLSX step gets the cached file, byte for byte the one in the definition folder, and a model
// written into its sheet "Daten" leaves the title and the formula of "Deckblatt" as they are.
class TXlsxTemplateDemoTest : public TDatabaseTest
{
protected:
  // The module data is a single instance that outlives the test. The test puts a function into
  // Steps that refers to its local variables, which are gone by now, so the steps must be reset
  // before another test uses them. The export query is closed before the base class takes down the
  // database side.
  void TearDown() override
  {
    TGRIMData::Instance().RADOExportQuery().Close();
    TGRIMData::Instance().Steps = TGRIMSteps();
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }
  QTemporaryDir fDir;
};

// The example definition through the whole run: the layout interpreter fills the template's sheet
// "Daten" and the merger writes it into a copy of the installed workbook.
TEST_F(TXlsxTemplateDemoTest, TheExampleDefinitionFillsItsTemplateWorkbookThroughTheRun)
{
  ASSERT_TRUE(fDir.isValid());
  // The folder of the example definition in the source tree. Its template file is the reference
  // for both the database column and the file handed to the export step.
  const QString folder = SourcePath(QStringLiteral("db/rado/800030/Einsatzliste Vorlage"));
  const QByteArray installed = ReadFileBytes(folder + QStringLiteral("/Template.xlsx"));
  ASSERT_FALSE(installed.isEmpty());
  // The two flags are part of the condition, so a definition that was installed without its XLSX
  // template setting is not found and the next check stops the test.
  const int id =
      ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800030 AND "
                             "RADOQueryName = 'Einsatzliste Vorlage' AND UseXLSX = 1 AND UseXLSXTemplate = 1"));
  ASSERT_GT(id, 0);
  // The binary column is compared as hex text; both encode and toHex write lower-case digits.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT encode(XLSXTemplate, 'hex') FROM RADOQuery WHERE RADOQueryID = ?"), {id})
          .toLatin1(),
      installed.toHex());
  // The expected row numbers below are derived from this count and not fixed, so the example data
  // may grow. At least three records are needed, which leaves rows 2 and 3 as records for the
  // check of the stripes.
  const int rows = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz"));
  ASSERT_GT(rows, 2);

  TGRIMData& module = TGRIMData::Instance();
  // Must come before the next line, which takes over the export step that is in place by then.
  InstallFlexcellData();
  // A copy, so the wrapper below can call the real step after its own function has taken the place
  // in Steps. A reference would lead the wrapper back to itself.
  const auto writer = module.Steps.ExportXLSX;
  QByteArray handed;
  QString written;
  // Listens in on the export: it reads the template file before the real step runs and notes the
  // out file only after it, so an exception in the step leaves written empty. The variables are
  // captured by reference and must live until the run is over.
  module.Steps.ExportXLSX = [&](const QString& layout, const QString& outfile, const QString& templatefile) {
    handed = ReadFileBytes(templatefile);
    writer(layout, outfile, templatefile);
    written = outfile;
  };
  // The name has no extension. The test later opens the file name that the step was given, not
  // this one.
  QString path = fDir.filePath(QStringLiteral("Einsaetze"));
  ASSERT_TRUE(module.ExecRADO(id, QStringLiteral("Einsätze"), QString(), QString(), QString(), QString(), path,
                              QString(), QString(), QString(), false, true, QString(), noxReportForm::None, nullptr))
      << module.LastErrorMessage().toStdString();
  // Shows that the workbook reached the step unchanged on its way through the database and the
  // file written from it.
  EXPECT_EQ(handed, installed);

  const QJsonObject dump = DumpXlsx(written);
  ASSERT_FALSE(dump.isEmpty());
  const QJsonArray sheets = dump[QStringLiteral("sheets")].toArray();
  ASSERT_EQ(sheets.size(), 2);
  // the cover sheet stays as the template has it
  EXPECT_EQ(sheets[0][QStringLiteral("name")], QStringLiteral("Deckblatt"));
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("A1"))[QStringLiteral("v")],
            QStringLiteral("Einsätze der Beispielkinos"));
  // The formula refers to column B of Daten by name, so it only works on if the merged sheet keeps
  // its name.
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("B3"))[QStringLiteral("v")], QStringLiteral("=COUNTA(Daten!B:B)-1"));
  // header, one row per engagement, footer: each cell starts from the template cell's format
  EXPECT_EQ(sheets[1][QStringLiteral("max_row")].toInt(), rows + 2);
  const QJsonObject header = DumpedCell(dump, 1, QStringLiteral("A1"));
  EXPECT_EQ(header[QStringLiteral("v")], QStringLiteral("Buchung"));
  EXPECT_EQ(header[QStringLiteral("fill")], QStringLiteral("1F4E79"));
  EXPECT_TRUE(header[QStringLiteral("bold")].toBool());
  const QJsonObject amount = DumpedCell(dump, 1, QStringLiteral("F2"));
  EXPECT_EQ(amount[QStringLiteral("font")], QStringLiteral("Arial")); // the template column's font
  EXPECT_EQ(amount[QStringLiteral("fmt")], QStringLiteral("#,##0.00\\ \"€\""));
  // The second record has the stripe and the first has none, as checked in the next line. Both
  // come from the layout, not from the template.
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("A3"))[QStringLiteral("fill")], QStringLiteral("DDEBF7"));
  EXPECT_TRUE(DumpedCell(dump, 1, QStringLiteral("A2"))[QStringLiteral("fill")].isNull());
  // The last record's row, one more than the number of records because of the header: 4 for 3
  // records. The sum then reads =SUM(F2:F4) and stands in F5.
  const QString last = QString::number(rows + 1);
  EXPECT_EQ(DumpedCell(dump, 1, QStringLiteral("F") + QString::number(rows + 2))[QStringLiteral("v")].toString(),
            QStringLiteral("=SUM(F2:F%1)").arg(last));
  // Each name is joined with its range into one text, so a single search checks both, and a
  // failure can print the whole list.
  QStringList names;
  for (const QJsonValue& name : dump[QStringLiteral("names")].toArray())
    names << name[QStringLiteral("name")].toString() + QLatin1Char('=') + name[QStringLiteral("range")].toString();
  // The name covers the records alone, without header and footer, for 3 records 'Daten'!$A$2:$F$4.
  // The search compares whole entries, so a range that goes one row too far is not accepted.
  EXPECT_TRUE(names.contains(QStringLiteral("Einsaetze='Daten'!$A$2:$F$") + last)) << names.join(u' ').toStdString();
  // Points to the footer cell that holds the sum, F5 for 3 records, one row below the end of the
  // range above.
  EXPECT_TRUE(names.contains(QStringLiteral("Summe='Daten'!$F$") + QString::number(rows + 2)))
      << names.join(u' ').toStdString();
}

} // namespace
