// The XML writer against the server: the plain file as exact bytes (byte-order mark, CR LF, en-US
// values of every column kind, escaping, NULL handling), the schema checked by a validating parser,
// the progress window, the template shapes and cell rules as a table of cases, ill-formed templates,
// and end to end through the export run: a failing write or a bad template fails the run and
// delivers nothing, and the delivered example definition writes one element per engagement.

#include "OutputWriterTest.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/XMLDataUnit.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/VirtualTableProgressForm.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/ExpectThrow.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

namespace {

// The run's XML output: its path with the extension ".xml".
QString XmlBeside(const QString& path)
{
  // completeBaseName() drops only the last extension: "a.b.pdf" gives "a.b.xml".
  const QFileInfo info(path);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral(".xml"));
}

// The document without declaration and indentation: the elements as one line.
QString Compact(const QByteArray& bytes)
{
  // Trimming each line also removes a carriage return at its end. Line breaks inside the document
  // vanish with no space put in their place, so only text that sits on one line compares
  // faithfully.
  QString result;
  const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
  for (const QString& line : lines)
    if (!line.trimmed().startsWith(QStringLiteral("<?xml")))
      result += line.trimmed();
  return result;
}

// Fixture for three ways into the writer: directly over rows opened with OpenRows, through a
// template with FromTemplate, and through the whole export run with Definition, SetTemplate and
// Run.
class TXMLDataTest : public TOutputWriterTest
{
protected:
  void SetUp() override
  {
    TOutputWriterTest::SetUp();
    // Comes after the base SetUp and puts the XML writer in place, which the runs below depend on.
    InstallXMLData();
  }

  // Target of the direct exports. It lies in the test's own directory, so a test can conclude from
  // its absence that nothing was written.
  QString OutFile() const { return fDir.filePath(QStringLiteral("aus.xml")); }

  // The rows must have been opened with OpenRows beforehand, since only the template and the
  // target are handed over. An error in the template leaves as an exception before the file is
  // read.
  QByteArray FromTemplate(const QString& xmlTemplate)
  {
    TXMLData().ExportXMLFromTemplate(xmlTemplate, OutFile());
    return ReadFileBytes(OutFile());
  }

  // A definition of the statement `sql` writing XML; `columns` sets further columns.
  static int Definition(const QString& sql, const QString& columns = QString())
  {
    // Each definition gets a folder of its own, so a test may create several, all named
    // 'XML-Test'.
    const int folder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) "
                                              "VALUES (0, 'Test') RETURNING RADOFolderID"));
    const int id = ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseXML) "
                                          "VALUES ('XML-Test', ?, ?, 1) RETURNING RADOQueryID"),
                           {folder, sql});
    // The text of `columns` becomes part of the UPDATE as it stands, so callers write complete
    // assignments with quoted literals, such as XMLRowname = 'Einsatz'. Only the id is bound.
    if (!columns.isEmpty())
      ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET ") + columns + QStringLiteral(" WHERE RADOQueryID = ?"),
                     {id});
    return id;
  }

  static void SetTemplate(int id, const QString& xmlTemplate)
  {
    // The template is bound as a parameter because it is full of quotes. The switch and the text
    // are set together, so the run takes the template path and not the plain export.
    ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET UseXMLTemplate = 1, XMLTemplate = ? WHERE RADOQueryID = ?"),
                   {xmlTemplate, id});
  }

  static bool Run(int id, QString& path, bool open, TProtokoll* log = nullptr)
  {
    // `path` is passed on by reference and is read by the callers after the run; those without a
    // TargetDir derive the XML file from it with XmlBeside. On false the reason is in
    // LastErrorMessage().
    return Module().ExecRADO(id, QStringLiteral("Titel"), QString(), QString(), QString(), QString(), path, QString(),
                             QString(), QString(), open, true, QString(), noxReportForm::None, log);
  }
};

