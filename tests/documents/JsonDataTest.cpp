// The JSON writer against the server: values of every column kind as the exact bytes of the file
// (compact, UTF-8 without byte-order mark, members in column order), raw JSON arrays, the template's
// choice of fields, names and kinds as a table, ill-formed templates, and end to end through the
// export run: a failing write fails the run and delivers nothing, and the delivered example
// definition writes its objects as its template says.

#include "OutputWriterTest.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/outputs/JsonDataUnit.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/ExpectThrow.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

namespace {

// The run's JSON output: its path with the extension ".json".
QString JsonBeside(const QString& path)
{
  // completeBaseName() cuts off just the last extension, so a.b.xlsx becomes a.b.json; baseName()
  // would cut at the first dot and give a.json.
  const QFileInfo info(path);
  return info.dir().filePath(info.completeBaseName() + QStringLiteral(".json"));
}

// Offers two ways to the writer. Export() calls it directly and needs rows opened by OpenRows()
// beforehand; Definition() stores a query definition and Run() sends it through the whole export
// run, which opens the rows itself.
class TJsonDataTest : public TOutputWriterTest
{
protected:
  void SetUp() override
  {
    TOutputWriterTest::SetUp();
    InstallJsonData();
  }

  // The file the writer makes of the open rows with `jsonTemplate`.
  QByteArray Export(const QString& jsonTemplate)
  {
    // Each call uses the same file name, so a loop of exports overwrites the previous result and
    // the bytes must be read before the next call.
    const QString file = fDir.filePath(QStringLiteral("aus.json"));
    TJsonData().ExportJson(file, jsonTemplate);
    return ReadFileBytes(file);
  }

  // A definition of the statement `sql` writing JSON, with `jsonTemplate` when it is given.
  static int Definition(const QString& sql, const QString& jsonTemplate = QString(), const QString& columns = QString())
  {
    const int folder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) "
                                              "VALUES (0, 'Test') RETURNING RADOFolderID"));
    // The folder has to be inserted first because this row carries its ID. An empty template sets
    // UseJsonTemplate to 0, so the run writes without one.
    const int id = ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseJson, "
                                          "UseJsonTemplate, JsonTemplate) VALUES ('JSON-Test', ?, ?, 1, ?, ?) "
                                          "RETURNING RADOQueryID"),
                           {folder, sql, jsonTemplate.isEmpty() ? 0 : 1, jsonTemplate});
    // `columns` is pasted into the statement as it stands, so it must be a valid SQL assignment
    // list such as "TargetDir = 'x', TargetFilename = 'y'"; the ID alone is bound as a parameter.
    if (!columns.isEmpty())
      ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET ") + columns + QStringLiteral(" WHERE RADOQueryID = ?"),
                     {id});
    return id;
  }

  // `path` is handed on by reference; after a successful run JsonBeside() derives the JSON file
  // from it. A failed run returns false and leaves its reason in Module().LastErrorMessage().
  static bool Run(int id, QString& path, bool open, TProtokoll* log = nullptr)
  {
    return Module().ExecRADO(id, QStringLiteral("Titel"), QString(), QString(), QString(), QString(), path, QString(),
                             QString(), QString(), open, true, QString(), noxReportForm::None, log);
  }
};

TEST_F(TJsonDataTest, WithoutTemplateEveryColumnIsAMemberInColumnOrderWrittenByItsKind)
{
  // Most columns are edge cases. 9007199254740993 is 2^53 + 1, which a double cannot hold, so
  // integers must not pass through one. A text holding a complete JSON array is written raw, while
  // an object text and the broken "[1," stay escaped strings. NULL becomes null, but the empty
  // text stays "". Two rows show the comma between objects and both values of `erste`.
  const int id = Definition(QStringLiteral(
      "SELECT n, 9007199254740993::bigint AS gross, 12.50::numeric(18,2) AS betrag, 0.333333::numeric AS drittel, "
      "1e6::float8 AS million, n = 1 AS erste, E'A & B \"q\" \\\\ \\n\\tü' AS text, NULL::text AS leer, "
      "NULL::integer AS nichts, NULL::date AS ohnetag, ''::text AS leertext, DATE '2024-01-31' AS tag, "
      "TIME '14:05:00' AS zeit, TIMESTAMP '2024-01-31 14:05' AS moment, '[1,2]'::text AS liste, "
      "'{\"a\":1}'::text AS objekt, '[1,'::text AS kaputt, '[{\"b\": [true, null]}]'::jsonb AS jsonb "
      "FROM (VALUES (1), (2)) v(n) ORDER BY n"));
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Run(id, path, false)) << Module().LastErrorMessage().toStdString();
  const QByteArray object = R"("gross":9007199254740993,"betrag":12.5,"drittel":0.333333,"million":1000000,"erste":%1,)"
                            R"("text":"A & B \"q\" \\ \n\tü","leer":null,"nichts":null,"ohnetag":null,"leertext":"",)"
                            R"("tag":"2024-01-31","zeit":"14:05:00","moment":"2024-01-31T14:05:00","liste":[1,2],)"
                            R"("objekt":"{\"a\":1}","kaputt":"[1,","jsonb":[{"b": [true, null]}]})";
  // QByteArray::replace() changes its object in place, so each row fills %1 in its own copy of
  // `object`.
  const QByteArray expected = "[{\"n\":1," + QByteArray(object).replace("%1", "true") + ",{\"n\":2,"
                              + QByteArray(object).replace("%1", "false") + "]";
  // compact, in column order, UTF-8 from the first byte on: no byte-order mark
  EXPECT_EQ(QString::fromUtf8(ReadFileBytes(JsonBeside(path))), QString::fromUtf8(expected));
  EXPECT_TRUE(recorder.Messages.isEmpty());
}

