#pragma once
// Shared set-up of the benchmarks: a session on the benchmark database, the data a benchmark writes
// once per database, and a reporter that prints the ratios of measured cases to their baselines
// after the usual table.

#include "framework/db/noxGlobalsUnit.h"

#include <benchmark/benchmark.h>

#include <QtCore/QString>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

class QSqlQuery;
class QWidget;

// Connects `noxGlobals` to the database named by MIRANDOL_BENCH_PGHOST/PGPORT/DATABASE.
class TBenchSession
{
public:
  TBenchSession();
  ~TBenchSession();
  TBenchSession(const TBenchSession&) = delete;
  TBenchSession& operator=(const TBenchSession&) = delete;

private:
  TnoxGlobals fSession;
};

// The benchmark's own film, number `filmNr`, made once per database: when the database lacks it, the
// film (both titles `titel`, distributor 1, and the further columns `filmSpalten` with their SQL
// values `filmWerte`, each list starting with a comma) and, through `zeilen`, its engagements and
// their rows are written in one transaction; then the tables of `analysieren` get fresh statistics.
// Returns its FilmID.
int BenchFilm(int filmNr, const QString& titel, const std::function<void(int film)>& zeilen,
              std::initializer_list<const char*> analysieren, const QString& filmSpalten = {},
              const QString& filmWerte = {});

// Writes `anzahl` engagements of `film` set-based, all in the database's first screen: `spalten`
// names the further columns of Einsatz, `werte` their values, SQL expressions over the series number
// g (0 to anzahl - 1).
void BenchEinsaetze(int film, int anzahl, const QString& spalten, const QString& werte);

// Reads the query's rows to the end; their number.
int BenchZeilen(QSqlQuery& query);

// How many of `anzahl` rows a benchmark writes of its own: all of them on the large benchmark
// database, a tenth when MIRANDOL_BENCH_TEILER=10 says the run works on the small one (scripts/bench
// runs the user-visible paths on both and prints how their cost grows). Never less than one.
int BenchMenge(int anzahl);

// Measured and Baseline name cases, or counters of a case that measures two others alternately
// and reports their times under their names.
struct TBenchRatio
{
  std::string Measured;
  std::string Baseline;
  // the measured case may cost at most this multiple of the baseline; 0 prints the ratio as a figure
  // beside the goals, without a goal of its own
  double Goal;
  // Compares wall-clock times (manual times where the cases set them) instead of CPU times: for
  // cases whose cost lies on the server.
  bool RealTime = false;
};

// Prints the ratios after the table and counts the goals: a ratio with a goal whose time cannot be
// taken, because one of its cases is missing or stopped with an error, has missed it. Under a filter
// (--benchmark_filter) a ratio counts only when both of its cases ran, the others are left out: the
// growth runs of scripts/bench run one case alone. Its closing line, "N of M ratios in goal", is what
// scripts/bench adds up.
class TRatioReporter : public benchmark::ConsoleReporter
{
public:
  explicit TRatioReporter(std::vector<TBenchRatio> ratios) : fRatios(std::move(ratios)) {}
  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;
  // True when every ratio with a goal met it.
  bool AllMet() const { return fMet == fGoals; }

private:
  std::vector<TBenchRatio> fRatios;
  std::map<std::string, double> fCpuTimes;
  std::map<std::string, double> fRealTimes;
  // the cases and counters that ran, and the cases with a run that stopped with an error
  std::set<std::string> fRan;
  std::set<std::string> fFailed;
  int fGoals = 0;
  int fMet = 0;
};

// Whether the cases connect to the benchmark database before they run, or make their own session
// or need none.
enum class TBenchSessionKind { Connected, OwnConnection };

// Runs the registered benchmarks with the ratio report, the repetitions of all cases interleaved in
// random order (unless --benchmark_enable_random_interleaving is given); the program's exit code:
// 0 when every ratio met its goal, else 1.
int RunBenchmarks(int argc, char** argv, std::vector<TBenchRatio> ratios,
                  TBenchSessionKind session = TBenchSessionKind::Connected);

// The same for benchmarks of windows: a widget application on the offscreen platform (unless
// QT_QPA_PLATFORM names another), with settings and per-user folders of the run's own.
int RunWidgetBenchmarks(int argc, char** argv, std::vector<TBenchRatio> ratios,
                        TBenchSessionKind session = TBenchSessionKind::Connected);

// Runs `aufraeumen` when the benchmarks are done, before the application ends; the last one given
// runs first.
void BenchAmEnde(std::function<void()> aufraeumen);

// The set-up of type T that the cases of a program share and that is not measured (a window with its
// copies loaded, say): made when a case first asks for it and kept for all later repetitions and
// cases, until the benchmarks are done. Google Benchmark calls a case anew for every repetition and
// for every probe of its iteration count; a set-up made in the case is made that often. Each case
// brings the shared state to where it starts itself.
template <class T>
T& BenchGemeinsam()
{
  static T* gemeinsam = nullptr;
  if (gemeinsam == nullptr) {
    gemeinsam = new T();
    BenchAmEnde([] {
      delete gemeinsam;
      gemeinsam = nullptr;
    });
  }
  return *gemeinsam;
}

// The case that stands for a budget: each iteration spends that much of the thread's CPU time and
// gives it as its manual wall-clock time (register the case with UseManualTime(); its time is exact,
// one iteration is enough), so that the budget is the same on both clocks whatever the load. A spin
// on the wall clock would get less CPU time the more the machine is loaded, and a case compared on CPU
// time against it would miss its goal for the load alone.
void BenchBudget(benchmark::State& state, std::chrono::microseconds budget);

// Gives the iteration the wall-clock time since `start` as its manual time; the seconds, for the
// counters per unit that cases add.
inline double ReportIterationTime(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(seconds);
  return seconds;
}

// The window a case opens in an iteration: shown by the constructor (never on a screen), hidden
// again outside the measured time when the iteration ends.
class TBenchFenster
{
public:
  TBenchFenster(benchmark::State& state, QWidget& fenster);
  ~TBenchFenster();
  TBenchFenster(const TBenchFenster&) = delete;
  TBenchFenster& operator=(const TBenchFenster&) = delete;
  // Renders the window into a pixmap, which paints every visible row also on a platform without a
  // screen.
  void Malen() const;

private:
  benchmark::State& fState;
  QWidget& fFenster;
};
