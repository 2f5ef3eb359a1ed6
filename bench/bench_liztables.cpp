// The licence and agency settlement tables for a whole year (the engagement rows with their VAT
// split from the licence-stamped journal, the film sums and the sums per film and VAT rate) against
// a plain SELECT of the same rows from qryLizenzabrechnungV2, at most three times its time. The
// benchmark settles its own 10,000 engagements of 200 films over the year, four licence-stamped
// journal lines each, in a year no other benchmark uses; they are written set-based once per
// database.

#include "BenchDatabase.h"

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"

#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

// Spread over kFilme films, this gives 10000 / 200 = 50 engagements per film.
constexpr int kEinsaetze = 10000;
constexpr int kFilme = 200;
constexpr int kJahr = 2092; // the benchmark's own year, apart from every other benchmark's rows

// Writes the benchmark's rows if the database lacks them, and returns how many rows of
// qryLizenzabrechnungV2 the plain SELECT has to deliver.
int BenchLizenzen()
{
  // The static initialiser runs once per process, so later calls return the stored count without
  // touching the database.
  static const int anzahl = [] {
    // The films share one transaction with the engagements, settlements and journal lines, so
    // finding them means the whole set was committed with them.
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM Film WHERE FilmNr BETWEEN 980000 AND 980999")) == 0) {
      TTransactionScope transaction(*noxGlobals);
      ExecSQLCommand(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) SELECT 'Bench Lizenz ' "
                                    "|| g, 'Lizenz ' || g, 980000 + g, 1 FROM generate_series(1, %1) g")
                         .arg(kFilme));
      // g runs from 0 to 9999, and g % 200 picks films 980001 to 980200 in turn. The offsets keep
      // every date inside the year: the last TerminBis is 7 January + 329 days, the last
      // Lizenzdatum 20 January + 339 days, both in December. The space in "% 330" matters, as
      // QString::arg would take a digit right after the percent sign for a place marker.
      ExecSQLCommand(
          QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, FirmaID, "
                         "TerminVon, TerminBis, Lizenzdatum) SELECT 700000 + g, 1, %1, f.FilmID, h.TheaterID, "
                         "h.HausID, t.BetreiberID, 1, DATE '%1-01-01' + g % 330, DATE '%1-01-07' + g % 330, DATE "
                         "'%1-01-20' + g % 340 FROM generate_series(0, %2) g JOIN Film f ON f.FilmNr = 980001 + g % "
                         "%3, (SELECT h.HausID, h.TheaterID FROM Haus h ORDER BY h.HausID LIMIT 1) h JOIN Theater t "
                         "ON t.TheaterID = h.TheaterID")
              .arg(kJahr)
              .arg(kEinsaetze - 1)
              .arg(kFilme));
      // One settlement per engagement. The rate is 0.07 where EinsatzID divides by three and 0.19
      // elsewhere, so that the rows do not all share one VAT rate.
      ExecSQLCommand(QStringLiteral(
          "INSERT INTO Lizenzabrechnung (EinsatzID, Zeitstempel, Bezahltdatum, LMSatz, "
          "LMGarantie, ProzentLizenzgeber, LMMwStID, LMMwStSatz, Besucher, TheaterBrutto, "
          "TheaterNetto, FilmmieteNetto, FilmmieteBrutto, NebenkostenNetto, "
          "NebenkostenBrutto, RZNetto, RZBrutto, RechnungsbetragNetto, RechnungsbetragBrutto, "
          "AnteilGesamt, VerleihBrutto, AnteilLizenzgeber) SELECT e.EinsatzID, "
          "e.Lizenzdatum, e.Lizenzdatum + interval '10 days', 0.5, 0, 0.7, 5, CASE WHEN e.EinsatzID % 3 = 0 "
          "THEN 0.07 ELSE 0.19 END, 150, 1200, 1121.50, 560.75, 667.29, 20, 23.80, -40, "
          "-47.60, 540.75, 643.49, 560.75, 667.29, 392.53 FROM Einsatz e JOIN Film f ON "
          "f.FilmID = e.FilmID WHERE f.FilmNr BETWEEN 980001 AND 980999"));
      // the journal's own triggers are not the subject
      ExecSQLCommand(QStringLiteral("SET LOCAL session_replication_role = replica"));
      // Four lines per engagement, 40,000 in all, stamped with the same date as the settlement's
      // Zeitstempel. The first three add up to its invoice amounts: 560.75 + 20.00 - 40.00 =
      // 540.75 net and 667.29 + 23.80 - 47.60 = 643.49 gross. The period is year * 100 plus month,
      // so a TerminBis in March gives 209203.
      ExecSQLCommand(
          QStringLiteral(
              "INSERT INTO Fibu (EinsatzID, BetreiberID, Belegdatum, Buchungsdatum, Buchungsperiode, GruppeID, "
              "BelegartID, NettoBetrag, MwSt, BruttoBetrag, MwStID, Lizenzstempel) SELECT e.EinsatzID, e.BetreiberID, "
              "e.TerminBis, e.TerminBis, %1 + EXTRACT(MONTH FROM e.TerminBis)::integer, z.Gruppe, z.Art, z.Netto, "
              "z.MwSt, z.Brutto, z.MwStID, e.Lizenzdatum FROM Einsatz e JOIN Film f ON f.FilmID = e.FilmID CROSS "
              "JOIN (VALUES (1, 0, 560.75, 106.54, 667.29, 5), (2, 0, 20.00, 3.80, 23.80, 5), "
              "(3, 5, -40.00, -7.60, -47.60, 5), (3, 7, -10.00, -0.70, -10.70, 1)) AS z (Gruppe, Art, Netto, MwSt, "
              "Brutto, MwStID) WHERE f.FilmNr BETWEEN 980001 AND 980999")
              .arg(kJahr * 100),
          {});
      // The commit also ends the SET LOCAL above, so triggers fire normally again for the rest of
      // the session.
      transaction.Commit();
      // Fresh statistics let the planner see the bulk-loaded rows; otherwise the plans, and with
      // them both timings, could change once autovacuum gets there.
      for (const char* tabelle : {"Film", "Einsatz", "Lizenzabrechnung", "Fibu"})
        ExecSQLCommand(QStringLiteral("ANALYZE ") + QLatin1String(tabelle));
    }
    // Counts with the condition LizenzabrechnungLesen uses, up to month 209212. It has no lower
    // bound and no film filter, so settlements of earlier years count too; the two conditions must
    // change together.
    return ExecSQL(QStringLiteral("SELECT count(*) FROM qryLizenzabrechnungV2 WHERE Lizenzdatum IS NOT NULL AND "
                                  "LizenzMonat <= ?"),
                   {kJahr * 100 + 12});
  }();
  return anzahl;
}

