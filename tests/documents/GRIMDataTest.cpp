// The run module: the print-job template lookup as a matrix, and ExecRADO end to end against the
// server with recording writers: the caller's condition merged, rows and variables reaching the
// writer, the read-only run (a write hidden in a function fails and changes nothing), the keyword
// refusal, a failing step failing the whole run, outputs not yet available, the preview mode that
// sends nothing, recipients merged, one run at a time, the target-path rules and the template cache.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/core/TBDruckUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <optional>
#include <ostream>

namespace {

// Fixture for runs against the real test database. Tests store a definition row with Definition(),
// swap parts of the run for lambdas in Module().Steps, start it with Run() and then check the
// rows, files, messages and log lines. The module is a singleton, so whatever a test changes in it
// outlasts the test object and has to be put back in TearDown.
class TGRIMDataTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The folder id is new for the test; Definition() falls back to it when its folder argument is
    // 0.
    fFolder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) VALUES (0, 'Test') "
                                     "RETURNING RADOFolderID"));
  }
  void TearDown() override
  {
    // The steps sit in the singleton and capture the fixture or locals of a test by reference.
    // Left in place, a later run would call into objects that are gone. The report services are
    // reset for the same reason, as the overwrite test hangs its own lambdas on them.
    Module().Steps = TGRIMSteps();
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  static TGRIMData& Module() { return TGRIMData::Instance(); }

  // A definition of the test folder; `columns` sets further columns ("UseJson = 1, ...").
  int Definition(int context, const QString& select, const QString& where, const QString& noContext,
                 const QString& columns = QString(), int folder = 0)
  {
    // The name gets a random number so that several definitions can stand side by side in the
    // folder. Context 0 goes with a whole statement in SQLNoContext, while the one test with
    // context 11 passes just a column list and a condition.
    const int id =
        ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, SQLSelect, "
                               "SQLWhere, SQLNoContext) VALUES ('D' || (random() * 1e9)::bigint, ?, ?, ?, ?, ?) "
                               "RETURNING RADOQueryID"),
                {folder == 0 ? fFolder : folder, context, select, where, noContext});
    // The text of columns goes straight into the UPDATE and only the id is bound. Callers must
    // therefore pass a valid SET list and quote string values themselves, as the script test does
    // with QuotedStr.
    if (!columns.isEmpty())
      ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET ") + columns + QStringLiteral(" WHERE RADOQueryID = ?"),
                     {id});
    return id;
  }

  // Calls ExecRADO with fixed titles, which is why "Titel" turns up in an expected message. The
  // path is handed through by reference and holds the place of the output afterwards; komplett
  // carries a complete statement from the caller. Without a log, tests look at the recorded
  // messages or at LastErrorMessage().
  bool Run(int id, QString& path, const QString& where = QString(), const QString& komplett = QString(),
           noxReportForm mode = noxReportForm::None, bool open = false, TProtokoll* log = nullptr,
           const QString& mailTo = QString())
  {
    return Module().ExecRADO(id, QStringLiteral("Titel"), QStringLiteral("Untertitel"), QString(), where, QString(),
                             path, mailTo, QString(), QString(), open, true, komplett, mode, log);
  }

  // A JSON writer that records the rows and variables it was handed and writes a file.
  void RecordJson()
  {
    // The writer gets no rows as arguments and reads them from the module while the run is active.
    // Clearing fWritten first keeps the rows of two runs in one test apart. Only the first column
    // is recorded, so definitions put the value under test there.
    Module().Steps.ExportJson = [this](const QString& file, const QString&) {
      const TGRIMExportRows& rows = Module().RADOExportQuery();
      fWritten.clear();
      for (const QSqlRecord& row : rows.Rows)
        fWritten << row.value(0).toString();
      // The definition that declares this variable spells it "Anzahl", and its test expects a
      // value here, so the lookup must not depend on case.
      fVarAnzahl = Module().VarList().GetVarValue(QStringLiteral("anzahl"));
      QFile out(file);
      // ASSERT_TRUE leaves just this lambda when it fails, not the test. The run carries on, and
      // the test goes on to its own checks.
      ASSERT_TRUE(out.open(QIODevice::WriteOnly));
      // The overwrite test compares the target file with exactly these two bytes to see whether it
      // was replaced.
      out.write("[]");
    };
  }

  int fFolder = 0;
  QStringList fWritten;
  QString fVarAnzahl;
};

