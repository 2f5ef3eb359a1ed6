// Print runs: the first print of a run of 200 booking confirmations (every job rendered with the
// real template, stored and marked), with the time per job; and the preview of a printed run of
// 500 jobs as the pipeline builds it, against one join of the same files.

#include "BenchDatabase.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "documents/reports/PDFDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "shell/core/TBDruckUnit.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QStringList>

#include <cstdio>
#include <set>

namespace {

// The bench's own jobs carry these texts, so that they are found and removed again: one for the
// first prints, one for the printed run of the preview.
const QString kMarkeErsterDruck = QStringLiteral("bench_printrun_erst");
const QString kMarkeVorschau = QStringLiteral("bench_printrun_vorschau");
constexpr int kErsterDruck = 200;
constexpr int kVorschau = 500;

void EntferneJobs(const QString& marke)
{
  ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE Drucktext = ?"), {marke});
}

// `count` unprinted short booking confirmations by letter for the demo engagements.
void NeueJobs(int count, const QString& marke)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Temp, Drucktext) "
                                "SELECT 1 + g % 8, 0, 1, 0, 0, ? FROM generate_series(0, ? - 1) g"),
                 {marke, count});
}

QList<TDruckjob> Lauf(const QString& where, const QVariantList& params)
{
  CreateDruckjobTempTable(*noxGlobals, noxDruckart::TBklein, where, false, false, params);
  return TDruckjobPipeline(*noxGlobals).Jobs(QStringLiteral("AdresseEmpfaenger"));
}

QList<TDruckjob> UngedruckterLauf(const QString& marke)
{
  QVariantList params;
  const QString where = UngedruckterLaufWhere(1, 0, params) + QStringLiteral(" AND TBDruck.Drucktext = ?");
  params << marke;
  return Lauf(where, params);
}

void ErsterDruck200(benchmark::State& state)
{
  TGRIMData::Instance().DownloadRADOFolder(800010);
  double jeAuftrag = 0;
  for (auto _ : state) {
    state.PauseTiming();
    EntferneJobs(kMarkeErsterDruck);
    NeueJobs(kErsterDruck, kMarkeErsterDruck);
    state.ResumeTiming();
    QElapsedTimer timer;
    timer.start();
    const QList<TDruckjob> jobs = UngedruckterLauf(kMarkeErsterDruck);
    TDruckjobPipeline pipeline(*noxGlobals);
    QString fehler;
    int marked = 0;
    if (jobs.size() != kErsterDruck || !pipeline.CreateDocuments(jobs, false, fehler)
        || !pipeline.MarkAsPrinted(jobs, marked, fehler) || marked != kErsterDruck) {
      state.SkipWithError(QString(QStringLiteral("the first print failed: ") + fehler).toStdString().c_str());
      break;
    }
    jeAuftrag = double(timer.elapsed()) / kErsterDruck;
  }
  state.counters["ms_je_Auftrag"] = jeAuftrag;
  EntferneJobs(kMarkeErsterDruck);
}

// A printed run of 500 jobs whose files the pipeline has read back from the store.
struct TGedruckterLauf
{
  QList<TDruckjob> Jobs;
  QString Dateiliste;
};

