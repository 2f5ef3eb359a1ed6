// A one-value query through the session helper against the same query on a bare QSqlQuery over
// the same connection: the helper may cost at most 5 % more, with the SQL monitor's trace hook in
// place and off. With the monitor on, the cost per statement is printed without a goal.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxSqlMonitor.h"

#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlQuery>

namespace {

const QString kSql = QStringLiteral("SELECT 1");

void BareQuery(benchmark::State& state)
{
  const QSqlDatabase& db = noxGlobals->Connection();
  for (auto _ : state) {
    QSqlQuery query(db);
    query.setForwardOnly(true);
    query.exec(kSql);
    query.next();
    benchmark::DoNotOptimize(query.value(0).toInt());
  }
}

void HelperExecSQL(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(ExecSQL(kSql));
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

BENCHMARK(BareQuery)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HelperExecSQL)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HelperExecSQLMonitored)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HelperExecSQLWithValue)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HelperExecSQLWithValueMonitored)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"HelperExecSQL", "BareQuery", 1.05}});
}
