// The journal window "Buchhaltung" opened on one engagement's lines, as the engagement window shows
// them: the window created, its six group tables filled for the engagement with their sums, and
// painted once. Its cost must not grow with the journal: scripts/bench compares it on the large and
// the small benchmark database (at most 1.5). The engagements are settled ones of the filled
// database, a different one in each iteration. Most of an opening's time lies on the server: the
// iterations are counted on the wall clock, else each repetition would run until the benchmark
// library gives up at five times its minimum time.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "payments/accounting/FibuFormUnit.h"

#include <QtSql/QSqlQuery>

#include <vector>

namespace {

// Settled engagements of the filled database with their journal lines, spread over its keys.
const std::vector<int>& Einsaetze()
{
  static const std::vector<int> ids = [] {
    std::vector<int> liste;
    QSqlQuery query = noxGlobals->Run(QStringLiteral(
        "SELECT EinsatzID FROM (SELECT DISTINCT EinsatzID FROM Fibu WHERE GruppeID = 1) f ORDER BY hashint4(EinsatzID) "
        "LIMIT 200"));
    while (query.next())
      liste.push_back(query.value(0).toInt());
    return liste;
  }();
  return ids;
}

void JournalfensterOeffnen(benchmark::State& state)
{
  const std::vector<int>& ids = Einsaetze();
  if (ids.empty()) {
    state.SkipWithError("Kein Einsatz mit Journalzeilen.");
    return;
  }
  size_t naechster = 0;
  bool gefuellt = true;
  for (auto _ : state) {
    const int id = ids[naechster++ % ids.size()];
    TFibuForm form;
    const TBenchFenster fenster(state, form);
    gefuellt = form.DoFilter(QStringLiteral(" WHERE EinsatzID = ") + QString::number(id)) && gefuellt;
    fenster.Malen();
  }
  if (!gefuellt)
    state.SkipWithError("Das Journal wurde nicht gefüllt.");
}

} // namespace

BENCHMARK(JournalfensterOeffnen)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // its goal is the growth scripts/bench prints
  return RunWidgetBenchmarks(argc, argv, {});
}