TEST_F(TGRIMDataTest, ContextDefinitionMergesTheCallersWhereAndHandsRowsAndVariablesToTheWriter)
{
  // The select list, condition and order are separate pieces that the run has to assemble. The
  // variable takes the maximum of OrtID over the rows, and the target name takes {Ort} from the
  // data.
  const int id = Definition(
      11, QStringLiteral("OrtID, Ort"), QStringLiteral("OrtID > 0"), QString(),
      QStringLiteral("UseJson = 1, UseVars = 1, SQLOrderBy = 'OrtID', TargetDir = '{Ort}.json', "
                     "Vars = '<vars><var name=\"Anzahl\" field=\"OrtID\" function=\"max\" type=\"integer\"/></vars>'"));
  // Narrowing the run to the smallest id makes the result predictable: with id 5, the writer would
  // see the row "5" and the maximum would be "5" as well.
  const int ort = ExecSQLInt(QStringLiteral("SELECT min(OrtID) FROM qryOrt WHERE OrtID > 0"));
  const QString ortName = ExecSQLString(QStringLiteral("SELECT Ort FROM qryOrt WHERE OrtID = ?"), {ort});
  RecordJson();
  TFormServicesRecorder recorder;
  QString path;
  // The caller's condition brings its own WHERE although the definition already has OrtID > 0, so
  // the merge must end up with one clause holding both conditions.
  ASSERT_TRUE(Run(id, path, QStringLiteral("WHERE OrtID = %1").arg(ort))) << recorder.Messages.join(' ').toStdString();
  EXPECT_EQ(fWritten, QStringList{QString::number(ort)});
  EXPECT_EQ(fVarAnzahl, QString::number(ort));
  // no target: the output stays in a fresh folder of the user temp folder, named by the first row
  EXPECT_TRUE(path.startsWith(GetUserTempFolder()));
  // The name is compared after CleanFilename because a place name may hold characters that the run
  // removes from file names.
  EXPECT_EQ(QFileInfo(path).fileName(), TGRIMData::CleanFilename(ortName) + QStringLiteral(".json"));
  EXPECT_TRUE(Module().LastErrorMessage().isEmpty());
  EXPECT_FALSE(Module().RunActive());
  EXPECT_TRUE(recorder.Messages.isEmpty());
}

TEST_F(TGRIMDataTest, RefusedIdLeavesThePathAlone)
{
  TFormServicesRecorder recorder;
  // The path is filled beforehand because ExecRADO can write to it. The id has to be refused
  // before that happens, or the caller would lose its value.
  QString path = QStringLiteral("/srv/bleibt.pdf");
  EXPECT_FALSE(Run(-1, path));
  EXPECT_EQ(path, QStringLiteral("/srv/bleibt.pdf"));
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Bitte Vorlage auswählen!")});
  EXPECT_EQ(Module().LastErrorMessage(), QStringLiteral("Bitte Vorlage auswählen!"));
}

TEST_F(TGRIMDataTest, AWriteHiddenInAFunctionFailsReadOnlyAndChangesNothing)
{
  // The statement of the definition is a plain SELECT without a data-changing keyword, so the
  // keyword check cannot catch it and the database has to stop the INSERT. The function lives in
  // the session's temporary schema, and PostgreSQL finds functions there only when pg_temp is
  // written out.
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION pg_temp.schreibt() RETURNS integer LANGUAGE sql AS "
                                "$$ INSERT INTO Reklameart (Reklameart) VALUES ('heimlich') RETURNING 1 $$"));
  const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT pg_temp.schreibt() AS x"),
                            QStringLiteral("UseJson = 1"));
  RecordJson();
  const int before = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Reklameart"));
  // The second pass runs inside a transaction of the caller. PostgreSQL rejects further statements
  // in a transaction after an error, so the run has to undo its own part without leaving the outer
  // one aborted or read-only.
  for (const bool callerTransaction : {false, true}) {
    TFormServicesRecorder recorder;
    // An optional lets the scope exist in the second pass alone and keeps it open until the end of
    // the loop body, so the checks below still run inside it.
    std::optional<TTransactionScope> outer;
    if (callerTransaction)
      outer.emplace(*noxGlobals);
    QString path;
    EXPECT_FALSE(Run(id, path)) << callerTransaction;
    EXPECT_TRUE(Module().LastErrorMessage().contains(QStringLiteral("dürfen nur lesen"))) << callerTransaction;
    EXPECT_EQ(recorder.Messages.size(), 1);
    // the caller's transaction is still usable and may write
    if (callerTransaction) {
      // The UPDATE matches no row, yet PostgreSQL would still refuse it in a read-only or aborted
      // transaction. It therefore tests both conditions without changing data.
      EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("UPDATE Reklameart SET Reklameart = Reklameart WHERE false")));
    }
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Reklameart")), before);
  }
}

struct TKeywordCase
{
  const char* SQL;
  bool Refused;
};

TEST_F(TGRIMDataTest, DataChangingKeywordsAreRefusedWithTheirWord)
{
  // The stored statement is harmless, so a refusal in the loop can only come from the text passed
  // as komplett.
  const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT 1"), QStringLiteral("UseJson = 1"));
  RecordJson();
  // The last two statements contain UPDATE and EXEC merely as the start of longer words,
  // UPDATED_AT and executed. They must pass, so the check has to compare whole words. The INTO
  // case shows that a statement starting with SELECT can be refused too.
  const TKeywordCase cases[] = {
      {"exec procEinsatz2BuH 1", true},      {"SELECT 1; UPDATE Film SET Titel = Titel", true},
      {"SELECT * INTO neu FROM Film", true}, {"SELECT 1 AS UPDATED_AT", false},
      {"SELECT 1 AS executed", false},
  };
  for (const TKeywordCase& c : cases) {
    // A new recorder for each statement makes first() below refer to the message of this case.
    TFormServicesRecorder recorder;
    QString path;
    const bool ok = Run(id, path, QString(), QString::fromUtf8(c.SQL));
    EXPECT_EQ(ok, !c.Refused) << c.SQL;
    // Compares the fixed start and end of the message and leaves the word between the quotes open,
    // since it differs from case to case. Accepted statements must not produce such a message.
    const bool refusedMessage = !recorder.Messages.isEmpty()
                                && recorder.Messages.first().startsWith(QStringLiteral("Unerlaubter Ausdruck \""))
                                && recorder.Messages.first().endsWith(QStringLiteral("\" in SQL-Statement!"));
    EXPECT_EQ(refusedMessage, c.Refused) << c.SQL;
  }
}