TEST_F(TJsonDataTest, NoRowsWriteAnEmptyArrayAndAnExistingFileIsReplaced)
{
  OpenRows(QStringLiteral("SELECT 1 AS n WHERE false"));
  QFile old(fDir.filePath(QStringLiteral("aus.json")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // The old content is longer than "[]", so an export that overwrote the file without truncating
  // it would leave a visible tail.
  old.write("[{\"alt\":1},{\"alt\":2}]");
  old.close();
  EXPECT_EQ(Export(QString()), QByteArray("[]"));
  EXPECT_EQ(Export(QStringLiteral("<template><fields><field name=\"n\"/></fields></template>")), QByteArray("[]"));
}

// One row of the template table. The cases share the same open data row, so they differ in nothing
// but the template.
struct TTemplateCase
{
  const char* Why;
  const char* Fields; // the children of <fields>
  const char* Object; // the one object written
};

TEST_F(TJsonDataTest, TheTemplateChoosesFieldsNamesAndKindsAndKeepsColumnOrder)
{
  // PostgreSQL folds unquoted aliases to lower case, so the columns arrive as buchungid, ort and
  // so on. The mixed-case member names expected below can therefore come only from the template.
  // Datumtext is a text on purpose, to be converted by its datatype.
  OpenRows(QStringLiteral("SELECT 5 AS BuchungID, 'Kino' AS Ort, 'Film' AS Titel, DATE '2024-01-31' AS Tag, "
                          "TIMESTAMP '2024-01-31 14:05' AS Moment, '2024-02-29' AS Datumtext"));
  // Two rules meet when a field is listed twice: among visible entries the later one wins, so a
  // then b gives b, but once an entry hides the field, a later visible one does not bring it back.
  // Tag stands before d in the date case because column order counts, not the order of the
  // entries.
  const TTemplateCase cases[] = {
      {"only the listed fields, in column order", R"(<field name="Titel"/><field name="BuchungID"/>)",
       R"({"BuchungID":5,"Titel":"Film"})"},
      {"name compared trimmed and case-blind, written as it stands", R"(<field name=" buchungID "/>)",
       R"({" buchungID ":5})"},
      {"jsonname trimmed", R"(<field name="buchungid" jsonname=" id "/>)", R"({"id":5})"},
      {"an empty jsonname is a name", R"(<field name="Ort" jsonname=""/>)", R"({"":"Kino"})"},
      {"member names escaped", R"(<field name="Ort" jsonname="a&quot;b\c"/>)", R"({"a\"b\\c":"Kino"})"},
      {"any child element counts; one without name is passed over",
       R"(<feld name="Ort"/><field jsonname="Titel"/><field name="Tag"/>)", R"({"Ort":"Kino","Tag":"2024-01-31"})"},
      {"the last matching entry wins", R"(<field name="Titel" jsonname="a"/><field name="Titel" jsonname="b"/>)",
       R"({"b":"Film"})"},
      {"visible false leaves the field out", R"(<field name="BuchungID"/><field name="Titel" visible=" FALSE "/>)",
       R"({"BuchungID":5})"},
      {"a hidden entry is final", R"(<field name="Titel" visible="false"/><field name="Titel"/>)", R"({})"},
      {"visible other than false shows", R"(<field name="Titel" visible="no"/>)", R"({"Titel":"Film"})"},
      {"datatype Date is not recognised",
       R"(<field name="BuchungID" datatype="Date"/><field name="Moment" datatype="Date"/>)",
       R"({"BuchungID":5,"Moment":"2024-01-31T14:05:00"})"},
      {"datatype string", R"(<field name="BuchungID" datatype="string"/><field name="Tag" datatype=" string "/>)",
       R"({"BuchungID":"5","Tag":"2024-01-31"})"},
      {"date, time and datetime from a date-time and a date",
       R"(<field name="Moment" jsonname="d" datatype="date"/><field name="Tag" datatype="datetime"/>)",
       R"({"Tag":"2024-01-31T00:00:00","d":"2024-01-31"})"},
      {"time of a date-time", R"(<field name="Moment" datatype="time"/>)", R"({"Moment":"14:05:00"})"},
      {"date from an ISO text", R"(<field name="Datumtext" datatype="date"/>)", R"({"Datumtext":"2024-02-29"})"},
      {"no entry matches", R"(<field name="Kasse"/>)", R"({})"},
  };
  // The rows are opened once but exported once per case, so the writer must start again from the
  // first row each time.
  for (const TTemplateCase& c : cases) {
    SCOPED_TRACE(c.Why);
    // The line break and blanks around the fields element put text nodes beside it, which the
    // search for the element must pass over.
    const QString spec = QStringLiteral("<template>\n <fields>") + QString::fromUtf8(c.Fields)
                         + QStringLiteral("</fields>\n</template>");
    EXPECT_EQ(QString::fromUtf8(Export(spec)), QStringLiteral("[") + QString::fromUtf8(c.Object) + QStringLiteral("]"));
  }
  // a blank template is none
  EXPECT_TRUE(Export(QStringLiteral(" \n ")).startsWith("[{\"buchungid\":5,\"ort\":\"Kino\","));
}

TEST_F(TJsonDataTest, AnIllFormedTemplateOrAnUnreadableValueRaisesAndWritesNothing)
{
  OpenRows(QStringLiteral("SELECT 'bald' AS Termin"));
  // Message is only a part of the expected text. The first five cases fail on the template itself:
  // broken XML, a second root element, a wrong root name, a root in the wrong case, and fields not
  // directly below the root. The last three have a good template and fail on the value "bald".
  const struct
  {
    const char* Spec;
    const char* Message;
  } cases[] = {
      {"<template><fields>", "Die JSON-Vorlage ist kein gültiges XML"},
      {"<template><fields/></template><noch/>", "Die JSON-Vorlage ist kein gültiges XML"},
      {"<vorlage><fields/></vorlage>", "Der JSON-Vorlage fehlt das Element \"template\"."},
      {"<Template><fields/></Template>", "Der JSON-Vorlage fehlt das Element \"template\"."},
      {"<template><felder><fields/></felder></template>", "Der JSON-Vorlage fehlt das Element \"fields\""},
      {"<template><fields><field name=\"Termin\" datatype=\"date\"/></fields></template>",
       "Der Wert \"bald\" des Feldes \"termin\" ist kein Datum"},
      {"<template><fields><field name=\"Termin\" datatype=\"time\"/></fields></template>",
       "Der Wert \"bald\" des Feldes \"termin\" ist keine Uhrzeit; die JSON-Datei wurde nicht geschrieben."},
      {"<template><fields><field name=\"Termin\" datatype=\"datetime\"/></fields></template>",
       "Der Wert \"bald\" des Feldes \"termin\" ist kein Zeitpunkt"},
  };
  const QString file = fDir.filePath(QStringLiteral("aus.json"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Spec);
    ExpectThrowsWithMessage<ENoxError>([&] { TJsonData().ExportJson(file, QString::fromUtf8(c.Spec)); },
                                       testing::HasSubstr(c.Message));
    // The conversion cases fail on a value of the row, after the template has been accepted; even
    // then no partly written file may remain.
    EXPECT_FALSE(QFileInfo::exists(file));
  }
}

TEST_F(TJsonDataTest, AFailingWriteFailsTheRunWithItsReasonAndDeliversNothing)
{
  // the real writer, its output sent to a device that refuses every block with "no space"
  const auto writer = Module().Steps.ExportJson;
  // The lambda holds its own copy of the writer. Calling Module().Steps.ExportJson from inside
  // would call the lambda itself again, as it has just replaced that step. The file name the run
  // passes is ignored.
  Module().Steps.ExportJson = [writer](const QString&, const QString& jsonTemplate) {
    writer(QStringLiteral("/dev/full"), jsonTemplate);
  };
  // The target directory and file name give the run a place to deliver to, so the check at the end
  // that ziel.json is absent has a meaning.
  const int id = Definition(QStringLiteral("SELECT 1 AS n"), QString(),
                            QStringLiteral("TargetDir = '%1/', TargetFilename = 'ziel.json'").arg(fDir.path()));
  TFormServicesRecorder recorder;
  TProtokoll log;
  QString path;
  EXPECT_FALSE(Run(id, path, true, &log));
  EXPECT_THAT(Module().LastErrorMessage().toStdString(),
              testing::HasSubstr("Die JSON-Datei /dev/full konnte nicht geschrieben werden"));
  EXPECT_THAT(log.Lines().join(QLatin1Char('\n')).toStdString(),
              testing::HasSubstr("Fehler beim JSON-Export: Die JSON-Datei"));
  EXPECT_EQ(log.Fehlerlevel(), 200);
  EXPECT_FALSE(QFileInfo::exists(fDir.filePath(QStringLiteral("ziel.json"))));
}

TEST_F(TJsonDataTest, TheExampleDefinitionWritesItsTemplatesMembersInColumnOrder)
{
  const int id = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800030 "
                                           "AND RADOQueryName = 'Einsatzliste JSON'"));
  // Without the definition, or below without engagements, the later checks would say nothing, so
  // the test stops here.
  ASSERT_GT(id, 0);
  const int engagements = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz"));
  ASSERT_GT(engagements, 0);
  // The same order as the definition's rows is assumed here: this ID must appear in the first
  // object of the file.
  const int first =
      ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM qryEinsatz ORDER BY TBJahr, TBNr, TBWoche LIMIT 1"));
  // The smallest engagement ID that has a payment, or 0 when no engagement has one.
  const int paid = ExecSQLInt(QStringLiteral(
      "SELECT COALESCE(min(z.EinsatzID), 0) FROM Zahlung z JOIN qryEinsatz e ON e.EinsatzID = z.EinsatzID"));
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Run(id, path, false)) << Module().LastErrorMessage().toStdString();
  const QByteArray bytes = ReadFileBytes(JsonBeside(path));
  // member order is checked on the text: QJsonObject sorts its keys
  EXPECT_TRUE(bytes.startsWith(QByteArray("[{\"BuchungID\":" + QByteArray::number(first) + ",\"Buchung\":\"")));
  // The first closing brace lies in or at the end of the first object, which keeps members of
  // later objects from satisfying the search.
  const qsizetype end = bytes.indexOf('}');
  qsizetype at = 0;
  for (const char* member : {"\"Titel\":", "\"von\":\"", "\"bis\":\"", "\"Restbetrag\":", "\"Zahlungen\":["}) {
    // Each search starts at the previous hit, so a member found out of order fails. A missing
    // member gives -1, which fails as well.
    const qsizetype next = bytes.indexOf(member, at);
    EXPECT_TRUE(next > at && next < end) << member;
    at = next;
  }
  QJsonParseError error;
  const QJsonArray rows = QJsonDocument::fromJson(bytes, &error).array();
  // After a parse error the document is null and its array empty, so the error is reported here
  // with its text rather than as a wrong row count.
  ASSERT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
  ASSERT_EQ(rows.size(), engagements);
  bool paymentsSeen = false;
  for (const QJsonValue& value : rows) {
    const QJsonObject row = value.toObject();
    // keys() returns the names sorted by character code, capitals before small letters, which puts
    // bis and von last. The full list also rules out additional members.
    EXPECT_EQ(row.keys(), (QStringList{QStringLiteral("Buchung"), QStringLiteral("BuchungID"),
                                       QStringLiteral("Restbetrag"), QStringLiteral("Titel"),
                                       QStringLiteral("Zahlungen"), QStringLiteral("bis"), QStringLiteral("von")}));
    EXPECT_TRUE(QDate::fromString(row.value(QStringLiteral("von")).toString(), Qt::ISODate).isValid());
    EXPECT_TRUE(row.value(QStringLiteral("Zahlungen")).isArray());
    if (row.value(QStringLiteral("BuchungID")).toInt() == paid) {
      paymentsSeen = true;
      EXPECT_FALSE(row.value(QStringLiteral("Zahlungen")).toArray().isEmpty());
    }
  }
  // With payments in the database the loop must have met the engagement `paid`; otherwise its
  // check for a filled array would have been skipped unnoticed.
  EXPECT_TRUE(paid == 0 || paymentsSeen);
}

} // namespace
