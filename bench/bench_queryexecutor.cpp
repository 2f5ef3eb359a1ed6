// The query executor showing 100,000 engagements: from opening the window and running the statement
// to the first paint of the result, against a bare fetch of the same rows through libpq.

#include "BenchDatabase.h"

#include "shell/QueryExecutorForm.h"

#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QTableView>

#include <libpq-fe.h>

namespace {

const QString kSql = QStringLiteral("SELECT * FROM Einsatz ORDER BY EinsatzID LIMIT 100000");

void BareFetch100000(benchmark::State& state)
{
  const QByteArray sql = kSql.toUtf8();
  for (auto _ : state) {
    PGresult* result = PQexec(noxGlobals->PgConnection(), sql.constData());
    if (PQntuples(result) != 100000) {
      state.SkipWithError("the benchmark data has fewer than 100,000 engagements");
      PQclear(result);
      break;
    }
    benchmark::DoNotOptimize(PQgetvalue(result, 99999, 0));
    PQclear(result);
  }
}

void QueryExecutorShows100000(benchmark::State& state)
{
  noxGlobals->SetUserIsAdmin(true);
  for (auto _ : state) {
    TQueryExecutorForm form;
    form.resize(1200, 800);
    form.show();
    form.Memo()->setPlainText(kSql);
    form.ExecuteActionExecute();
    if (!form.DBGrid()) {
      state.SkipWithError("the statement failed");
      break;
    }
    // rendering into a pixmap paints every visible cell, also on a platform without a screen
    benchmark::DoNotOptimize(form.grab().width());
    state.PauseTiming();
    form.hide();
    state.ResumeTiming();
  }
}

} // namespace

BENCHMARK(BareFetch100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(QueryExecutorShows100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window reads its SQL file below the user's data folder and remembers its place in the
  // settings: folders of the run's own.
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Brasko"));
  QCoreApplication::setApplicationName(QStringLiteral("Mirandol"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  benchmark::Initialize(&argc, argv);
  TBenchSession session;
  TRatioReporter reporter({{"QueryExecutorShows100000", "BareFetch100000", 1.5, true}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
