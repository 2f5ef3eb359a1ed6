// Invoice numbers: 1,000 numbers allocated one after another through the shell's routines
// (proposal, then number, engagement and invoice job in one transaction), and 1,000 numbers
// allocated by four workstations at once, each on its own connection, with the same statements
// under the range lock. Both print the time per number; the concurrent run also checks that no
// number was handed out twice.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "shell/RechnungsnummerUnit.h"

#include <QtCore/QDate>
#include <QtSql/QSqlDatabase>
#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

constexpr int kNumbers = 1000;
constexpr int kSessions = 4;
constexpr int kTBNr = 990000; // booking numbers of the benchmark's own engagements
const QDate kBeleg(2099, 6, 1);

// Engagements of the benchmark, one per number, removed again afterwards.
class TBenchEinsatz
{
public:
  TBenchEinsatz()
  {
    Remove();
    ExecSQLCommand(QStringLiteral(
        "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis) "
        "SELECT ? + g, 1, 2099, (SELECT min(FilmID) FROM Film), h.TheaterID, h.HausID, t.BetreiberID, "
        "'2099-05-07', '2099-05-13' FROM generate_series(1, ?) g, "
        "(SELECT HausID, TheaterID FROM Haus ORDER BY HausID LIMIT 1) h JOIN Theater t ON t.TheaterID = h.TheaterID"),
        {kTBNr, kNumbers});
    QSqlQuery keys = OpenSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBJahr = 2099 AND TBNr > ? ORDER BY TBNr"),
                             {kTBNr});
    while (keys.next())
      Keys.append(keys.value(0).toInt());
  }
  ~TBenchEinsatz() { Remove(); }
  TBenchEinsatz(const TBenchEinsatz&) = delete;
  TBenchEinsatz& operator=(const TBenchEinsatz&) = delete;

  QList<int> Keys;

private:
  static void Remove()
  {
    const QString mine = QStringLiteral("(SELECT EinsatzID FROM Einsatz WHERE TBJahr = 2099 AND TBNr > %1)").arg(kTBNr);
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE Art <> 10 AND EinsatzID IN ") + mine);
    ExecSQLCommand(QStringLiteral("DELETE FROM EinsatzBerechnet WHERE EinsatzID IN ") + mine);
    ExecSQLCommand(QStringLiteral("DELETE FROM Einsatz WHERE TBJahr = 2099 AND TBNr > ?"), {kTBNr});
  }
};

// The time of the numbers alone, without setting up and removing the engagements.
void ReportTime(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetIterationTime(seconds);
  state.counters["us_pro_Nummer"] = seconds * 1e6 / kNumbers;
}

void InvoiceNumbersInSequence(benchmark::State& state)
{
  for (auto _ : state) {
    TBenchEinsatz einsaetze;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kNumbers; ++i) {
      const int nummer = GetNextRechnungsnummer(1, kBeleg);
      if (!SetRechnungsnummer(noxDruckart::Rechnung, einsaetze.Keys[i], nummer, kBeleg))
        state.SkipWithError("Rechnungsnummer nicht gespeichert");
    }
    ReportTime(state, start);
  }
}

// One workstation of the concurrent run on its own connection: proposal and storing in one
// transaction, as the settlement window does when it holds the range.
void Workstation(int session, const QList<int>& keys, std::atomic<int>& next, std::atomic<int>& failures)
{
  const QString name = QStringLiteral("bench_invoice_%1").arg(session);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(qEnvironmentVariable("MIRANDOL_BENCH_PGHOST"));
    db.setPort(qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT") ? qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT")
                                                                      : 5432);
    db.setDatabaseName(qEnvironmentVariable("MIRANDOL_BENCH_DATABASE", QStringLiteral("mirandol_bench")));
    db.setUserName(QStringLiteral("postgres"));
    if (!db.open()) {
      ++failures;
      return;
    }
    QSqlQuery query(db);
    // transaction commands cannot be prepared: they run as they are
    const auto run = [&](const QString& sql, const QVariantList& params = {}) {
      bool ok = false;
      if (params.isEmpty()) {
        ok = query.exec(sql);
      } else {
        query.prepare(sql);
        for (const QVariant& p : params)
          query.addBindValue(p);
        ok = query.exec();
      }
      if (!ok)
        ++failures;
    };
    for (int i = next++; i < kNumbers; i = next++) {
      run(QStringLiteral("BEGIN"));
      run(QStringLiteral("SELECT fnNextRechnungsnummer(?, NULL)"), {kBeleg});
      query.next();
      const int nummer = query.value(0).toInt();
      run(QStringLiteral("UPDATE Einsatz SET Belegdatum = ?, Rechnungsnummer = ? WHERE EinsatzID = ?"),
          {kBeleg, nummer, keys[i]});
      run(QStringLiteral("INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, Old) "
                         "VALUES (?, 0, 1, 8, 0, 0)"),
          {keys[i]});
      run(QStringLiteral("COMMIT"));
    }
  }
  QSqlDatabase::removeDatabase(name);
}

void InvoiceNumbersFromFourSessions(benchmark::State& state)
{
  for (auto _ : state) {
    TBenchEinsatz einsaetze;
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> sessions;
    for (int s = 0; s < kSessions; ++s)
      sessions.emplace_back(Workstation, s, std::cref(einsaetze.Keys), std::ref(next), std::ref(failures));
    for (std::thread& t : sessions)
      t.join();
    ReportTime(state, start);
    const int doppelt = ExecSQL(QStringLiteral(
        "SELECT count(*) - count(DISTINCT Rechnungsnummer) FROM Einsatz WHERE TBJahr = 2099 AND TBNr > ?"),
                                {kTBNr});
    state.counters["doppelt"] = doppelt;
    state.counters["Fehler"] = failures.load();
    if (failures > 0 || doppelt != 0)
      state.SkipWithError("Nummern doppelt vergeben oder Anweisungen fehlgeschlagen");
  }
}

} // namespace

BENCHMARK(InvoiceNumbersInSequence)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(InvoiceNumbersFromFourSessions)->Iterations(1)->Unit(benchmark::kMillisecond)->UseManualTime();

int main(int argc, char** argv)
{
  // no bare baseline: the time per number is the result
  return RunBenchmarks(argc, argv, {});
}