TEST_F(TGRIMDataTest, AFailingStepFailsTheRunAndTheLaterStepsStillRun)
{
  const int id =
      Definition(0, QString(), QString(), QStringLiteral("SELECT 1 AS x"), QStringLiteral("UseXLSX = 1, UseJson = 1"));
  // The exception must stay within its step: ExecRADO has to log its text, go on with the JSON
  // output and still return false at the end.
  Module().Steps.ExportXLSX = [](const QString&, const QString&, const QString&) {
    throw ENoxError(QStringLiteral("Arbeitsmappe kaputt"));
  };
  RecordJson();
  TProtokoll log;
  QString path;
  EXPECT_FALSE(Run(id, path, {}, {}, noxReportForm::None, false, &log));
  EXPECT_EQ(fWritten, QStringList{QStringLiteral("1")}); // JSON was still written
  EXPECT_TRUE(log.Lines().join(QLatin1Char('\n')).contains(QStringLiteral("Arbeitsmappe kaputt")));
  EXPECT_EQ(log.Fehlerlevel(), 200);
}

TEST_F(TGRIMDataTest, OutputsNotYetAvailableFailWithTheirLogLine)
{
  // No step is replaced here, so the module's default steps answer. One output is switched on per
  // case, which ties the log line to that column. UseAPI expects the line of the JSON export.
  const struct
  {
    const char* Columns;
    const char* Line;
  } cases[] = {
      {"UseReport = 1", "Die PDF-Ausgabe ist noch nicht verfügbar."},
      {"UseXLSX = 1", "Der XLSX-Export ist noch nicht verfügbar."},
      {"UseXML = 1", "Der XML-Export ist noch nicht verfügbar."},
      {"UseAPI = 1", "Der JSON-Export ist noch nicht verfügbar."},
  };
  for (const auto& c : cases) {
    const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT 1 AS x"), QString::fromUtf8(c.Columns));
    TProtokoll log;
    QString path;
    EXPECT_FALSE(Run(id, path, {}, {}, noxReportForm::None, false, &log)) << c.Columns;
    // contains() on the list compares whole lines, so the text has to match exactly; the joined
    // searches in other tests accept a part of a line.
    EXPECT_TRUE(log.Lines().contains(QString::fromUtf8(c.Line))) << c.Columns;
  }
}

TEST_F(TGRIMDataTest, AReportStepThatLeavesNoPdfFails)
{
  const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT 1 AS x"), QStringLiteral("UseReport = 1"));
  QString templateSeen;
  // This step returns normally without writing a file. The run must therefore look for the PDF
  // itself and not take the missing exception as success.
  Module().Steps.ExecuteReport = [&](const QString& infile, const QString&, const QString&, const QString&) {
    templateSeen = infile;
  };
  TProtokoll log;
  QString path;
  EXPECT_FALSE(Run(id, path, {}, {}, noxReportForm::None, false, &log));
  // The template is named after the definition's id: id 42 would give RADO/Fast/42 followed by the
  // template extension.
  EXPECT_TRUE(templateSeen.endsWith(QStringLiteral("RADO/Fast/") + QString::number(id) + kReportTemplateExtension));
  EXPECT_TRUE(log.Lines().join(QLatin1Char(' ')).contains(QStringLiteral("wurde nicht erstellt")));
  // Even though the run fails, the caller gets the path at which the PDF was expected.
  EXPECT_TRUE(path.endsWith(QStringLiteral(".pdf")));
}

TEST_F(TGRIMDataTest, DeliveryNotYetAvailableFailsAndThePreviewModeSendsNothing)
{
  const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT 1 AS x"),
                            QStringLiteral("UseJson = 1, UseFTP = 1, EMailTo = 'lager@example.org'"));
  RecordJson();
  TProtokoll log;
  QString path;
  // Both lines must be in the log after one run, so the failed mail does not keep the upload from
  // being tried.
  EXPECT_FALSE(Run(id, path, {}, {}, noxReportForm::Versandliste, true, &log));
  EXPECT_TRUE(log.Lines().contains(QStringLiteral("Der E-Mail-Versand ist noch nicht verfügbar.")));
  EXPECT_TRUE(log.Lines().contains(QStringLiteral("Der FTP-Upload ist noch nicht verfügbar.")));

  int sent = 0;
  // Counts the call and reports success, since the incremented counter is above zero. Both steps
  // share the counter, so a single check covers mail and upload.
  Module().Steps.SendEMail = [&](TGRIMQuery&) { return ++sent > 0; };
  Module().Steps.UploadFTP = [&](TGRIMQuery&) { return ++sent > 0; };
  // The definition asks for mail and upload and the caller adds a recipient, yet in this mode
  // neither step may be called and the run still counts as successful.
  EXPECT_TRUE(
      Run(id, path, {}, {}, noxReportForm::VersandlisteVorschau, true, nullptr, QStringLiteral("x@example.org")));
  EXPECT_EQ(sent, 0);
}