TEST_F(TXMLDataTest, PlainExportWritesEveryKindInEnUsFormEscapedWithByteOrderMarkAndCrLf)
{
  // The values sit on edges. 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour
  // through floating point would change its last digit. The control character \x01 is not allowed
  // in XML 1.0 and has to disappear. The tiny negative number must show neither an exponent nor a
  // minus sign.
  const int id = Definition(
      QStringLiteral(
          "SELECT n, 'A & B <c> \"d\" ''e''' AS Text, 12.5::numeric(18,2) AS Betrag, 1::float8 / 3 AS "
          "drittel, 0.475::numeric(18,6) AS satz, -0.0000001::float8 AS fast_null, 42::numeric(10,0) AS "
          "ganz, 9007199254740993::bigint AS gross, DATE '2024-01-31' AS tag, TIME '14:05:00' AS zeit, "
          "TIMESTAMP '2024-01-31 14:05' AS moment, TIMESTAMP '2024-01-31 14:05:00.123' AS genau, n = 1 AS erste, "
          "NULL::text AS leer, NULL::integer AS "
          "nichts, ''::text AS leertext, '  mitte  '::text AS rand, E'a\\x01b' AS steuer, 'Grüße' AS umlaut "
          "FROM (VALUES (1), (2)) v(n) ORDER BY n"),
      QStringLiteral("XMLRootname = 'Einsaetze', XMLRowname = 'Einsatz'"));
  // Collects the messages a run would otherwise show; the last check needs it to prove that a
  // successful run stays silent.
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Run(id, path, false)) << Module().LastErrorMessage().toStdString();
  // The element names are in lower case because PostgreSQL folds unquoted aliases. The two-decimal
  // column keeps its zero (12.50), while the six-decimal one loses its trailing zeros (0.475) and
  // the float is rounded to six places. Milliseconds are dropped, and NULL and the empty text both
  // give an empty element.
  const QString row = QStringLiteral(" <Einsatz>\r\n"
                                     "  <n>%1</n>\r\n"
                                     "  <text>A &amp; B &lt;c&gt; &quot;d&quot; &apos;e&apos;</text>\r\n"
                                     "  <betrag>12.50</betrag>\r\n"
                                     "  <drittel>0.333333</drittel>\r\n"
                                     "  <satz>0.475</satz>\r\n"
                                     "  <fast_null>0.0</fast_null>\r\n"
                                     "  <ganz>42</ganz>\r\n"
                                     "  <gross>9007199254740993</gross>\r\n"
                                     "  <tag>2024-01-31</tag>\r\n"
                                     "  <zeit>14:05:00</zeit>\r\n"
                                     "  <moment>2024-01-31T14:05:00</moment>\r\n"
                                     "  <genau>2024-01-31T14:05:00</genau>\r\n"
                                     "  <erste>%2</erste>\r\n"
                                     "  <leer/>\r\n"
                                     "  <nichts/>\r\n"
                                     "  <leertext/>\r\n"
                                     "  <rand>mitte</rand>\r\n"
                                     "  <steuer>ab</steuer>\r\n"
                                     "  <umlaut>Grüße</umlaut>\r\n"
                                     " </Einsatz>\r\n");
  // The first arg() fills n and the second the Boolean, which the plain export writes as 1 or 0:
  // row 1 has n = 1, hence 1, and row 2 has 0.
  const QByteArray expected = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Einsaetze>\r\n"
                              + row.arg(1).arg(1).toUtf8() + row.arg(2).arg(0).toUtf8() + "</Einsaetze>\r\n";
  // Compared as text, not as bytes, so that a failure prints readably.
  EXPECT_EQ(QString::fromUtf8(ReadFileBytes(XmlBeside(path))), QString::fromUtf8(expected));
  // The definition does not set GenerateXSD, so no schema may appear beside the file.
  EXPECT_FALSE(QFileInfo::exists(QFileInfo(XmlBeside(path)).dir().filePath(QStringLiteral("Titel.xsd"))));
  EXPECT_TRUE(recorder.Messages.isEmpty());
}

