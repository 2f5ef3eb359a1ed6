// The receipt form's open-item lists: an operator with 2,000 open items loaded as the form loads
// them (records, order) together with the amount search over the whole filled database, against
// the bare SELECTs of the same rows with every value read (at most 1.5 times). The amount search
// runs over all operators and takes its keys from the index on EinsatzBerechnet.Restbetrag.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// Both bare statements share this column list and differ in their WHERE clause alone. The trailing
// blank lets the clause be appended directly.
const QString kSpalten = QStringLiteral(
    "SELECT qryEinsatz.VerleihID, qryEinsatz.EinsatzID, qryEinsatz.TheaterID, qryEinsatz.FilmID, qryEinsatz.HausID, "
    "qryEinsatz.OrtID, qryEinsatz.Betreiber, qryEinsatz.TBStatusNeu, qryEinsatz.TBNr, qryEinsatz.TBWoche, "
    "qryEinsatz.TBJahr, qryEinsatz.TBAnzeige, qryEinsatz.OrtAnzeige, qryEinsatz.TerminAnzeige, "
    "qryEinsatz.Filmmieterechnungsbetrag AS Rechnungsbetrag, qryEinsatz.Verzugzins, qryEinsatz.Restbetrag, "
    "qryEinsatz.Titel, qryEinsatz.Ort, qryEinsatz.Theater, qryEinsatz.TerminVon, qryEinsatz.TerminBis, "
    "qryEinsatz.ZahlungsTermin, qryEinsatz.Zahlung AS Bruttobetrag, 0 AS ZahlungID, "
    "CAST(NULL AS timestamp) AS Zahlungsdatum FROM qryEinsatz ");

// With the tolerance below, the searched range is 249,50 to 250,50, both ends included.
const TnoxBetrag kRest = TnoxBetrag::FromCents(25000);
const TnoxBetrag kToleranz = TnoxBetrag::FromCents(50);

// An operator with 2,000 settled, overdue engagements whose remainders spread from 100,00 to
// 599,00; made once per run.
int Betreiber()
{
  // The static initialiser runs on the first call, and later calls return the stored key, so both
  // benchmarks measure the same operator.
  static const int betreiberID = [] {
    const int betreiber = ExecSQLInt(
        QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Bench Zahlungseingang') RETURNING BetreiberID"));
    const int theater = ExecSQLInt(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES "
                                                  "('Bench Lichtspiele', ?) RETURNING TheaterID"),
                                   {betreiber});
    const int haus = ExecSQLInt(
        QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal 1') RETURNING HausID"), {theater});
    const int film = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0"));
    // The integer division puts 50 engagements on one TBNr, above the highest one present, and
    // spreads them over weeks 1 to 50, so no pair of number and week repeats. For i = 73 that is
    // the second new number and week 24. LMGarantie runs from 100 to 599 and comes round four
    // times; 250 falls on i = 150, 650, 1150 and 1650.
    ExecSQLCommand(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, "
                       "TerminBis, LMSatz, LMGarantie, VorstellungenTag, Zahlungstermin) "
                       "SELECT n.TBNr + 1 + i / 50, i % 50 + 1, 2025, ?, ?, ?, ?, DATE '2025-01-02' + i, "
                       "DATE '2025-01-08' + i, 0.5, 100 + i % 500, 4, current_date - 30 "
                       "FROM generate_series(0, 1999) i, (SELECT COALESCE(max(TBNr), 0) AS TBNr FROM Einsatz) n"),
        {film, theater, haus, betreiber});
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) "
                                  "SELECT EinsatzID, 10, 0 FROM Einsatz WHERE BetreiberID = ?"),
                   {betreiber});
    // Fresh statistics after the bulk insert let the planner see the new rows. Without them the
    // timings could rest on a plan chosen for the smaller tables.
    ExecSQLCommand(QStringLiteral("ANALYZE EinsatzBerechnet"));
    ExecSQLCommand(QStringLiteral("ANALYZE Einsatz"));
    return betreiber;
  }();
  return betreiberID;
}

// Reads the result to its end and returns the number of rows. DoNotOptimize keeps the compiler
// from dropping the otherwise unused values, whose fetching is part of the measured work.
int ReadAll(QSqlQuery& query)
{
  int rows = 0;
  const int columns = query.record().count();
  while (query.next()) {
    for (int c = 0; c < columns; ++c)
      benchmark::DoNotOptimize(query.value(c));
    ++rows;
  }
  return rows;
}

void ZEListeBare(benchmark::State& state)
{
  // Called before the timed loop, so that creating the data does not count as measured time.
  const int betreiber = Betreiber();
  int rows = 0;
  for (auto _ : state) {
    // The inner select collects the keys of the amount range into one array, and the view is then
    // read for those keys. There is no operator condition here.
    QSqlQuery betrag =
        noxGlobals->Run(kSpalten
                            + QStringLiteral("WHERE qryEinsatz.EinsatzID = ANY (ARRAY(SELECT b.EinsatzID FROM "
                                             "EinsatzBerechnet b WHERE b.Restbetrag >= ? AND b.Restbetrag <= ?))"),
                        {(kRest - kToleranz).ToVariant(), (kRest + kToleranz).ToVariant()});
    rows = ReadAll(betrag);
    QSqlQuery liste = noxGlobals->Run(
        kSpalten + QStringLiteral("WHERE qryEinsatz.TBStatusNeu = ANY (?::integer[]) AND qryEinsatz.BetreiberID = ?"),
        {QStringLiteral("{2,4,5}"), betreiber});
    rows += ReadAll(liste);
  }
  // Holds the rows of the last pass. An engagement found by both statements counts twice, as it
  // does in the sum of the two lists below.
  state.counters["Zeilen"] = rows;
}
// Real time is needed because the process mostly waits for the database server, which its own CPU
// time would not show.
BENCHMARK(ZEListeBare)->Unit(benchmark::kMillisecond)->UseRealTime();

void ZEListeLaden(benchmark::State& state)
{
  TZELadeParameter p;
  p.BetreiberID = Betreiber();
  p.GespeicherterRestbetrag = kRest;
  p.Betragstoleranz = kToleranz;
  // One list object serves all passes, so its construction stays outside the measurement.
  TZahlungseingangOPListe liste(*noxGlobals);
  std::size_t rows = 0;
  for (auto _ : state) {
    liste.LoadOPList(p);
    rows = liste.BetragList().size() + liste.OPList().size();
  }
  state.counters["Zeilen"] = double(rows);
}
BENCHMARK(ZEListeLaden)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// The two names must stay equal to those of the registered benchmark functions.
int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"ZEListeLaden", "ZEListeBare", 1.5, true}});
}
