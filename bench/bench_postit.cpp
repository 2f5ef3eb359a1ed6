// The info panels' engagement binding: 1,000 calls of SetEinsatzIDWithResync (the engagement's row
// from qryEinsatz, the keys it binds and the look-ups in the master-data copies that follow from
// them) against 1,000 bare reads of the same rows of qryEinsatz. The list holds the panel kinds the
// program registers; the copies are loaded first, as the start-up preload leaves them. A binding may
// take at most one and a half times as long as the bare read.

#include "BenchDatabase.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/PostItListUnit.h"

#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

constexpr int kCalls = 1000;

const QString& EinsatzSQL()
{
  static const QString sql = QStringLiteral(
      "SELECT EinsatzID, FilmID, FassungID, BezirkID, OrtID, TheaterID, HausID, BetreiberID, KonzernKontaktID, "
      "TheaterKontaktID, BetreiberKontaktID, BuHKontaktID, MarketingKontaktID, DispoKontaktID, Spielwoche "
      "FROM qryEinsatz WHERE EinsatzID = ?");
  return sql;
}

// Engagements spread over the whole table, so that cinemas, operators and films change between
// calls.
QList<int> Engagements()
{
  const int count = ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz"));
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE EinsatzID % ? = 0 ORDER BY EinsatzID "
                                     "LIMIT ?"),
                      {std::max(1, count / kCalls), kCalls});
  QList<int> keys;
  while (query.next())
    keys.append(query.value(0).toInt());
  while (!keys.isEmpty() && keys.size() < kCalls)
    keys.append(keys[keys.size() % keys.size()]);
  return keys;
}

void ReportTime(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  const double seconds = ReportIterationTime(state, start);
  state.counters["us_pro_Aufruf"] = seconds * 1e6 / kCalls;
}

void BareReadsOfEinsatzRows(benchmark::State& state)
{
  const QList<int> keys = Engagements();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int key : keys) {
      QSqlQuery query = noxGlobals->Run(EinsatzSQL(), {key});
      if (query.next())
        for (int i = 0; i < 15; ++i)
          benchmark::DoNotOptimize(query.value(i));
    }
    ReportTime(state, start);
  }
}

void SetEinsatzIDWithResync(benchmark::State& state)
{
  const QList<int> keys = Engagements();
  TVirtualTableData caches(*noxGlobals);
  caches.SetConnection(noxGlobals);
  caches.Preload(nullptr);
  TPostItList list(*noxGlobals);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int key : keys)
      list.SetEinsatzIDWithResync(key, 0);
    ReportTime(state, start);
  }
}

} // namespace

BENCHMARK(BareReadsOfEinsatzRows)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(SetEinsatzIDWithResync)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"SetEinsatzIDWithResync", "BareReadsOfEinsatzRows", 1.5, true}});
}
