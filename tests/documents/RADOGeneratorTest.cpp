// The templates the definition editor writes from a statement's columns: exact lines of the XML,
// JSON and XLSX templates over real result columns of the server (a GUID column is text, not a
// number), the statements of a context definition, the tested SQL of the filter page and the name
// proposed for a new definition.

#include "documents/designer/RADOGenerator.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/export/XLSXSettings.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

class TRADOGeneratorTest : public TDatabaseTest
{
protected:
  // The record of the executed query carries the column names and the types reported by the
  // server, so the templates are tested on real types and no row has to be read.
  static QList<TRADOSpalte> Spalten(const QString& sql) { return RADOSpalten(noxGlobals->Run(sql).record()); }
};

} // namespace

TEST_F(TRADOGeneratorTest, XMLTemplateHasOneCellPerColumnWithTheFieldInLowerCase)
{
  // The quoted aliases keep their case in PostgreSQL. Unquoted, ID would arrive as id and the
  // lower-casing of the field would go untested.
  const QStringList lines = RADOXMLTemplate(Spalten(QStringLiteral("SELECT 1 AS \"ID\", 'x'::citext AS \"Name\"")));
  ASSERT_EQ(lines.size(), 22);
  EXPECT_EQ(lines.first(), QStringLiteral("<template name=\"EXPORT\">"));
  // This cell belongs to the fixed part of the template; the statement has no such column.
  EXPECT_EQ(lines.at(5), QStringLiteral("    <cell name=\"Verleih\" value=\"Verleihname\"/>"));
  EXPECT_EQ(lines.at(15), QStringLiteral("           <cell name=\"ID\" field=\"id\"/>"));
  EXPECT_EQ(lines.at(16), QStringLiteral("           <cell name=\"Name\" field=\"name\"/>"));
  EXPECT_EQ(lines.at(17), QStringLiteral("     </cells>"));
  EXPECT_EQ(lines.last(), QStringLiteral("</template>"));
}

TEST_F(TRADOGeneratorTest, JsonTemplateTypesEachColumnAndAGuidIsAString)
{
  // One case: an SQL expression that becomes the single column of a SELECT, and the datatype the
  // template must give it.
  struct TFall
  {
    const char* ausdruck;
    const char* typ;
  };
  // Less obvious cases are numeric, which becomes a string unlike float8 and real, and time, which
  // becomes a string while date and timestamp have types of their own.
  const TFall faelle[] = {
      {"1::smallint", "integer"},        {"1::integer", "integer"},
      {"1::bigint", "integer"},          {"true", "boolean"},
      {"1.5::float8", "float"},          {"1.5::real", "float"},
      {"1.50::numeric(18,2)", "string"}, {"current_date", "date"},
      {"localtimestamp", "datetime"},    {"'12:00'::time", "string"},
      {"gen_random_uuid()", "string"},   {"'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'::uuid", "string"},
      {"'Text'::citext", "string"},      {"'\\x00'::bytea", "string"},
  };
  for (const TFall& fall : faelle) {
    // Adds the expression to any failure message, since all cases share the same checks.
    SCOPED_TRACE(fall.ausdruck);
    const QStringList lines =
        RADOJsonTemplate(Spalten(QStringLiteral("SELECT %1 AS \"Wert\"").arg(QLatin1String(fall.ausdruck))));
    // Five lines of frame and one field. The field stands at index 3, after the XML declaration,
    // the template tag and the fields tag.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines.at(3),
              QStringLiteral("      <field name=\"Wert\" datatype=\"%1\" jsonname =\"Wert\" visible=\"true\"/>")
                  .arg(QLatin1String(fall.typ)));
  }
  // Without columns the frame remains, with an empty fields element.
  EXPECT_EQ(RADOJsonTemplate({}),
            (QStringList{QStringLiteral("<?xml version=\"1.0\"?>"), QStringLiteral("<template version=\"1\">"),
                         QStringLiteral("  <fields>"), QStringLiteral("  </fields>"), QStringLiteral("</template>")}));
}