// Times only the building of the tables; the check on tmp_LizSumme comes after the time is
// reported.
void LizTabellenJahr(benchmark::State& state)
{
  // Called before the loop so that a first-time write of the rows is not measured.
  BenchLizenzen();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TTempTableData::Instance().CreateLizTempTable(0, 0, -1, kJahr, 0, 0, 0);
    ReportIterationTime(state, start);
    // A lower bound, not an exact count, since films besides the benchmark's own may have sums as
    // well.
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_LizSumme")) < kFilme)
      state.SkipWithError("Nicht jeder Film hat seine Summe.");
  }
}

void LizenzabrechnungLesen(benchmark::State& state)
{
  const int anzahl = BenchLizenzen();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT * FROM qryLizenzabrechnungV2 WHERE Lizenzdatum IS NOT "
                                                     "NULL AND LizenzMonat <= ?"),
                                      {kJahr * 100 + 12});
    // Going through the rows belongs to the measured time, so the floor covers fetching the result
    // and not just starting the query.
    const int zeilen = BenchZeilen(query);
    ReportIterationTime(state, start);
    if (zeilen != anzahl)
      state.SkipWithError("Die Abfrage liefert nicht jede Lizenzabrechnung.");
  }
}

} // namespace

BENCHMARK(LizenzabrechnungLesen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);
BENCHMARK(LizTabellenJahr)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

int main(int argc, char** argv)
{
  // The names are matched as text, so renaming a benchmark function means changing them here as
  // well.
  return RunBenchmarks(argc, argv, {{"LizTabellenJahr", "LizenzabrechnungLesen", 3.0, true}});
}
