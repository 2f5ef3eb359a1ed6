// The dispatch lists and the VPF export over the busiest play week of the bench data (before 2090,
// where other benchmarks put rows of their own for a while).
// - The depot list of the dispatch-list dialog (qryVersandliste for the week's condition) and the
//   rows of the dispatch-list view, each against a plain fetch of the same engagement rows by their
//   play-week key, at most twice its time. Most of the view's time is the planning of its joins:
//   its rows are measured as a user's second look finds the session, after one untimed run that
//   has loaded the catalog entries and statistics that planning reads.
// - The VPF collection into tmp_vpfexport as the program runs it, against the very statements it
//   sends (qryVPFListe with the show-kind names and the export's order, into the same temporary
//   table, in one transaction) run bare through libpq on the same connection, at most 1.3 times
//   its time: the goal measures the program's way of running the collection, not the view.
//   For the VPF export every film of the week reports to one VPF company; those rows are added
//   for the run and removed again.

#include "BenchDatabase.h"

#include "engagements/VPFListeFilterDialog.h"
#include "engagements/VersandlisteDruckenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxPgResult.h"
#include "framework/db/noxSqlMonitor.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <libpq-fe.h>

#include <cstdlib>
#include <memory>
#include <vector>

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
  // the user's first look, not measured
  AlleLesen(noxGlobals->Run(sql));
  for (auto _ : state)
    benchmark::DoNotOptimize(AlleLesen(noxGlobals->Run(sql)));
}

QString VPFWhere()
{
  return QStringLiteral(" WHERE play_week = ") + SQLDate(Woche()) + QStringLiteral(" AND vpf_booking_scheme <> 7");
}

// A statement the session sent, in the form libpq takes it: "$n" markers and the values as text.
struct TGesendet
{
  QByteArray Sql;
  std::vector<QByteArray> Werte;
};

// What the collection sends, as the session sends it, recorded once by the SQL monitor's hook; the
// count that closes the routine is left out, since libpq reports the rows of CREATE TABLE AS itself.
std::vector<TGesendet> VPFAnweisungen(const QDateTime& stempel)
{
  std::vector<TGesendet> gesendet;
  TnoxSqlMonitor::Install([&gesendet](const QString& sql, const QVariantList& params) {
    if (sql.trimmed().startsWith(QStringLiteral("SELECT"), Qt::CaseInsensitive))
      return;
    TGesendet anweisung{TnoxPgResult::NumberedPlaceholders(sql).toUtf8(), {}};
    for (const QVariant& wert : params)
      anweisung.Werte.push_back(wert.metaType().id() == QMetaType::QDateTime
                                    ? wert.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8()
                                    : wert.toString().toUtf8());
    gesendet.push_back(std::move(anweisung));
  });
  try {
    VPFExportTabelleAnlegen(stempel, VPFWhere());
  } catch (...) {
    TnoxSqlMonitor::Uninstall();
    throw;
  }
  TnoxSqlMonitor::Uninstall();
  return gesendet;
}

// Runs the recorded statements through libpq on the session's connection; the rows the table got,
// or -1 when a statement failed.
int VPFBare(const std::vector<TGesendet>& anweisungen)
{
  int zeilen = -1;
  for (const TGesendet& anweisung : anweisungen) {
    std::vector<const char*> werte;
    for (const QByteArray& wert : anweisung.Werte)
      werte.push_back(wert.constData());
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(
        PQexecParams(noxGlobals->PgConnection(), anweisung.Sql.constData(), static_cast<int>(werte.size()), nullptr,
                     werte.data(), nullptr, nullptr, 0),
        &PQclear);
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
      PQclear(PQexec(noxGlobals->PgConnection(), "ROLLBACK"));
      return -1;
    }
    if (anweisung.Sql.startsWith("CREATE"))
      zeilen = std::atoi(PQcmdTuples(result.get()));
  }
  return zeilen;
}

void VPFExport(benchmark::State& state)
{
  const QString where = VPFWhere();
  const QDateTime stempel = GetServerDateTime(true);
  // outside the measured loop: the company rows are added and removed for each repetition
  const TBenchVPF vpf;
  // one untimed run first, as the bare statements get
  int zeilen = VPFExportTabelleAnlegen(stempel, where);
  for (auto _ : state)
    zeilen = VPFExportTabelleAnlegen(stempel, where);
  state.counters["Zeilen"] = zeilen;
}

void VPFExportBare(benchmark::State& state)
{
  const QDateTime stempel = GetServerDateTime(true);
  const TBenchVPF vpf;
  const int erwartet = VPFExportTabelleAnlegen(stempel, VPFWhere());
  const std::vector<TGesendet> anweisungen = VPFAnweisungen(stempel);
  if (erwartet <= 0 || VPFBare(anweisungen) != erwartet) {
    state.SkipWithError("the bare VPF statements failed or collected other rows than the program");
    return;
  }
  int zeilen = 0;
  for (auto _ : state)
    zeilen = VPFBare(anweisungen);
  state.counters["Zeilen"] = zeilen;
}

} // namespace

BENCHMARK(PlainFetch)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DepotListe)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VersandlisteZeilen)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VPFExport)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VPFExportBare)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv,
                       {{"DepotListe", "PlainFetch", 2.0, true},
                        {"VersandlisteZeilen", "PlainFetch", 2.0, true},
                        {"VPFExport", "VPFExportBare", 1.3, true}});
}