TEST_F(TXMLDataTest, NoRowsGiveTheRootTagsAndMissingNamesTheDefaults)
{
  // No row at all still has to give a well-formed document, so the root is written regardless of
  // the row count.
  OpenRows(QStringLiteral("SELECT 1 AS n WHERE false"));
  // The two empty names make the writer fall back to ROWS and ROW.
  TXMLData().ExportXML(OutFile(), QString(), QString(), false);
  EXPECT_EQ(ReadFileBytes(OutFile()), QByteArray("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                                 "<ROWS>\r\n</ROWS>\r\n"));
  OpenRows(QStringLiteral("SELECT 1 AS n"));
  TXMLData().ExportXML(OutFile(), QString(), QString(), false);
  EXPECT_TRUE(ReadFileBytes(OutFile()).endsWith("<ROWS>\r\n <ROW>\r\n  <n>1</n>\r\n </ROW>\r\n</ROWS>\r\n"));
}

// What lxml makes of the file and its schema: valid or not, and the type of each field's element.
QJsonObject ValidateWithSchema(const QString& xml, const QString& xsd)
{
  // The script gets the XML file as argv[1] and the schema as argv[2]. It collects only the
  // elements with a type attribute, which leaves out containers such as the root and the row.
  const QString script = QStringLiteral(
      "import sys, json\n"
      "from lxml import etree\n"
      "schema_doc = etree.parse(sys.argv[2])\n"
      "schema = etree.XMLSchema(schema_doc)\n"
      "valid = schema.validate(etree.parse(sys.argv[1]))\n"
      "ns = {'xs': 'http://www.w3.org/2001/XMLSchema'}\n"
      "types = {e.get('name'): e.get('type') for e in schema_doc.findall('.//xs:element[@type]', ns)}\n"
      "print(json.dumps({'valid': valid, 'errors': [str(x) for x in schema.error_log], 'types': types}))\n");
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, xml, xsd});
  // A missing interpreter, a missing lxml, an unreadable file or more than 60 seconds all end
  // here. The result then has the key "failed", so callers can tell a validator that did not run
  // from a file that is invalid.
  if (!python.waitForFinished(60000) || python.exitCode() != 0)
    return {{QStringLiteral("failed"), QString::fromUtf8(python.readAllStandardError())}};
  return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

TEST_F(TXMLDataTest, WithSchemaNullFieldsAreLeftOutAndTheFileValidatesAgainstItsSchema)
{
  // Row 1 has NULL in anzahl and notiz while row 2 has values, so a single file shows both the
  // left-out and the written element. An empty integer element would not be valid as xs:integer,
  // which is why NULL cannot stay an empty element here.
  const int id = Definition(
      QStringLiteral("SELECT n, CASE WHEN n = 1 THEN NULL ELSE 5 END AS anzahl, CASE WHEN n = 1 THEN NULL ELSE 'x' "
                     "END AS notiz, ''::text AS leertext, 12.5::numeric(18,2) AS betrag, 1::float8 / 3 AS drittel, "
                     "n = 1 AS erste, DATE '2024-01-31' AS tag, TIME '14:05:00' AS zeit, TIMESTAMP '2024-01-31 14:05' "
                     "AS moment, 7::bigint AS gross FROM (VALUES (1), (2)) v(n) ORDER BY n"),
      QStringLiteral("GenerateXSD = 1, TargetDir = '%1/liste.xml'").arg(fDir.path()));
  TFormServicesRecorder recorder;
  QString path;
  // With TargetDir set, the files are looked for under the delivered name and not beside `path`.
  ASSERT_TRUE(Run(id, path, true)) << Module().LastErrorMessage().toStdString();
  const QString xml = fDir.filePath(QStringLiteral("liste.xml"));
  // The schema takes the base name of the delivered file, liste, and stands next to it.
  const QString xsd = fDir.filePath(QStringLiteral("liste.xsd"));
  const QByteArray bytes = ReadFileBytes(xml);
  ASSERT_TRUE(QFileInfo::exists(xsd));
  EXPECT_TRUE(ReadFileBytes(xsd).startsWith("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  // The root refers to the schema by its bare file name, so the pair can be moved together. The
  // name must be the delivered one, not that of a working file.
  EXPECT_TRUE(bytes.contains("<ROWS xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                             "xsi:noNamespaceSchemaLocation=\"liste.xsd\">\r\n"));
  // the first row's NULLs have no element; the empty text keeps its empty element
  EXPECT_TRUE(bytes.contains(" <ROW>\r\n  <n>1</n>\r\n  <leertext/>\r\n  <betrag>12.50</betrag>\r\n"));
  // Row 2 carries both elements in their column places between n and leertext, where row 1 has
  // nothing.
  EXPECT_TRUE(
      bytes.contains(" <ROW>\r\n  <n>2</n>\r\n  <anzahl>5</anzahl>\r\n  <notiz>x</notiz>\r\n  <leertext/>\r\n"));
  const QJsonObject checked = ValidateWithSchema(xml, xsd);
  // Stops here if the validator itself could not run; the checks below would otherwise report a
  // misleading invalid file.
  ASSERT_FALSE(checked.contains(QStringLiteral("failed")))
      << checked.value(QStringLiteral("failed")).toString().toStdString();
  EXPECT_TRUE(checked.value(QStringLiteral("valid")).toBool())
      << QJsonDocument(checked.value(QStringLiteral("errors")).toArray()).toJson().toStdString();
  // Integer and bigint share xs:integer, and numeric and float share xs:decimal. A QJsonObject
  // compares by key, so the order of the columns plays no part here.
  const QJsonObject expectedTypes{{QStringLiteral("n"), QStringLiteral("xs:integer")},
                                  {QStringLiteral("anzahl"), QStringLiteral("xs:integer")},
                                  {QStringLiteral("notiz"), QStringLiteral("xs:string")},
                                  {QStringLiteral("leertext"), QStringLiteral("xs:string")},
                                  {QStringLiteral("betrag"), QStringLiteral("xs:decimal")},
                                  {QStringLiteral("drittel"), QStringLiteral("xs:decimal")},
                                  {QStringLiteral("erste"), QStringLiteral("xs:boolean")},
                                  {QStringLiteral("tag"), QStringLiteral("xs:date")},
                                  {QStringLiteral("zeit"), QStringLiteral("xs:time")},
                                  {QStringLiteral("moment"), QStringLiteral("xs:dateTime")},
                                  {QStringLiteral("gross"), QStringLiteral("xs:integer")}};
  EXPECT_EQ(checked.value(QStringLiteral("types")).toObject(), expectedTypes);
}

// Records the progress windows that open: their text and the bar's range.
class TProgressWatcher : public QObject
{
public:
  // The filter sits on the application because the export creates its window itself and the test
  // has no pointer to it beforehand.
  TProgressWatcher() { qApp->installEventFilter(this); }
  ~TProgressWatcher() override { qApp->removeEventFilter(this); }
  // One entry for each Show event of a progress window, for example "XML Export 0..1001"; it stays
  // empty if none opens.
  QStringList Shown;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    // The text and the range are read at the moment of showing, so the exporter must have set both
    // before it shows the window.
    if (event->type() == QEvent::Show)
      if (auto* window = qobject_cast<TVirtualTableProgressForm*>(watched)) {
        // The label is found by its object name; if it is missing, the entry has an empty text and
        // the comparison fails without a crash.
        const auto* info = window->findChild<QLabel*>(QStringLiteral("InfoLabel"));
        Shown << (info ? info->text() : QString()) + QStringLiteral(" 0..")
                     + QString::number(window->ProgressBar()->maximum());
        KeepScreenshot(*window, QStringLiteral("xml-export-progress.png"));
      }
    // Returning false passes the event on, so the window shows as it would without the watcher.
    return false;
  }
};

TEST_F(TXMLDataTest, MoreThanAThousandRowsShowTheProgressWindowExceptInSilentMode)
{
  // The limit lies between 1000 and 1001 rows: the first shows no window, the second does, and
  // silent mode suppresses it at the same 1001 rows.
  const struct
  {
    int Rows;
    bool Silent;
    QStringList Shown;
  } cases[] = {
      {1000, false, {}},
      {1001, false, {QStringLiteral("XML Export 0..1001")}},
      {1001, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.Rows << (c.Silent ? " silent" : ""));
    // Set anew for each case, as the flag lives in the session and would carry over from the case
    // before.
    Session().SilentMode = c.Silent;
    OpenRows(QStringLiteral("SELECT n FROM generate_series(1, %1) n").arg(c.Rows));
    // A new watcher for each case starts with an empty list and removes its filter at the end of
    // the loop body.
    TProgressWatcher watcher;
    TXMLData().ExportXML(OutFile(), QString(), QString(), false);
    EXPECT_EQ(watcher.Shown, c.Shown);
    // The search text includes the closing bracket, so neither "<ROWS>" nor "</ROW>" is counted.
    // All rows must be written whether or not a window is shown.
    EXPECT_EQ(ReadFileBytes(OutFile()).count("<ROW>"), c.Rows);
  }
  // Leaves the session as it was expected before the loop, since the last case switched silent
  // mode on.
  Session().SilentMode = false;
  // The export must have destroyed its windows by the time it returns; one that was merely hidden
  // would still be among the top-level widgets.
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<TVirtualTableProgressForm*>(widget), nullptr) << "the window is left behind";
}

// One row of the template table: a template and the document it must give over the two fixed rows.
struct TTemplateCase
{
  // Names the rule under test and appears in the trace when the case fails.
  const char* Why;
  const char* Template;
  const char* Output; // the document without declaration and indentation
};

TEST_F(TXMLDataTest, TheTemplateShapesTheDocumentAndItsCellsTakeValuesByTheirRules)
{
  // The quoted aliases keep their capitals, which tells a name taken over as it is (TBNr) from one
  // put in lower case (tbnr). The two rows tell the first row from the last. &ret; and &CAR; are
  // plain text in the value, and each comes out as a space.
  OpenRows(QStringLiteral(
      "SELECT * FROM (VALUES (4711, 'Kino & Co', 12.5::numeric(18,2), TIMESTAMP '2024-01-31 14:05', NULL::text, "
      "true, 'Zeile&ret;zwei&CAR;drei'), (4712, 'Zweites', 7.25::numeric(18,2), TIMESTAMP '2024-02-01 09:00', 'x', "
      "false, '')) v(\"TBNr\", \"Kino\", \"Betrag\", \"Moment\", \"Notiz\", \"Aktiv\", \"Text\")"));
  // The maximum of Moment lies in the second row, so Stand gives 2024-02-01, while header cells
  // with a field read the first row. That difference shows where a cell got its value.
  Module().VarList().InitVars(QStringLiteral("<vars><var name=\"Stand\" field=\"Moment\" function=\"max\" "
                                             "type=\"date\"/></vars>"),
                              Module().RADOExportQuery().Fields, Module().RADOExportQuery().Rows);
  // The sources of a cell override one another: the cell Nr has value "weg", a var and a field,
  // and ends as 4711, the field's value. A cell named after its var or field is put in lower case
  // unless a case mode applies, whereas an explicit name stays as written. Type integer turns 12.5
  // into 13.
  const TTemplateCase cases[] = {
      {"a data group Buchungen with a row Buchung holding the field TBNr",
       R"(<template name="Root"><data><rows name="Buchungen"><row name="Buchung"><cells><cell field="TBNr"/></cells>
          </row></rows></data></template>)",
       "<Root><Buchungen><Buchung><tbnr>4711</tbnr></Buchung><Buchung><tbnr>4712</tbnr></Buchung></Buchungen></Root>"},
      {"rows without group stand under the root; rows without a name are skipped",
       R"(<template name="Root"><data><rows><r name="B"><cells><c field="TBNr"/></cells></r>
          <r><cells><c field="Kino"/></cells></r></rows></data></template>)",
       "<Root><B><tbnr>4711</tbnr></B><B><tbnr>4712</tbnr></B></Root>"},
      {"cells with fields: every field in column order, values by kind, NULL empty, Booleans as text",
       R"(<template name="Root"><data><rows><r name="Z"><cells fields=""/></r></rows></data></template>)",
       "<Root><Z><TBNr>4711</TBNr><Kino>Kino &amp; Co</Kino><Betrag>12.50</Betrag><Moment>2024-01-31T14:05:00</Moment>"
       "<Notiz/><Aktiv>true</Aktiv><Text>Zeile zwei drei</Text></Z>"
       "<Z><TBNr>4712</TBNr><Kino>Zweites</Kino><Betrag>7.25</Betrag><Moment>2024-02-01T09:00:00</Moment>"
       "<Notiz>x</Notiz><Aktiv>false</Aktiv><Text/></Z></Root>"},
      {"name, then var, then field name the cell; value, then var, then field give its text",
       R"(<template name="Root"><header><rows><k name="Kopf"><cells><c name=" Fest " value=" eins "/>
          <c var=" Stand "/><c name="Leer" var="unbekannt"/><c name="Nr" value="weg" var="Stand" field="TBNr"/>
          <c field=" Kino "/></cells></k></rows></header></template>)",
       "<Root><Kopf><Fest>eins</Fest><stand>2024-02-01</stand><Leer/><Nr>4711</Nr><kino>Kino &amp; Co</kino></Kopf>"
       "</Root>"},
      {"the header: from the first row, under its group; a row without a name fills the row before it",
       R"(<template name="Root"><header><rows name="Kopf" elementnames_case="upper"><i name="Info"><cells>
          <c name="Erster" field="TBNr"/></cells></i><mehr><cells><c name="Kino" field="Kino"/></cells></mehr></rows>
          </header><data><rows name="Daten"><r name="R"><cells><c field="TBNr"/></cells></r></rows></data></template>)",
       "<Root><Kopf><Info><ERSTER>4711</ERSTER><KINO>Kino &amp; Co</KINO></Info></Kopf>"
       "<Daten><R><tbnr>4711</tbnr></R><R><tbnr>4712</tbnr></R></Daten></Root>"},
      {"a header row without a name before any other and without group fills the root",
       R"(<template name="Root"><header><rows><r><cells><c name="Nr" field="TBNr"/></cells></r></rows></header>
          </template>)",
       "<Root><Nr>4711</Nr></Root>"},
      {"the case of cell names: data, overridden by a named group, by a row for the rows after it, "
       "and every record starts again with the group's",
       R"(<template name="Root"><data elementnames_case="upper"><rows name="G" elementnames_case="lower">
          <a name="A"><cells><c name="Eins" field="TBNr"/></cells></a>
          <b name="B" elementnames_case="upper"><cells><c name="Zwei" value="2"/></cells></b>
          <c name="C"><cells><c name="Drei" value="3"/></cells></c></rows></data></template>)",
       "<Root><G><A><eins>4711</eins></A><B><ZWEI>2</ZWEI></B><C><DREI>3</DREI></C>"
       "<A><eins>4712</eins></A><B><ZWEI>2</ZWEI></B><C><DREI>3</DREI></C></G></Root>"},
      {"the case of an unnamed group is the data's; any other mode leaves names as they are",
       R"(<template name="Root"><data elementnames_case="lower"><rows elementnames_case="upper"><a name="A"><cells>
          <c name="Eins" field="TBNr"/></cells></a><b name="B" elementnames_case="keep"><cells><c name="Zwei"
          value="2"/></cells></b></rows></data></template>)",
       "<Root><A><eins>4711</eins></A><B><Zwei>2</Zwei></B><A><eins>4712</eins></A><B><Zwei>2</Zwei></B></Root>"},
      {"a cell's type writes the field as that kind; an unknown type the field's own, whatever came before",
       R"(<template name="Root"><header><rows><k name="K"><cells><c name="a" field="Betrag" type="integer"/>
          <c name="b" field="TBNr" type="Currency"/><c name="c" field="TBNr" type="float"/>
          <c name="d" field="Moment" type="DATE"/><c name="e" field="Moment" type="zahl"/>
          <c name="f" field="Moment" type="time"/><c name="g" field="Moment" type="datetime"/>
          <c name="h" field="Notiz" type="date"/></cells></k></rows></header></template>)",
       "<Root><K><a>13</a><b>4711.00</b><c>4711.0</c><d>2024-01-31</d><e>2024-01-31T14:05:00</e><f>14:05:00</f>"
       "<g>2024-01-31T14:05:00</g><h/></K></Root>"},
      {"a template with its own declaration after a line break",
       "\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<template name=\"Root\"/>\n", "<Root/>"},
      {"the schema attributes of the template are copied onto the root",
       R"(<template name="Root" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
          xsi:noNamespaceSchemaLocation="root.xsd"/>)",
       "<Root xsi:noNamespaceSchemaLocation=\"root.xsd\" "
       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"/>"},
  };
  // All cases run over the same opened rows and the same output file, so each export must start
  // from the first row and replace the file before it.
  for (const TTemplateCase& c : cases) {
    SCOPED_TRACE(c.Why);
    EXPECT_EQ(Compact(FromTemplate(QString::fromUtf8(c.Template))), QString::fromUtf8(c.Output));
  }
  // the file itself: declaration, indentation, UTF-8 without byte-order mark
  EXPECT_EQ(FromTemplate(QString::fromUtf8(cases[0].Template)),
            QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Root>\n  <Buchungen>\n    <Buchung>\n"
                       "      <tbnr>4711</tbnr>\n    </Buchung>\n    <Buchung>\n      <tbnr>4712</tbnr>\n"
                       "    </Buchung>\n  </Buchungen>\n</Root>\n"));
}

