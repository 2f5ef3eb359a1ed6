// The invoice register's refresh over a year of 10,000 invoices (half of them printed): tmp_Rechnung
// built for the year, the list read and the window's first paint. Its goal is absolute: at most
// 300 ms of the program's CPU time per refresh (the server's share is not the window's); the
// program's exit code says whether the median of the refreshes met it. For comparison it runs beside a
// plain fetch of every value of the same rows from the view, without a goal of its own: the window
// keeps every row as a record for its panels, which costs the client several times the bare fetch.
// The invoices are made once per database, in a year no other benchmark uses; the window draws no
// drafts at a refresh, so none is rendered.

#include "BenchDatabase.h"

#include "documents/engine/TempTableDataUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "settlement/RechnungFormUnit.h"
#include "settlement/RechnungServices.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

constexpr int kRechnungen = 10000;
constexpr int kJahr = 2095;
constexpr double kZielMs = 300;
const QString kJahrBedingung = QStringLiteral(" WHERE 1=1  AND  Rechnungsjahr = %1").arg(kJahr);

// The program's CPU time of every refresh measured, in milliseconds.
std::vector<double> gAnzeigenMs;

double ProzessCPUms()
{
  timespec jetzt{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &jetzt);
  return double(jetzt.tv_sec) * 1000.0 + double(jetzt.tv_nsec) / 1e6;
}

void Anlegen()
{
  static const bool angelegt = [] {
    if (ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art = 8 AND extract(year FROM Belegdatum) = ?"),
                   {kJahr})
        >= kRechnungen)
      return true;
    TTransactionScope transaction(*noxGlobals);
    ExecSQLCommand(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                       "TerminVon, TerminBis, LMSatz, Rechnungsnummer, Belegdatum) SELECT 600000 + g, 1, %1, "
                       "(SELECT min(FilmID) FROM Film), h.TheaterID, h.HausID, t.BetreiberID, "
                       "DATE '%1-01-05' + g % 300, DATE '%1-01-11' + g % 300, 0.45, g + 1, "
                       "DATE '%1-01-14' + g % 300 FROM generate_series(0, %2) g, (SELECT HausID, TheaterID "
                       "FROM Haus ORDER BY HausID LIMIT 1) h JOIN Theater t ON t.TheaterID = h.TheaterID")
            .arg(kJahr)
            .arg(kRechnungen - 1));
    // the jobs are written as the invoice numbering leaves them, without the triggers row by row
    ExecSQLCommand(QStringLiteral("SET LOCAL session_replication_role = replica"));
    ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, TBVersandart, Datum, VerleihID, "
                                  "Rechnungsnummer, Belegdatum) SELECT e.EinsatzID, 1, 8, 2, CASE WHEN e.TBNr % 2 = 0 "
                                  "THEN e.Belegdatum + time '10:00' END, 1, e.Rechnungsnummer, e.Belegdatum FROM "
                                  "Einsatz e WHERE e.TBJahr = ? AND e.TBNr >= 600000"),
                   {kJahr});
    transaction.Commit();
    ExecSQLCommand(QStringLiteral("ANALYZE TBDruck"));
    ExecSQLCommand(QStringLiteral("ANALYZE Einsatz"));
    return true;
  }();
  (void)angelegt;
}

// Every value of the year's rows, in the register's order.
void PlainFetch(benchmark::State& state)
{
  Anlegen();
  int rows = 0;
  for (auto _ : state) {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT * FROM qryRechnung") + kJahrBedingung + TRechnungForm::kStartOrderBy);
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

// The caches the window reads and the window itself, loaded and made once for all calls of the
// refresh: the library calls the case anew for every repetition and every probe of its iteration
// count, and each call loaded every cached table again, outside the time.
struct TRegister
{
  TRegister() : Caches(*noxGlobals)
  {
    Caches.SetConnection(noxGlobals);
    Caches.Preload(nullptr);
    Caches.FillGlobals();
    RechnungServices().TempTabelleErstellen = [](const QString& where) {
      TTempTableData::Instance().CreateRechnungTempTable(where);
    };
    Fenster = std::make_unique<TRechnungForm>();
    Fenster->resize(1180, 700);
    Fenster->show();
  }
  ~TRegister()
  {
    Fenster.reset();
    RechnungServices() = TRechnungServices();
  }
  TRegister(const TRegister&) = delete;
  TRegister& operator=(const TRegister&) = delete;

  TVirtualTableData Caches;
  std::unique_ptr<TRechnungForm> Fenster;
};

// The refresh of the year and the window's first paint.
void RegisterRefresh(benchmark::State& state)
{
  Anlegen();
  TRechnungForm& form = *BenchGemeinsam<TRegister>().Fenster;
  for (auto _ : state) {
    const double vorher = ProzessCPUms();
    form.fSQLWhere = kJahrBedingung;
    form.Aktualisieren();
    benchmark::DoNotOptimize(form.grab().width());
    gAnzeigenMs.push_back(ProzessCPUms() - vorher);
  }
  state.counters["Zeilen"] = form.Liste().Count();
}

} // namespace

// Both wait on the server for much of their time: their iterations are counted on the wall clock (the
// refresh's goal stays on the program's CPU time, taken apart above).
BENCHMARK(PlainFetch)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(RegisterRefresh)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  const int ergebnis = RunWidgetBenchmarks(argc, argv, {});
  if (gAnzeigenMs.empty())
    return ergebnis;
  // the median of all refreshes: the window's very first paint also loads fonts and styles once
  std::sort(gAnzeigenMs.begin(), gAnzeigenMs.end());
  const double median = gAnzeigenMs[gAnzeigenMs.size() / 2];
  const bool erreicht = median <= kZielMs;
  std::printf("Aktualisierung mit erster Anzeige: Median %.1f ms CPU des Programms über %zu Läufe, höchstens %.1f ms "
              "(Ziel %.0f ms) %s\n",
              median, gAnzeigenMs.size(), gAnzeigenMs.back(), kZielMs, erreicht ? "erreicht" : "VERFEHLT");
  return ergebnis != 0 ? ergebnis : (erreicht ? 0 : 1);
}
