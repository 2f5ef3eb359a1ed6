// The dunning table: tmp_mahnung built for 10,000 engagements of a film of its own (half of them
// missing their settlement, half open and due) against a plain SELECT of the same rows of qryMahnung
// with the same condition, at most twice its time. The engagements are written set-based once per
// database, in a year no other benchmark uses; on the small benchmark database
// (MIRANDOL_BENCH_TEILER=10) a tenth of them.

#include "BenchDatabase.h"

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/engine/MahnungLaufUnit.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

const int kEinsaetze = BenchMenge(10000);
constexpr int kJahr = 2093; // the benchmark's own year, apart from every other benchmark's rows

QString Bedingung()
{
  static const QString where = [] {
    TMahnungAuswahl auswahl;
    auswahl.FilmID = BenchFilm(
        970093, QStringLiteral("Bench Mahnung"),
        [](int film) {
          BenchEinsaetze(film, kEinsaetze,
                         QStringLiteral("TBNr, TBWoche, TBJahr, FirmaID, TerminVon, TerminBis, Abrechnungstermin, "
                                        "Zahlungstermin, LMSatz"),
                         QStringLiteral("700000 + g, 1, %1, 1, current_date - 90 + g % 60, current_date - 84 + g % 60, "
                                        "current_date - 70 + g % 60, current_date - 60 + g % 50, 0.4")
                             .arg(kJahr));
          // every second one settled with an open remainder; the settlement's own triggers are not the
          // subject
          ExecSQLCommand(QStringLiteral("SET LOCAL session_replication_role = replica"));
          ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID) SELECT EinsatzID FROM Einsatz WHERE FilmID "
                                        "= ? AND TBNr % 2 = 0"),
                         {film});
          ExecSQLCommand(QStringLiteral("INSERT INTO EinsatzBerechnet (EinsatzID, Rechnungsbetrag, Zahlung, "
                                        "Restbetrag) SELECT EinsatzID, 500.00, 100.00, 400.00 FROM Einsatz WHERE "
                                        "FilmID = ? AND TBNr % 2 = 0 ON CONFLICT (EinsatzID) DO UPDATE SET "
                                        "Rechnungsbetrag = 500.00, Zahlung = 100.00, Restbetrag = 400.00"),
                         {film});
        },
        {"Einsatz", "Buchung", "EinsatzBerechnet"});
    return BuildMahnungSQL(auswahl);
  }();
  return where;
}

void MahnungTabelle(benchmark::State& state)
{
  const QString where = Bedingung();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    TTempTableData::Instance().CreateMahnungTempTable(where, QDate::currentDate(), false);
    ReportIterationTime(state, start);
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
    const int zeilen = BenchZeilen(query);
    ReportIterationTime(state, start);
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