TEST_F(TXMLDataTest, WithoutRowsTheTemplateGivesTheRootAndTheHeaderWithEmptyValues)
{
  // The unquoted aliases arrive as tbnr and kino, yet the template asks for TBNr and Kino, so a
  // field is found regardless of case.
  OpenRows(QStringLiteral("SELECT 1 AS TBNr, 'x' AS Kino WHERE false"));
  // The header is written once even without a row: its field cell is empty, while the fixed value
  // stays. The named data group remains as an empty element, so the structure does not depend on
  // the data.
  EXPECT_EQ(Compact(FromTemplate(QStringLiteral(
                R"(<template name="Root"><header><rows name="Kopf"><k name="K"><cells><c field="TBNr"/>
                   <c name="Fest" value="1"/></cells></k></rows></header><data><rows name="Daten"><r name="R"><cells>
                   <c field="Kino"/></cells></r></rows></data></template>)"))),
            QStringLiteral("<Root><Kopf><K><tbnr/><Fest>1</Fest></K></Kopf><Daten/></Root>"));
}

TEST_F(TXMLDataTest, ABadTemplateRaisesItsReasonAndWritesNothing)
{
  OpenRows(QStringLiteral("SELECT 4711 AS \"TBNr\", 'Kino & Co' AS \"Kino\""));
  // The cases go from the outside in: the XML itself, the root element, its name and type, then
  // the cells with their fields, names and values. Each message names the offending part, so the
  // checks look for the exact name.
  const struct
  {
    const char* Template;
    const char* Message;
  } cases[] = {
      {R"(<template name="Root"><data>)", "Die XML-Vorlage ist kein gültiges XML (Zeile 1"},
      {R"(<template name="Root"/><noch/>)", "Die XML-Vorlage ist kein gültiges XML"},
      {R"(<vorlage name="Root"/>)", "Der XML-Vorlage fehlt das Element \"template\"."},
      {R"(<template name=" "/>)", "Der XML-Vorlage fehlt der Name des Wurzelelements"},
      {R"(<template type="maccsbox8" name="Root"/>)",
       "Die XML-Vorlage hat den unbekannten Typ \"maccsbox8\"; es wurde keine Datei geschrieben."},
      {R"(<template name="Root"><data><rows><r name="R"><cells><c field="Gibtsnicht"/></cells></r></rows></data>
          </template>)",
       "Das Feld \"Gibtsnicht\" der XML-Vorlage gibt es in der Abfrage nicht."},
      {R"(<template name="Root"><header><rows><r name="R"><cells><c field="Fehlt"/></cells></r></rows></header>
          </template>)",
       "Das Feld \"Fehlt\" der XML-Vorlage gibt es in der Abfrage nicht."},
      {R"(<template name="Root"><data><rows><r name="R"><cells><c value="1"/></cells></r></rows></data></template>)",
       "Die Zelle \"c\" der XML-Vorlage hat weder \"name\" noch \"var\" noch \"field\"."},
      {R"(<template name="Root"><data><rows><r name="R"><cells><c name="1a" value="1"/></cells></r></rows></data>
          </template>)",
       "\"1a\" ist kein gültiger Name für ein XML-Element."},
      {R"(<template name="Wurzel Element"/>)", "\"Wurzel Element\" ist kein gültiger Name für ein XML-Element."},
      {R"(<template name="Root"><data><rows><r name="R"><cells><c field="Kino" type="date"/></cells></r></rows>
          </data></template>)",
       "Der Wert \"Kino & Co\" des Feldes \"Kino\" ist kein Datum; die XML-Datei wurde nicht geschrieben."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Template);
    ExpectThrowsWithMessage<ENoxError>(
        [&] { TXMLData().ExportXMLFromTemplate(QString::fromUtf8(c.Template), OutFile()); },
        testing::HasSubstr(c.Message));
    // One file left behind would make every later case fail too, as all of them share the target
    // and nothing deletes it in between.
    EXPECT_FALSE(QFileInfo::exists(OutFile()));
  }
  // a field name that is no element name stops the plain export before it writes
  OpenRows(QStringLiteral("SELECT 1 + 1"));
  // PostgreSQL calls an expression without an alias "?column?", and a question mark cannot stand
  // in an XML name. Element names come straight from the field names, so such a statement needs an
  // alias.
  ExpectThrowsWithMessage<ENoxError>([&] { TXMLData().ExportXML(OutFile(), QString(), QString(), false); },
                                     testing::HasSubstr("\"?column?\" ist kein gültiger Name für ein XML-Element."));
  EXPECT_FALSE(QFileInfo::exists(OutFile()));
}

