// The print-run pipeline on the real server: which jobs a run takes, that a run stores all its
// PDFs or none, marks all its jobs with one time or none, re-shows printed runs from their stored
// PDFs without rendering, and that a second workstation or a killed connection never leaves a
// run half stored or half marked.

#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/core/TBDruckUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtSql/QSqlQuery>

#include <atomic>
#include <future>
#include <thread>

namespace {

// A PDF of `pages` pages naming its job, well above the size of a failed rendering.
void WritePdf(const QString& path, int job, int pages = 1)
{
  // The painter is declared after the writer and so destroyed before it, which completes the file
  // by the time this function returns.
  QPdfWriter writer(path);
  writer.setResolution(72);
  QPainter painter(&writer);
  painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
  for (int page = 0; page < pages; ++page) {
    // The writer starts on its first page, so a break is needed from the second page on: two pages
    // take one newPage() call.
    if (page > 0)
      writer.newPage();
    for (int line = 0; line < 40; ++line)
      painter.drawText(40, 40 + line * 14,
                       QStringLiteral("Druckauftrag %1 Seite %2 Zeile %3 äöüß ABCDEFGHIJKLMNOPQRSTUVWXYZ")
                           .arg(job)
                           .arg(page + 1)
                           .arg(line));
  }
}

class TDruckjobPipelineTest : public TDatabaseTest
{
protected:
  void TearDown() override
  {
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // Unprinted short booking confirmations (kind 1, which the demo leaves to these tests) for
  // demo engagements, by letter.
  static QList<int> NewJobs(int count, int versandart = 0)
  {
    // The ids keep the order of insertion, which lets tests compare them directly with a run
    // sorted by TBDruckID. Engagements repeat after eight jobs: i = 0 gives 1, i = 7 gives 8 and i
    // = 8 gives 1 again.
    QList<int> ids;
    for (int i = 0; i < count; ++i)
      ids << ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart) "
                                       "VALUES (?, 0, 1, ?) RETURNING TBDruckID"),
                        {1 + i % 8, versandart});
    return ids;
  }

  // The jobs of the unprinted run of kind 1.
  QList<TDruckjob> UngedruckterLauf(int versandart = 0)
  {
    // The builder returns the condition and fills params with its values, so the two have to be
    // passed on together. The run is read back through the temporary table of the same session.
    QVariantList params;
    const QString where = UngedruckterLaufWhere(1, versandart, params);
    CreateDruckjobTempTable(Session(), noxDruckart::TBklein, where, false, false, params);
    return TDruckjobPipeline(Session()).Jobs(QStringLiteral("TBDruckID"));
  }

  // A renderer that writes a real PDF per job and counts its calls; it fails at the
  // `failAt`-th call (1-based), when given.
  auto StubRender(int& calls, int failAt = 0)
  {
    // The counter is captured by reference and must outlive the pipeline's use of the renderer. It
    // is raised before the comparison, so it is at least 1 there and the default failAt of 0
    // matches no call. A failing call throws before it writes a file.
    return [&calls, failAt](int, const QString& datei, const QString& sql, bool) {
      ++calls;
      if (calls == failAt)
        throw ENoxError(QStringLiteral("Vorlage defekt"));
      // Takes the job id from the end of the query: a text ending in "= 57" leaves " 57" after the
      // last equals sign, which trims to 57.
      WritePdf(datei, sql.section(QLatin1Char('='), -1).trimmed().toInt());
    };
  }

  // Counts those of the given ids that also meet where. The ids travel as one array literal such
  // as {4,5,6}, and an empty list gives {} and a count of 0. The condition is appended after AND
  // as it stands, so one containing OR would need its own parentheses.
  static int Count(const QString& where, const QList<int>& ids)
  {
    QStringList texts;
    for (int id : ids)
      texts << QString::number(id);
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ANY(?::integer[]) AND ") + where,
                      {QString(QLatin1Char('{') + texts.join(QLatin1Char(',')) + QLatin1Char('}'))});
  }

  static QList<int> Ids(const QList<TDruckjob>& jobs)
  {
    QList<int> ids;
    for (const TDruckjob& job : jobs)
      ids << job.TBDruckID;
    return ids;
  }

  TFormServicesRecorder fRecorder;
};