TEST_F(TGRIMDataTest, CallersRecipientsAreMergedWithoutDuplicates)
{
  const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT 1 AS x"),
                            QStringLiteral("UseJson = 1, EMailTo = 'b@example.org;a@example.org'"));
  RecordJson();
  QString recipients;
  Module().Steps.SendEMail = [&](TGRIMQuery& query) {
    recipients = query.EMailTo;
    return true;
  };
  QString path;
  // The caller separates addresses with a comma and writes one of them in capitals. From b, a, A
  // and c three must remain, because a and A count as the same address; a comparison by case would
  // keep four.
  EXPECT_TRUE(Run(id, path, {}, {}, noxReportForm::None, true, nullptr, QStringLiteral("A@example.org,c@example.org")));
  EXPECT_EQ(recipients.split(QLatin1Char(';')).size(), 3) << recipients.toStdString();
}

TEST_F(TGRIMDataTest, ASecondRunWhileOneIsActiveIsRefusedAndKeepsTheFirstRunsRows)
{
  const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT 7 AS x"), QStringLiteral("UseJson = 1"));
  // Starts as true so that the test also fails if the step is not reached and the nested call
  // never happens.
  bool second = true;
  QString secondError;
  QStringList rowsAfter;
  // The nested call is made from inside the export step, the moment at which the first run is
  // certainly active. It gets its own path variable, so it cannot disturb the path of the outer
  // run.
  Module().Steps.ExportJson = [&](const QString& file, const QString&) {
    QString other;
    second =
        Module().ExecRADO(id, {}, {}, {}, {}, {}, other, {}, {}, {}, false, false, {}, noxReportForm::None, nullptr);
    // Read at once, before the outer run goes on and may set the message itself.
    secondError = Module().LastErrorMessage();
    // The rows are shared through the module. The refused call must return before it clears or
    // reloads them, or the first run would go on without its 7.
    for (const QSqlRecord& row : Module().RADOExportQuery().Rows)
      rowsAfter << row.value(0).toString();
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  };
  TFormServicesRecorder recorder;
  QString path;
  // The refusal inside the step must not spoil the outer run, which still ends successfully.
  EXPECT_TRUE(Run(id, path));
  EXPECT_FALSE(second);
  EXPECT_TRUE(secondError.contains(QStringLiteral("bereits")));
  EXPECT_EQ(rowsAfter, QStringList{QStringLiteral("7")});
}

