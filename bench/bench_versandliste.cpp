// The dispatch lists and the VPF export over the busiest play week of the bench data (before 2090,
// where other benchmarks put rows of their own for a while): the depot
// list of the dispatch-list dialog (qryVersandliste for the week's condition), the rows of the
// dispatch-list view, and the VPF collection into tmp_vpfexport (qryVPFListe with the show-kind
// names). Their baseline is a plain fetch of the same engagement rows by their play-week key. Each
// may cost at most twice the baseline. For the VPF export every film of the week reports to one VPF
// company; those rows are added for the run and removed again.

#include "BenchDatabase.h"

#include "engagements/VPFListeFilterDialog.h"
#include "engagements/VersandlisteDruckenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

QDate Woche()
{
  static const QDate woche =
      ExecSQLDateTime(QStringLiteral("SELECT SW FROM Einsatz WHERE Stornodatum IS NULL AND "
                                     "SW < DATE '2090-01-01' GROUP BY SW ORDER BY count(*) DESC, SW LIMIT 1"))
          .date();
  return woche;
}

// Reads every value of every row, as a list or a report does.
int AlleLesen(QSqlQuery query)
{
  int werte = 0;
  const int spalten = query.record().count();
  while (query.next())
    for (int i = 0; i < spalten; ++i)
      werte += query.value(i).isNull() ? 0 : 1;
  return werte;
}

// The week's films report to one VPF company during the run.
class TBenchVPF
{
public:
  TBenchVPF()
  {
    QSqlQuery neu = noxGlobals->Run(
        QStringLiteral(
            "INSERT INTO FilmVPF (FilmID, VPFFirmaID, VPFBookingSchemeID) "
            "SELECT DISTINCT e.FilmID, (SELECT min(VPFFirmaID) FROM VPFFirma WHERE VPFFirmaID > 0), 0 "
            "FROM Einsatz e WHERE e.SW = ? AND NOT EXISTS (SELECT 1 FROM FilmVPF v WHERE v.FilmID = e.FilmID) "
            "RETURNING FilmVPFID"),
        {Woche()});
    while (neu.next())
      fIDs << neu.value(0).toString();
    // the planner sees the company rows as a workstation's server would after its autovacuum
    ExecSQLCommand(QStringLiteral("ANALYZE FilmVPF"));
  }
  ~TBenchVPF()
  {
    if (!fIDs.isEmpty())
      ExecSQLCommand(QStringLiteral("DELETE FROM FilmVPF WHERE FilmVPFID IN (") + fIDs.join(QLatin1Char(','))
                     + QLatin1Char(')'));
    ExecSQLCommand(QStringLiteral("ANALYZE FilmVPF"));
  }
  TBenchVPF(const TBenchVPF&) = delete;
  TBenchVPF& operator=(const TBenchVPF&) = delete;

private:
  QStringList fIDs;
};

TVersandlisteAuswahl Auswahl()
{
  TVersandlisteAuswahl a;
  a.Spielwoche = Woche();
  a.Prolongationen = true;
  return a;
}

void PlainFetch(benchmark::State& state)
{
  for (auto _ : state)
    benchmark::DoNotOptimize(
        AlleLesen(noxGlobals->Run(QStringLiteral("SELECT * FROM Einsatz WHERE SW = ?"), {Woche()})));
}

void DepotListe(benchmark::State& state)
{
  const QString sql = FilmlagerListeSQL(0, VersandlisteSQLWhere(Auswahl()));
  for (auto _ : state)
    benchmark::DoNotOptimize(AlleLesen(noxGlobals->Run(sql)));
}

void VersandlisteZeilen(benchmark::State& state)
{
  const QString sql = QStringLiteral("SELECT * FROM qryVersandliste") + VersandlisteSQLWhere(Auswahl());
  for (auto _ : state)
    benchmark::DoNotOptimize(AlleLesen(noxGlobals->Run(sql)));
}

void VPFExport(benchmark::State& state)
{
  const QString where =
      QStringLiteral(" WHERE play_week = ") + SQLDate(Woche()) + QStringLiteral(" AND vpf_booking_scheme <> 7");
  const QDateTime stempel = GetServerDateTime(true);
  // outside the measured loop: the company rows are added and removed for each repetition
  const TBenchVPF vpf;
  int zeilen = 0;
  for (auto _ : state) {
    zeilen = VPFExportTabelleAnlegen(stempel, where);
    benchmark::DoNotOptimize(AlleLesen(noxGlobals->Run(QStringLiteral("SELECT * FROM tmp_vpfexport"))));
  }
  state.counters["Zeilen"] = zeilen;
}

} // namespace

BENCHMARK(PlainFetch)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DepotListe)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VersandlisteZeilen)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VPFExport)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv,
                       {{"DepotListe", "PlainFetch", 2.0, true},
                        {"VersandlisteZeilen", "PlainFetch", 2.0, true},
                        {"VPFExport", "PlainFetch", 2.0, true}});
}