TEST_F(TDruckjobPipelineTest, UnprintedRunLeavesTemporaryJobsAndOtherRunsOut)
{
  const QList<int> run = NewJobs(3);
  // Differs from the jobs of the run in its Temp flag alone, as the next two differ in dispatch
  // kind and print date. Each thus tests one part of the condition.
  const int temp = NewJobs(1)[0];
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Temp = 1 WHERE TBDruckID = ?"), {temp});
  const int email = NewJobs(1, 1)[0];
  const int printed = NewJobs(1)[0];
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = ?"), {printed});

  // An exact comparison works because the demo data holds no jobs of kind 1.
  EXPECT_EQ(Ids(UngedruckterLauf()), run);
  EXPECT_EQ(Ids(UngedruckterLauf(1)), QList<int>{email});

  // the limit keeps 25 of a longer run
  NewJobs(30);
  // The thirty new jobs and the three of the first run qualify, 33 in all; the temporary, e-mailed
  // and printed ones do not.
  QVariantList params;
  CreateDruckjobTempTable(Session(), noxDruckart::TBklein, UngedruckterLaufWhere(1, 0, params), true, false, params);
  EXPECT_EQ(TDruckjobPipeline(Session()).Jobs(QString()).size(), 25);
}

TEST_F(TDruckjobPipelineTest, RecipientColumnsFollowTheKindOfDocument)
{
  // a booking document goes to the recipient of qryTBDruck
  const int buchung = NewJobs(1)[0];
  QVariantList params;
  CreateDruckjobTempTable(Session(), noxDruckart::TBklein, EinzelnerJobWhere(buchung, params), false, false, params);
  QList<TDruckjob> jobs = TDruckjobPipeline(Session()).Jobs(QString());
  ASSERT_EQ(jobs.size(), 1);
  // Reads the expected values straight from the view, so the test does not depend on the wording
  // of the demo addresses.
  QSqlQuery view = noxGlobals->Run(
      QStringLiteral("SELECT AdresseEmpfaenger, EMail, VerleihlandID FROM qryTBDruck WHERE TBDruckID = ?"), {buchung});
  ASSERT_TRUE(view.next());
  EXPECT_EQ(jobs[0].AdresseEmpfaenger, view.value(0).toString());
  EXPECT_EQ(jobs[0].EMail, view.value(1).toString());
  EXPECT_EQ(jobs[0].VerleihlandID, view.value(2).toInt());

  // an invoice goes to the operator, addressed to its accounting contact
  const int rechnung = ExecSQLInt(QStringLiteral("SELECT min(TBDruckID) FROM TBDruck WHERE Art = 8 AND EinsatzID = 4"));
  // Gives the accounting contact of engagement 4's operator a known address. If the operator has
  // no such contact, the subquery yields no match and no row changes.
  ExecSQLCommand(
      QStringLiteral("UPDATE Kontakt SET eMail = 'buchhaltung@kino.example' WHERE KontaktID = "
                     "(SELECT b.BuHKontaktID FROM Einsatz e JOIN Betreiber b ON b.BetreiberID = e.BetreiberID "
                     "WHERE e.EinsatzID = 4)"));
  params.clear();
  CreateDruckjobTempTable(Session(), noxDruckart::Rechnung, EinzelnerJobWhere(rechnung, params), false, false, params);
  jobs = TDruckjobPipeline(Session()).Jobs(QString());
  ASSERT_EQ(jobs.size(), 1);
  QSqlQuery betreiber =
      noxGlobals->Run(QStringLiteral("SELECT b.Betreiber, b.BuHKontaktID FROM Einsatz e "
                                     "JOIN Betreiber b ON b.BetreiberID = e.BetreiberID WHERE e.EinsatzID = 4"));
  ASSERT_TRUE(betreiber.next());
  EXPECT_EQ(jobs[0].AdresseEmpfaenger, betreiber.value(0).toString());
  EXPECT_EQ(jobs[0].KontaktID, betreiber.value(1).toInt());
  // A missing contact reads as 0 here. The address is then not checked, because the update above
  // had no contact to change.
  if (betreiber.value(1).toInt() > 0) {
    EXPECT_EQ(jobs[0].EMail, QStringLiteral("buchhaltung@kino.example"));
  }

  // a dunning letter: the operator of its key, the active company's mail account, no country
  TVirtualTableData caches(Session());
  caches.SetConnection(&Session());
  caches.Preload(nullptr);
  const int mahnung = ExecSQLInt(QStringLiteral("SELECT min(TBDruckID) FROM TBDruck WHERE Art = 10"));
  params.clear();
  CreateDruckjobTempTable(Session(), noxDruckart::Mahnung, EinzelnerJobWhere(mahnung, params), false, false, params);
  jobs = TDruckjobPipeline(Session()).Jobs(QString());
  ASSERT_EQ(jobs.size(), 1);
  // For kind 10 the column EinsatzID holds the key of an operator, so the inner query's result is
  // looked up as a BetreiberID.
  EXPECT_EQ(jobs[0].AdresseEmpfaenger,
            ExecSQLString(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID = "
                                         "(SELECT EinsatzID FROM TBDruck WHERE TBDruckID = ?)"),
                          {mahnung}));
  EXPECT_EQ(jobs[0].EMailKontoID, ActiveFirmaID(Session()));
  EXPECT_EQ(jobs[0].VerleihlandID, 0);
  // Shows that the temporary table has no column for the stored PDFs. PostgreSQL folds unquoted
  // names to lower case, hence the spelling, and keeps temporary tables in schemas whose names
  // begin with pg_temp.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM information_schema.columns "
                                      "WHERE table_name = 'tmp_tempdruckjob' AND column_name = 'dokumentpdf' "
                                      "AND table_schema LIKE 'pg_temp%'")),
            0);
}

