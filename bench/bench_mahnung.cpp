// The dunning table: tmp_mahnung built for 10,000 engagements of a film of its own (half of them
// missing their settlement, half open and due) against a plain SELECT of the same rows of qryMahnung
// with the same condition, at most twice its time. The engagements are written set-based once per
// database, in a year no other benchmark uses.

#include "BenchDatabase.h"

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "payments/collection/MahnungLaufUnit.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

constexpr int kEinsaetze = 10000;
constexpr int kJahr = 2093; // the benchmark's own year, apart from every other benchmark's rows

QString Bedingung()
{
  static const QString where = [] {
    int film = ExecSQL(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = 970093"));
    if (film == 0) {
      TTransactionScope transaction;
      film = ExecSQL(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES ('Bench Mahnung', "
                                    "'Bench Mahnung', 970093, 1) RETURNING FilmID"));
      ExecSQLCommand(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, "
                                    "BetreiberID, FirmaID, TerminVon, TerminBis, Abrechnungstermin, Zahlungstermin, "
                                    "LMSatz) SELECT 700000 + g, 1, %1, CAST(? AS integer), h.TheaterID, h.HausID, "
                                    "t.BetreiberID, 1, current_date - 90 + g % 60, current_date - 84 + g % 60, "
                                    "current_date - 70 + g % 60, current_date - 60 + g % 50, 0.4 FROM "
                                    "generate_series(0, %2) g, (SELECT h.HausID, h.TheaterID FROM Haus h ORDER BY "
                                    "h.HausID LIMIT 1) h JOIN Theater t ON t.TheaterID = h.TheaterID")
                         .arg(kJahr)
                         .arg(kEinsaetze - 1),
                     {film});
      // every second one settled with an open remainder; the settlement's own triggers are not the
      // subject
      ExecSQLCommand(QStringLiteral("SET LOCAL session_replication_role = replica"));
      ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID) SELECT EinsatzID FROM Einsatz WHERE FilmID = ? "
                                    "AND TBNr % 2 = 0"),
                     {film});
      ExecSQLCommand(QStringLiteral("INSERT INTO EinsatzBerechnet (EinsatzID, Rechnungsbetrag, Zahlung, Restbetrag) "
                                    "SELECT EinsatzID, 500.00, 100.00, 400.00 FROM Einsatz WHERE FilmID = ? AND "
                                    "TBNr % 2 = 0 ON CONFLICT (EinsatzID) DO UPDATE SET Rechnungsbetrag = 500.00, "
                                    "Zahlung = 100.00, Restbetrag = 400.00"),
                     {film});
      transaction.Commit();
      ExecSQLCommand(QStringLiteral("ANALYZE Einsatz"));
      ExecSQLCommand(QStringLiteral("ANALYZE Buchung"));
      ExecSQLCommand(QStringLiteral("ANALYZE EinsatzBerechnet"));
    }
    TMahnungAuswahl auswahl;
    auswahl.FilmID = film;
    return BuildMahnungSQL(auswahl);
  }();
  return where;
}

void Zeit(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}

void MahnungTabelle(benchmark::State& state)
{
  const QString where = Bedingung();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TTempTableData::Instance().CreateMahnungTempTable(where, QDate::currentDate(), false);
    Zeit(state, start);
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_mahnung")) != kEinsaetze)
      state.SkipWithError("Die Tabelle hat nicht jeden Einsatz.");
  }
}

void MahnungSelect(benchmark::State& state)
{
  const QString where = Bedingung();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT * FROM qryMahnung") + where);
    int zeilen = 0;
    while (query.next())
      ++zeilen;
    Zeit(state, start);
    if (zeilen != kEinsaetze)
      state.SkipWithError("Die Auswahl hat nicht jeden Einsatz.");
  }
}

} // namespace

BENCHMARK(MahnungSelect)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);
BENCHMARK(MahnungTabelle)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3)->Repetitions(5);

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"MahnungTabelle", "MahnungSelect", 2.0, true}});
}
