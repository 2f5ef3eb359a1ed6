/*
 * Takes a benchmark program from its arguments to its exit code. RunBenchmarks and
 * RunWidgetBenchmarks set up private settings folders, the argument list, the Qt application and,
 * if asked, a TBenchSession that publishes itself through noxGlobals. RunWithRatios then runs the
 * cases under a TRatioReporter, which collects times as runs come in and judges the ratios at the
 * end. BenchFilm dereferences noxGlobals, so a session must be in place before a case writes its
 * data. Clean-ups given to BenchAmEnde run after the last case, while application and session
 * still exist.
 */
#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QLocale>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>

TBenchSession::TBenchSession()
{
  TnoxConnectionParams params;
  params.Host = qEnvironmentVariable("MIRANDOL_BENCH_PGHOST");
  params.Port = qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT");
  params.Database = qEnvironmentVariable("MIRANDOL_BENCH_DATABASE", QStringLiteral("mirandol_bench"));
  params.User = QStringLiteral("postgres");
  params.ComputerName = QStringLiteral("bench");
  // An unset or unparsable variable reads as 0 and falls back to PostgreSQL's standard port.
  if (params.Port == 0)
    params.Port = 5432;
  // Connects before publishing: if Connect throws, noxGlobals stays as it was.
  fSession.Connect(params);
  noxGlobals = &fSession;
}

// Clears the pointer before the member fSession is destroyed, else noxGlobals would dangle. It is
// set to null, not to an earlier session, so the lifetimes of two sessions must not overlap.
TBenchSession::~TBenchSession()
{
  noxGlobals = nullptr;
}

int BenchFilm(int filmNr, const QString& titel, const std::function<void(int film)>& zeilen,
              std::initializer_list<const char*> analysieren, const QString& filmSpalten, const QString& filmWerte)
{
  // The film number marks data already written. A hit returns at once, so a changed `zeilen` has
  // no effect on a database that already holds the film.
  int film = ExecSQL(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = ?"), {filmNr});
  if (film > 0)
    return film;
  TTransactionScope transaction(*noxGlobals);
  // The column and value lists are pasted in as SQL text and must match in length: ", X" and ", 5"
  // give "VerleihID, X) VALUES (?, ?, ?, 1, 5)".
  film = ExecSQL(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID%1) VALUES (?, ?, ?, 1%2) "
                                "RETURNING FilmID")
                     .arg(filmSpalten, filmWerte),
                 {titel, titel, filmNr});
  // Needs the new key and runs before the commit, so film and rows become visible together; a film
  // found by a later run has its rows as well.
  zeilen(film);
  transaction.Commit();
  for (const char* tabelle : analysieren)
    ExecSQLCommand(QStringLiteral("ANALYZE ") + QLatin1String(tabelle));
  return film;
}

void BenchEinsaetze(int film, int anzahl, const QString& spalten, const QString& werte)
{
  // The series runs from 0 to anzahl - 1: 3 gives g = 0, 1, 2, and 0 gives an empty series and no
  // rows. All three texts go into one arg call, so a percent sign inside `werte` is not taken for
  // a placeholder. The inner query picks the lowest HausID, and without a Haus nothing is
  // inserted.
  ExecSQLCommand(QStringLiteral("INSERT INTO Einsatz (FilmID, TheaterID, HausID, BetreiberID, %1) SELECT CAST(? AS "
                                "integer), h.TheaterID, h.HausID, t.BetreiberID, %2 FROM generate_series(0, %3) g, "
                                "(SELECT h.HausID, h.TheaterID FROM Haus h ORDER BY h.HausID LIMIT 1) h JOIN Theater t "
                                "ON t.TheaterID = h.TheaterID")
                     .arg(spalten, werte, QString::number(anzahl - 1)),
                 {film});
}

int BenchZeilen(QSqlQuery& query)
{
  int zeilen = 0;
  while (query.next())
    ++zeilen;
  return zeilen;
}

int BenchMenge(int anzahl)
{
  // The lower bound turns an unset variable, read as 0, into a divisor of 1. With 10, 100000
  // becomes 10000, while 5 / 10 truncates to 0 and is raised to 1.
  const int teiler = std::max(1, qEnvironmentVariableIntValue("MIRANDOL_BENCH_TEILER"));
  return std::max(1, anzahl / teiler);
}