TEST_F(TRADOGeneratorTest, SimpleXLSXTableCountsTheFirstColumnAndSumsNumbers)
{
  const QList<TRADOSpalte> spalten =
      Spalten(QStringLiteral("SELECT 1 AS \"ID\", 'a'::citext AS \"Name\", 2.5::float8 AS \"Betrag\", "
                             "gen_random_uuid() AS \"Guid\", 3 AS \"Menge\""));
  TXLSXSettings settings;
  // The blanks around the name must be gone in the worksheet attribute.
  settings.WorksheetName = QStringLiteral(" Blatt ");
  settings.TableName = QStringLiteral("Liste");
  // The count goes to the first column and takes precedence over the sum there: ID is an integer
  // like Menge, yet its footer is ROWS and not SUM.
  settings.Anzahl = true;
  settings.Summen = true;
  settings.AutoFormat = true;
  // The title passed last leaves no trace in this simple layout; the formatted one below uses it
  // as page header.
  const QStringList lines = RADOXLSXTemplate(spalten, settings, QStringLiteral("Export"));
  const QStringList erwartet = {
      QStringLiteral("<?xml version=\"1.0\"?>"),
      QStringLiteral("<template version=\"1\">"),
      QStringLiteral(" <workbook format=\"auto\" worksheet=\"Blatt\" table=\"Liste\">"),
      QStringLiteral("  <fields>"),
      QStringLiteral("      <field name=\"ID\" format=\"integer\" footer=\"ROWS\" caption =\"ID\" visible=\"true\"/>"),
      QStringLiteral("      <field name=\"Name\" format=\"text\" caption =\"Name\" visible=\"true\"/>"),
      QStringLiteral(
          "      <field name=\"Betrag\" format=\"float\" footer=\"SUM\" caption =\"Betrag\" visible=\"true\"/>"),
      QStringLiteral("      <field name=\"Guid\" format=\"text\" caption =\"Guid\" visible=\"true\"/>"),
      QStringLiteral(
          "      <field name=\"Menge\" format=\"integer\" footer=\"SUM\" caption =\"Menge\" visible=\"true\"/>"),
      QStringLiteral("    </fields>"),
      QStringLiteral(" </workbook>"),
      QStringLiteral("</template>")};
  EXPECT_EQ(lines, erwartet);

  // without automatic formats and sums: no format, no footer
  settings.AutoFormat = false;
  settings.Summen = false;
  settings.Anzahl = false;
  // Index 5 is the Name column, after four lines of frame and ID. The two blanks before caption
  // remain where the format stood and are part of the expected text.
  EXPECT_EQ(RADOXLSXTemplate(spalten, settings, QString()).at(5),
            QStringLiteral("      <field name=\"Name\"  caption =\"Name\" visible=\"true\"/>"));
}

TEST_F(TRADOGeneratorTest, FormattedXLSXTableNamesItsSheetTableAndFirstColumnWidth)
{
  const QList<TRADOSpalte> spalten =
      Spalten(QStringLiteral("SELECT 1 AS \"ID\", 'a'::citext AS \"Name\", 2.5::float8 AS \"Betrag\""));
  TXLSXSettings settings;
  // Switches from the flat list of fields to the layout with a worksheet, rows and cells.
  settings.TabelleArt = 1;
  settings.AutoFormat = true;
  settings.Currency = true;
  settings.Summen = true;
  // Neither a sheet nor a table name is set here, so Tabelle1 and Tabelle are what untouched
  // settings yield.
  const QStringList ohneBreite = RADOXLSXTemplate(spalten, settings, QStringLiteral("Umsatz"));
  EXPECT_TRUE(ohneBreite.contains(QStringLiteral("    <name>Tabelle1</name>")));
  EXPECT_TRUE(ohneBreite.contains(QStringLiteral("    <data tablename=\"Tabelle\">")));
  EXPECT_TRUE(ohneBreite.contains(QStringLiteral("    <pageheader>Umsatz</pageheader>")));
  EXPECT_TRUE(ohneBreite.contains(QStringLiteral("        <cell field=\"ID\" format=\"integer\"/>")));
  // With Currency the float column is summed as currency, while the integer ID keeps its integer
  // format. The summing cell names its column in lower case under fieldname, the data cell as
  // selected under field.
  EXPECT_TRUE(ohneBreite.contains(
      QStringLiteral("        <cell fieldname=\"betrag\" formula=\"SUM([#ABOVE])\" format=\"currency\"/>")));
  // A text column is not summed but still gets its cell, without formula and format.
  EXPECT_TRUE(ohneBreite.contains(QStringLiteral("        <cell fieldname=\"name\"/>")));
  EXPECT_FALSE(ohneBreite.join(QLatin1Char('\n')).contains(QStringLiteral("width=")));

  settings.Col1Width = 25;
  // Joined to one string, because contains on a list compares whole lines, and count has to find
  // the attribute anywhere in the text.
  const QString mitBreite = RADOXLSXTemplate(spalten, settings, QStringLiteral("Umsatz")).join(QLatin1Char('\n'));
  EXPECT_TRUE(mitBreite.contains(QStringLiteral("        <cell field=\"ID\" format=\"integer\" width=\"25\"/>")));
  // The width appears once in the whole template, on the data cell of the first column.
  EXPECT_EQ(mitBreite.count(QStringLiteral("width=")), 1);
}