TEST_F(TXMLDataTest, AFailingWriteFailsTheRunWithItsReasonAndDeliversNothing)
{
  // the real writer, its output sent to a device that refuses every block with "no space"
  const auto writer = Module().Steps.ExportXML;
  // The lambda holds the writer by value and leaves the second parameter unnamed, because the
  // target chosen by the run is deliberately ignored.
  Module().Steps.ExportXML = [writer](const QString& xmlTemplate, const QString&, const QString& rowsName,
                                      const QString& rowName, bool generateXSD) {
    // On Linux, opening /dev/full succeeds and writing to it fails, so the error comes from the
    // write and not from the open.
    writer(xmlTemplate, QStringLiteral("/dev/full"), rowsName, rowName, generateXSD);
  };
  // Here the attribute fields has the value "1" and in the table of cases it is empty; both write
  // every field, so its presence decides.
  const QString tableTemplate = QStringLiteral(
      R"(<template name="Root"><data><rows><r name="R"><cells fields="1"/></r></rows></data></template>)");
  // The plain export and the template export are both taken through the failure, the empty text
  // standing for the plain one.
  for (const QString& xmlTemplate : {QString(), tableTemplate}) {
    SCOPED_TRACE(xmlTemplate.isEmpty() ? "plain" : "template");
    // A plain row takes about 33 bytes, so 20000 rows make some 660 KB: far more than a small
    // document that might wait whole in a buffer until the file is closed.
    const int id = Definition(QStringLiteral("SELECT n FROM generate_series(1, 20000) n"),
                              QStringLiteral("TargetDir = '%1/ziel.xml'").arg(fDir.path()));
    if (!xmlTemplate.isEmpty())
      SetTemplate(id, xmlTemplate);
    TFormServicesRecorder recorder;
    // Passed into the run so that its lines and error level can be checked apart from
    // LastErrorMessage().
    TProtokoll log;
    QString path;
    EXPECT_FALSE(Run(id, path, true, &log));
    // The reason names the device and the system's own error text, and it has to reach both the
    // module's message and the log.
    EXPECT_THAT(Module().LastErrorMessage().toStdString(), testing::HasSubstr("/dev/full: No space left on device"));
    EXPECT_THAT(log.Lines().join(QLatin1Char('\n')).toStdString(),
                testing::HasSubstr("Fehler beim XML-Export: /dev/full: No space left on device"));
    EXPECT_EQ(log.Fehlerlevel(), 200);
    // Lists all files of the target directory, so a half-written file under another name would be
    // noticed as well.
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files), QStringList()) << "nothing is delivered";
  }
}