TEST_F(TGRIMDataTest, FilterMarkerWithoutDialogAddsNoCondition)
{
  // The marker is not SQL, so leaving it in would make the statement fail. Without a dialog it has
  // to disappear without a condition, and both values come through.
  const int id = Definition(0, QString(), QString(),
                            QStringLiteral("SELECT x FROM (VALUES (1), (2)) v(x) WHERE 1=1 [FILTER] ORDER BY x"),
                            QStringLiteral("UseJson = 1"));
  RecordJson();
  QString path;
  EXPECT_TRUE(Run(id, path));
  EXPECT_EQ(fWritten, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(TGRIMDataTest, NoRowsIsAnError)
{
  // The statement is valid and has a column but returns no row, so the failure comes from the
  // empty result and not from the database.
  const int id =
      Definition(0, QString(), QString(), QStringLiteral("SELECT 1 AS x WHERE false"), QStringLiteral("UseJson = 1"));
  TFormServicesRecorder recorder;
  QString path;
  EXPECT_FALSE(Run(id, path));
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Keine Daten gefunden für Report: Titel")});
}

TEST_F(TGRIMDataTest, ScriptEventsChangeTheStatementAndPrepareTheirTable)
{
  // onCreateTempTable may write (its table is the run's own); the statement stays read-only
  const QString script =
      QStringLiteral("procedure onGetSQL;\nbegin\n  SQLWhere := ' WHERE x > 1 ';\nend;\n"
                     "procedure onCreateTempTable;\nbegin\n  ExecSQL('DROP TABLE IF EXISTS pg_temp.tmp_Skript');\n"
                     "  ExecSQL('CREATE TEMP TABLE tmp_Skript AS SELECT generate_series(1, 3) AS x');\nend;\n");
  // The script builds 1, 2 and 3. The stored condition x > 0 would keep them all; onGetSQL sets x
  // > 1, which leaves 2 and 3. The table exists only once onCreateTempTable has run, so that event
  // must come before the statement. QuotedStr is needed because the script contains quotes itself.
  const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT x FROM tmp_Skript WHERE x > 0 ORDER BY x"),
                            QStringLiteral("UseJson = 1, UseSQLBatch = 1, SQLBatch = ") + QuotedStr(script));
  RecordJson();
  TFormServicesRecorder recorder;
  QString path;
  EXPECT_TRUE(Run(id, path)) << recorder.Messages.join(QLatin1Char(' ')).toStdString();
  EXPECT_EQ(fWritten, (QStringList{QStringLiteral("2"), QStringLiteral("3")}));

  // The script names an identifier that does not exist. Such an error must fail the run with one
  // message, although the statement itself would work.
  const int broken = Definition(0, QString(), QString(), QStringLiteral("SELECT 1"),
                                QStringLiteral("UseJson = 1, SQLBatch = 'procedure onGetSQL; begin gibtsnicht; end;'"));
  // The recorder is used for both runs; clearing it makes the count below belong to the broken
  // script.
  recorder.Messages.clear();
  EXPECT_FALSE(Run(broken, path));
  EXPECT_EQ(recorder.Messages.size(), 1);
}

TEST_F(TGRIMDataTest, AdvertisingDefinitionReadsOneColumnPerKindOfMaterial)
{
  // the demo dispatches are not this test's
  ExecSQLCommand(QStringLiteral("DELETE FROM Reklameversand"));
  // The name becomes a column name of the temporary table, so blanks, parentheses and ß are in it
  // on purpose and the statement has to quote it.
  const int art = ExecSQLInt(QStringLiteral("INSERT INTO Reklameart (Reklameart) VALUES ('Plakat A1 (groß)') "
                                            "RETURNING ReklameartID"));
  // Film, theatre and operator are taken from rows that are already there, so the dispatch does
  // not rely on fixed ids.
  const int versand =
      ExecSQLInt(QStringLiteral("INSERT INTO Reklameversand (FilmID, BetreiberID, TheaterID, Termin) "
                                "SELECT (SELECT min(FilmID) FROM Film), BetreiberID, TheaterID, current_date "
                                "FROM Theater ORDER BY TheaterID LIMIT 1 RETURNING ReklameversandID"));
  ExecSQLCommand(
      QStringLiteral("INSERT INTO ReklameversandDetail (ReklameversandID, ReklameartID, Anzahl) VALUES (?, ?, 12)"),
      {versand, art});
  // tmp_Reklameversand is created by the function named in DelphiFunctionCreateData, so that has
  // to run before the SELECT. The blanks around the name check that it is trimmed before the
  // comparison.
  const int id =
      Definition(0, QString(), QString(), QStringLiteral("SELECT \"Plakat A1 (groß)\" FROM tmp_Reklameversand"),
                 QStringLiteral("UseJson = 1, DelphiFunctionCreateData = ' CreateReklameTempTable '"));
  RecordJson();
  QString path;
  EXPECT_TRUE(Run(id, path));
  // The 12 is the Anzahl of the one detail row, now found in the column of its kind.
  EXPECT_EQ(fWritten, QStringList{QStringLiteral("12")});
}

// ---- target path ------------------------------------------------------------------------------

struct TPathCase
{
  // Also becomes the last part of the test name, so it may hold only letters, digits and
  // underscores.
  const char* Name;
  QString TargetPath;
  // May start with "<usertemp>", which the test replaces, as that folder is known only at run
  // time.
  QString CallerPath;
  bool FileDialog;
  // An empty answer stands for a cancelled dialog.
  QString DialogAnswer;
  // expected: "<temp>" stands for the fresh temporary folder
  QString Expected;
  // Expected UseCopyFile: false where the output stays in the fresh temporary folder, true for the
  // targets outside it and also for the cancelled dialog.
  bool CopyFile;
};

// GoogleTest finds this overload by the parameter type and prints the name in failures, not the
// raw bytes of the struct.
void PrintTo(const TPathCase& c, std::ostream* out)
{
  *out << c.Name;
}

class TTargetPathTest : public TGRIMDataTest, public ::testing::WithParamInterface<TPathCase>
{};

TEST_P(TTargetPathTest, ChoosesFolderAndNameByTheRules)
{
  const TPathCase& c = GetParam();
  // ChooseTargetPath() is called here without ExecRADO, so the test holds the run guard itself and
  // fills by hand the rows from which the placeholders are read. The guard has to live until the
  // last check.
  TGRIMRunGuard run;
  TGRIMExportRows& rows = Module().RADOExportQuery();
  // One row with an umlaut, a NULL and a date covers the three kinds of placeholder value in the
  // table; the date appears in a name as 20260301.
  QSqlQuery first =
      noxGlobals->Run(QStringLiteral("SELECT 'Köln' AS Ort, NULL::text AS Leer, DATE '2026-03-01' AS Tag"));
  // Taken before next(), the record describes the columns; after next() it also carries the values
  // of the row.
  rows.Fields = first.record();
  ASSERT_TRUE(first.next());
  rows.Rows << first.record();
  Module().Steps.SaveDialog = [&](const QString&, const QString&, const QString&, int) { return c.DialogAnswer; };

  TGRIMQuery query;
  query.SetTargetPath(c.TargetPath);
  query.Path = c.CallerPath.contains(QStringLiteral("<usertemp>"))
                   ? QString(c.CallerPath).replace(QStringLiteral("<usertemp>"), GetUserTempFolder())
                   : c.CallerPath;
  query.UseFileDialog = c.FileDialog;
  const QString chosen = query.ChooseTargetPath();
  // The folder of fTempPath is new for the query, so its name cannot stand in the table and is put
  // in for "<temp>" here.
  const QString fresh = QFileInfo(query.fTempPath).path() + QLatin1Char('/');
  EXPECT_TRUE(fresh.startsWith(GetUserTempFolder()));
  const QString expected = QString(c.Expected).replace(QStringLiteral("<temp>"), fresh);
  // A trailing star marks a name that cannot be foreseen. "<temp>~*" asks for a file in the fresh
  // folder that starts with ~ and ends with .tmp.
  if (expected.endsWith(QLatin1Char('*')))
    EXPECT_TRUE(chosen.startsWith(expected.chopped(1)) && chosen.endsWith(QStringLiteral(".tmp")))
        << chosen.toStdString();
  else
    EXPECT_EQ(chosen, expected);
  EXPECT_EQ(query.UseCopyFile, c.CopyFile);
}

// The definition's target beats the caller's path, and the dialog's answer beats the definition. A
// caller path inside the user temp folder keeps just its file name: alt/liste.pdf becomes
// liste.pdf in the fresh folder. A NULL leaves {Leer} as written. Cleaning turns a:b into ab and
// x?y|z into xyz but keeps the slashes of the configured path.
const TPathCase kPathCases[] = {
    {"TargetDirWins", "/srv/export/{Ort}_{Tag}.pdf", "/home/x/liste.pdf", false, "", "/srv/export/Köln_20260301.pdf",
     true},
    {"CallerPath", "", "/home/x/liste.pdf", false, "", "/home/x/liste.pdf", true},
    {"NoTarget", "", "", false, "", "<temp>~*", false},
    {"InsideUserTemp", "", "<usertemp>alt/liste.pdf", false, "", "<temp>liste.pdf", false},
    {"DialogCancelled", "/srv/x.pdf", "", true, "", "", true},
    {"DialogChosen", "/srv/x.pdf", "", true, "/mnt/y.pdf", "/mnt/y.pdf", true},
    {"NullPlaceholderStays", "/srv/{Leer}.pdf", "", false, "", "/srv/{Leer}.pdf", true},
    {"CleaningRemovesForbidden", "/srv/a:b/x?y|z.pdf", "", false, "", "/srv/ab/xyz.pdf", true},
};

INSTANTIATE_TEST_SUITE_P(Rules, TTargetPathTest, ::testing::ValuesIn(kPathCases),
                         [](const auto& p) { return std::string(p.param.Name); });

// Values of the data put into a target name never choose the folder: separators and ".." are
// cleaned from them, a name that nothing is left of is refused, and a target that would leave the
// configured folder is refused.
TEST_F(TGRIMDataTest, HostileValuesStayInsideTheTargetFolder)
{
  struct TCase
  {
    const char* Name;
    QString Value;
    QString TargetPath;
    QString Expected; // empty: refused
  };
  // "a/../../b" loses its separators and dots and becomes ab. A value of ".." leaves nothing and
  // is refused, although ".pdf" would remain as a name. In the last case the value is harmless,
  // but the configured path itself climbs: /srv/export/a/../../etc/x.pdf resolves to
  // /srv/etc/x.pdf, outside /srv/export.
  const TCase cases[] = {
      {"parent", QStringLiteral("../x"), QStringLiteral("/srv/export/{Wert}.pdf"), QStringLiteral("/srv/export/x.pdf")},
      {"absolute", QStringLiteral("/etc/x"), QStringLiteral("/srv/export/{Wert}.pdf"),
       QStringLiteral("/srv/export/etcx.pdf")},
      {"up and down", QStringLiteral("a/../../b"), QStringLiteral("/srv/export/{Wert}.pdf"),
       QStringLiteral("/srv/export/ab.pdf")},
      {"backslashes", QStringLiteral("..\\..\\x"), QStringLiteral("/srv/export/{Wert}.pdf"),
       QStringLiteral("/srv/export/x.pdf")},
      {"subfolder", QStringLiteral("../../etc"), QStringLiteral("/srv/export/{Wert}/liste.pdf"),
       QStringLiteral("/srv/export/etc/liste.pdf")},
      {"nothing left", QStringLiteral(".."), QStringLiteral("/srv/export/{Wert}.pdf"), QString()},
      {"only separators", QStringLiteral("//"), QStringLiteral("/srv/export/{Wert}"), QString()},
      {"leaves the folder", QStringLiteral("a"), QStringLiteral("/srv/export/{Wert}/../../etc/x.pdf"), QString()},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The rows live in the module and are appended to below. A guard per case has to begin with
    // none, or the name would still come from the first case's value.
    TGRIMRunGuard run;
    TGRIMExportRows& rows = Module().RADOExportQuery();
    // The value is bound, so quotes and backslashes arrive unchanged; the cast gives the parameter
    // a type.
    QSqlQuery first = noxGlobals->Run(QStringLiteral("SELECT CAST(? AS text) AS Wert"), {c.Value});
    rows.Fields = first.record();
    ASSERT_TRUE(first.next());
    rows.Rows << first.record();
    TGRIMQuery query;
    query.SetTargetPath(c.TargetPath);
    if (c.Expected.isEmpty()) {
      EXPECT_THROW(query.ChooseTargetPath(), ENoxError);
    } else {
      EXPECT_EQ(query.ChooseTargetPath(), c.Expected);
      // The temporary file already bears the cleaned name of the target, so the value does not get
      // into the temporary path uncleaned either.
      EXPECT_EQ(QFileInfo(query.fTempPath).fileName(), QFileInfo(c.Expected).fileName());
    }
  }
}

// A whole run: the output is copied into the target folder under the cleaned name, and a refused
// target writes nothing anywhere and says why once.
TEST_F(TGRIMDataTest, RunWritesOnlyIntoItsTargetFolder)
{
  QTemporaryDir root;
  // The target lies two levels below the root so that an uncleaned "../../boese" would land in the
  // root itself, where the test can look for it.
  const QDir ziel(root.filePath(QStringLiteral("a/b")));
  ASSERT_TRUE(QDir().mkpath(ziel.path()));
  RecordJson();
  const int id =
      Definition(0, QString(), QString(), QStringLiteral("SELECT '../../boese' AS Wert"),
                 QStringLiteral("UseJson = 1, TargetDir = '%1'").arg(ziel.filePath(QStringLiteral("{Wert}.json"))));
  TFormServicesRecorder recorder;
  QString path;
  ASSERT_TRUE(Run(id, path, {}, {}, noxReportForm::None, true)) << Module().LastErrorMessage().toStdString();
  EXPECT_EQ(path, ziel.filePath(QStringLiteral("boese.json")));
  EXPECT_TRUE(QFileInfo::exists(ziel.filePath(QStringLiteral("boese.json"))));
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("boese.json"))));

  // With the cleaned value boese the path is a/b/boese/../../../raus.json. The three steps up lead
  // from boese through b and a to the root, so the target lies outside a/b and must be refused.
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET TargetDir = ? WHERE RADOQueryID = ?"),
                 {ziel.filePath(QStringLiteral("{Wert}/../../../raus.json")), id});
  EXPECT_FALSE(Run(id, path, {}, {}, noxReportForm::None, true));
  // The successful run before this must not have shown anything, so the one message belongs to the
  // refusal. ASSERT protects the first() calls that follow.
  ASSERT_EQ(recorder.Messages.size(), 1);
  EXPECT_TRUE(recorder.Messages.first().contains(QStringLiteral("außerhalb des Ordners")))
      << recorder.Messages.first().toStdString();
  EXPECT_EQ(Module().LastErrorMessage(), recorder.Messages.first());
  EXPECT_TRUE(Module().LastErrorShown());
  EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("raus.json"))));
  EXPECT_FALSE(QFileInfo::exists(ziel.filePath(QStringLiteral("raus.json"))));
}

