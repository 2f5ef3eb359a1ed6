// The key window's work table for one play week of the benchmark data: built from the engagement
// view and given its coverage status (the eleven statements), against a plain CREATE TEMP TABLE ...
// AS SELECT of the same engagement rows. The status may cost at most three times the plain copy.

#include "BenchDatabase.h"

#include "engagements/KDMStatusUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"

#include <QtSql/QSqlQuery>

namespace {

// The play week with the most engagements.
QDate Spielwoche()
{
  static const QDate woche =
      ExecSQLDateTime(QStringLiteral("SELECT SW::timestamp FROM Einsatz WHERE SW IS NOT NULL GROUP BY SW "
                                     "ORDER BY count(*) DESC, SW LIMIT 1"))
          .date();
  return woche;
}

QString Filter()
{
  return KDMSpielwocheSQLWhere(Spielwoche()) + QStringLiteral(" AND qryEinsatz.FassungTypID = 2");
}

void KDMStatus(benchmark::State& state)
{
  const QString filter = Filter();
  for (auto _ : state) {
    KDMEinsatzTabelleErzeugen(filter);
    UpdateKDMStatus(Spielwoche());
  }
  state.counters["Zeilen"] = ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_kdmeinsatz"));
  state.counters["Gruen"] = ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_kdmeinsatz WHERE Status = 0"));
}

void KopieDerZeilen(benchmark::State& state)
{
  const QString filter = Filter();
  for (auto _ : state) {
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_kdmkopie"));
    ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_kdmkopie AS SELECT qryEinsatz.* FROM qryEinsatz "
                                  "JOIN Film ON Film.FilmID = qryEinsatz.FilmID WHERE (")
                   + filter + QStringLiteral(") AND qryEinsatz.Stornodatum IS NULL"));
  }
  state.counters["Zeilen"] = ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_kdmkopie"));
}

} // namespace

#define KDM_BENCHMARK(name)                                                                                            \
  BENCHMARK(name)                                                                                                      \
      ->Unit(benchmark::kMillisecond)                                                                                  \
      ->UseRealTime()                                                                                                  \
      ->MinTime(1.0)                                                                                                   \
      ->Repetitions(5)                                                                                                 \
      ->ReportAggregatesOnly(true)

KDM_BENCHMARK(KDMStatus);
KDM_BENCHMARK(KopieDerZeilen);

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"KDMStatus", "KopieDerZeilen", 3.0, true}});
}