TEST_F(TXMLDataTest, ABadTemplateOrDeclarationFailsTheRunWithAGermanLogLineAndDeliversNothing)
{
  // This template is well formed and its field exists, so the case that uses it can fail only
  // through its broken declaration of variables.
  const QString good =
      QStringLiteral(R"(<template name="Root"><data><rows><r name="R"><cells><c var="summe"/><c field="n"/></cells>
                        </r></rows></data></template>)");
  const struct
  {
    QString Template;
    QString Vars;
    const char* Reason;
  } cases[] = {
      {QStringLiteral("<template name=\"Root\"><data>"), QString(),
       "Fehler beim XML-Export: Die XML-Vorlage ist kein gültiges XML"},
      {QStringLiteral(R"(<template name="Root"><data><rows><r name="R"><cells><c field="Kino"/></cells></r></rows>
                         </data></template>)"),
       QString(), "Fehler beim XML-Export: Das Feld \"Kino\" der XML-Vorlage gibt es in der Abfrage nicht."},
      {good, QStringLiteral("<vars><var name=\"summe\""), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Template.toStdString() + " " + c.Vars.toStdString());
    // Each case has its own definition, so template and variables of one case do not reach the
    // next.
    const int id = Definition(QStringLiteral("SELECT n FROM generate_series(1, 3) n"),
                              QStringLiteral("TargetDir = '%1/ziel.xml'").arg(fDir.path()));
    SetTemplate(id, c.Template);
    // The declaration is bound, like the template, because it contains quotes; cases without one
    // leave UseVars untouched.
    if (!c.Vars.isEmpty())
      ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET UseVars = 1, Vars = ? WHERE RADOQueryID = ?"), {c.Vars, id});
    TFormServicesRecorder recorder;
    TProtokoll log;
    QString path;
    EXPECT_FALSE(Run(id, path, true, &log));
    EXPECT_FALSE(Module().LastErrorMessage().isEmpty());
    EXPECT_THAT(log.Lines().join(QLatin1Char('\n')).toStdString(), testing::HasSubstr(c.Reason));
    // The check covers the whole directory, as the run must stop before delivery, whichever step
    // found the error.
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::Files), QStringList()) << "nothing is delivered";
  }
}

