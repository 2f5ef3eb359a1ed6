// The settlement table for bookkeeping in mode 1 for a whole year (every engagement settled up to
// December, its values, previous-period columns, gross modes and open amounts by age) against one
// aggregate SELECT of the same journal lines grouped by engagement and group, at most four times its
// time. The benchmark journals its own 10,000 engagements (a tenth on the small benchmark database,
// MIRANDOL_BENCH_TEILER=10), eight lines each spread over the year, in a year no other benchmark
// uses; they are written set-based once per database.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/engine/AbrechnungenBuHTempTable.h"

#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

const int kEinsaetze = BenchMenge(10000);
constexpr int kJahr = 2091; // the benchmark's own year, apart from every other benchmark's rows

int BenchJournal()
{
  static const int anzahl = [] {
    BenchFilm(
        970091, QStringLiteral("Bench BuH"),
        [](int film) {
          BenchEinsaetze(film, kEinsaetze,
                         QStringLiteral("TBNr, TBWoche, TBJahr, FirmaID, TerminVon, TerminBis, Zahlungstermin"),
                         QStringLiteral("600000 + g, 1, %1, 1, DATE '%1-01-01' + g % 300, DATE '%1-01-07' + g % 300, "
                                        "DATE '%1-01-20' + g % 330")
                             .arg(kJahr));
          // the journal lines as the database would write them for a settled and partly paid engagement,
          // in the month of its play date and the next; the journal's own triggers are not the subject
          ExecSQLCommand(QStringLiteral("SET LOCAL session_replication_role = replica"));
          ExecSQLCommand(
              QStringLiteral(
                  "INSERT INTO Fibu (EinsatzID, BetreiberID, Belegdatum, Buchungsdatum, Buchungsperiode, GruppeID, "
                  "BelegartID, NettoBetrag, MwSt, BruttoBetrag, MwStID) SELECT e.EinsatzID, e.BetreiberID, "
                  "e.TerminBis, e.TerminBis, %1 + LEAST(12, EXTRACT(MONTH FROM e.TerminBis)::integer + z.Versatz), "
                  "z.Gruppe, z.Art, z.Netto, z.MwSt, z.Brutto, z.MwStID FROM Einsatz e CROSS JOIN (VALUES "
                  "(0, 1, 0, 500.00, 95.00, 595.00, 5), (0, 2, 0, 20.00, 3.80, 23.80, 5), "
                  "(0, 3, 5, -40.00, -7.60, -47.60, 5), (1, 3, 3, -3.00, 0.00, -3.00, 0), (0, 5, 0, 0, 0, 100, 0), "
                  "(0, 6, 0, 934.58, 65.42, 1000.00, 1), (1, 4, 0, 500.00, 0.00, 500.00, 0), "
                  "(1, 1, 0, 12.00, 2.28, 14.28, 5)) AS z (Versatz, Gruppe, Art, Netto, MwSt, Brutto, MwStID) "
                  "WHERE e.FilmID = ?")
                  .arg(kJahr * 100),
              {film});
        },
        {"Einsatz", "Fibu"});
    // the table holds the settlements: engagements with a settlement line (payments alone, in group 4,
    // make none unless payments are asked to count)
    return ExecSQL(QStringLiteral("SELECT count(DISTINCT EinsatzID) FROM Fibu WHERE Buchungsperiode <= ? AND "
                                  "GruppeID IN (1, 2, 3, 5, 6)"),
                   {kJahr * 100 + 12});
  }();
  return anzahl;
}

void AbrechnungenJahr(benchmark::State& state)
{
  const int anzahl = BenchJournal();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TAbrechnungenBuHAuswahl auswahl;
    auswahl.FirmaID = -1;
    auswahl.Jahr = kJahr;
    CreateAbrechnungenBuHTempTable(*noxGlobals, auswahl);
    ReportIterationTime(state, start);
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuH")) != anzahl)
      state.SkipWithError("Die Tabelle hat nicht jeden Einsatz.");
  }
}

void JournalGruppiert(benchmark::State& state)
{
  const int anzahl = BenchJournal();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT EinsatzID, GruppeID, sum(NettoBetrag), sum(MwSt), sum(BruttoBetrag) FROM Fibu WHERE "
                       "Buchungsperiode <= ? GROUP BY EinsatzID, GruppeID"),
        {kJahr * 100 + 12});
    const int zeilen = BenchZeilen(query);
    ReportIterationTime(state, start);
    if (zeilen < anzahl)
      state.SkipWithError("Nicht jeder Einsatz hat Journalzeilen.");
  }
}

} // namespace

// On the large database the table takes some fifteen seconds and its floor some five, and their
// repetitions differ by a few percent, far from the goal: three give a steady median. On the small
// one the table takes a second or two, which the machine's load spreads by a fifth: it keeps five
// for the median of its growth figure.
const int kWiederholungen = kEinsaetze < 10000 ? 5 : 3;

BENCHMARK(JournalGruppiert)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kWiederholungen);
BENCHMARK(AbrechnungenJahr)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kWiederholungen);

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"AbrechnungenJahr", "JournalGruppiert", 4.0, true}});
}
