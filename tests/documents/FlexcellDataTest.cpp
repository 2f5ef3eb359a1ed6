// The spreadsheet layout writer against the server, each workbook read back by openpyxl: formula
// placeholders and column letters beyond Z, values and number formats of every column kind, typed
// input, row attributes and the colour alternation, sheet and block groups, names, print titles,
// the default layout, the new-workbook writer's own guarantees (one format per distinct format, no
// partial file), and end to end through the export run: bad layouts fail the run and write nothing,
// the delivered definitions produce their workbooks.

#include "OutputWriterTest.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/FlexcellDataUnit.h"
#include "documents/outputs/XlsxNewWorkbook.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/ZipArchive.h"
#include "support/ExpectThrow.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestXlsxDump.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <iterator>

namespace {

// The run reports a path whose suffix need not be that of the workbook, so this looks for the
// workbook next to it. Only the last suffix is replaced: "liste.neu.txt" becomes "liste.neu.xlsx".
QString XlsxBeside(const QString& path)
{
  const QFileInfo info(path);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral(".xlsx"));
}

// Sheets count from 0. An index past the end gives an empty object, so a missing sheet reads as
// empty values and fails the comparison that follows.
QJsonObject Sheet(const QJsonObject& dump, int sheet)
{
  return dump.value(QStringLiteral("sheets")).toArray().at(sheet).toObject();
}

// The names come in workbook order, so a comparison also checks the order of the sheets.
QStringList SheetNames(const QJsonObject& dump)
{
  QStringList names;
  for (const QJsonValue& sheet : dump.value(QStringLiteral("sheets")).toArray())
    names << sheet.toObject().value(QStringLiteral("name")).toString();
  return names;
}

// The defined name `name` (local to `sheet`, -1 for a global one) of a dump, or an empty object.
QJsonObject Name(const QJsonObject& dump, const QString& name, int sheet)
{
  // The same name may exist once per sheet, so name and scope have to match together. A null scope
  // in the dump marks a global name and is read as -1 to compare with the argument.
  for (const QJsonValue& value : dump.value(QStringLiteral("names")).toArray()) {
    const QJsonObject entry = value.toObject();
    const int local = entry.value(QStringLiteral("local")).isNull() ? -1 : entry.value(QStringLiteral("local")).toInt();
    if (entry.value(QStringLiteral("name")).toString() == name && local == sheet)
      return entry;
  }
  return {};
}

// Numbers become text on the way, so a cell holding 400 reads "400". A formula cell reads as its
// formula with the leading "=", not as its result, and an empty or missing cell gives an empty
// string.
QString Value(const QJsonObject& dump, int sheet, const QString& cell)
{
  return DumpedCell(dump, sheet, cell).value(QStringLiteral("v")).toVariant().toString();
}

// A layout of one worksheet with the given inner elements.
QString Layout(const QString& worksheet, const QString& worksheetsAttributes = QString(),
               const QString& worksheetAttributes = QString())
{
  // The three texts are filled in by one call, so a percent sign with a digit inside the worksheet
  // is not taken for a placeholder. Attributes follow the tag name directly and must therefore
  // begin with a blank.
  return QStringLiteral("<template><workbook><worksheets%1><worksheet%2>%3</worksheet></worksheets></workbook>"
                        "</template>")
      .arg(worksheetsAttributes, worksheetAttributes, worksheet);
}

// As in Layout, the attributes need a leading blank, or they would run into the tag name.
QString Row(const QString& cells, const QString& attributes = QString())
{
  return QStringLiteral("<row%1><cells>%2</cells></row>").arg(attributes, cells);
}

// Tests use one of two ways to a workbook: OpenRows and Export drive the writer directly, while
// Definition and Run store a query with its layout and go through the whole export run.
class TFlexcellDataTest : public TOutputWriterTest
{
protected:
  void SetUp() override
  {
    TOutputWriterTest::SetUp();
    InstallFlexcellData();
  }

  // The workbook the writer makes of the open rows with `layout`, as openpyxl reads it.
  QJsonObject Export(const QString& layout)
  {
    // Expects a query opened by OpenRows. The target name is the same for each call, so the old
    // file is removed first; otherwise a writer that produced nothing would leave the previous
    // workbook to be read.
    const QString file = fDir.filePath(QStringLiteral("aus.xlsx"));
    QFile::remove(file);
    TFlexcellData().ExportXLSX(layout, file, QString());
    return DumpXlsx(file);
  }

  static int Definition(const QString& sql, const QString& layout, const QString& columns = QString())
  {
    // The query needs a folder to belong to, so one is created for each definition and its key
    // goes into the insert below. The result is the query's key, as Run expects it.
    const int folder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) "
                                              "VALUES (0, 'Test') RETURNING RADOFolderID"));
    const int id = ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseXLSX, "
                                          "XLSX) VALUES ('XLSX-Test', ?, ?, 1, ?) RETURNING RADOQueryID"),
                           {folder, sql, layout});
    // The extra columns are spliced into the statement as SQL, not bound as values, so the caller
    // has to quote its texts itself.
    if (!columns.isEmpty())
      ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET ") + columns + QStringLiteral(" WHERE RADOQueryID = ?"),
                     {id});
    return id;
  }

  static bool Run(int id, QString& path, bool open, TProtokoll* log = nullptr)
  {
    // The path is an output: the run stores the file it worked with there, and XlsxBeside derives
    // the workbook from it. A failed run returns false and gives its reason in the log when one is
    // passed.
    return Module().ExecRADO(id, QStringLiteral("Titel"), QString(), QString(), QString(), QString(), path, QString(),
                             QString(), QString(), open, true, QString(), noxReportForm::None, log);
  }
};