TEST_F(TRADOGeneratorTest, FormattedXLSXTableGroupedOnTheSheetLeavesOutTheHeadingField)
{
  const QList<TRADOSpalte> spalten =
      Spalten(QStringLiteral("SELECT 1 AS \"ID\", 'a'::citext AS \"Kino\", 2 AS \"Menge\""));
  TXLSXSettings settings;
  settings.TabelleArt = 1;
  settings.Anzahl = true;
  settings.GroupWorksheet = true;
  settings.WorksheetGroupField = QStringLiteral("Kino");
  // Written in another case than the column Kino: the match ignores case, and the heading cell
  // below takes the name as it is set here.
  settings.WorksheetHeaderField = QStringLiteral("KINO");
  settings.ExtraFooterRow = true;
  // Without a table name the data element has no tablename attribute.
  settings.TableName.clear();
  const QStringList lines = RADOXLSXTemplate(spalten, settings, QStringLiteral("Liste"));
  EXPECT_TRUE(lines.contains(QStringLiteral("  <worksheet group=\"Kino\">")));
  EXPECT_TRUE(lines.contains(QStringLiteral("      <row style=\"h1\" repeat=\"false\">")));
  EXPECT_TRUE(lines.contains(QStringLiteral("        <cell field=\"KINO\"/>")));
  EXPECT_TRUE(lines.contains(QStringLiteral("    <data>")));
  // The empty row comes from ExtraFooterRow.
  EXPECT_TRUE(lines.contains(QStringLiteral("     <row/>")));
  EXPECT_TRUE(
      lines.contains(QStringLiteral("        <cell fieldname=\"id\" formula=\"ROWS([#ABOVE])\" format=\"integer\"/>")));
  // The sheet heading already shows the value of Kino, so the column has neither a caption cell
  // nor a footer cell.
  EXPECT_FALSE(lines.contains(QStringLiteral("        <cell text=\"Kino\"/>")));
  EXPECT_FALSE(lines.contains(QStringLiteral("        <cell fieldname=\"kino\"/>")));
}

TEST_F(TRADOGeneratorTest, ContextStatementBracketsTheConditionAndSkipsEmptyParts)
{
  struct TFall
  {
    // Source, columns and condition come first, followed by the grouping and sorting parts.
    TRADOStatementTeile teile;
    const char* sql;
  };
  // Without columns the statement selects *. The constant 1=1 lets a condition be added with AND
  // whether or not there is one. Blanks count in the comparison: one is left at the end of the
  // first statement, and two stand before AND in the second.
  const TFall faelle[] = {
      {{QStringLiteral("qryFilm"), {}, {}, {}, {}}, "SELECT * FROM qryFilm WHERE 1=1 "},
      {{QStringLiteral("qryFilm"), QStringLiteral("FilmID,Titel"), QStringLiteral("a=1 OR b=2"),
        QStringLiteral("Titel"), QStringLiteral("Titel")},
       "SELECT FilmID,Titel FROM qryFilm WHERE 1=1  AND (a=1 OR b=2) GROUP BY Titel ORDER BY Titel"},
  };
  for (const TFall& fall : faelle) {
    EXPECT_EQ(RADOTestStatement(fall.teile), QLatin1String(fall.sql));
    // The designer's form is the same statement with one leading blank.
    EXPECT_EQ(RADODesignerStatement(fall.teile), QLatin1Char(' ') + QLatin1String(fall.sql));
  }
  // the condition's OR stays inside its brackets when the statement runs
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT COUNT(*) FROM (%1) q")
                        .arg(RADOTestStatement(
                            {QStringLiteral("(SELECT 1 AS a, 0 AS b) t"), {}, QStringLiteral("a=1 OR b=1"), {}, {}}))),
            1);
}