const TGedruckterLauf& GedruckterLauf()
{
  static const TGedruckterLauf lauf = [] {
    EntferneJobs(kMarkeVorschau);
    NeueJobs(kVorschau, kMarkeVorschau);
    TGRIMData::Instance().DownloadRADOFolder(800010);
    QList<TDruckjob> jobs = UngedruckterLauf(kMarkeVorschau);
    // The jobs share a handful of engagements, and a job's document is what the template renders for
    // its engagement: one job per engagement is rendered and stored, the others get its document.
    // Rendering all 500 would cost a minute that nothing measures.
    QList<TDruckjob> gerendert;
    std::set<int> einsaetze;
    for (const TDruckjob& job : jobs)
      if (einsaetze.insert(job.EinsatzID).second)
        gerendert << job;
    TDruckjobPipeline pipeline(*noxGlobals);
    QString fehler;
    if (!pipeline.CreateDocuments(gerendert, false, fehler))
      throw ENoxError(fehler);
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck t SET DokumentDatum = v.DokumentDatum, Dokument = v.Dokument, "
                                  "DokumentPDF = v.DokumentPDF, DokumentXML = v.DokumentXML, Kompression = "
                                  "v.Kompression FROM TBDruck v WHERE t.Drucktext = ? AND t.DokumentPDF IS NULL AND "
                                  "v.Drucktext = t.Drucktext AND v.EinsatzID = t.EinsatzID AND v.DokumentPDF IS NOT "
                                  "NULL"),
                   {kMarkeVorschau});
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Drucktext = ? AND DokumentPDF IS NULL"),
                {kMarkeVorschau})
        != 0)
      throw ENoxError(QStringLiteral("not every job of the printed run has its document"));
    int marked = 0;
    if (!pipeline.MarkAsPrinted(jobs, marked, fehler) || marked != kVorschau)
      throw ENoxError(fehler);
    const QDateTime datum =
        ExecSQLDateTime(QStringLiteral("SELECT max(Datum) FROM TBDruck WHERE Drucktext = ?"), {kMarkeVorschau});
    QVariantList params;
    TGedruckterLauf result;
    const QString where = GedruckterLaufWhere(1, 0, datum, params) + QStringLiteral(" AND TBDruck.Drucktext = ?");
    params << kMarkeVorschau;
    result.Jobs = Lauf(where, params);
    if (result.Jobs.size() != kVorschau)
      throw ENoxError(QStringLiteral("the printed run has not 500 jobs"));
    QStringList namen;
    for (const TDruckjob& job : result.Jobs)
      namen << QString::number(job.TBDruckID);
    result.Dateiliste = namen.join(QLatin1Char(','));
    return result;
  }();
  return lauf;
}

// Whether the folder holds every file of the printed run: a print run empties it, a preview or a
// join only adds its own output.
bool DateienDa(const TGedruckterLauf& lauf)
{
  for (const TDruckjob& job : lauf.Jobs)
    if (!QFileInfo::exists(TDruckjobPipeline::PdfFile(job.TBDruckID)))
      return false;
  return true;
}

// The files of the printed run, read back from the store when a print run has emptied the folder
// since: Google Benchmark calls a case anew for every repetition and every probe of its iteration
// count, and reading 500 documents back takes seconds each time.
const TGedruckterLauf& GedruckterLaufMitDateien()
{
  const TGedruckterLauf& lauf = GedruckterLauf();
  if (DateienDa(lauf))
    return lauf;
  TDruckjobPipeline pipeline(*noxGlobals);
  QString fehler;
  if (!pipeline.CreateDocuments(lauf.Jobs, false, fehler))
    throw ENoxError(QStringLiteral("the printed run was not read back: ") + fehler);
  return lauf;
}

void Vorschau500(benchmark::State& state)
{
  const TGedruckterLauf& lauf = GedruckterLaufMitDateien();
  TDruckjobPipeline pipeline(*noxGlobals);
  for (auto _ : state) {
    if (pipeline.PreviewFile(lauf.Jobs).isEmpty()) {
      state.SkipWithError("the preview failed");
      break;
    }
  }
}

void MergePDFs500(benchmark::State& state)
{
  const TGedruckterLauf& lauf = GedruckterLaufMitDateien();
  const QString out = QDir(TDruckjobPipeline::DokumentOrdner()).filePath(QStringLiteral("Merge.pdf"));
  for (auto _ : state)
    TPDFData::Instance().MergePDFs(out, TDruckjobPipeline::DokumentOrdner(), lauf.Dateiliste);
}

} // namespace

BENCHMARK(ErsterDruck200)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(1);
BENCHMARK(MergePDFs500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(Vorschau500)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // a message would wait for a click: it goes to the error output instead
  noxFormServices().ShowMessage = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
  return RunWidgetBenchmarks(argc, argv, {{"Vorschau500", "MergePDFs500", 1.5, true}});
}
