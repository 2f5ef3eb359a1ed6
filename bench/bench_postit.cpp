// The info panels' engagement binding: 1,000 calls of SetEinsatzIDWithResync (the engagement's keys
// in one statement by its key, the keys bound and the look-ups in the master-data copies that follow
// from them) against its floor, the best hand-written way to read the same keys: the same statement
// on the same 1,000 engagements, prepared once on the server and run once per engagement (one round
// trip each, every value read), as a binding must read them one engagement at a time. The list holds
// the panel kinds the program registers; the copies are loaded first, as the start-up preload leaves
// them. A binding may take at most one and a half times as long as that floor.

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

// The keys SetEinsatzIDWithResync reads, each by a look-up on its own table.
const QString& KeysSQL()
{
  static const QString sql = QStringLiteral(
      "SELECT e.EinsatzID, e.FilmID, "
      "(SELECT s.FassungID FROM EinsatzSerie s WHERE s.TBNr = e.TBNr AND s.TBJahr = e.TBJahr), "
      "(SELECT b.BezirkID FROM Adresse a JOIN Ort o ON o.OrtID = a.OrtID JOIN Bezirk b ON b.BezirkID = o.BezirkID "
      "WHERE a.AdresseID = t.AdresseID), "
      "(SELECT a.OrtID FROM Adresse a WHERE a.AdresseID = t.AdresseID), e.TheaterID, e.HausID, e.BetreiberID, "
      "COALESCE((SELECT kz.KontaktID FROM Konzern kz WHERE kz.KonzernID = t.KonzernID), 0), t.KontaktID, "
      "COALESCE(be.KontaktID, 0), COALESCE(be.BuHKontaktID, 0), COALESCE(be.MarketingKontaktID, 0), "
      "t.DispoKontaktID, e.SW "
      "FROM Einsatz e JOIN Theater t ON t.TheaterID = e.TheaterID "
      "LEFT JOIN Betreiber be ON be.BetreiberID = e.BetreiberID WHERE e.EinsatzID = ?");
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

void KeysByPreparedStatement(benchmark::State& state)
{
  const QList<int> keys = Engagements();
  QSqlQuery query(noxGlobals->Connection());
  query.setForwardOnly(true);
  if (!query.prepare(KeysSQL())) {
    state.SkipWithError("the statement could not be prepared");
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int key : keys) {
      query.bindValue(0, key);
      if (!query.exec()) {
        state.SkipWithError("the statement failed");
        break;
      }
      if (query.next())
        for (int i = 0; i < 15; ++i)
          benchmark::DoNotOptimize(query.value(i));
      query.finish();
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

BENCHMARK(KeysByPreparedStatement)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(SetEinsatzIDWithResync)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"SetEinsatzIDWithResync", "KeysByPreparedStatement", 1.5, true}});
}