TEST_F(TXMLDataTest, ADeclaredVariableFillsItsCellThroughTheRun)
{
  // wert runs through 1.5, 3 and 4.5, so the maximum comes from the last row and the variable must
  // have seen all rows before the header is written.
  const int id = Definition(QStringLiteral("SELECT n, n * 1.5::float8 AS wert FROM generate_series(1, 3) n ORDER BY n"),
                            QStringLiteral("UseVars = 1, Vars = '<vars><var name=\"Summe\" field=\"wert\" "
                                           "function=\"max\" type=\"float\"/></vars>'"));
  // The variable is declared as Summe and used as summe, so names of variables match regardless of
  // case. An unknown variable is no error and gives an empty element.
  SetTemplate(id, QStringLiteral(R"(<template name="Liste"><header><rows><k name="Kopf"><cells><c var="summe"/>
                                    <c name="Fehlt" var="unbekannt"/></cells></k></rows></header></template>)"));
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Run(id, path, false)) << Module().LastErrorMessage().toStdString();
  // The variable of type float is written with two decimals, 4.50, unlike a cell of type float,
  // which gives 4711.0 in the table of cases.
  EXPECT_EQ(Compact(ReadFileBytes(XmlBeside(path))),
            QStringLiteral("<Liste><Kopf><summe>4.50</summe><Fehlt/></Kopf></Liste>"));
}