TEST_F(TDruckjobPipelineTest, RunStoresEveryPdfAndMarksAllWithOneTimeToTheSecond)
{
  const QList<int> ids = NewJobs(4);
  QList<TDruckjob> jobs = UngedruckterLauf();
  TDruckjobPipeline pipeline(Session());
  int calls = 0;
  pipeline.Render = StubRender(calls);
  QString fehler;
  ASSERT_TRUE(pipeline.CreateDocuments(jobs, false, fehler)) << fehler.toStdString();
  EXPECT_EQ(calls, 4);
  // Storing and marking are separate steps: after CreateDocuments the PDFs are in the table while
  // Datum is still NULL.
  EXPECT_EQ(Count(QStringLiteral("DokumentPDF IS NOT NULL AND Datum IS NULL AND Kompression = 0"), ids), 4);
  for (int id : ids) {
    QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT DokumentPDF FROM TBDruck WHERE TBDruckID = ?"), {id});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toByteArray(), ReadFileBytes(TDruckjobPipeline::PdfFile(id)));
  }

  const QString preview = pipeline.PreviewFile(jobs);
  EXPECT_EQ(PdfPages(preview).size(), 4);

  int marked = 0;
  ASSERT_TRUE(pipeline.MarkAsPrinted(jobs, marked, fehler)) << fehler.toStdString();
  EXPECT_EQ(marked, 4);
  EXPECT_TRUE(fehler.isEmpty());
  EXPECT_EQ(Count(QStringLiteral("Datum IS NOT NULL"), ids), 4);
  // Distinct times are counted because jobs stamped one after another could differ, and a printed
  // run is found again by its one time.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(DISTINCT Datum) FROM TBDruck WHERE TBDruckID = ANY(?::integer[])"),
                       {QStringLiteral("{%1,%2,%3,%4}").arg(ids[0]).arg(ids[1]).arg(ids[2]).arg(ids[3])}),
            1);
  EXPECT_EQ(Count(QStringLiteral("Datum = date_trunc('second', Datum)"), ids), 4);

  // the marked jobs form one printed run of that time
  const QDateTime datum = ExecSQLDateTime(QStringLiteral("SELECT Datum FROM TBDruck WHERE TBDruckID = ?"), {ids[0]});
  QVariantList params;
  // The time is passed 400 ms late on purpose. A run stored at 10:15:07 has to be found for
  // 10:15:07.400 too, so fractions of a second must not matter to the selection.
  CreateDruckjobTempTable(Session(), noxDruckart::TBklein, GedruckterLaufWhere(1, 0, datum.addMSecs(400), params),
                          false, false, params);
  EXPECT_EQ(Ids(TDruckjobPipeline(Session()).Jobs(QStringLiteral("TBDruckID"))), ids);
}