namespace {

// The program's arguments with the repetitions of all cases run in random interleaved order,
// unless the caller chose the order himself: a case and its baseline then see the same phases of
// the machine's load instead of one running wholly before the other.
class TInterleavedArguments
{
public:
  TInterleavedArguments(int argc, char** argv) : fArguments(argv, argv + argc)
  {
    constexpr std::string_view kFlag = "--benchmark_enable_random_interleaving";
    bool chosen = false;
    // Compares only the prefix, so the flag set to false counts as the caller's choice too.
    for (int i = 1; i < argc; ++i)
      chosen = chosen || std::string_view(argv[i]).substr(0, kFlag.size()) == kFlag;
    if (!chosen)
      fArguments.push_back(fInterleaved.data());
    // Keeps argv's closing null pointer, which the count leaves out: a program name alone becomes
    // name, flag, null, with a count of 2.
    fArguments.push_back(nullptr);
    fCount = static_cast<int>(fArguments.size()) - 1;
  }
  // A copy's fArguments would still point into the fInterleaved of the original.
  TInterleavedArguments(const TInterleavedArguments&) = delete;
  TInterleavedArguments& operator=(const TInterleavedArguments&) = delete;

  // Handed out by reference because QCoreApplication keeps the reference and benchmark::Initialize
  // lowers the count as it removes its own flags. The object must therefore outlive the
  // application.
  int& Count() { return fCount; }
  char** Values() { return fArguments.data(); }

private:
  std::string fInterleaved = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> fArguments;
  int fCount = 0;
};

} // namespace

