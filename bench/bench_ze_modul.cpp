// The receipt module "Zahlungseingänge" over 100,000 open receipts: opening the window up to its
// first paint, with the first page of the list and the detail of the first receipt, against a
// budget of 300 ms and against its floor, the best hand-written way to read what that paint shows:
// the first page of the list (200 rows in the window's order), the first receipt's detail row and
// its payments, each statement in one round trip, every value read. The window may take at most 1.2
// times as long as that floor, compared in wall-clock time: the rows are sorted and summed on the
// server. Then the receipts are topped up to 1,000,000 and the window opened again: its first paint
// may cost at most 1.5 times the one over 100,000, it must not grow with the rows. The window counts
// its list and sums it on the server after the first paint; that step, with the second paint that
// lays out every row, is timed apart in the first iteration of each repetition (counter Zaehlen_ms,
// not in the case's time; the next windows find the rows as the first did): it grows with the rows.
// The window's cases run until two seconds of wall-clock time. The cases run in the order written
// (the second set needs the first), not interleaved. On the small benchmark database
// (MIRANDOL_BENCH_TEILER=10) a tenth of the receipts.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxPgResult.h"
#include "framework/display/noxDisplayListModel.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"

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

// Reads every value of the result; its number of rows.
int AlleWerte(const TnoxPgResult& result)
{
  for (int row = 0; row < result.Rows(); ++row)
    for (int column = 0; column < result.Columns(); ++column)
      benchmark::DoNotOptimize(result.Variant(row, column));
  return result.Rows();
}

// What the window's first paint shows, read by hand: the list's first page in the window's order
// (its sort columns, then the key), the first receipt's detail and its payments.
void ZEModulErsteSeite(benchmark::State& state)
{
  Zahlungseingaenge();
  const QString seite = TZahlungseingangDisplayForm::kListSQL + TZahlungseingangDisplayForm::kWhereStart
                        + TZahlungseingangDisplayForm::kOrderBy
                        + QStringLiteral(", qryZahlungseingangListe.ZahlungseingangID LIMIT ?");
  int rows = 0;
  for (auto _ : state) {
    const TnoxPgResult liste(*noxGlobals, seite, {TnoxDisplayListModel::kPageSize});
    rows = AlleWerte(liste);
    const int erster = rows > 0 ? QByteArray(liste.Value(0, 0)).toInt() : 0;
    AlleWerte(TnoxPgResult(*noxGlobals, QStringLiteral("SELECT * FROM qryZahlungseingang WHERE ZahlungseingangID = ?"),
                           {erster}));
    AlleWerte(TnoxPgResult(*noxGlobals, TZahlungseingangDisplayForm::kZahlungSQL, {erster}));
  }
  if (rows < TnoxDisplayListModel::kPageSize)
    state.SkipWithError("the first page is not full");
  state.counters["Zeilen"] = rows;
}

// Creating the window, reading the first page of the list and the first receipt's detail, and
// painting it once; in the first iteration then, outside the case's time, the count and sums and
// the paint after them.
void FensterOeffnen(benchmark::State& state, int anzahl)
{
  int rows = 0;
  int listed = 0;
  double zaehlen = 0;
  bool gezaehlt = false;
  for (auto _ : state) {
    TZahlungseingangDisplayForm form;
    const TBenchFenster fenster(state, form);
    fenster.Malen();
    if (gezaehlt)
      continue;
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    rows = form.ZahlungseingangAnzahl();
    benchmark::DoNotOptimize(form.ZahlungseingangRestbetrag());
    fenster.Malen();
    listed = form.ListModel().rowCount();
    zaehlen = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    gezaehlt = true;
    state.ResumeTiming();
  }
  if (rows < anzahl || listed < anzahl)
    state.SkipWithError("the window did not list the receipts");
  state.counters["Zeilen"] = rows;
  state.counters["Zaehlen_ms"] = zaehlen;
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
BENCHMARK(ZEModulErsteSeite)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(ZEModulOeffnen)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(ZEModulOeffnenMillion)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)
    ->UseRealTime()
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
                              {"ZEModulOeffnen", "ZEModulErsteSeite", 1.2, true},
                              {"ZEModulOeffnenMillion", "ZEModulOeffnen", 1.5, true}});
}
