// Building the working list of a direct-debit run for 10,000 open items (the selection, the mandate
// references, the execution dates and the pre-notification texts composed for every row) against
// one INSERT ... SELECT of the same rows, at most three times its time. The benchmark makes its own
// account, distributor, film, operator with mandate and 10,000 engagements with a remainder, once
// per database.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "payments/engine/LastschriftUnit.h"

#include <QtCore/QDateTime>
#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

// Number of engagements made and so of rows both cases must produce; the series below runs from 0
// to kPosten - 1, which gives booking numbers 700000 to 709999.
constexpr int kPosten = 10000;
// Fixed key of the benchmark's own account. It marks whether the data exists already, and it keeps
// both cases to these rows, since each one selects by this account.
constexpr int kBank = 970092;

// Makes the test data if the database lacks it and returns how many open items the account has.
// Both cases call it before their timed loop, so neither is charged for the setup.
int BenchPosten()
{
  // The static initialiser runs once per process; later repetitions get the stored count without
  // another query.
  static const int anzahl = [] {
    // Looking for the account alone is enough: it is inserted in the same transaction as
    // everything else, so it is only there when the whole set was committed.
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM Verleihbank WHERE VerleihbankID = ?"), {kBank}) == 0) {
      TTransactionScope transaction(*noxGlobals);
      ExecSQLCommand(QStringLiteral("INSERT INTO Verleihbank (VerleihbankID, Verleihbank, Kontoname, Kontoinhaber, "
                                    "IBAN, BIC, GlaeubigerID) VALUES (?, 'Bench Lastschrift', 'Bench', "
                                    "'Bench Verleih GmbH', 'DE89370400440532013000', 'COBADEFFXXX', "
                                    "'DE98ZZZ09999999999')"),
                     {kBank});
      const int verleih = ExecSQL(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsVerleih, ZEBankID) VALUES "
                                                 "('Bench Lastschrift', 'BenchLS', 1, ?) RETURNING VerleihID"),
                                  {kBank});
      const int film = ExecSQL(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                              "('Bench Lastschrift', 'Bench LS', 970092, ?) RETURNING FilmID"),
                               {verleih});
      const int betreiber =
          ExecSQL(QStringLiteral("INSERT INTO Betreiber (Betreiber, Kundennummer, IBAN, Kontoinhaber, "
                                 "Einzugsermaechtigung) VALUES ('Bench Lastschrift', 97009, "
                                 "'DE02120300000000202051', 'Bench Kino', 1) RETURNING BetreiberID"));
      // All engagements share the first screen, and g % 300 spreads their dates: g = 0 plays from
      // 2024-01-04 and is due on 2024-02-01, g = 299 plays from 2024-10-29 and is due on
      // 2024-11-26, g = 300 starts over.
      ExecSQLCommand(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, "
                                    "BetreiberID, FirmaID, TerminVon, TerminBis, Zahlungstermin) SELECT 700000 + g, 1, "
                                    "2092, ?, h.TheaterID, h.HausID, ?, 1, DATE '2024-01-04' + g % 300, "
                                    "DATE '2024-01-10' + g % 300, DATE '2024-02-01' + g % 300 FROM "
                                    "generate_series(0, %1) g, (SELECT HausID, TheaterID FROM Haus ORDER BY HausID "
                                    "LIMIT 1) h")
                         .arg(kPosten - 1),
                     {film, betreiber});
      // the remainders as the settlement would leave them; its triggers are not the subject
      ExecSQLCommand(QStringLiteral("SET LOCAL session_replication_role = replica"));
      // The remainder lies between 100 and 999 (EinsatzID 1234 gives 100 + 334 = 434), never zero,
      // so no item drops out of the "Restbetrag > 0" filters. The conflict branch covers
      // engagements that already have a row here.
      ExecSQLCommand(QStringLiteral("INSERT INTO EinsatzBerechnet (EinsatzID, Rechnungsbetrag, Restbetrag) "
                                    "SELECT EinsatzID, 100 + EinsatzID % 900, 100 + EinsatzID % 900 FROM Einsatz "
                                    "WHERE FilmID = ? ON CONFLICT (EinsatzID) DO UPDATE SET "
                                    "Restbetrag = EXCLUDED.Restbetrag, Rechnungsbetrag = EXCLUDED.Rechnungsbetrag"),
                     {film});
      // The commit also ends the SET LOCAL above, so the session's triggers fire normally again in
      // what follows.
      transaction.Commit();
      // Fresh statistics for the bulk-loaded rows, so that the planner does not work from
      // estimates made before they existed.
      ExecSQLCommand(QStringLiteral("ANALYZE Einsatz"));
      ExecSQLCommand(QStringLiteral("ANALYZE EinsatzBerechnet"));
    }
    // Counted through the view rather than taken from kPosten: this is the number each case's
    // result is checked against.
    return ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE ZEBankID = ? AND Restbetrag > 0"), {kBank});
  }();
  return anzahl;
}