// "Nein" to replacing an existing file ends the run as not done: the old file stays, nothing is
// sent or opened; "Ja" replaces it.
TEST_F(TGRIMDataTest, NoToOverwritingEndsTheRunUndone)
{
  QTemporaryDir ziel;
  const QString datei = ziel.filePath(QStringLiteral("liste.json"));
  {
    // The inner block closes the file before the run starts, so the old content is on disk by
    // then.
    QFile alt(datei);
    ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
    alt.write("alt");
  }
  const int id = Definition(
      0, QString(), QString(), QStringLiteral("SELECT 1 AS x"),
      QStringLiteral("UseJson = 1, WarnOverwrite = 1, EMailTo = 'lager@example.org', TargetDir = '%1'").arg(datei));
  RecordJson();
  int sent = 0;
  Module().Steps.SendEMail = [&](TGRIMQuery&) { return ++sent > 0; };
  QStringList opened;
  // Both ways of showing a file are recorded, so the test notices an opened output whichever one
  // is used.
  noxReportServices().OpenFile = [&](const QString& file) { opened << file; };
  noxReportServices().ShowPDF = [&](const QString& file) { opened << file; };
  // Reads the file afresh at each call. A missing file gives an empty array, which matches neither
  // "alt" nor "[]", so a deleted file fails the test as well.
  auto content = [&] {
    QFile in(datei);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
  };

  TFormServicesRecorder recorder;
  // Prepares the answer to the overwrite question; false stands for "Nein".
  recorder.Answers = {false};
  QString path;
  EXPECT_FALSE(Run(id, path, {}, {}, noxReportForm::None, true));
  EXPECT_EQ(recorder.Questions.size(), 1);
  EXPECT_EQ(content(), QByteArray("alt"));
  EXPECT_EQ(sent, 0);
  EXPECT_TRUE(opened.isEmpty());
  EXPECT_TRUE(Module().LastErrorMessage().contains(QStringLiteral("nicht überschrieben")));
  // The user has just answered the question, so the error counts as shown already and callers need
  // not report it again.
  EXPECT_TRUE(Module().LastErrorShown());
  // nothing went to the user beyond the question
  EXPECT_TRUE(recorder.Messages.isEmpty());

  recorder.Answers = {true};
  EXPECT_TRUE(Run(id, path, {}, {}, noxReportForm::None, true)) << Module().LastErrorMessage().toStdString();
  EXPECT_EQ(content(), QByteArray("[]"));
  // The counter runs across both runs, so 1 means that the refused one sent nothing and the
  // confirmed one sent once.
  EXPECT_EQ(sent, 1);
}