TEST_F(TXMLDataTest, TheExampleDefinitionWritesOneBookingPerEngagement)
{
  // Found by folder and name because its id is assigned by the database; the assertion below stops
  // the test if the delivered definition is absent.
  const int id = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800030 "
                                           "AND RADOQueryName = 'Einsatzliste XML'"));
  ASSERT_GT(id, 0);
  const int engagements = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz"));
  // With no engagements, the count of bookings would match at 0 and prove nothing.
  ASSERT_GT(engagements, 0);
  // Repeats the sort order expected of the definition, so the first booking in the file can be
  // compared with this id.
  const int first =
      ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM qryEinsatz ORDER BY TBJahr, TBNr, TBWoche LIMIT 1"));
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Run(id, path, false)) << Module().LastErrorMessage().toStdString();
  QXmlStreamReader xml(ReadFileBytes(XmlBeside(path)));
  // The names of the elements open at the moment, from the root inwards; joined with slashes they
  // give the path of the current element.
  QStringList elements;
  int bookings = 0;
  QString firstId;
  QString stand;
  while (!xml.atEnd()) {
    // Text and white space between elements fall through both branches and leave the path alone.
    const QXmlStreamReader::TokenType token = xml.readNext();
    if (token == QXmlStreamReader::StartElement) {
      elements << xml.name().toString();
      // The whole path is compared, so an element with the same name elsewhere in the document is
      // not counted as a booking.
      if (elements.join(QLatin1Char('/')) == QLatin1String("Einsatzliste/Einsaetze/Einsatz"))
        ++bookings;
      else if (bookings == 1 && elements.join(QLatin1Char('/')) == QLatin1String("Einsatzliste/Einsaetze/Einsatz/id"))
        firstId = xml.readElementText();
      else if (elements.join(QLatin1Char('/')) == QLatin1String("Einsatzliste/Kopf/stand"))
        stand = xml.readElementText();
      // readElementText() reads on to the end tag of its element, so the loop never sees that tag.
      // The name has to be removed here, or every later path would be one level too deep.
      if (xml.tokenType() == QXmlStreamReader::EndElement)
        elements.removeLast();
    } else if (token == QXmlStreamReader::EndElement) {
      // The end tag of an element whose text was not read above, so each name is removed exactly
      // once.
      elements.removeLast();
    }
  }
  // atEnd() is also true after a parsing error, so the loop may have stopped early; this must be
  // settled before the counts mean anything.
  ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  EXPECT_EQ(bookings, engagements);
  EXPECT_EQ(firstId, QString::number(first));
  // Only the form is checked, a valid ISO date, because the value depends on the data.
  EXPECT_TRUE(QDate::fromString(stand, Qt::ISODate).isValid()) << stand.toStdString();
}

} // namespace