// Both cases run with UseManualTime, so each iteration has to report its own time here; checks
// made after this call are not counted.
void Zeit(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void Lastschriftliste(benchmark::State& state)
{
  const int anzahl = BenchPosten();
  TLastschriftlauf lauf(*noxGlobals);
  lauf.Konto = LastschriftKontoLesen(*noxGlobals, kBank);
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Every iteration starts with a null time stamp, not with one left from the run before.
    lauf.ZeitStempel = QDateTime();
    const int zeilen = lauf.Neu(14);
    Zeit(state, start);
    if (zeilen != anzahl)
      state.SkipWithError("Die Liste hat nicht jeden Posten.");
  }
}

void EinfachesInsertSelect(benchmark::State& state)
{
  const int anzahl = BenchPosten();
  // A temporary table lives as long as its session, and each repetition enters this function
  // again; without the drop the CREATE would fail the second time.
  ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_BenchLastschrift"));
  ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_BenchLastschrift (EinsatzID integer, BetreiberID integer, "
                                "Betrag numeric(18,2), IBAN citext, Verwendungszweck citext, Zahlungstermin date)"));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // Emptying belongs to the timed work. Without it the second iteration would leave twice the
    // rows and the count check would fail.
    ExecSQLCommand(QStringLiteral("TRUNCATE tmp_BenchLastschrift"));
    ExecSQLCommand(QStringLiteral("INSERT INTO tmp_BenchLastschrift (EinsatzID, BetreiberID, Betrag, IBAN, "
                                  "Verwendungszweck, Zahlungstermin) SELECT e.EinsatzID, b.BetreiberID, e.Restbetrag, "
                                  "b.IBAN, e.TBAnzeige, e.Zahlungstermin FROM qryEinsatz e JOIN qryBetreiber b ON "
                                  "b.BetreiberID = e.BetreiberID WHERE e.ZEBankID = ? AND e.Spielwoche + interval "
                                  "'7 days' < localtimestamp AND e.Restbetrag > 0 AND b.Einzugsermaechtigung = 1 "
                                  "AND e.LastschriftDruckDatum IS NULL"),
                   {kBank});
    Zeit(state, start);
    // Runs after the time is taken, so the count costs the baseline nothing.
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_BenchLastschrift")) != anzahl)
      state.SkipWithError("Die Tabelle hat nicht jeden Posten.");
  }
}

} // namespace

// Two runs to a repetition: each takes a second or more on the server, and their spread under load
// lies between the repetitions, which stay five for it; the ratio sits far below its goal.
BENCHMARK(EinfachesInsertSelect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)->Repetitions(5);
BENCHMARK(Lastschriftliste)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2)->Repetitions(5);

int main(int argc, char** argv)
{
  // With 2 s for the plain insert, the list may take up to 6 s.
  return RunBenchmarks(argc, argv, {{"Lastschriftliste", "EinfachesInsertSelect", 3.0, true}});
}