TEST_F(TDruckjobPipelineTest, PrintedRunIsShownFromItsStoredPdfsWithoutRenderingOrQuestions)
{
  const QList<int> ids = NewJobs(3);
  QList<TDruckjob> jobs = UngedruckterLauf();
  {
    // The first pipeline ends with this block, so the second starts with no state from it and must
    // find the documents in the database.
    TDruckjobPipeline first(Session());
    int calls = 0;
    first.Render = StubRender(calls);
    QString fehler;
    int marked = 0;
    ASSERT_TRUE(first.CreateDocuments(jobs, false, fehler)) << fehler.toStdString();
    ASSERT_TRUE(first.MarkAsPrinted(jobs, marked, fehler));
  }
  QList<QByteArray> stored;
  for (int id : ids) {
    QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT DokumentPDF FROM TBDruck WHERE TBDruckID = ?"), {id});
    ASSERT_TRUE(row.next());
    stored << row.value(0).toByteArray();
  }
  const QDateTime datum = ExecSQLDateTime(QStringLiteral("SELECT Datum FROM TBDruck WHERE TBDruckID = ?"), {ids[0]});
  // a template that no longer exists does not matter to a printed run
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800010"));

  QVariantList params;
  CreateDruckjobTempTable(Session(), noxDruckart::TBklein, GedruckterLaufWhere(1, 0, datum, params), false, false,
                          params);
  TDruckjobPipeline again(Session());
  jobs = again.Jobs(QStringLiteral("TBDruckID"));
  ASSERT_EQ(jobs.size(), 3);
  int calls = 0;
  // This renderer would write a valid PDF, so the count of calls is what reveals an unwanted
  // rendering; the byte comparison below then checks the files against the store.
  again.Render = StubRender(calls);
  QString fehler;
  ASSERT_TRUE(again.CreateDocuments(jobs, false, fehler)) << fehler.toStdString();
  EXPECT_EQ(calls, 0);
  for (int i = 0; i < ids.size(); ++i)
    EXPECT_EQ(ReadFileBytes(TDruckjobPipeline::PdfFile(ids[i])), stored[i]);
  // Starts at -1 so that a 0 afterwards shows the call has set it.
  int marked = -1;
  ASSERT_TRUE(again.MarkAsPrinted(jobs, marked, fehler));
  EXPECT_EQ(marked, 0);
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT Datum FROM TBDruck WHERE TBDruckID = ?"), {ids[2]}), datum);
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
  EXPECT_TRUE(fRecorder.Questions.isEmpty());
}

TEST_F(TDruckjobPipelineTest, DunningRunUsesTheStoredLettersEvenWithoutTemplate)
{
  const int mahnung = ExecSQLInt(QStringLiteral("SELECT min(TBDruckID) FROM TBDruck WHERE Art = 10"));
  // The process id in the name keeps test processes running at the same time from sharing the
  // file.
  const QString vorlage =
      QDir(QDir::tempPath()).filePath(QStringLiteral("mahnung-%1.pdf").arg(QCoreApplication::applicationPid()));
  // Two pages, where the stub renderer would write one, so the preview's page count also tells
  // which source was used.
  WritePdf(vorlage, mahnung, 2);
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET DokumentPDF = ? WHERE TBDruckID = ?"),
                 {ReadFileBytes(vorlage), mahnung});
  // From here on the letter exists in the database only.
  QFile::remove(vorlage);
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800010"));

  TVirtualTableData caches(Session());
  caches.SetConnection(&Session());
  caches.Preload(nullptr);
  QVariantList params;
  CreateDruckjobTempTable(Session(), noxDruckart::Mahnung, EinzelnerJobWhere(mahnung, params), false, false, params);
  TDruckjobPipeline pipeline(Session());
  const QList<TDruckjob> jobs = pipeline.Jobs(QString());
  int calls = 0;
  pipeline.Render = StubRender(calls);
  QString fehler;
  ASSERT_TRUE(pipeline.CreateDocuments(jobs, false, fehler)) << fehler.toStdString();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(PdfPages(pipeline.PreviewFile(jobs)).size(), 2);
}

