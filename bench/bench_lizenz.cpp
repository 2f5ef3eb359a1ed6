// The licence settlement on a film with 20,000 paid engagements and 200,000 journal rows:
// - a fast-lane run (a trial run, so that every repetition settles the same engagements: selection,
//   stamps, rows, sums, shared total, percentage and to-date values in one transaction) against its
//   floor, the least a run must do: one set-based UPDATE stamping the same journal rows and one
//   GROUP BY of them by engagement, at most 1.5 times its time;
// - the rule pass of 2,000 engagements (one settlement object per engagement, the rules and the
//   write-back) against as many bare prepared updates of the same rows, at most three times.
// Both write in a transaction that is rolled back, so that repetitions find the same data. The
// film and its engagements are made once per database, in a year no other benchmark uses; on the
// small benchmark database (MIRANDOL_BENCH_TEILER=10) the film has a tenth of the engagements.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "settlement/engine/MirandolClassesUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

const int kEinsaetze = BenchMenge(20000);
constexpr int kZeilenJeEinsatz = 10;
const int kRegelZeilen = std::min(2000, kEinsaetze);
constexpr int kJahr = 2097;

int Film()
{
  static const int film = BenchFilm(
      970097, QStringLiteral("Bench Lizenz"),
      [](int id) {
        BenchEinsaetze(
            id, kEinsaetze, QStringLiteral("TBNr, TBWoche, TBJahr, TerminVon, TerminBis, LMSatz"),
            QStringLiteral("500000 + g / 4, g % 4 + 1, %1, DATE '%1-03-05', DATE '%1-03-11', 0.5").arg(kJahr));
        const QString einsaetze = QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE FilmID = %1").arg(id);
        // the engagements are made paid directly: their derived rows are written here, not one by one by
        // the triggers
        ExecSQLCommand(QStringLiteral("SET LOCAL session_replication_role = replica"));
        ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse) SELECT EinsatzID, "
                                      "DATE '%1-03-14', 100, 1000 FROM Einsatz WHERE FilmID = ?")
                           .arg(kJahr),
                       {id});
        ExecSQLCommand(
            QStringLiteral("INSERT INTO EinsatzBerechnet (EinsatzID, TheaterNetto, Filmmiete, Nebenkosten, "
                           "SummeNetto, MwSt, SummeBrutto, Verrechnung, Zahlung, Rechnungsbetrag, Verzugzins, "
                           "Skonto, Restbetrag, Bezahltdatum) SELECT EinsatzID, 1000, 500, 0, 500, 0, 500, 0, "
                           "500, 500, 0, 0, 0, DATE '%1-03-20' FROM Einsatz WHERE FilmID = ? ON CONFLICT "
                           "(EinsatzID) DO UPDATE SET Restbetrag = 0, Bezahltdatum = EXCLUDED.Bezahltdatum, "
                           "Rechnungsbetrag = 500")
                .arg(kJahr),
            {id});
        ExecSQLCommand(
            QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BelegartID, NettoBetrag, BruttoBetrag, "
                           "MwStID, Buchungsperiode) SELECT e.EinsatzID, z.Gruppe, z.Art, z.Netto, z.Brutto, "
                           "z.MwSt, %1 FROM (")
                .arg(kJahr * 100 + 3)
            + einsaetze
            + QStringLiteral(") e CROSS JOIN (VALUES (1, 0, 500.00, 595.00, 5), (2, 0, 20.00, 21.40, 1), "
                             "(3, 5, -40.00, -47.60, 5), (3, 16, -10.00, -11.90, 5), (5, 0, 100, 100, 0), "
                             "(6, 0, 934.58, 1000.00, 1), (1, 0, 12.00, 14.28, 5), (3, 15, -3.00, -3.57, 5), "
                             "(2, 0, 5.00, 5.35, 1), (6, 0, 9.35, 10.00, 1)) AS z (Gruppe, Art, Netto, "
                             "Brutto, MwSt)"));
      },
      {"Einsatz", "Fibu", "EinsatzBerechnet", "Buchung"}, QStringLiteral(", ProzentLizenzgeber, LizVerrechnungart"),
      QStringLiteral(", 0.3, '5'"));
  return film;
}

const QDateTime kStempel(QDate(kJahr, 4, 2), QTime(10, 0));

void FastLaneLauf(benchmark::State& state)
{
  const int film = Film();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TTransactionScope transaction(*noxGlobals);
    settlement::TLizenzabrechnung lauf(*noxGlobals, 0, film, QDateTime(QDate(kJahr, 3, 31), QTime(0, 0)), kStempel,
                                       QStringLiteral("Bench"), false, false);
    if (!lauf.Execute() || lauf.Anzahl() != kEinsaetze || !lauf.FastLane())
      state.SkipWithError("Der Lauf hat nicht alle Einsätze abgerechnet.");
    ReportIterationTime(state, start);
    transaction.Rollback();
  }
}