// ---- template lookup --------------------------------------------------------------------------

struct TVorlageCase
{
  // Kind, country and customer number go into one lookup; the customer comes from the session and
  // not from an argument.
  noxDruckart Art;
  int Land;
  int Kunde;
  const char* Expected; // name of the definition found, "" for none
};

// The suite has no name generator, so its tests are merely numbered. This output of kind, country
// and customer shows which case failed; the enum is cast to print as a number.
void PrintTo(const TVorlageCase& c, std::ostream* out)
{
  *out << static_cast<int>(c.Art) << '/' << c.Land << '/' << c.Kunde;
}

class TVorlageLookupTest : public TGRIMDataTest, public ::testing::WithParamInterface<TVorlageCase>
{};

TEST_P(TVorlageLookupTest, FindsTheTemplateOfKindCountryAndCustomer)
{
  const TVorlageCase& c = GetParam();
  // Country 3 needs the code AT so that the lookup can find IntRechnung_AT. The upsert works
  // whether or not the row already exists.
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Verleihland (VerleihlandID, Verleihland, Kuerzel) VALUES (3, 'Österreich', 'AT') "
                     "ON CONFLICT (VerleihlandID) DO UPDATE SET Kuerzel = 'AT'"));
  ASSERT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Verleihland WHERE VerleihlandID IN (1, 2, 3)")), 3);
  // the names below in place of the delivered documents of the folder
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800010"));
  // Besides the templates the matrix expects, the list holds IntRechnung, which must lose to the
  // closer matches De and _AT. There is no IntTB_AT, so country 3 has to fall back to IntTB for
  // that kind.
  for (const char* name :
       {"StandardTBGross", "StandardTB", "IntTB", "IntTBDe", "StandardRechnung", "StandardAbrechnung",
        "StandardSchätzrechnung", "IntRechnung", "IntRechnungDe", "IntRechnung_AT", "StandardVerzugszins"})
    ExecSQLCommand(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES (?, 800010)"),
                   {QString::fromUtf8(name)});
  Session().SetNoxKundennummer(c.Kunde);
  const int id = Module().GetRADOQueryIDAusDruckart(c.Art, c.Land);
  // 0 means that no template was found. Otherwise the id is turned back into the name, so a
  // failure shows which template was taken.
  EXPECT_EQ(id == 0 ? QString()
                    : ExecSQLString(QStringLiteral("SELECT RADOQueryName FROM RADOQuery WHERE RADOQueryID = ?"), {id}),
            QString::fromUtf8(c.Expected));
}