TEST_F(TRADOGeneratorTest, TestedSQLPutsTheConditionAtTheMarkerOrJoinsIt)
{
  // Looks up the value for a [filter.X] placeholder, ignoring case. The null string stands for a
  // name without a value.
  const auto werte = [](const QString& name) {
    return name.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Kino") : QString();
  };
  // There is no marker, so the condition has to go between the existing WHERE and the ORDER BY.
  // AND binds tighter than OR: without brackets around the old condition, every film with a number
  // above 0 would come through.
  const QString verbunden =
      RADOGefilterteSQL(QStringLiteral("SELECT FilmNr FROM qryFilm WHERE FilmNr > 0 OR FilmNr < -5 ORDER BY Titel"),
                        QStringLiteral("WHERE (1=1 AND (FilmNr = 3))"), werte);
  // The blanks are collapsed first, so line breaks put in while joining do not matter.
  EXPECT_TRUE(verbunden.simplified().endsWith(QStringLiteral("ORDER BY Titel"))) << verbunden.toStdString();
  // both conditions hold, each in its brackets
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT COUNT(*) FROM (%1) q WHERE FilmNr <> 3").arg(verbunden)), 0);
  // FilmNr = 3 meets the statement's own condition as well, so joining must not lose any of those
  // rows.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT COUNT(*) FROM (%1) q").arg(verbunden)),
            ExecSQL(QStringLiteral("SELECT COUNT(*) FROM qryFilm WHERE FilmNr = 3")));
  // This result is examined as text and not run, because the placeholder that stays is not valid
  // SQL.
  const QString mitMarke = RADOGefilterteSQL(
      QStringLiteral("SELECT * FROM qryFilm WHERE 1=1 [filter] AND Titel = [filter.Name] AND x = [filter.Ort]"),
      QStringLiteral("WHERE (1=1 AND (FilmNr = 3))"), werte);
  EXPECT_FALSE(mitMarke.contains(QStringLiteral("[filter]")));
  // The statement has its own WHERE, so the one that opens the condition must be dropped at the
  // marker.
  EXPECT_FALSE(mitMarke.contains(QStringLiteral("WHERE (1=1 AND (FilmNr")));
  // The value is inserted as a quoted SQL literal.
  EXPECT_TRUE(mitMarke.contains(QStringLiteral("'Kino'")));
  // a placeholder without a value stays
  EXPECT_TRUE(mitMarke.contains(QStringLiteral("[filter.Ort]")));
}

TEST_F(TRADOGeneratorTest, NewNameTakesTheNextNumberFreeInTheFolder)
{
  // The number comes from the count of all definitions, not just those in the folder. Reading it
  // here keeps the test independent of the rows already in the database.
  const int anzahl = ExecSQL(QStringLiteral("SELECT COUNT(*) FROM RADOQuery"));
  ExecSQLCommand(QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOParentFolderID, RADOFolderName) "
                                "VALUES (990001, 0, 'Probe'), (990002, 0, 'Andere')"));
  EXPECT_EQ(RADONeuerExportName(990001), QStringLiteral("Neuer Export (%1)").arg(anzahl + 1));
  // the counted name exists in the folder (as another case): the next free one
  ExecSQLCommand(
      QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES (?, 990001), (?, 990001)"),
      {QStringLiteral("neuer export (%1)").arg(anzahl + 3), QStringLiteral("Neuer Export (%1)").arg(anzahl + 4)});
  // With 10 definitions at the start the first proposal is 11. After two inserts the count is 12
  // and the search starts at 13. 13 is taken in lower case and 14 as written, which leaves 15.
  EXPECT_EQ(RADONeuerExportName(990001), QStringLiteral("Neuer Export (%1)").arg(anzahl + 5));
  // another folder's names do not count
  EXPECT_EQ(RADONeuerExportName(990002), QStringLiteral("Neuer Export (%1)").arg(anzahl + 3));
}

TEST(TRADOStartTemplateTest, StartTextsAreTheDocumentedOnes)
{
  EXPECT_EQ(RADOVarsStartTemplate(),
            (QStringList{QStringLiteral("<vars>"),
                         QStringLiteral(" <var name=\"\" field =\"\" function=\"\" type=\"string\"/>"),
                         QStringLiteral("</vars>")}));
  const QStringList filter = RADOFilterStartTemplate();
  // Checked first because the fixed indexes below need a list of this length.
  ASSERT_EQ(filter.size(), 29);
  EXPECT_EQ(filter.at(5), QStringLiteral("     <FILTER id=\"1\">"));
  EXPECT_EQ(filter.at(12), QStringLiteral("     <FILTER id=\"2\">"));
  EXPECT_EQ(filter.last(), QStringLiteral("</FILTERFORM>"));
  // the header row unnamed with its cells five blanks in, the data row named with its cells six in
  EXPECT_EQ(RADOXMLStartTemplate().join(u'|'),
            QStringLiteral("<template name=\"Export\">| <header>|  <rows name=\"Header\">|   <row>|    <cells>|"
                           "     <cell/>|     <cell/>|    </cells>|   </row>|  </rows>| </header>| <data>|"
                           "  <rows name=\"Rows\">|   <row name=\"Row\">|    <cells>|      <cell/>|      <cell/>|"
                           "    </cells>|   </row>|  </rows>| </data>|</template>"));
  EXPECT_EQ(RADOXLSXStartTemplate().at(2), QStringLiteral("<workbook format=\"auto\"/>"));
}