void JournalStempelnGruppiert(benchmark::State& state)
{
  const int film = Film();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TTransactionScope transaction(*noxGlobals);
    ExecSQLCommand(QStringLiteral("UPDATE Fibu SET Lizenzstempel = ? WHERE EinsatzID IN (SELECT EinsatzID FROM "
                                  "Einsatz WHERE FilmID = ?)"),
                   {kStempel, film});
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT f.EinsatzID, sum(f.NettoBetrag) FILTER (WHERE f.GruppeID = 1), sum(f.BruttoBetrag) "
                       "FILTER (WHERE f.GruppeID = 1), sum(f.NettoBetrag) FILTER (WHERE f.GruppeID = 3 AND "
                       "f.BelegartID = 5), sum(f.BruttoBetrag) FILTER (WHERE f.GruppeID = 6) FROM Fibu f WHERE "
                       "f.EinsatzID IN (SELECT EinsatzID FROM Einsatz WHERE FilmID = ?) AND f.Lizenzstempel IS NOT "
                       "NULL GROUP BY f.EinsatzID"),
        {film});
    const int zeilen = BenchZeilen(query);
    ReportIterationTime(state, start);
    transaction.Rollback();
    if (zeilen != kEinsaetze)
      state.SkipWithError("Nicht jeder Einsatz hat Journalzeilen.");
  }
}

// The rows of the rule pass as the run reads them: a settled run of the film must exist.
const std::vector<QSqlRecord>& RegelZeilen()
{
  static const std::vector<QSqlRecord> zeilen = [] {
    const int film = Film();
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM Lizenzabrechnung l JOIN Einsatz e USING (EinsatzID) WHERE "
                               "e.FilmID = ?"),
                {film})
        == 0) {
      settlement::TLizenzabrechnung lauf(*noxGlobals, 0, film, QDateTime(QDate(kJahr, 3, 31), QTime(0, 0)), kStempel,
                                         QStringLiteral("Bench"), false, false);
      lauf.Execute();
    }
    std::vector<QSqlRecord> rows;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT v.* FROM qryLizenzabrechnungV2 v WHERE v.FilmID = ? "
                                                     "ORDER BY v.TBJahr, v.TBNr, v.TBWoche LIMIT %1")
                                          .arg(kRegelZeilen),
                                      {film});
    while (query.next()) {
      QSqlRecord row = query.record();
      // terms that take the split through the guarantee branches
      row.setValue(QStringLiteral("GarantieVerleih"), QStringLiteral("300.00"));
      row.setValue(QStringLiteral("GarantieLizenzgeber"), QStringLiteral("150.00"));
      rows.push_back(row);
    }
    return rows;
  }();
  return zeilen;
}

void RegelDurchgang(benchmark::State& state)
{
  const std::vector<QSqlRecord>& zeilen = RegelZeilen();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TTransactionScope transaction(*noxGlobals);
    settlement::TLizenzLaufSummen summen;
    for (size_t i = 0; i < zeilen.size(); ++i) {
      settlement::TEinsatz einsatz(zeilen[i], QString(), i == 0, summen);
      einsatz.Lizenzabrechnen();
      einsatz.LizenzabrechnungToDB(*noxGlobals);
    }
    ReportIterationTime(state, start);
    transaction.Rollback();
  }
}

void BlosseUpdates(benchmark::State& state)
{
  const std::vector<QSqlRecord>& zeilen = RegelZeilen();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TTransactionScope transaction(*noxGlobals);
    for (const QSqlRecord& zeile : zeilen)
      ExecSQLCommand(QStringLiteral("UPDATE Lizenzabrechnung SET AnteilLizenzgeber = ? WHERE EinsatzID = ?"),
                     {QStringLiteral("1.00"), zeile.value(0)});
    ReportIterationTime(state, start);
    transaction.Rollback();
  }
}

} // namespace

// A run and its floor take some ten seconds each on the large database and vary by one or two
// percent between repetitions there: one per repetition, two repetitions (their median is their
// mean). On the small one a run takes a second and the load spreads it by a fifth: three.
const int kLaufWiederholungen = kEinsaetze < 20000 ? 3 : 2;
BENCHMARK(JournalStempelnGruppiert)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kLaufWiederholungen);
BENCHMARK(FastLaneLauf)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(kLaufWiederholungen);
BENCHMARK(BlosseUpdates)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);
BENCHMARK(RegelDurchgang)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(3);

int main(int argc, char** argv)
{
  return RunBenchmarks(
      argc, argv,
      {{"FastLaneLauf", "JournalStempelnGruppiert", 1.5, true}, {"RegelDurchgang", "BlosseUpdates", 3.0, true}});
}