using A = noxDruckart;
// Country 2 leads to the De template and country 3 to the one with its code, or to the plain Int
// one. Customer 7 gets separate templates for Schaetzrechnung and Abrechnungskorrektur; for 16
// both come out as StandardRechnung, even in countries 2 and 3. Stornorechnung uses the standard
// for country 2 but IntRechnung_AT for 3. TBgross and Verzugszinsen keep their standard abroad,
// and Mahnung finds nothing.
const TVorlageCase kVorlageCases[] = {
    {A::Rechnung, 1, 0, "StandardRechnung"},
    {A::Rechnung, 2, 0, "IntRechnungDe"},
    {A::Rechnung, 3, 0, "IntRechnung_AT"},
    {A::Rechnung, 2, 16, "IntRechnungDe"},
    {A::Schaetzrechnung, 2, 16, "StandardRechnung"},
    {A::Schaetzrechnung, 3, 0, "IntRechnung_AT"},
    {A::Schaetzrechnung, 2, 7, "StandardSchätzrechnung"},
    {A::Abrechnungskorrektur, 3, 7, "StandardAbrechnung"},
    {A::Abrechnungskorrektur, 3, 16, "StandardRechnung"},
    {A::Stornorechnung, 2, 0, "StandardRechnung"},
    {A::Stornorechnung, 3, 0, "IntRechnung_AT"},
    {A::Storno, 1, 0, "StandardTB"},
    {A::Storno, 2, 0, "IntTBDe"},
    {A::Terminaenderung, 3, 0, "IntTB"},
    {A::TBgross, 3, 0, "StandardTBGross"},
    {A::Verzugszinsen, 2, 0, "StandardVerzugszins"},
    {A::Mahnung, 2, 0, ""},
};

INSTANTIATE_TEST_SUITE_P(Matrix, TVorlageLookupTest, ::testing::ValuesIn(kVorlageCases));

// ---- template cache ---------------------------------------------------------------------------

TEST_F(TGRIMDataTest, TemplatesOfADefinitionAndTheInternalOnesAreCached)
{
  // A template in this folder is stored under its name, Kopf, while those of a definition are
  // stored under its id. The bytes come from convert_to, which returns binary data.
  ExecSQLCommand(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, Report) "
                                "VALUES ('Kopf', 801001, convert_to('<Report>kopf</Report>', 'UTF8'))"));
  // XMLTemplate is filled while UseXMLTemplate is 0. The content "nie" must therefore not reach
  // the disk, even though UseXML is on.
  const int id = Definition(0, QString(), QString(), QStringLiteral("SELECT 1"),
                            QStringLiteral("UseReport = 1, Report = convert_to('<Report/>', 'UTF8'), UseVars = 1, "
                                           "Vars = '<vars/>', UseXML = 1, UseXMLTemplate = 0, XMLTemplate = 'nie'"));
  Module().DownloadRADOQueryFiles(id);
  const QDir rado(QDir(GetUserTempFolder()).filePath(QStringLiteral("RADO")));
  // A file that cannot be opened yields "<fehlt>", which tells a missing file from an empty one in
  // the failure message.
  auto read = [&](const QString& file) {
    QFile in(rado.filePath(file));
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<fehlt>");
  };
  EXPECT_EQ(read(QStringLiteral("Fast/Vorlagen/Kopf") + kReportTemplateExtension), QByteArray("<Report>kopf</Report>"));
  EXPECT_EQ(read(QStringLiteral("Fast/") + QString::number(id) + kReportTemplateExtension), QByteArray("<Report/>"));
  EXPECT_EQ(read(QStringLiteral("Vars/") + QString::number(id) + QStringLiteral(".xml")), QByteArray("<vars/>"));
  EXPECT_FALSE(
      QFileInfo::exists(rado.filePath(QStringLiteral("xmltemplate/") + QString::number(id) + QStringLiteral(".xml"))));
}

} // namespace
