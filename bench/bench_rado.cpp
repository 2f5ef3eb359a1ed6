// A query-engine run of a context definition over 100,000 engagements (caller's condition merged,
// statement read inside its read-only transaction, two variables, a writer that writes nothing)
// against a bare QSqlQuery fetch of the same merged statement.

#include "BenchDatabase.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/engine/GRIMStatement.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"

#include <QtCore/QFile>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

const QString kWhere = QStringLiteral("WHERE EinsatzID > 0");

// The definition, made on the first run against a benchmark database and used again after.
int Definition()
{
  static const int id = [] {
    const int existing =
        ExecSQL(QStringLiteral("SELECT q.RADOQueryID FROM RADOQuery q JOIN RADOFolder f USING (RADOFolderID) "
                               "WHERE f.RADOFolderName = 'bench_rado' AND q.RADOQueryName = 'bench'"));
    if (existing > 0)
      return existing;
    const int folder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) "
                                              "VALUES (0, 'bench_rado') RETURNING RADOFolderID"));
    return ExecSQL(
        QStringLiteral(
            "INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, SQLSelect, SQLOrderBy, UseJson, "
            "UseVars, Vars) VALUES ('bench', ?, 1, 'EinsatzID, TBAnzeige, TerminVon, TBStatus', "
            "'EinsatzID LIMIT 100000', 1, 1, '<vars><var name=\"letzte\" field=\"EinsatzID\" function=\"max\" "
            "type=\"integer\"/><var name=\"erste\" field=\"TBAnzeige\" function=\"first\" type=\"string\"/></vars>') "
            "RETURNING RADOQueryID"),
        {folder});
  }();
  return id;
}

QString MergedStatement()
{
  TGRIMQuery query;
  query.LoadFromDB(Definition());
  return MergeSQL(query.SQL, QString(), kWhere, QString());
}

void BareFetch100000(benchmark::State& state)
{
  const QString sql = MergedStatement();
  for (auto _ : state) {
    QSqlQuery query(noxGlobals->Connection());
    query.setForwardOnly(true);
    if (!query.exec(sql)) {
      state.SkipWithError("the statement failed");
      break;
    }
    int rows = 0;
    while (query.next()) {
      benchmark::DoNotOptimize(query.record());
      ++rows;
    }
    if (rows != 100000) {
      state.SkipWithError("the benchmark data has fewer than 100,000 engagements");
      break;
    }
  }
}

void ExecRADO100000(benchmark::State& state)
{
  TGRIMData& module = TGRIMData::Instance();
  module.Steps.ExportJson = [](const QString& file, const QString&) {
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
      throw std::runtime_error("no output");
  };
  const int id = Definition();
  for (auto _ : state) {
    QString path;
    if (!module.ExecRADO(id, QStringLiteral("Bench"), QString(), QString(), kWhere, QString(), path, QString(),
                         QString(), QString(), false, false, QString(), noxReportForm::None, nullptr)) {
      state.SkipWithError(module.LastErrorMessage().toStdString().c_str());
      break;
    }
  }
  module.Steps = TGRIMSteps();
}

} // namespace

// Five repetitions each, interleaved: with three, one slow repetition of either case moved the
// median ratio by a tenth.
BENCHMARK(BareFetch100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(ExecRADO100000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunWidgetBenchmarks(argc, argv, {{"ExecRADO100000", "BareFetch100000", 1.3, true}});
}
