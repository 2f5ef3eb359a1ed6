// A one-value query through the session helper against the same query on a bare QSqlQuery over
// the same connection: the helper may cost at most 5 % more client CPU time, with the SQL monitor's
// trace hook in place and off. With the monitor on, the cost per statement is printed without a goal.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxSqlMonitor.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

#include <algorithm>
#include <ctime>
#include <vector>

namespace {

const QString kSql = QStringLiteral("SELECT 1");

// One bare call: a QSqlQuery of its own, as code without the helper writes it.
int BareCall(const QSqlDatabase& db)
{
  QSqlQuery query(db);
  query.setForwardOnly(true);
  query.exec(kSql);
  query.next();
  return query.value(0).toInt();
}

// The CPU time of this thread in nanoseconds.
double ThreadCpuNanoseconds()
{
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

double Median(std::vector<double> values)
{
  if (values.empty())
    return 0;
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// A one-value round trip of some 20 microseconds, 5 of them on the client, is at the mercy of the
// machine's other load, which changes within a second. So the helper and the bare query are not
// measured one after the other but alternately, in blocks of calls of a millisecond or so, each
// block timed by the CPU time of the thread; both medians are reported under the cases' names
// (nanoseconds per call), and the ratio is taken between them. Which of the two runs first in a
// pair alternates too.
void HelperExecSQLAgainstBareQuery(benchmark::State& state)
{
  constexpr int kCallsPerBlock = 100;
  const QSqlDatabase& db = noxGlobals->Connection();
  std::vector<double> bare;
  std::vector<double> helper;
  const auto block = [](const auto& call) {
    const double start = ThreadCpuNanoseconds();
    for (int i = 0; i < kCallsPerBlock; ++i)
      benchmark::DoNotOptimize(call());
    return (ThreadCpuNanoseconds() - start) / kCallsPerBlock;
  };
  const auto bareCall = [&db] { return BareCall(db); };
  const auto helperCall = [] { return ExecSQL(kSql); };
  bool helperFirst = false;
  for (auto _ : state) {
    if (helperFirst) {
      helper.push_back(block(helperCall));
      bare.push_back(block(bareCall));
    } else {
      bare.push_back(block(bareCall));
      helper.push_back(block(helperCall));
    }
    helperFirst = !helperFirst;
  }
  state.counters["BareQuery"] = Median(bare);
  state.counters["HelperExecSQL"] = Median(helper);
}

// The monitor on and showing SELECT statements: every statement is formatted into the sink.
void HelperExecSQLMonitored(benchmark::State& state)
{
  qsizetype characters = 0;
  TnoxSqlMonitor::SetSink([&characters](const QString& line) { characters += line.size(); });
  TnoxSqlMonitor::Install();
  noxGlobals->SQLMonitorWithSELECT = true;
  for (auto _ : state)
    benchmark::DoNotOptimize(ExecSQL(kSql));
  TnoxSqlMonitor::Uninstall();
  TnoxSqlMonitor::SetSink({});
  benchmark::DoNotOptimize(characters);
}

// The same for a statement with a value, whose marker the formatter fills.
void HelperExecSQLWithValueMonitored(benchmark::State& state)
{
  const QString sql = QStringLiteral("SELECT ?::int + 1");
  const QVariantList params{41};
  qsizetype characters = 0;
  TnoxSqlMonitor::SetSink([&characters](const QString& line) { characters += line.size(); });
  TnoxSqlMonitor::Install();
  noxGlobals->SQLMonitorWithSELECT = true;
  for (auto _ : state)
    benchmark::DoNotOptimize(ExecSQL(sql, params));
  TnoxSqlMonitor::Uninstall();
  TnoxSqlMonitor::SetSink({});
  benchmark::DoNotOptimize(characters);
}

void HelperExecSQLWithValue(benchmark::State& state)
{
  const QString sql = QStringLiteral("SELECT ?::int + 1");
  const QVariantList params{41};
  for (auto _ : state)
    benchmark::DoNotOptimize(ExecSQL(sql, params));
}

} // namespace

// The cases are compared on the client's CPU time, but the round trip's larger part is the server's:
// the run's length is counted on the wall clock, or a second of the client's CPU time takes four or
// five.
BENCHMARK(HelperExecSQLAgainstBareQuery)->UseRealTime()->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HelperExecSQLMonitored)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HelperExecSQLWithValue)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HelperExecSQLWithValueMonitored)->UseRealTime()->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"HelperExecSQL", "BareQuery", 1.05}});
}