TEST_F(TFlexcellDataTest, FooterFormulasCoverTheBlockAndColumnsBeyondZHaveTwoLetters)
{
  // With one header row the 40 rows fill sheet rows 2 to 41, and the two footer rows land on 42
  // and 43. The expected addresses below follow from this.
  OpenRows(QStringLiteral("SELECT n, n * 10 AS wert FROM generate_series(1, 40) n"));
  // 27 cells: the last one stands in column AA
  QString data = QStringLiteral("<cell field=\"n\"/><cell text=\"x\"/><cell field=\"wert\"/>");
  QString footer = QStringLiteral("<cell text=\"Summe\"/><cell/><cell formula=\" SUM([#above]) \"/>");
  // Adds the empty cells for columns D to Z, 23 of them, to both rows. Data and footer must keep
  // the same number of cells, or the footer's last formula would no longer stand under the data's
  // last column.
  for (int column = 4; column < 27; ++column) {
    data += QStringLiteral("<cell/>");
    footer += QStringLiteral("<cell/>");
  }
  data += QStringLiteral("<cell field=\"wert\" name=\"Spalte27\"/>");
  // Placeholders are matched without regard to case. In a footer [#below] means the data block as
  // [#above] does, and an offset may follow: with the block's last row at 41, [#lastrow+1] gives
  // 42. The formula is given here as a child element instead of an attribute.
  footer += QStringLiteral("<cell><formula>SUM([#BELOW])+[#col][#firstrow]+ROW([#col][#lastrow+1])*0</formula></cell>");
  const QJsonObject dump = Export(
      Layout(QStringLiteral("<name>Liste</name><header><rows>%1</rows></header><data><rows>%2</rows></data>"
                            "<footer><rows>%3%4</rows></footer>")
                 .arg(Row(QStringLiteral("<cell text=\"Nr\"/>")), Row(data), Row(footer),
                      Row(QStringLiteral("<cell formula=\"[#row]*1\"/><cell formula=\"&quot;[#col]&quot;\"/>")))));
  EXPECT_EQ(SheetNames(dump), QStringList({"Liste"}));
  // The formula stands in the third cell, so the range takes column C and the rows of the block, 2
  // to 41. The blanks around the layout's formula are gone.
  EXPECT_EQ(Value(dump, 0, QStringLiteral("C42")), QStringLiteral("=SUM(C2:C41)"));
  EXPECT_EQ(Value(dump, 0, QStringLiteral("AA42")), QStringLiteral("=SUM(AA2:AA41)+AA2+ROW(AA42)*0"));
  EXPECT_EQ(Value(dump, 0, QStringLiteral("AA41")), QStringLiteral("400"));
  // [#row] is the row of the formula's own cell, here the second footer row, and not a row of the
  // data block.
  EXPECT_EQ(Value(dump, 0, QStringLiteral("A43")), QStringLiteral("=43*1"));
  EXPECT_EQ(Value(dump, 0, QStringLiteral("B43")), QStringLiteral("=\"B\""));
  // A name on a data cell grows with the block: the 40 cells in AA become one range from row 2 to
  // row 41.
  EXPECT_EQ(Name(dump, QStringLiteral("Spalte27"), 0).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Liste'!$AA$2:$AA$41"));
}

// One column of the query and what openpyxl should read back for it.
struct TFieldCase
{
  const char* Column;
  const char* Cell;
  // An invalid variant stands for SQL NULL: the cell is expected without a value.
  QVariant Value;
  // The reader's type letter: n for numbers and empty cells, d for dates and times, b for
  // booleans, s for text.
  const char* Type;
  const char* Format;
};

TEST_F(TFlexcellDataTest, FieldsAreWrittenByTheirKindWithTheirNumberFormat)
{
  // The casts decide the kind of each column and with it the number format. Two columns are
  // numeric, yet the one with two decimals is treated as currency and the one with six as a plain
  // decimal number.
  OpenRows(QStringLiteral(
      "SELECT 1234::integer AS n, 9007199254::bigint AS gross, 12.50::numeric(18,2) AS betrag, "
      "0.333333::float8 AS anteil, 0.475::numeric(18,6) AS satz, DATE '2024-01-31' AS tag, "
      "TIMESTAMP '2024-01-31 14:05' AS moment, TIME '14:05:30' AS zeit, true AS erste, 'A & B'::text AS text, "
      "'0815'::text AS plz, '=1+1'::text AS formel, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11'::uuid AS guid, "
      "'{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}'::citext AS guidtext, NULL::integer AS nichts"));
  // The layout is built from this table in order, so the nth entry stands in the nth column and
  // its cell address must follow: the third entry is C1. An entry inserted in the middle shifts
  // the addresses after it.
  const TFieldCase cases[] = {
      {"n", "A1", 1234, "n", "#,##0"},
      {"gross", "B1", 9007199254.0, "n", "#,##0"},
      {"betrag", "C1", 12.5, "n", "#,##0.00\\ \"€\""},
      {"anteil", "D1", 0.333333, "n", "#,##0.0####"},
      {"satz", "E1", 0.475, "n", "#,##0.0####"},
      {"tag", "F1", QStringLiteral("2024-01-31T00:00:00"), "d", "DD.MM.YYYY"},
      {"moment", "G1", QStringLiteral("2024-01-31T14:05:00"), "d", "DD.MM.YYYY hh:mm:ss"},
      {"zeit", "H1", QStringLiteral("14:05:30"), "d", "hh:mm:ss"},
      {"erste", "I1", true, "b", "General"},
      {"text", "J1", QStringLiteral("A & B"), "s", "@"},
      // data is text as it stands: leading zeros stay, nothing becomes a formula
      {"plz", "K1", QStringLiteral("0815"), "s", "@"},
      {"formel", "L1", QStringLiteral("=1+1"), "s", "@"},
      // a GUID cannot be a number
      {"guid", "M1", QStringLiteral("a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11"), "s", "@"},
      {"guidtext", "N1", QStringLiteral("{A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11}"), "s", "@"},
      {"nichts", "O1", QVariant(), "n", "#,##0"},
  };
  QString cells;
  for (const TFieldCase& c : cases)
    cells += QStringLiteral("<cell field=\"%1\"/>").arg(QString::fromLatin1(c.Column));
  const QJsonObject dump = Export(Layout(QStringLiteral("<data><rows>%1</rows></data>").arg(Row(cells))));
  for (const TFieldCase& c : cases) {
    SCOPED_TRACE(c.Column);
    const QJsonObject cell = DumpedCell(dump, 0, QString::fromLatin1(c.Cell));
    // NULL leaves the value out but not the format: the cell still carries the format of its
    // column's kind, which the two checks after this one confirm.
    if (c.Value.isValid())
      EXPECT_EQ(cell.value(QStringLiteral("v")).toVariant(), c.Value);
    else
      EXPECT_TRUE(cell.value(QStringLiteral("v")).isNull());
    EXPECT_EQ(cell.value(QStringLiteral("t")).toString(), QString::fromLatin1(c.Type));
    EXPECT_EQ(cell.value(QStringLiteral("fmt")).toString(), QString::fromUtf8(c.Format));
  }
}

// Amounts are numeric(18,2) and reach the workbook as the decimals they are: a reader sees 688.06,
// never the 688.0599999999999 that sixteen significant digits of the nearest double make.
TEST_F(TFlexcellDataTest, AmountsAreWrittenAsTheExactDecimalsTheyAre)
{
  // Chosen to cover a negative amount, a trailing zero, a whole amount and decimals that a double
  // cannot hold exactly.
  const char* betraege[] = {"688.06", "991.19", "-14.04", "702.10", "0.10", "1234567.89", "590.00"};
  QStringList werte;
  for (const char* betrag : betraege)
    werte << QStringLiteral("(%1::numeric(18,2))").arg(QString::fromLatin1(betrag));
  // The rows come back in the order of the list, so amount i is expected in sheet row i + 1.
  OpenRows(QStringLiteral("SELECT b FROM (VALUES ") + werte.join(QStringLiteral(", ")) + QStringLiteral(") AS v (b)"));
  const QJsonObject dump =
      Export(Layout(QStringLiteral("<data><rows>%1</rows></data>").arg(Row(QStringLiteral("<cell field=\"b\"/>")))));
  for (int i = 0; i < int(std::size(betraege)); ++i) {
    SCOPED_TRACE(betraege[i]);
    // The expected text is the shortest one that reads back as the same number, so 702.10 is
    // compared as "702.1" and 590.00 as "590". A value written with the digits of the rounded
    // double would have a longer text and fail.
    EXPECT_EQ(Value(dump, 0, QStringLiteral("A%1").arg(i + 1)),
              QString::number(QString::fromLatin1(betraege[i]).toDouble(), 'g', QLocale::FloatingPointShortest));
  }
}

// A cell element as it stands in a layout, with the value, type and format expected after reading
// it back.
struct TTypedCase
{
  const char* Cell; // the <cell> element
  // Left invalid when the cell should be empty. A double is compared with a tolerance, other
  // values exactly.
  QVariant Value;
  const char* Type;
  const char* Format;
};

TEST_F(TFlexcellDataTest, TextIsTypedInputAndFormatKeywordsSetTheNumberFormat)
{
  OpenRows(QStringLiteral("SELECT 7 AS n, TIMESTAMP '2024-01-31 14:05' AS moment, 'Kino' AS ort"));
  // Text is read the way a German user types it: the comma is the decimal sign, so "1.2" is no
  // number and stays text, and a leading apostrophe keeps "0815" from becoming 815. A layout may
  // enter a formula this way, which data from a field cannot.
  const TTypedCase cases[] = {
      {R"(<cell text="12,5"/>)", 12.5, "n", "General"},
      {R"(<cell text="-1.234,5"/>)", -1234.5, "n", "General"},
      {R"(<cell text="0815"/>)", 815, "n", "General"},
      {R"(<cell text="50%"/>)", 0.5, "n", "0%"},
      {R"(<cell text="31.01.2024"/>)", QStringLiteral("2024-01-31T00:00:00"), "d", "DD.MM.YYYY"},
      {R"(<cell text="14:05"/>)", QStringLiteral("14:05:00"), "d", "hh:mm"},
      {R"(<cell text="wahr"/>)", true, "b", "General"},
      {R"(<cell text="'0815"/>)", QStringLiteral("0815"), "s", "General"},
      {R"(<cell text="1.2"/>)", QStringLiteral("1.2"), "s", "General"},
      {R"(<cell text="=A1*2"/>)", QStringLiteral("=A1*2"), "f", "General"},
      {R"(<cell><text>Kino 1</text></cell>)", QStringLiteral("Kino 1"), "s", "General"},
      // entered after the field's value, so the text wins; the field's number format stays
      {R"(<cell field="n" text="Summe"/>)", QStringLiteral("Summe"), "s", "#,##0"},
      {R"(<cell field="ort" text=""/>)", QVariant(), "n", "@"},
      {R"(<cell field="n" format="float"/>)", 7, "n", "#,##0.0####"},
      {R"(<cell field="n" format="CURRENCY"/>)", 7, "n", "#,##0.00\\ \"€\""},
      {R"(<cell field="n" format=" percent "/>)", 7, "n", "0.00%"},
      {R"(<cell field="n"><format name="text"/></cell>)", 7, "n", "@"},
      {R"(<cell field="n" format="0.000"/>)", 7, "n", "0.000"},
      {R"(<cell field="moment" format="time"/>)", QStringLiteral("2024-01-31T14:05:00"), "d", "hh:mm:ss"},
      {R"(<cell field="moment" format="integer"/>)", 45322.586805555555, "n", "#,##0"},
      // "date" makes the value the whole day of the cell's own field ...
      {R"(<cell field="moment" format="date"/>)", QStringLiteral("2024-01-31T00:00:00"), "d", "DD.MM.YYYY"},
      // ... and without a field sets the number format only, whatever cell came before
      {R"(<cell format="Date"/>)", QVariant(), "n", "DD.MM.YYYY"},
      {R"(<cell text="45322" format="date"/>)", QStringLiteral("2024-01-31T00:00:00"), "d", "DD.MM.YYYY"},
  };
  QString cells;
  for (const TTypedCase& c : cases)
    cells += QString::fromUtf8(c.Cell);
  const QJsonObject dump = Export(Layout(QStringLiteral("<data><rows>%1</rows></data>").arg(Row(cells))));
  // Counted up before use, so the first case is read from A1. The 23 cases stand side by side in
  // one row and reach column W.
  int column = 0;
  for (const TTypedCase& c : cases) {
    SCOPED_TRACE(c.Cell);
    const QJsonObject cell = DumpedCell(dump, 0, SheetColumnLetters(++column) + QStringLiteral("1"));
    const QVariant value = cell.value(QStringLiteral("v")).toVariant();
    // The order of the branches matters: an expected empty cell has to be caught before the type
    // of the expected value is looked at.
    if (!c.Value.isValid())
      EXPECT_TRUE(value.isNull());
    else if (c.Value.typeId() == QMetaType::Double)
      EXPECT_NEAR(value.toDouble(), c.Value.toDouble(), 1e-9);
    else
      EXPECT_EQ(value, c.Value);
    EXPECT_EQ(cell.value(QStringLiteral("t")).toString(), QString::fromLatin1(c.Type));
    EXPECT_EQ(cell.value(QStringLiteral("fmt")).toString(), QString::fromUtf8(c.Format));
  }
}

TEST_F(TFlexcellDataTest, RowAttributesColourBorderAlignStyleHeightAndPrintTitles)
{
  OpenRows(QStringLiteral("SELECT n FROM generate_series(1, 4) n"));
  // Two header rows, four data rows and two footer rows give sheet rows 1-2, 3-6 and 7-8. The
  // print titles begin at the mark in the first header row and end at the mark in the second.
  const QString layout = Layout(
      QStringLiteral("<name>Liste</name><pageheader>&amp;CKinoliste</pageheader><pagefooter>&amp;RSeite &amp;P"
                     "</pagefooter><header><rows>%1%2</rows></header><data><rows>%3</rows></data>"
                     "<footer><rows>%4%5</rows></footer>")
          .arg(Row(QStringLiteral("<cell text=\"Kinos\"/>"),
                   QStringLiteral(" style=\"h1\" beginprinttitle=\"true\" height=\"40\"")),
               Row(QStringLiteral("<cell text=\"Nr\"/><cell text=\"Wert\"/>"),
                   QStringLiteral(" style=\"h3\" border=\"bottom\" endprinttitle=\"true\" valign=\"center\"")),
               Row(QStringLiteral("<cell field=\"n\"/><cell text=\"x\"/>"),
                   QStringLiteral(" oddcolor=\"#FF0000\" color=\"#00ff00\"")),
               Row(QStringLiteral("<cell text=\"Summe\"/>"),
                   QStringLiteral(" style=\"h2\" border=\"top\" valign=\"top\" color=\"#0000FF\" height=\"abc\"")),
               Row(QStringLiteral("<cell text=\"Ende\"/>"), QStringLiteral(" oddcolor=\"red\" color=\"0000FF\""))));
  const QJsonObject dump = Export(layout);
  // Reads one property of a cell from the dump; a property that is not set comes back as a null
  // variant.
  auto attribute = [&](const char* cell, const char* member) {
    return DumpedCell(dump, 0, QString::fromLatin1(cell)).value(QString::fromLatin1(member)).toVariant();
  };
  // the alternation counts the sheet's rows, header rows too: data rows 3 to 6
  for (const auto& [cell, fill] : {std::pair{"A3", "FF0000"},
                                   {"B3", "FF0000"},
                                   {"A4", "00FF00"},
                                   {"A5", "FF0000"},
                                   {"B6", "00FF00"},
                                   {"A7", "0000FF"}}) {
    SCOPED_TRACE(cell);
    // Rows 3 and 5 take oddcolor, rows 4 and 6 take color. Row 7 is odd as well but has no
    // oddcolor, so its color applies there too.
    EXPECT_EQ(attribute(cell, "fill").toString(), QString::fromLatin1(fill));
  }
  // The last row fails the form twice: "red" is a colour name and "0000FF" lacks the leading "#".
  // The export goes on and leaves the cell without a fill.
  EXPECT_TRUE(attribute("A8", "fill").isNull()) << "colours other than #RRGGBB are left out";
  EXPECT_EQ(attribute("A1", "bold"), true);
  // The styles differ by font size: h1 gives 25, h2 gives 15 and h3 gives 11 points.
  EXPECT_EQ(attribute("A1", "size").toDouble(), 25);
  EXPECT_EQ(attribute("A7", "size").toDouble(), 15);
  EXPECT_EQ(attribute("B2", "bold"), true);
  EXPECT_EQ(attribute("B2", "size").toDouble(), 11);
  // A row without a style stays in the normal font, so the style of the header row above it must
  // not carry over.
  EXPECT_EQ(attribute("B3", "bold"), false);
  EXPECT_EQ(attribute("A2", "bottom").toString(), QStringLiteral("thin"));
  EXPECT_EQ(attribute("A7", "top").toString(), QStringLiteral("thin"));
  EXPECT_EQ(attribute("A2", "valign").toString(), QStringLiteral("center"));
  EXPECT_EQ(attribute("A7", "valign").toString(), QStringLiteral("top"));
  const QJsonObject sheet = Sheet(dump, 0);
  EXPECT_EQ(sheet.value(QStringLiteral("heights")).toObject().value(QStringLiteral("1")).toDouble(), 40);
  // Row 7 asks for the height "abc". Text that is no number does not stop the export but ends in a
  // height of 10.
  EXPECT_EQ(sheet.value(QStringLiteral("heights")).toObject().value(QStringLiteral("7")).toDouble(), 10);
  // The codes &C and &R choose the section of the line and are gone from the text read back, while
  // &P, the page number, stays part of it.
  EXPECT_EQ(sheet.value(QStringLiteral("header")).toString(), QStringLiteral("Kinoliste"));
  EXPECT_EQ(sheet.value(QStringLiteral("footer")).toString(), QStringLiteral("Seite &P"));
  EXPECT_EQ(sheet.value(QStringLiteral("print_titles")).toString(), QStringLiteral("$1:$2"));
  // The same rows are also kept under a hidden name local to the sheet, next to the print titles
  // themselves.
  const QJsonObject hidden = Name(dump, QStringLiteral("tblFlexcell"), 0);
  EXPECT_EQ(hidden.value(QStringLiteral("range")).toString(), QStringLiteral("'Liste'!$1:$2"));
  EXPECT_EQ(hidden.value(QStringLiteral("hidden")).toBool(), true);
}

TEST_F(TFlexcellDataTest, PrintTitlesFromOneMarkAndColumnWidths)
{
  OpenRows(QStringLiteral("SELECT 'Ein sehr langer Kinoname mit vielen Zeichen' AS kino, 1 AS n"));
  // Covers the three ways to a column width: A has none given, B gives 5120, and C gives 0, which
  // is treated like no width and leads to an estimate.
  const QJsonObject dump = Export(
      Layout(QStringLiteral("<header><rows>%1%2</rows></header><data><rows>%3</rows></data>")
                 .arg(Row(QStringLiteral("<cell text=\"Titel\"/>")),
                      Row(QStringLiteral("<cell text=\"Kino\"/><cell text=\"Nr\" width=\"5120\"/>"),
                          QStringLiteral(" endprinttitle=\"true\"")),
                      Row(QStringLiteral("<cell field=\"kino\"/><cell field=\"n\"/><cell text=\"a\" width=\"0\"/>")))));
  const QJsonObject sheet = Sheet(dump, 0);
  // A worksheet without a name element gets the default name.
  EXPECT_EQ(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Tabelle1"));
  // only the last mark: the titles are that one row
  EXPECT_EQ(sheet.value(QStringLiteral("print_titles")).toString(), QStringLiteral("$2:$2"));
  const QJsonObject widths = sheet.value(QStringLiteral("widths")).toObject();
  // 5120/256 characters, as the layout says, and the cell's margin the file adds
  EXPECT_NEAR(widths.value(QStringLiteral("B")).toDouble(), 20.71, 0.01);
  // the long name is estimated wider than the default column, the one-letter column narrower
  EXPECT_GT(widths.value(QStringLiteral("A")).toDouble(), 30);
  // The bounds are wide on purpose: the name has 43 characters, and the estimate depends on the
  // font's measures, so only its rough size is checked.
  EXPECT_LT(widths.value(QStringLiteral("A")).toDouble(), 70);
  EXPECT_LT(widths.value(QStringLiteral("C")).toDouble(), 4);
}

// Six rows with the groups standing together: VerleihID 1 has three rows in two cinemas, 2 has one
// row and 3 has two. The slash in the last distributor's name is there because a sheet name cannot
// contain it.
const char* const kGroupRows = "SELECT * FROM (VALUES (1, 'Apollo', 'Ufa', 10), (1, 'Apollo', 'Ufa', 20), "
                               "(1, 'Rex', 'Ufa', 5), (2, 'Luna', 'Kinowelt', 7), (3, 'Odeon', 'Neue/Kinos', 8), "
                               "(3, 'Odeon', 'Neue/Kinos', 9)) v(VerleihID, Kino, Verleih, Besucher)";

TEST_F(TFlexcellDataTest, ASheetGroupStartsANumberedSheetPerValueWithItsOwnNamesAndTitles)
{
  OpenRows(QString::fromLatin1(kGroupRows));
  const QString body =
      QStringLiteral("<name>Kino</name><pageheader>&amp;CBesuche</pageheader><header><rows>%1</rows></header>"
                     "<data name=\"Daten\"><rows>%2</rows></data><footer><rows>%3</rows></footer>")
          .arg(Row(QStringLiteral("<cell text=\"Kino\"/><cell field=\"Verleih\"/>"),
                   QStringLiteral(" beginprinttitle=\"true\"")),
               Row(QStringLiteral("<cell field=\"Kino\"/><cell field=\"Besucher\" name=\"Besuche\"/>")),
               Row(QStringLiteral("<cell text=\"Summe\"><name>Summe</name></cell><cell formula=\"SUM([#above])\"/>")));
  // The group is set on the worksheets element and so splits the rows into sheets. Set on the
  // worksheet element, as in the next test, it splits them into blocks within one sheet.
  const QJsonObject dump = Export(Layout(body, QStringLiteral(" group=\"VerleihID\"")));
  ASSERT_EQ(SheetNames(dump), QStringList({"Kino", "Kino2", "Kino3"}));
  // each sheet: its header with the first row's distributor, its rows, its footer over them
  EXPECT_EQ(Value(dump, 0, QStringLiteral("B1")), QStringLiteral("Ufa"));
  // The first sheet has its header in row 1, three data rows in 2 to 4 and the footer in row 5.
  // Row numbers start anew on the following sheets.
  EXPECT_EQ(Value(dump, 0, QStringLiteral("B5")), QStringLiteral("=SUM(B2:B4)"));
  EXPECT_EQ(Value(dump, 1, QStringLiteral("B1")), QStringLiteral("Kinowelt"));
  EXPECT_EQ(Value(dump, 1, QStringLiteral("A2")), QStringLiteral("Luna"));
  // A group of one row gives a range of a single cell, written with both ends.
  EXPECT_EQ(Value(dump, 1, QStringLiteral("B3")), QStringLiteral("=SUM(B2:B2)"));
  EXPECT_EQ(Value(dump, 2, QStringLiteral("B4")), QStringLiteral("=SUM(B2:B3)"));
  for (int sheet = 0; sheet < 3; ++sheet) {
    SCOPED_TRACE(sheet);
    EXPECT_EQ(Sheet(dump, sheet).value(QStringLiteral("header")).toString(), QStringLiteral("Besuche"));
    EXPECT_EQ(Sheet(dump, sheet).value(QStringLiteral("print_titles")).toString(), QStringLiteral("$1:$1"));
  }
  // named cells are joined per sheet
  EXPECT_EQ(Name(dump, QStringLiteral("Besuche"), 0).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Kino'!$B$2:$B$4"));
  // The name exists once per sheet with a scope of its own, so the same name can cover three rows
  // on the first sheet and two on the third.
  EXPECT_EQ(Name(dump, QStringLiteral("Besuche"), 2).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Kino3'!$B$2:$B$3"));
  EXPECT_EQ(Name(dump, QStringLiteral("Summe"), 1).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Kino2'!$A$3"));
  // the data name is the last block's
  EXPECT_EQ(Name(dump, QStringLiteral("Daten"), 2).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Kino3'!$A$2:$B$3"));
  // The workbook opens on its first sheet, although the third was the last one written.
  EXPECT_EQ(dump.value(QStringLiteral("active")).toInt(), 0);

  // without a name the sheets are named after a field, cleaned of what a sheet name cannot hold
  const QJsonObject byField = Export(Layout(QStringLiteral("<name/><field>Verleih</field><data><rows>%1</rows></data>")
                                                .arg(Row(QStringLiteral("<cell field=\"Kino\"/>"))),
                                            QStringLiteral(" group=\"VerleihID\"")));
  // The slash is replaced by an underscore. An empty name element counts as no name, so the field
  // decides, and as the names differ no number is added.
  EXPECT_EQ(SheetNames(byField), QStringList({"Ufa", "Kinowelt", "Neue_Kinos"}));
}

TEST_F(TFlexcellDataTest, ABlockGroupEndsEachBlockWithItsFooterAndRepeatsTheHeaderAsAsked)
{
  // The condition leaves three rows: Apollo with 10 and 20, and Rex with 5. They make two blocks,
  // one of them with a single row.
  OpenRows(QString::fromLatin1(kGroupRows) + QStringLiteral(" WHERE VerleihID = 1"));
  // The footer names a field as well. It is written after the block's rows and has to show the
  // cinema just finished, not the one that begins next.
  const QString rows = QStringLiteral("<data><rows>%1</rows></data><footer><rows>%2</rows></footer>")
                           .arg(Row(QStringLiteral("<cell field=\"Kino\"/><cell field=\"Besucher\"/>")),
                                Row(QStringLiteral("<cell field=\"Kino\"/><cell formula=\"SUM([#above])\"/>")));
  // Two header rows, the first marked as not to be repeated. The mark on the row and the one on
  // the whole header are tested against each other with the same rows.
  const QString header = Row(QStringLiteral("<cell text=\"Liste\"/>"), QStringLiteral(" repeat=\"false\""))
                         + Row(QStringLiteral("<cell text=\"Kino\"/><cell field=\"Kino\"/>"));

  // header repeat="false": once per sheet; each block has its footer over its own rows, named by
  // the block's last row
  const QJsonObject once =
      Export(Layout(QStringLiteral("<header repeat=\"false\"><rows>%1</rows></header>").arg(header) + rows, QString(),
                    QStringLiteral(" group=\"Kino\"")));
  // One text per sheet row. Apollo fills rows 3 and 4 with its footer in row 5, so Rex follows in
  // row 6 and its sum covers B6 alone.
  const QStringList expectedOnce = {"Liste", "Kino|Apollo",    "Apollo|10", "Apollo|20", "Apollo|=SUM(B3:B4)",
                                    "Rex|5", "Rex|=SUM(B6:B6)"};
  // the header is written again, without its row marked repeat="false"
  const QJsonObject again = Export(Layout(QStringLiteral("<header><rows>%1</rows></header>").arg(header) + rows,
                                          QString(), QStringLiteral(" group=\"Kino\"")));
  // The second header row comes back before Rex and takes row 6, which moves Rex to row 7 and its
  // sum to B7.
  const QStringList expectedAgain = {"Liste",    "Kino|Apollo", "Apollo|10",      "Apollo|20", "Apollo|=SUM(B3:B4)",
                                     "Kino|Rex", "Rex|5",       "Rex|=SUM(B7:B7)"};
  for (const auto& [dump, expected] : {std::pair{once, expectedOnce}, {again, expectedAgain}}) {
    QStringList shown;
    // Reads up to the last used row, so a surplus row at the end would lengthen the list and fail
    // the comparison.
    const int rowsShown = Sheet(dump, 0).value(QStringLiteral("max_row")).toInt();
    for (int row = 1; row <= rowsShown; ++row) {
      QStringList cells{Value(dump, 0, QStringLiteral("A%1").arg(row))};
      // Rows with one cell are shown without a separator, which tells a missing second cell from
      // an empty one.
      if (!DumpedCell(dump, 0, QStringLiteral("B%1").arg(row)).isEmpty())
        cells << Value(dump, 0, QStringLiteral("B%1").arg(row));
      shown << cells.join(QLatin1Char('|'));
    }
    EXPECT_EQ(shown, expected);
  }
}

TEST_F(TFlexcellDataTest, AnEmptyQueryGivesHeaderAndFooterOnly)
{
  // The query returns no row but still has its columns, so the fields named by the layout are
  // found.
  OpenRows(QStringLiteral("SELECT 1 AS n, 'x' AS ort WHERE false"));
  const QJsonObject dump = Export(Layout(
      QStringLiteral("<header><rows>%1</rows></header><data name=\"Daten\" tablename=\"Tab\"><rows>%2</rows></data>"
                     "<footer><rows>%3</rows></footer>")
          .arg(Row(QStringLiteral("<cell text=\"Nr\"/><cell text=\"Ort\"/><cell text=\"Wert\"/>")),
               Row(QStringLiteral("<cell field=\"n\"/><cell field=\"ort\"/><cell field=\"n\"/>")),
               Row(QStringLiteral("<cell text=\"Summe\"/><cell field=\"ort\"/><cell formula=\"SUM([#above])\"/>")))));
  const QJsonObject sheet = Sheet(dump, 0);
  // Only the header and the footer are left; the data row of the layout must not appear as an
  // empty line.
  EXPECT_EQ(sheet.value(QStringLiteral("max_row")).toInt(), 2);
  EXPECT_EQ(Value(dump, 0, QStringLiteral("A1")), QStringLiteral("Nr"));
  EXPECT_EQ(Value(dump, 0, QStringLiteral("A2")), QStringLiteral("Summe"));
  // With no row to read from, a field in the footer gives an empty cell and not an error.
  EXPECT_TRUE(Value(dump, 0, QStringLiteral("B2")).isEmpty());
  // the data block is empty: it begins after the header and ends before it
  EXPECT_EQ(Value(dump, 0, QStringLiteral("C2")), QStringLiteral("=SUM(C2:C1)"));
  // No data row was written, so there is no range the name could stand for, and it is left out of
  // the workbook.
  EXPECT_TRUE(Name(dump, QStringLiteral("Daten"), 0).isEmpty());
}

TEST_F(TFlexcellDataTest, DataAndTableNamesCoverTheDataBlockAndItsCaptionRow)
{
  // Each of the three rows is written as two sheet rows, because the layout's data block has two.
  // After two header rows the block covers 3 to 8.
  OpenRows(QStringLiteral("SELECT n, n * 2 AS doppelt FROM generate_series(1, 3) n"));
  const QJsonObject dump =
      Export(Layout(QStringLiteral("<name>Kino's</name><header><rows>%1%1</rows></header><data name=\"Daten\" "
                                   "tablename=\"Tabelle\"><rows>%2%3</rows></data>")
                        .arg(Row(QStringLiteral("<cell text=\"Nr\"/>")),
                             Row(QStringLiteral("<cell field=\"n\"/><cell field=\"doppelt\"/><cell/>")),
                             Row(QStringLiteral("<cell/>")))));
  // The apostrophe in the sheet name is doubled inside the quoted name, as a range reference
  // requires. Column C belongs to the range through an empty cell of the first data row.
  EXPECT_EQ(Name(dump, QStringLiteral("Daten"), 0).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Kino''s'!$A$3:$C$8"));
  // The table name starts one row higher than the data name, at the header row next to the data,
  // and leaves out the header row above it.
  EXPECT_EQ(Name(dump, QStringLiteral("Tabelle"), 0).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Kino''s'!$A$2:$C$8"));
}

TEST_F(TFlexcellDataTest, TheDefaultLayoutMakesAColumnPerFieldWithCaptionsTableNameAndFooter)
{
  // The aliases are not quoted, so the server folds them to lower case; this is why the captions
  // taken from them read "filmid" and "titel".
  OpenRows(QStringLiteral("SELECT 3 AS FilmID, 'Solaris' AS Titel, 12.50::numeric(18,2) AS Betrag, "
                          "DATE '2024-01-31' AS Start, 'geheim' AS Intern, TIME '20:15' AS Beginn"));
  const QJsonObject all = Export(QStringLiteral("<template><workbook format=\"auto\"/></template>"));
  EXPECT_EQ(SheetNames(all), QStringList({"Tabelle1"}));
  for (const auto& [cell, caption] : {std::pair{"A1", "filmid"}, {"B1", "titel"}, {"F1", "beginn"}}) {
    EXPECT_EQ(Value(all, 0, QString::fromLatin1(cell)), QString::fromLatin1(caption));
    EXPECT_EQ(DumpedCell(all, 0, QString::fromLatin1(cell)).value(QStringLiteral("bold")).toBool(), true);
  }
  // a currency column is written as float; a date as date and time; a time as time
  EXPECT_EQ(DumpedCell(all, 0, QStringLiteral("C2")).value(QStringLiteral("fmt")).toString(),
            QStringLiteral("#,##0.0####"));
  EXPECT_EQ(DumpedCell(all, 0, QStringLiteral("D2")).value(QStringLiteral("fmt")).toString(),
            QStringLiteral("DD.MM.YYYY hh:mm:ss"));
  EXPECT_EQ(DumpedCell(all, 0, QStringLiteral("F2")).value(QStringLiteral("fmt")).toString(),
            QStringLiteral("hh:mm:ss"));
  // Without a table attribute the name is "Tabelle". It covers the captions and the data, here
  // rows 1 and 2 over the six columns.
  EXPECT_EQ(Name(all, QStringLiteral("Tabelle"), 0).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Tabelle1'!$A$1:$F$2"));
  EXPECT_EQ(Sheet(all, 0).value(QStringLiteral("max_row")).toInt(), 2) << "no footer without footer functions";

  // Field names in the list match the query's columns without regard to case, as do the footer
  // functions and the show attribute. Where both header and caption are given, the caption is
  // used.
  const QJsonObject listed = Export(QStringLiteral(
      "<template><workbook format=\"\" worksheet=\"Filme\" table=\"Liste\"><fields>"
      "<field name=\"titel\" header=\"Name\" caption=\"Film\" footer=\"rows\"/><field name=\"*\"/>"
      "<field name=\"Intern\" show=\"FALSE\"/><field name=\"Betrag\" format=\"currency\" footer=\"sum\"/>"
      "<field name=\"FilmID\" footer=\"Count\"/></fields></workbook></template>"));
  EXPECT_EQ(SheetNames(listed), QStringList({"Filme"}));
  // F1 is read although five columns are expected: its empty caption shows that the hidden field
  // did not get a column of its own.
  QStringList captions;
  for (const char* cell : {"A1", "B1", "C1", "D1", "E1", "F1"})
    captions << Value(listed, 0, QString::fromLatin1(cell));
  // Titel first as Film, then the unnamed fields in query order where "*" stands, then the named
  // ones; Intern hidden
  EXPECT_EQ(captions, QStringList({"Film", "start", "beginn", "Betrag", "FilmID", ""}));
  // The footer stands in row 3 below the single data row. ROWS counts the rows of the range,
  // whereas COUNT below counts the cells that hold numbers.
  EXPECT_EQ(Value(listed, 0, QStringLiteral("A3")), QStringLiteral("=ROWS(A2:A2)"));
  EXPECT_EQ(Value(listed, 0, QStringLiteral("D3")), QStringLiteral("=SUM(D2:D2)"));
  // The sum takes the format of its column, so the currency asked for in the field element applies
  // to the footer as well.
  EXPECT_EQ(DumpedCell(listed, 0, QStringLiteral("D3")).value(QStringLiteral("fmt")).toString(),
            QStringLiteral("#,##0.00\\ \"€\""));
  EXPECT_EQ(Value(listed, 0, QStringLiteral("E3")), QStringLiteral("=COUNT(E2:E2)"));
  EXPECT_EQ(DumpedCell(listed, 0, QStringLiteral("E3")).value(QStringLiteral("fmt")).toString(),
            QStringLiteral("#,##0"));
  EXPECT_TRUE(Value(listed, 0, QStringLiteral("B3")).isEmpty());
  // The footer row is left out of the table's range, which ends with the last data row.
  EXPECT_EQ(Name(listed, QStringLiteral("Liste"), 0).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Filme'!$A$1:$E$2"));
}

TEST_F(TFlexcellDataTest, BadLayoutsRaiseInGermanAndWriteNothing)
{
  OpenRows(QStringLiteral("SELECT 1 AS n"));
  // Each layout breaks one rule, from outer elements down to single cells, and is paired with a
  // part of the message. A formula is quoted after its placeholders were replaced: in a first row
  // without data above it, [#above] in column B becomes B1:B0.
  const struct
  {
    const char* Layout;
    const char* Message;
  } cases[] = {
      {"", "Die Vorlage hat kein XLSX-Layout."},
      {"<template><workbook>", "Das XLSX-Layout ist kein gültiges XML"},
      {"<xlsx><sheet name=\"Filme\"/></xlsx>", "Dem XLSX-Layout fehlt das Element \"template\"."},
      {"<template/>", "Dem XLSX-Layout fehlt das Element \"workbook\" in \"template\"."},
      {"<template><workbook><worksheet/></workbook></template>",
       "Dem XLSX-Layout fehlt das Element \"worksheets\" in \"workbook\"."},
      {"<template><workbook><worksheets/></workbook></template>",
       "Dem XLSX-Layout fehlt das Element \"worksheet\" in \"worksheets\"."},
      {"<template><workbook><worksheets><worksheet><data><rows><row><cells><cell field=\"Kasse\"/>"
       "</cells></row></rows></data></worksheet></worksheets></workbook></template>",
       "Das XLSX-Layout nennt das Feld \"Kasse\", das die Abfrage nicht liefert."},
      {"<template><workbook><worksheets group=\"Verleih\"><worksheet/></worksheets></workbook></template>",
       "Das XLSX-Layout nennt das Feld \"Verleih\""},
      {"<template><workbook><worksheets><worksheet><footer><rows><row><cells><cell/><cell formula=\"SUM([#above]\"/>"
       "</cells></row></rows></footer></worksheet></worksheets></workbook></template>",
       "Die Formel \"=SUM(B1:B0\" in Zelle B1 des Arbeitsblatts \"Tabelle1\" ist ungültig: Klammern oder "
       "Anführungszeichen sind nicht ausgeglichen."},
      {"<template><workbook><worksheets><worksheet><data><rows><row><cells><cell formula='\"a' /></cells></row>"
       "</rows></data></worksheet></worksheets></workbook></template>",
       "ist ungültig: Klammern oder Anführungszeichen"},
      {"<template><workbook><worksheets><worksheet><data><rows><row><cells><cell formula=\"SUM([#oben])\"/>"
       "</cells></row></rows></data></worksheet></worksheets></workbook></template>",
       "enthält den Platzhalter \"[#oben]\""},
      {"<template><workbook><worksheets><worksheet><data><rows><row><cells><cell formula=\" \"/>"
       "</cells></row></rows></data></worksheet></worksheets></workbook></template>",
       "Die Formel in Zelle A1 des Arbeitsblatts \"Tabelle1\" ist leer."},
      {"<template><workbook><worksheets><worksheet><data><rows><row><cells><cell text=\"=(1\"/>"
       "</cells></row></rows></data></worksheet></worksheets></workbook></template>",
       "Die Formel \"=(1\" in Zelle A1"},
      {"<template><workbook><worksheets><worksheet><data><rows><row><cells><cell name=\"Summe Kino\"/>"
       "</cells></row></rows></data></worksheet></worksheets></workbook></template>",
       "Der Name \"Summe Kino\" im XLSX-Layout ist als Name eines Zellbereichs nicht zulässig."},
      {"<template><workbook><worksheets><worksheet><data name=\"AB12\"/></worksheet></worksheets></workbook>"
       "</template>",
       "Der Name \"AB12\" im XLSX-Layout"},
  };
  // The cases share one target that does not exist beforehand, so a file written by any of them
  // would be noticed at once.
  const QString file = fDir.filePath(QStringLiteral("aus.xlsx"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Layout);
    ExpectThrowsWithMessage<ENoxError>(
        [&] { TFlexcellData().ExportXLSX(QString::fromUtf8(c.Layout), file, QString()); },
        testing::HasSubstr(c.Message));
    EXPECT_FALSE(QFileInfo::exists(file));
  }
  // Hidden files are listed too, so a temporary file left behind by a failed export would be found
  // here.
  EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(TFlexcellDataTest, TheNewWorkbookHasOneFormatPerDistinctFormatAndReplacesTheTargetOnlyWhole)
{
  // This test hands the writer a finished model and so needs neither a layout nor a query.
  TWorkbookModel model;
  model.Sheets.resize(2);
  model.Sheets[0].Name = QStringLiteral("Eins");
  model.Sheets[1].Name = QStringLiteral("Zwei");
  TSheetCellFormat red;
  red.Fill = QColor(255, 0, 0);
  TSheetCellFormat money;
  money.NumberFormat = QStringLiteral("#,##0.00");
  // Even rows go to the first sheet and odd rows to the second, so the 2000 cells use the same two
  // formats across both sheets.
  for (int row = 1; row <= 500; ++row)
    for (int column = 1; column <= 4; ++column)
      model.Sheets[row % 2].Cell(row, column) = {double(row * column), column % 2 == 0 ? red : money};
  // Replaces the number written there by the loop; this cell uses the default format and therefore
  // adds none to the count checked below.
  model.Sheets[1].Cell(1, 1) = {QStringLiteral("Text"), TSheetCellFormat()};
  // The third value is the sheet the name belongs to, with -1 for the whole workbook; the last one
  // hides the name.
  model.DefinedNames.push_back({QStringLiteral("Alles"), QStringLiteral("'Zwei'!$A$1:$D$500"), -1, false});
  model.DefinedNames.push_back({QStringLiteral("Versteckt"), QStringLiteral("'Zwei'!$A$1"), 1, true});
  // longer than the library keeps a name's range
  QStringList cells;
  // Takes the odd rows from 1 to 29, which gives 15 ranges and, with the commas, a text of 189
  // characters.
  for (int row = 1; row <= 30; row += 2)
    cells << QStringLiteral("'Zwei'!$A$%1").arg(row);
  model.DefinedNames.push_back({QStringLiteral("Lang"), cells.join(QLatin1Char(',')), 1, false});
  model.ActiveSheet = 1;
  const QString file = fDir.filePath(QStringLiteral("mappe.xlsx"));
  SaveXlsxNewWorkbook(model, file);
  // The number of stored formats is read from the file's own style part, because the dump shows
  // the format of a cell but not how often it is stored.
  const QByteArray styles = TZipReader(file).Read(QStringLiteral("xl/styles.xml"));
  const QRegularExpressionMatch cellXfs =
      QRegularExpression(QStringLiteral("<cellXfs count=\"(\\d+)\"")).match(QString::fromUtf8(styles));
  ASSERT_TRUE(cellXfs.hasMatch());
  EXPECT_EQ(cellXfs.captured(1).toInt(), 3) << "the default and the two formats used";
  const QJsonObject dump = DumpXlsx(file);
  EXPECT_EQ(dump.value(QStringLiteral("active")).toInt(), 1);
  // Row 500 is even and so lies on the first sheet; its fourth column holds 500 * 4 = 2000.
  EXPECT_EQ(Value(dump, 0, QStringLiteral("D500")), QStringLiteral("2000"));
  EXPECT_EQ(Value(dump, 1, QStringLiteral("A1")), QStringLiteral("Text"));
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("B500")).value(QStringLiteral("fill")).toString(),
            QStringLiteral("FF0000"));
  EXPECT_EQ(Name(dump, QStringLiteral("Alles"), -1).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Zwei'!$A$1:$D$500"));
  EXPECT_TRUE(Name(dump, QStringLiteral("Versteckt"), 1).value(QStringLiteral("hidden")).toBool());
  // The whole text has to come back, so a range cut off at the end would show here.
  EXPECT_EQ(Name(dump, QStringLiteral("Lang"), 1).value(QStringLiteral("range")).toString(),
            cells.join(QLatin1Char(',')));

  // a model the workbook cannot take: the old file stays as it was, no temporary file is left
  const QByteArray before = TZipReader(file).Read(QStringLiteral("xl/workbook.xml"));
  // Sheet names are compared without regard to case, so "eins" collides with "Eins" on the first
  // sheet.
  model.Sheets[1].Name = QStringLiteral("eins");
  ExpectThrowsWithMessage<ENoxError>([&] { SaveXlsxNewWorkbook(model, file); },
                                     testing::HasSubstr("Die Arbeitsmappe " + file.toStdString()
                                                        + " konnte nicht geschrieben werden: \"eins\" ist als Name"));
  EXPECT_EQ(TZipReader(file).Read(QStringLiteral("xl/workbook.xml")), before);
  // The valid name is put back so that the next failure can come from the oversized range alone.
  model.Sheets[1].Name = QStringLiteral("Zwei");
  // The range is repeated 700 times at 12 characters each and loses its last comma, which leaves
  // 8399 characters.
  model.DefinedNames.push_back(
      {QStringLiteral("Riesig"), QString(QStringLiteral("'Zwei'!$A$1,")).repeated(700).chopped(1), -1});
  ExpectThrowsWithMessage<ENoxError>([&] { SaveXlsxNewWorkbook(model, file); },
                                     testing::HasSubstr("Der Name \"Riesig\" umfasst zu viele Zellbereiche"));
  // After two failed saves the folder holds the workbook of the first save and nothing else.
  EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"mappe.xlsx"}));
  // A missing folder is reported and not created. The model still has its oversized name, so the
  // message also shows that the folder is checked before the names.
  ExpectThrowsWithMessage<ENoxError>(
      [&] { SaveXlsxNewWorkbook(model, fDir.filePath(QStringLiteral("fehlt/mappe.xlsx"))); },
      testing::HasSubstr("Den Ordner " + fDir.filePath(QStringLiteral("fehlt")).toStdString() + " gibt es nicht."));
}

TEST_F(TFlexcellDataTest, ABadLayoutFailsTheRunWithItsReasonAndDeliversNothing)
{
  // The reasons are those of the writer, here with the prefix that the export run puts before
  // them.
  const struct
  {
    const char* Layout;
    const char* Message;
  } cases[] = {
      {"<template><workbook><worksheets>", "Fehler beim XLSX-Export: Das XLSX-Layout ist kein gültiges XML"},
      {"<template><workbook/></template>",
       "Fehler beim XLSX-Export: Dem XLSX-Layout fehlt das Element \"worksheets\" in \"workbook\"."},
      {"<template><workbook><worksheets><worksheet><data><rows><row><cells><cell field=\"Kasse\"/></cells></row>"
       "</rows></data></worksheet></worksheets></workbook></template>",
       "Fehler beim XLSX-Export: Das XLSX-Layout nennt das Feld \"Kasse\", das die Abfrage nicht liefert."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Layout);
    // The definition names a target file, so the checks below can tell that neither this file nor
    // the workbook at the reported path was delivered. The folder is quoted in the text because
    // the columns go into the statement as SQL.
    const int id = Definition(QStringLiteral("SELECT 1 AS n"), QString::fromUtf8(c.Layout),
                              QStringLiteral("TargetDir = '%1/', TargetFilename = 'ziel.xlsx'").arg(fDir.path()));
    TFormServicesRecorder recorder;
    TProtokoll log;
    QString path;
    // The run is asked to open its result, and it fails although the query itself is valid. The
    // log is passed because the reason is checked there.
    EXPECT_FALSE(Run(id, path, true, &log));
    EXPECT_THAT(log.Lines().join(QLatin1Char('\n')).toStdString(), testing::HasSubstr(c.Message));
    // A bad layout must raise the level of the log and not merely add a line to it.
    EXPECT_EQ(log.Fehlerlevel(), 200);
    EXPECT_FALSE(QFileInfo::exists(fDir.filePath(QStringLiteral("ziel.xlsx"))));
    EXPECT_FALSE(QFileInfo::exists(XlsxBeside(path)));
  }
}

TEST_F(TFlexcellDataTest, TheExampleCinemaListWritesASheetPerDistributorWithBlockSums)
{
  // The definition is looked up by folder and name, since its key is not fixed. The check after it
  // stops the test with a clear failure if the definition is not in the database.
  const int id = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800030 "
                                           "AND RADOQueryName = 'Kinoliste XLSX'"));
  ASSERT_GT(id, 0);
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Run(id, path, false)) << Module().LastErrorMessage().toStdString();
  const QJsonObject dump = DumpXlsx(XlsxBeside(path));
  // The expected sheets come from the data itself: the distributors that have engagements, in the
  // order of their keys, which the sheets must follow.
  QSqlQuery distributors = noxGlobals->Run(
      QStringLiteral("SELECT v.VKurzname, count(*) FROM qryEinsatz e JOIN Verleih v ON v.VerleihID = e.VerleihID "
                     "GROUP BY v.VerleihID, v.VKurzname ORDER BY v.VerleihID"));
  QStringList expected;
  // A sheet name holds at most 31 characters, so longer distributor names are expected cut to that
  // length.
  while (distributors.next())
    expected << distributors.value(0).toString().left(31);
  // Without any distributor the comparison could pass on two empty lists.
  ASSERT_FALSE(expected.isEmpty());
  EXPECT_EQ(SheetNames(dump), expected);
  // every block of a cinema ends with its sum over its own rows
  const QJsonObject cells = Sheet(dump, 0).value(QStringLiteral("cells")).toObject();
  int sums = 0;
  int blocks = 0;
  // Captures the first and the last row of a sum over one column: "=SUM(E5:E9)" gives 5 and 9.
  static const QRegularExpression sum(QStringLiteral(R"(^=SUM\([A-Z]+(\d+):[A-Z]+(\d+)\)$)"));
  for (auto it = cells.begin(); it != cells.end(); ++it) {
    const QRegularExpressionMatch m = sum.match(it->toObject().value(QStringLiteral("v")).toString());
    // Cells with anything but such a sum are passed over, so the loop can run through the whole
    // sheet in any order.
    if (!m.hasMatch())
      continue;
    ++sums;
    // A footer has one sum in column E, so counting these gives the number of blocks.
    if (it.key().startsWith(QLatin1Char('E')))
      ++blocks;
    // Removing the letters from the address leaves the row: "E10" gives 10. A sum in that row has
    // to end in row 9, directly above it, and must not begin after its end, which would mean an
    // empty block.
    const int row = QString(it.key()).remove(QRegularExpression(QStringLiteral("[A-Z]"))).toInt();
    EXPECT_EQ(m.captured(2).toInt(), row - 1) << it.key().toStdString();
    EXPECT_LE(m.captured(1).toInt(), m.captured(2).toInt());
  }
  EXPECT_GT(sums, 0);
  // the visitors of all blocks of the sheet under one name, a range per block
  const QString visitors = Name(dump, QStringLiteral("Besucher"), 0).value(QStringLiteral("range")).toString();
  // Each block's footer holds three sums, so a sum missing from one block breaks the relation.
  EXPECT_EQ(sums, 3 * blocks);
  // The ranges are joined by commas, so four blocks give three of them.
  EXPECT_EQ(visitors.count(QLatin1Char(',')), blocks - 1) << visitors.toStdString();
}

TEST_F(TFlexcellDataTest, TheExampleFilmListUsesTheDefaultLayout)
{
  const int id = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800030 "
                                           "AND RADOQueryName = 'Filmliste'"));
  ASSERT_GT(id, 0);
  // The positions below follow from this number. With 10 films the captions are in row 1, the
  // films in rows 2 to 11 and the count in row 12 as "=ROWS(A2:A11)".
  const int films = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryFilm"));
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Run(id, path, false)) << Module().LastErrorMessage().toStdString();
  const QJsonObject dump = DumpXlsx(XlsxBeside(path));
  EXPECT_EQ(SheetNames(dump), QStringList({"Filme"}));
  // FilmID left out, Titel first with its count below, then Kurztitel
  EXPECT_EQ(Value(dump, 0, QStringLiteral("A1")), QStringLiteral("Titel"));
  EXPECT_EQ(Value(dump, 0, QStringLiteral("B1")), QStringLiteral("Kurztitel"));
  // The list has two columns, so a third caption would mean that a field to be left out was
  // written.
  EXPECT_TRUE(DumpedCell(dump, 0, QStringLiteral("C1")).isEmpty());
  EXPECT_EQ(Value(dump, 0, QStringLiteral("A%1").arg(films + 2)), QStringLiteral("=ROWS(A2:A%1)").arg(films + 1));
  // The named range takes in the captions and the films but not the row with the count: with 10
  // films it ends at row 11.
  EXPECT_EQ(Name(dump, QStringLiteral("Filme"), 0).value(QStringLiteral("range")).toString(),
            QStringLiteral("'Filme'!$A$1:$B$%1").arg(films + 1));
}

TEST_F(TFlexcellDataTest, TheFilmBrowsersSpreadsheetListWritesAWorkbookOfTheChosenFilms)
{
  const int id = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800018 "
                                           "AND RADOQueryName = 'Filmliste Excel'"));
  ASSERT_GT(id, 0);
  // The expected titles are sorted by the server, so their order follows its rules for text and
  // not those of a comparison in the test.
  const QStringList titles = [] {
    QStringList list;
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT Titel FROM qryFilm WHERE FilmID IN (1, 2) ORDER BY Titel"));
    while (query.next())
      list << query.value(0).toString();
    return list;
  }();
  // The test picks films 1 and 2 by key; if one were missing, the rows expected below would not
  // exist.
  ASSERT_EQ(titles.size(), 2);
  TFormServicesRecorder recorder;
  QString path;
  // The choice of films is passed as a condition that begins with a blank and its own WHERE. The
  // stored definition stays as it is, and the restriction applies to this run.
  ASSERT_TRUE(Module().ExecRADO(id, QStringLiteral("Filmliste Excel"), QString(), QString(),
                                QStringLiteral(" WHERE FilmID IN (1,2)"), QString(), path, QString(), QString(),
                                QString(), false, true, QString(), noxReportForm::None, nullptr))
      << Module().LastErrorMessage().toStdString();
  const QJsonObject dump = DumpXlsx(XlsxBeside(path));
  EXPECT_EQ(SheetNames(dump), QStringList({"Filme"}));
  EXPECT_EQ(Value(dump, 0, QStringLiteral("A1")), QStringLiteral("Titel"));
  EXPECT_EQ(Value(dump, 0, QStringLiteral("A2")), titles.at(0));
  EXPECT_EQ(Value(dump, 0, QStringLiteral("A3")), titles.at(1));
  // The caption row is repeated on each printed page, although this list is limited to a few
  // films.
  EXPECT_EQ(Sheet(dump, 0).value(QStringLiteral("print_titles")).toString(), QStringLiteral("$1:$1"));
}

} // namespace