TEST_F(TDruckjobPipelineTest, RenderedFileUnder2000BytesStopsTheRun)
{
  const int id = NewJobs(1)[0];
  const QList<TDruckjob> jobs = UngedruckterLauf();
  ASSERT_EQ(jobs.size(), 1);
  // Tests both sides of the limit: 1999 bytes are refused and 2000 accepted. The content is no PDF
  // in either case, so size alone decides.
  for (const int size : {1999, 2000}) {
    TDruckjobPipeline pipeline(Session());
    pipeline.Render = [size](int, const QString& datei, const QString&, bool) {
      QFile file(datei);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray(size, 'x'));
    };
    // Removes the log of the pass before, so that its last line can only come from this one. The
    // accepted size must not leave such a line.
    QFile::remove(DruckDebugDatei());
    QString fehler;
    const bool ok = pipeline.CreateDocument(jobs[0], false, fehler);
    EXPECT_EQ(ok, size >= 2000) << size;
    EXPECT_EQ(fehler, size < 2000 ? QStringLiteral("PDF Filesize < 2000 nach ExecuteTB") : QString()) << size;
    EXPECT_EQ(QString::fromUtf8(ReadFileBytes(DruckDebugDatei())).endsWith(QStringLiteral(" <2000 nach ExecuteTB\n")),
              size < 2000)
        << size;
  }
  // the whole run stops at such a job and stores nothing
  TDruckjobPipeline pipeline(Session());
  // The loop above went through CreateDocument for a single job; this part goes through
  // CreateDocuments, where the refused file must also keep the database unchanged.
  pipeline.Render = [](int, const QString& datei, const QString&, bool) {
    QFile file(datei);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(1999, 'x'));
  };
  QString fehler;
  EXPECT_FALSE(pipeline.CreateDocuments(jobs, false, fehler));
  EXPECT_EQ(Count(QStringLiteral("DokumentPDF IS NULL"), {id}), 1);
}

TEST_F(TDruckjobPipelineTest, MissingTemplateNamesTheKind)
{
  NewJobs(1);
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800010"));
  const QList<TDruckjob> jobs = UngedruckterLauf();
  TDruckjobPipeline pipeline(Session());
  // No renderer is set here, as the run should fail at the missing template. The message names
  // kind 1 as "Termin".
  QString fehler;
  EXPECT_FALSE(pipeline.CreateDocuments(jobs, false, fehler));
  EXPECT_EQ(fehler, QStringLiteral("Vorlage für Termin nicht gefunden"));
}

TEST_F(TDruckjobPipelineTest, TemplateFailingAtJob3Of5ChangesNoJob)
{
  const QList<int> ids = NewJobs(5);
  const QList<TDruckjob> jobs = UngedruckterLauf();
  TDruckjobPipeline pipeline(Session());
  int calls = 0;
  // The first two calls succeed and write their files, so the count of five untouched rows shows
  // that no PDF is stored until the whole run is rendered. Three calls mean that jobs 4 and 5 are
  // not tried.
  pipeline.Render = StubRender(calls, 3);
  QString fehler;
  EXPECT_FALSE(pipeline.CreateDocuments(jobs, false, fehler));
  EXPECT_EQ(fehler, QStringLiteral("Vorlage defekt"));
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(Count(QStringLiteral("DokumentPDF IS NULL AND DokumentDatum IS NULL AND Datum IS NULL"), ids), 5);
  // the failed run let go of its lock: another workstation may print it now
  auto other = NewSession();
  // Kind 1 and dispatch kind 0 name the same run as the jobs above. The lock is asked for from
  // another session, since that is where a leftover lock would be felt.
  TDrucklaufSperre sperre(*other, 1, 0);
  EXPECT_TRUE(sperre.Erhalten());
}

TEST_F(TDruckjobPipelineTest, SecondWorkstationOnTheSameRunIsRefused)
{
  const QList<int> ids = NewJobs(3);
  const QList<TDruckjob> jobs = UngedruckterLauf();
  auto other = NewSession();
  {
    TDrucklaufSperre held(*other, 1, 0);
    ASSERT_TRUE(held.Erhalten());
    TDruckjobPipeline pipeline(Session());
    int calls = 0;
    pipeline.Render = StubRender(calls);
    QString fehler;
    EXPECT_FALSE(pipeline.CreateDocuments(jobs, false, fehler));
    EXPECT_EQ(fehler, DrucklaufGesperrtText());
    // The lock is checked before rendering starts, so a refused workstation does no work.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(Count(QStringLiteral("DokumentPDF IS NULL"), ids), 3);
    // another run (dispatch kind) is free
    TDrucklaufSperre email(Session(), 1, 1);
    EXPECT_TRUE(email.Erhalten());
  }
  // once the other lets go, the run prints; while this one holds it, the other is refused
  TDruckjobPipeline pipeline(Session());
  int calls = 0;
  pipeline.Render = StubRender(calls);
  QString fehler;
  ASSERT_TRUE(pipeline.CreateDocuments(jobs, false, fehler)) << fehler.toStdString();
  // The pipeline keeps the lock after CreateDocuments returns, which covers the time between
  // storing the documents and marking them.
  TDrucklaufSperre refused(*other, 1, 0);
  EXPECT_FALSE(refused.Erhalten());
  EXPECT_EQ(refused.Fehler(), DrucklaufGesperrtText());
  int marked = 0;
  ASSERT_TRUE(pipeline.MarkAsPrinted(jobs, marked, fehler));
  EXPECT_EQ(marked, 3);
  // MarkAsPrinted has given up the lock although the pipeline object still exists, so another
  // workstation does not have to wait for its end.
  TDrucklaufSperre free(*other, 1, 0);
  EXPECT_TRUE(free.Erhalten());
}

