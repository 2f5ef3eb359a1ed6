// The program's start: from the program block to the main window standing after login, local
// folders, cache preload and menu rules, against the cache preload alone, which is most of it.

#include "BenchDatabase.h"

#include "app/MainFormUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxExit.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>

namespace {

// The cache preload as the interactive start-up runs it: with its progress window, then the
// company count; on a session that is connected already.
void CachePreload(benchmark::State& state)
{
  TBenchSession session;
  InstallCoreWindowServices();
  for (auto _ : state) {
    TVirtualTableData caches(*noxGlobals);
    caches.SetConnection(noxGlobals);
    QElapsedTimer timer;
    timer.start();
    caches.RunStartupPreload(false);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
  }
}

// The program as scripts/run starts it, until the main window stands with the session.
void StartupToMainWindow(benchmark::State& state)
{
  const QString port = QString::number(qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT") > 0
                                           ? qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT")
                                           : 5432);
  const QStringList arguments = {
      QStringLiteral("mirandol"),
      QStringLiteral("postgres@") + qEnvironmentVariable("MIRANDOL_BENCH_DATABASE", QStringLiteral("mirandol_bench")),
      QStringLiteral("-s:") + qEnvironmentVariable("MIRANDOL_BENCH_PGHOST") + QLatin1Char(',') + port,
      QStringLiteral("-w")};
  int exitCode = -1;
  SetExitRoutine([&exitCode](int code) { exitCode = code; });
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    TProgramBlock program{TnoxCommandLine(arguments)};
    program.MainForm().showMaximized();
    while (!program.MainForm().StartupFinished())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    state.SetIterationTime(static_cast<double>(timer.nsecsElapsed()) / 1e9);
    if (!program.MainForm().SessionRunning()) {
      state.SkipWithError("the start-up ended without a session");
      break;
    }
  }
  SetExitRoutine({});
}

} // namespace

// A start-up takes about half a second and varies by a fifth from one to the next: both cases run
// many repetitions, interleaved with each other, and their medians are compared.
BENCHMARK(CachePreload)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);
BENCHMARK(StartupToMainWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0)
    ->Repetitions(11)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // the start-up makes its own session
  return RunWidgetBenchmarks(argc, argv, {{"StartupToMainWindow", "CachePreload", 1.3, true}},
                             TBenchSessionKind::OwnConnection);
}