void TRatioReporter::ReportRuns(const std::vector<Run>& runs)
{
  // With repetitions the median stands for the case; a single run stands for itself.
  for (const Run& run : runs) {
    // The bare function name, without suffixes such as "/iterations:3", is what TBenchRatio names.
    // Variants of one function with different arguments share this key, and the last one reported
    // stays.
    const std::string& name = run.run_name.function_name;
    fRan.insert(name);
    // One failed run marks the case for good, even if other repetitions deliver times.
    if (run.error_occurred) {
      fFailed.insert(name);
      continue;
    }
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    const bool single = run.run_type == Run::RT_Iteration && run.iterations > 0 && run.repetitions <= 1;
    if (median || single) {
      // Adjusted times are in the case's own time unit, so both cases of a ratio must be
      // registered with the same unit.
      fCpuTimes[name] = run.GetAdjustedCPUTime();
      fRealTimes[name] = run.GetAdjustedRealTime();
      // A case that measures two others alternately reports their times as counters named after them.
      for (const auto& [counter, value] : run.counters) {
        fRan.insert(counter);
        fCpuTimes[counter] = value.value;
        fRealTimes[counter] = value.value;
      }
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

// Fills fGoals and fMet, so AllMet means something only afterwards. The counts add up, so this may
// run just once per reporter.
void TRatioReporter::Finalize()
{
  ConsoleReporter::Finalize();
  const std::string filter = benchmark::GetBenchmarkFilter();
  // "." and "all" select every case and so count as no filter; a missing case then shows up as a
  // missed goal.
  const bool filtered = !filter.empty() && filter != "." && filter != "all";
  std::printf("\n%-40s %-40s %8s %8s\n", "measured", "baseline", "ratio", "goal");
  for (const TBenchRatio& ratio : fRatios) {
    if (filtered && (fRan.count(ratio.Measured) == 0 || fRan.count(ratio.Baseline) == 0))
      continue;
    const std::map<std::string, double>& times = ratio.RealTime ? fRealTimes : fCpuTimes;
    const auto measured = times.find(ratio.Measured);
    const auto baseline = times.find(ratio.Baseline);
    const bool failed = fFailed.count(ratio.Measured) > 0 || fFailed.count(ratio.Baseline) > 0;
    // The check for a positive baseline also keeps the division below from dividing by zero.
    const bool timed = !failed && measured != times.end() && baseline != times.end() && baseline->second > 0;
    // Counted before the time check, so a ratio without times raises fGoals but not fMet and makes
    // AllMet false.
    if (ratio.Goal > 0)
      ++fGoals;
    if (!timed) {
      char goal[16] = "-";
      if (ratio.Goal > 0)
        std::snprintf(goal, sizeof goal, "%.2f", ratio.Goal);
      std::printf("%-40s %-40s %8s %8s %s\n", ratio.Measured.c_str(), ratio.Baseline.c_str(), "-", goal,
                  failed ? "FEHLER" : "FEHLT");
      continue;
    }
    const double value = measured->second / baseline->second;
    if (ratio.Goal <= 0) {
      std::printf("%-40s %-40s %8.3f %8s\n", ratio.Measured.c_str(), ratio.Baseline.c_str(), value, "-");
      continue;
    }
    // The limit itself still passes: 30 ms against 10 ms is 3.0 and meets a goal of 3.0.
    const bool met = value <= ratio.Goal;
    if (met)
      ++fMet;
    std::printf("%-40s %-40s %8.3f %8.2f %s\n", ratio.Measured.c_str(), ratio.Baseline.c_str(), value, ratio.Goal,
                met ? "ok" : "VERFEHLT");
  }
  std::printf("%d of %d ratios in goal\n", fMet, fGoals);
  std::fflush(stdout);
}

namespace {

// A local static is built on first use, so registration works however early it happens.
std::vector<std::function<void()>>& Aufraeumen()
{
  static std::vector<std::function<void()>> aufraeumen;
  return aufraeumen;
}

} // namespace

void BenchAmEnde(std::function<void()> aufraeumen)
{
  Aufraeumen().push_back(std::move(aufraeumen));
}

namespace {

// Runs the benchmarks selected by the arguments; 0 when every ratio met its goal, else 1. Ratios are
// taken on CPU time, which the load of other processes on the machine disturbs least, unless a ratio
// asks for wall-clock time.
int RunWithRatios(std::vector<TBenchRatio> ratios)
{
  // The reporter owns the ratios from here on; its verdict is read after RunSpecifiedBenchmarks
  // has finalized it.
  TRatioReporter reporter(std::move(ratios));
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Works from the back, so a set-up that uses an earlier one is gone before the earlier one is.
  for (auto& aufraeumen = Aufraeumen(); !aufraeumen.empty(); aufraeumen.pop_back())
    aufraeumen.back()();
  benchmark::Shutdown();
  return reporter.AllMet() ? 0 : 1;
}

// The program's settings (and the passwords kept on the workstation with them) in a folder of the
// run's own: a benchmark neither reads what a user or a test left nor writes into it.
class TEigeneEinstellungen
{
public:
  // Qt reads these variables when it looks up its standard paths, so they have to be set before
  // anything opens settings.
  TEigeneEinstellungen()
  {
    qputenv("XDG_CONFIG_HOME", (fHome.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (fHome.path() + QStringLiteral("/data")).toLocal8Bit());
  }

private:
  // Removes the folder with its contents when destroyed.
  QTemporaryDir fHome;
};

} // namespace

int RunBenchmarks(int argc, char** argv, std::vector<TBenchRatio> ratios, TBenchSessionKind session)
{
  // The order of these locals matters: destroyed in reverse, the session closes first, then the
  // application goes, then its arguments, and the settings folder last.
  const TEigeneEinstellungen einstellungen;
  TInterleavedArguments arguments(argc, argv);
  QCoreApplication app(arguments.Count(), arguments.Values());
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  benchmark::Initialize(&arguments.Count(), arguments.Values());
  std::unique_ptr<TBenchSession> connected;
  if (session == TBenchSessionKind::Connected)
    connected = std::make_unique<TBenchSession>();
  return RunWithRatios(std::move(ratios));
}

int RunWidgetBenchmarks(int argc, char** argv, std::vector<TBenchRatio> ratios, TBenchSessionKind session)
{
  // Has to happen before QApplication is constructed, which picks its platform plugin then.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  const TEigeneEinstellungen einstellungen;
  TInterleavedArguments arguments(argc, argv);
  QApplication app(arguments.Count(), arguments.Values());
  // Both names enter the path of default QSettings, so they are set before any case runs.
  QCoreApplication::setOrganizationName(QStringLiteral("Brasko"));
  QCoreApplication::setApplicationName(QStringLiteral("Mirandol"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  benchmark::Initialize(&arguments.Count(), arguments.Values());
  std::unique_ptr<TBenchSession> connected;
  if (session == TBenchSessionKind::Connected)
    connected = std::make_unique<TBenchSession>();
  return RunWithRatios(std::move(ratios));
}

void BenchBudget(benchmark::State& state, std::chrono::microseconds budget)
{
  // Counts only time this thread spends on a processor; time spent waiting for one does not use up
  // the budget.
  const auto cpu = [] {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
  };
  for (auto _ : state) {
    const auto end = cpu() + budget;
    int spins = 0;
    while (cpu() < end)
      benchmark::DoNotOptimize(++spins);
    // Reports the nominal budget, not the slightly longer spin: 500 microseconds are always given
    // as 0.0005 s.
    state.SetIterationTime(std::chrono::duration<double>(budget).count());
  }
}

TBenchFenster::TBenchFenster(benchmark::State& state, QWidget& fenster) : fState(state), fFenster(fenster)
{
  // Takes effect only if set before show().
  fFenster.setAttribute(Qt::WA_DontShowOnScreen);
  fFenster.show();
}

// Pausing is valid only while the state is being timed, so the object must end inside the loop
// body. Declared after its window, it is destroyed before it.
TBenchFenster::~TBenchFenster()
{
  fState.PauseTiming();
  fFenster.hide();
  fState.ResumeTiming();
}

void TBenchFenster::Malen() const
{
  // Using the pixmap's width keeps the result of the rendering in use.
  benchmark::DoNotOptimize(fFenster.grab().width());
}