TEST_F(TDruckjobPipelineTest, JobsPrintedElsewhereMeanwhileAreNeitherOverwrittenNorMarkedTwice)
{
  const QList<int> ids = NewJobs(3);
  const QList<TDruckjob> jobs = UngedruckterLauf();
  auto other = NewSession();
  // Not a readable PDF, just bytes that cannot be mistaken for the stub's output.
  const QByteArray fremd = QByteArrayLiteral("%PDF-1.4 des anderen Arbeitsplatzes");
  const QDateTime fremdeZeit(QDate(2026, 1, 5), QTime(10, 0));
  // an older client without the lock prints job 2 while this run renders
  TDruckjobPipeline pipeline(Session(), [&](int position, int) {
    // The update goes through the other session without a transaction, so it is committed at once
    // and this run meets it when it comes to store.
    if (position == 1)
      other->Run(QStringLiteral("UPDATE TBDruck SET Datum = ?, DokumentPDF = ? WHERE TBDruckID = ?"),
                 {fremdeZeit, fremd, ids[1]});
  });
  int calls = 0;
  pipeline.Render = StubRender(calls);
  QString fehler;
  EXPECT_FALSE(pipeline.CreateDocuments(jobs, false, fehler));
  // Compares the beginning only, because here the message goes on after this sentence; the one
  // from SetPrintDate below has to match in full.
  EXPECT_TRUE(fehler.startsWith(
      QStringLiteral("1 von 3 Druckaufträgen wurden inzwischen an einem anderen Arbeitsplatz gedruckt.")))
      << fehler.toStdString();
  // Jobs 1 and 3 were still unprinted, yet their PDFs are not stored either: one job printed
  // elsewhere holds back the whole run.
  EXPECT_EQ(Count(QStringLiteral("DokumentPDF IS NULL"), {ids[0], ids[2]}), 2);
  // encode with 'escape' leaves plain ASCII as it is, so the stored bytes can be compared as text.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT encode(DokumentPDF, 'escape') FROM TBDruck WHERE TBDruckID = ?"), {ids[1]}),
      QString::fromLatin1(fremd));

  // marks: only the jobs still unprinted, and the difference is reported
  int marked = 0;
  // Returns true although one job is left out: fehler then carries a report, not a failure. A
  // caller has to look at marked and fehler as well as at the result.
  EXPECT_TRUE(pipeline.SetPrintDate(ids, QDateTime(QDate(2026, 2, 1), QTime(9, 30, 15, 700)), marked, fehler));
  EXPECT_EQ(marked, 2);
  EXPECT_EQ(fehler, QStringLiteral("1 von 3 Druckaufträgen wurden inzwischen an einem anderen Arbeitsplatz gedruckt."));
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT Datum FROM TBDruck WHERE TBDruckID = ?"), {ids[1]}), fremdeZeit);
  // The 700 ms are cut off, not rounded: 9:30:15.700 is stored as 9:30:15.
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT Datum FROM TBDruck WHERE TBDruckID = ?"), {ids[0]}),
            QDateTime(QDate(2026, 2, 1), QTime(9, 30, 15)));
  // an empty list marks nothing and is no error
  EXPECT_TRUE(pipeline.SetPrintDate({}, QDateTime::currentDateTime(), marked, fehler));
  EXPECT_EQ(marked, 0);
}

