// A one-value query through the session helper against the same query on a bare QSqlQuery over
// the same connection: the helper may cost at most 5 % more.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"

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

} // namespace

BENCHMARK(BareQuery)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(HelperExecSQL)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"HelperExecSQL", "BareQuery", 1.05}});
}
