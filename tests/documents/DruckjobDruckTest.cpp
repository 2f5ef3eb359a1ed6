// A print run of the demo data from end to end with the real templates: the unprinted invoice run
// is rendered, stored and joined, the invoice reads with its amounts, the run is marked, shown
// again from its stored PDFs, and its preview printed from the program's viewer reaches the
// private CUPS scheduler as the whole PDF.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "documents/reports/TBFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/PDFViewerFormUnit.h"
#include "shell/core/TBDruckUnit.h"
#include "support/PrivateCups.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

#include <QtGui/QAction>

#include <algorithm>

namespace {

// Takes the e-mail invoice run of the demo data through the pipeline with its real renderer.
// Lauf() selects the jobs, CreateDocuments renders and stores them, PreviewFile joins them, and
// MarkAsPrinted gives them the date by which the first test finds the same run again. The second
// test sends the joined preview through the viewer's print action and compares what arrives at the
// scheduler by page count. The fixture empties the user data folder after each test.
constexpr int kRechnung = int(noxDruckart::Rechnung);
constexpr int kPerEMail = 2;

class TDruckjobDruckTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The font warning's state belongs to the class and would carry over from one test to the
    // next.
    TTBForm::ResetFontWarning();
  }
  void TearDown() override
  {
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // Puts the selection into a temporary table, then reads the jobs from it, ordered by recipient.
  // Both steps need the same session, because PostgreSQL temporary tables are visible to their own
  // connection only. Since params is taken by reference, a caller may fill it in the same call
  // that builds where.
  QList<TDruckjob> Lauf(const QString& where, const QVariantList& params)
  {
    CreateDruckjobTempTable(Session(), noxDruckart::Rechnung, where, false, false, params);
    return TDruckjobPipeline(Session()).Jobs(QStringLiteral("AdresseEmpfaenger"));
  }

  TFormServicesRecorder fRecorder;
};

TEST_F(TDruckjobDruckTest, InvoiceRunIsRenderedStoredJoinedMarkedAndShownAgainFromStore)
{
  QVariantList params;
  const QString where = UngedruckterLaufWhere(kRechnung, kPerEMail, params);
  QList<TDruckjob> jobs = Lauf(where, params);
  ASSERT_EQ(jobs.size(), 3); // engagements 1, 4 and the Viennese engagement 5
  TDruckjobPipeline pipeline(Session());
  QString fehler;
  ASSERT_TRUE(pipeline.CreateDocuments(jobs, true, fehler)) << fehler.toStdString();
  EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(QLatin1Char('\n')).toStdString();

  int pages = 0;
  for (const TDruckjob& job : jobs) {
    const QString file = TDruckjobPipeline::PdfFile(job.TBDruckID);
    pages += PdfPages(file).size();
    QSqlQuery stored =
        noxGlobals->Run(QStringLiteral("SELECT DokumentPDF FROM TBDruck WHERE TBDruckID = ?"), {job.TBDruckID});
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toByteArray(), ReadFileBytes(file));
  }
  const auto found = std::find_if(jobs.cbegin(), jobs.cend(), [](const TDruckjob& job) { return job.EinsatzID == 4; });
  ASSERT_NE(found, jobs.cend());
  const TDruckjob& rechnung = *found;
  // simplified() turns line breaks and runs of blanks into single spaces, so an expected phrase is
  // found even where the layout splits it.
  const QString text = PdfText(TDruckjobPipeline::PdfFile(rechnung.TBDruckID)).simplified();
  // Formats the total the German way by swapping the separators through '#': 1,234.50 becomes
  // 1#234.50, then 1#234,50, then 1.234,50.
  const QString brutto = ExecSQLString(QStringLiteral(
      "SELECT replace(replace(replace(to_char(sum(BruttoBetrag), 'FM999,999,990.00'), ',', '#'), '.', ','), '#', '.') "
      "FROM qryRechnungsposition WHERE EinsatzID = 4"));
  for (const QString& expected : {QStringLiteral("Rechnung"), QStringLiteral("5.210,40"),
                                  QStringLiteral("MwSt. zu 19%"), QString(QStringLiteral("Rechnungsbetrag ") + brutto)})
    EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

  const QString preview = pipeline.PreviewFile(jobs);
  // The joined file has to hold as many pages as the single documents together.
  EXPECT_EQ(PdfPages(preview).size(), pages);
  int marked = 0;
  ASSERT_TRUE(pipeline.MarkAsPrinted(jobs, marked, fehler)) << fehler.toStdString();
  EXPECT_EQ(marked, 3);

  // the printed run again: the same documents, read from the store, nothing rendered
  const QDateTime datum =
      ExecSQLDateTime(QStringLiteral("SELECT Datum FROM TBDruck WHERE TBDruckID = ?"), {rechnung.TBDruckID});
  // Drops the values bound for the unprinted run, which do not belong to the new condition.
  params.clear();
  jobs = Lauf(GedruckterLaufWhere(kRechnung, kPerEMail, datum, params), params);
  ASSERT_EQ(jobs.size(), 3);
  QList<QByteArray> before;
  for (const TDruckjob& job : jobs)
    before << ReadFileBytes(TDruckjobPipeline::PdfFile(job.TBDruckID));
  TDruckjobPipeline again(Session());
  int renders = 0;
  // Replaces the renderer with one that counts and writes nothing, so documents for the second
  // pass cannot come from a template.
  again.Render = [&renders](int, const QString&, const QString&, bool) { ++renders; };
  ASSERT_TRUE(again.CreateDocuments(jobs, false, fehler)) << fehler.toStdString();
  EXPECT_EQ(renders, 0);
  for (int i = 0; i < jobs.size(); ++i)
    EXPECT_EQ(ReadFileBytes(TDruckjobPipeline::PdfFile(jobs[i].TBDruckID)), before[i]);
}

TEST_F(TDruckjobDruckTest, PreviewPrintedFromTheViewerReachesCupsWhole)
{
  TPrivateCups cups;
  // A scheduler that cannot start is a matter of the machine, so the test is skipped instead of
  // failed.
  if (!cups.Start())
    GTEST_SKIP() << cups.Fehler().toStdString();
  QVariantList params;
  const QList<TDruckjob> jobs = Lauf(UngedruckterLaufWhere(kRechnung, kPerEMail, params), params);
  ASSERT_EQ(jobs.size(), 3);
  TDruckjobPipeline pipeline(Session());
  QString fehler;
  ASSERT_TRUE(pipeline.CreateDocuments(jobs, true, fehler)) << fehler.toStdString();
  const QString preview = pipeline.PreviewFile(jobs);
  const int pages = PdfPages(preview).size();
  // With a single page, a print that lost everything after the first page would go unnoticed.
  ASSERT_GE(pages, 2);

  TPDFViewerForm viewer;
  viewer.SetFilename(preview);
  viewer.LoadDocument();
  viewer.DruckenMenu->trigger();
  const QByteArray printed = cups.Printed(QFile(preview).size());
  ASSERT_FALSE(printed.isEmpty()) << cups.Log().constData();
  QTemporaryDir dir;
  const QString received = dir.filePath(QStringLiteral("gedruckt.pdf"));
  QFile out(received);
  ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  out.write(printed);
  // Closing flushes the bytes to disk before PdfPages opens the file by its path.
  out.close();
  EXPECT_EQ(PdfPages(received).size(), pages);
}

} // namespace