// Kills the session of `pid` as soon as it waits on a lock of another session, which holds job
// `job` locked until then.
class TKiller
{
public:
  // Returns once the worker thread holds the row lock. Without that wait the run under test could
  // store its PDFs before the row is locked, and there would be nothing to interrupt.
  TKiller(const TnoxConnectionParams& params, int pid, int job)
  {
    std::promise<void> held;
    auto heldFuture = held.get_future();
    fThread = std::thread([this, params, pid, job, &held] {
      // The thread opens its own session, because a Qt database connection may be used only in the
      // thread that created it.
      TnoxGlobals session;
      session.Connect(params);
      // A row lock lasts until its transaction ends, so the SELECT ... FOR UPDATE needs an open
      // one to hold the job through the loop.
      const bool outer = session.StartTransaction();
      session.Run(QStringLiteral("SELECT 1 FROM TBDruck WHERE TBDruckID = ? FOR UPDATE"), {job});
      held.set_value();
      // Bounds the wait to 1000 rounds with a pause of 10 ms, about ten seconds plus the time of
      // the queries, so the thread ends even if the session does not come to wait.
      for (int i = 0; i < 1000 && !fKilled; ++i) {
        QSqlQuery waiting = session.Run(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = ? "
                                                       "AND wait_event_type = 'Lock'"),
                                        {pid});
        if (waiting.next() && waiting.value(0).toInt() > 0) {
          session.Run(QStringLiteral("SELECT pg_terminate_backend(?)"), {pid});
          // Set after the terminate call, so a reader that sees true knows the request has been
          // sent.
          fKilled = true;
        }
        QThread::msleep(10);
      }
      // Gives the row back, whether or not the other session was killed.
      session.Rollback(outer);
    });
    heldFuture.get();
  }
  // Waits for the thread, since destroying a std::thread that is still joinable ends the program.
  ~TKiller() { fThread.join(); }
  bool Killed() const { return fKilled; }

private:
  // Atomic because the worker sets it while the test thread polls it through Killed().
  std::atomic<bool> fKilled = false;
  std::thread fThread;
};

TEST_F(TDruckjobPipelineTest, KilledConnectionLeavesEveryJobPrintedAndMarkedOrUntouched)
{
  const QList<int> ids = NewJobs(5);
  const QList<TDruckjob> jobs = UngedruckterLauf();
  // Asks the session under test for its own backend id, which is the one the killer has to watch
  // and end.
  QSqlQuery pidQuery = Session().Run(QStringLiteral("SELECT pg_backend_pid()"));
  ASSERT_TRUE(pidQuery.next());
  const int pid = pidQuery.value(0).toInt();

  {
    // killed while storing: job 3 is held by another session, which then kills this one
    TKiller killer(fDatabase->Params(), pid, ids[2]);
    TDruckjobPipeline pipeline(Session());
    int calls = 0;
    pipeline.Render = StubRender(calls);
    QString fehler;
    EXPECT_FALSE(pipeline.CreateDocuments(jobs, false, fehler));
    // Five calls show that rendering was complete, so the connection was lost while storing.
    EXPECT_EQ(calls, 5);
    EXPECT_FALSE(fehler.isEmpty());
    // The broken connection can be noticed here before the worker has set its flag, so the test
    // waits for it.
    while (!killer.Killed())
      QThread::msleep(10);
  }
  // The fixture's own session has been ended by now, so the rows are read through a new one, and
  // not with Count(), which uses the implicit session.
  auto check = NewSession();
  // A job with a PDF but no date, or the reverse, falls into neither count. Five in the first
  // column therefore rules out half-finished rows as well.
  QSqlQuery rows =
      check->Run(QStringLiteral("SELECT count(*) FILTER (WHERE DokumentPDF IS NULL AND Datum IS NULL), "
                                "count(*) FILTER (WHERE DokumentPDF IS NOT NULL AND Datum IS NOT NULL) "
                                "FROM TBDruck WHERE TBDruckID = ANY(?::integer[])"),
                 {QStringLiteral("{%1,%2,%3,%4,%5}").arg(ids[0]).arg(ids[1]).arg(ids[2]).arg(ids[3]).arg(ids[4])});
  ASSERT_TRUE(rows.next());
  EXPECT_EQ(rows.value(0).toInt(), 5); // untouched, all of them
  EXPECT_EQ(rows.value(1).toInt(), 0);
}

} // namespace
