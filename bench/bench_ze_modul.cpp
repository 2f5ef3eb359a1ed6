// The receipt module "Zahlungseingänge" over 100,000 open receipts: opening the window up to its
// first paint, with the first page of the list and the detail of the first receipt, against a
// budget of 300 ms and against the bare SELECT of the same rows with every value read (at most 1.2
// times, CPU time of the program). Then the receipts are topped up to 1,000,000 and the window
// opened again: its first paint may cost at most 1.5 times the one over 100,000, it must not grow
// with the rows. The window counts its list and sums it on the server after the first paint; that
// step, with the second paint that lays out every row, is timed apart (counter Zaehlen_ms, mean of
// an iteration, not in the case's time): it grows with the rows. The cases run in the order written
// (the second set needs the first), not interleaved. On the small benchmark database
// (MIRANDOL_BENCH_TEILER=10) a tenth of the receipts.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <chrono>
#include <string>
#include <vector>

namespace {

const int kAnzahl = BenchMenge(100000);
const int kAnzahlGross = BenchMenge(1000000);

// Open receipts numbered from `von` to `bis` over the operators and both own accounts, spread over
// two years.
void ZahlungseingaengeSchreiben(int von, int bis)
{
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, Verwendungszweck, "
                     "Belegnummer, ZahlungseingangArtID) "
                     "SELECT b.ids[1 + i % array_length(b.ids, 1)], 1 + i % 2, current_date - i % 730, round(10 + (i "
                     "% 9973) * 1.37, 2), 'Filmmiete TB ' || (1000 + i % 5000) || '-1-26', 'KA ' || i, 1 "
                     "FROM generate_series(?::integer, ?::integer) i, (SELECT array_agg(BetreiberID ORDER BY "
                     "BetreiberID) AS ids FROM Betreiber WHERE BetreiberID > 0) b"),
      {von, bis});
  ExecSQLCommand(QStringLiteral("ANALYZE Zahlungseingang"));
}

// 100,000 open receipts, made once per run.
void Zahlungseingaenge()
{
  static const bool angelegt = [] {
    ZahlungseingaengeSchreiben(1, kAnzahl);
    return true;
  }();
  benchmark::DoNotOptimize(angelegt);
}

// Topped up to 1,000,000, once per run, after the cases over 100,000.
void ZahlungseingaengeGross()
{
  Zahlungseingaenge();
  static const bool angelegt = [] {
    ZahlungseingaengeSchreiben(kAnzahl + 1, kAnzahlGross);
    return true;
  }();
  benchmark::DoNotOptimize(angelegt);
}

void Budget(benchmark::State& state, int milliseconds)
{
  for (auto _ : state) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    int spins = 0;
    while (std::chrono::steady_clock::now() < end)
      benchmark::DoNotOptimize(++spins);
  }
}

void OpenBudget(benchmark::State& state)
{
  Budget(state, 300);
}

// The window's list statement as it opens, every value of every row read.
void ZEModulRohdaten(benchmark::State& state)
{
  Zahlungseingaenge();
  int rows = 0;
  for (auto _ : state) {
    QSqlQuery query = noxGlobals->Run(TZahlungseingangDisplayForm::kListSQL + TZahlungseingangDisplayForm::kWhereStart
                                      + TZahlungseingangDisplayForm::kOrderBy);
    const int columns = query.record().count();
    rows = 0;
    while (query.next()) {
      for (int c = 0; c < columns; ++c)
        benchmark::DoNotOptimize(query.value(c));
      ++rows;
    }
  }
  state.counters["Zeilen"] = rows;
}

// Creating the window, reading the first page of the list and the first receipt's detail, and
// painting it once; then, outside the case's time, the count and sums and the paint after them.
void FensterOeffnen(benchmark::State& state, int anzahl)
{
  int rows = 0;
  int listed = 0;
  double zaehlen = 0;
  for (auto _ : state) {
    TZahlungseingangDisplayForm form;
    const TBenchFenster fenster(state, form);
    fenster.Malen();
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    rows = form.ZahlungseingangAnzahl();
    benchmark::DoNotOptimize(form.ZahlungseingangRestbetrag());
    fenster.Malen();
    listed = form.ListModel().rowCount();
    zaehlen += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
  }
  if (rows < anzahl || listed < anzahl)
    state.SkipWithError("the window did not list the receipts");
  state.counters["Zeilen"] = rows;
  state.counters["Zaehlen_ms"] = benchmark::Counter(zaehlen, benchmark::Counter::kAvgIterations);
}

void ZEModulOeffnen(benchmark::State& state)
{
  Zahlungseingaenge();
  FensterOeffnen(state, kAnzahl);
}

void ZEModulOeffnenMillion(benchmark::State& state)
{
  ZahlungseingaengeGross();
  FensterOeffnen(state, kAnzahlGross);
}

} // namespace

BENCHMARK(OpenBudget)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ZEModulRohdaten)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ZEModulOeffnen)->Unit(benchmark::kMillisecond)->MinTime(2.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ZEModulOeffnenMillion)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // the 1,000,000 receipts are added after the cases over 100,000: the cases keep their order
  std::vector<char*> argumente(argv, argv + argc);
  std::string folge = "--benchmark_enable_random_interleaving=false";
  argumente.push_back(folge.data());
  return RunWidgetBenchmarks(static_cast<int>(argumente.size()), argumente.data(),
                             {{"ZEModulOeffnen", "OpenBudget", 1.0},
                              {"ZEModulOeffnen", "ZEModulRohdaten", 1.2},
                              {"ZEModulOeffnenMillion", "ZEModulOeffnen", 1.5, true}});
}
