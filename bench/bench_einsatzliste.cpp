// The engagement window's list over the filled database (300,000 engagements): the first paint of
// all rows, and a filter to one play week and to one film with its rows, the row change and the
// sums, each against a plain fetch of the same rows plus the same sums statement (at most 1.5
// times). The window keeps
// every row compactly and paints only the panels that show, so it must cost little beyond reading.

#include "BenchDatabase.h"

#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "framework/db/noxFunctions.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <memory>

namespace {

const QString kSummen = QStringLiteral(
    " SELECT COUNT(EinsatzID) AS Anzahl,  SUM(Besucher) AS Besucher, SUM(Kasse) AS Kasse,  SUM(Filmmiete) AS "
    "Filmmiete, SUM(Nebenkosten) Nebenkosten,  SUM(Zahlung) Zahlung, SUM(Restbetrag) AS Restbetrag  FROM qryEinsatz ");

QString Spielwoche()
{
  static const QString woche =
      ExecSQLString(QStringLiteral("SELECT SW::date::text FROM Einsatz GROUP BY SW ORDER BY count(*) DESC LIMIT 1"));
  return QStringLiteral("Spielwoche = DATE '") + woche + QLatin1Char('\'');
}

int Film()
{
  static const int film =
      ExecSQLInt(QStringLiteral("SELECT FilmID FROM Einsatz GROUP BY FilmID ORDER BY count(*) DESC LIMIT 1"));
  return film;
}

TEinsatzKriterien WochenKriterien()
{
  TEinsatzKriterien k;
  k.Spielwoche = Spielwoche();
  return k;
}

TEinsatzKriterien FilmKriterien()
{
  TEinsatzKriterien k;
  k.FilmID = Film();
  return k;
}

// Every value of every row read once, then the sums.
void PlainFetch(benchmark::State& state, const QString& condition, const QString& order)
{
  const QString select = QStringLiteral("SELECT ") + EinsatzListenFelder().join(QStringLiteral(", "))
                         + QStringLiteral(" FROM qryEinsatz ");
  int rows = 0;
  for (auto _ : state) {
    QSqlQuery query = noxGlobals->Run(select + condition + order);
    const int columns = query.record().count();
    rows = 0;
    while (query.next()) {
      for (int c = 0; c < columns; ++c)
        benchmark::DoNotOptimize(query.value(c));
      ++rows;
    }
    QSqlQuery sums = noxGlobals->Run(kSummen + condition);
    sums.next();
    benchmark::DoNotOptimize(sums.value(0));
  }
  state.counters["Zeilen"] = rows;
}

std::unique_ptr<TEinsatzForm> NeuesFenster()
{
  auto form = std::make_unique<TEinsatzForm>();
  form->resize(1200, 740);
  form->show();
  return form;
}

void PlainAlle(benchmark::State& state)
{
  PlainFetch(state, QString(), kEinsatzSortTermin);
}

// Every engagement with the sums, and the first paint of the window.
void WindowAlle(benchmark::State& state)
{
  auto form = NeuesFenster();
  for (auto _ : state) {
    form->FilterAusSQLWhere(QString(), 0, kEinsatzSortTermin);
    benchmark::DoNotOptimize(form->grab().width());
  }
  state.counters["Zeilen"] = form->Liste().Count();
}

void PlainSpielwoche(benchmark::State& state)
{
  PlainFetch(state, EinsatzKriterienBedingung(WochenKriterien()), kEinsatzSortTermin);
}

void WindowSpielwoche(benchmark::State& state)
{
  auto form = NeuesFenster();
  const TEinsatzKriterien k = WochenKriterien();
  for (auto _ : state) {
    benchmark::DoNotOptimize(form->DatensaetzeFiltern(k));
  }
  state.counters["Zeilen"] = form->Liste().Count();
}

void PlainFilm(benchmark::State& state)
{
  PlainFetch(state, EinsatzKriterienBedingung(FilmKriterien()), kEinsatzSortTermin);
}

void WindowFilm(benchmark::State& state)
{
  auto form = NeuesFenster();
  const TEinsatzKriterien k = FilmKriterien();
  for (auto _ : state) {
    benchmark::DoNotOptimize(form->DatensaetzeFiltern(k));
  }
  state.counters["Zeilen"] = form->Liste().Count();
}

} // namespace

BENCHMARK(PlainAlle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(WindowAlle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(PlainSpielwoche)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(WindowSpielwoche)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(PlainFilm)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(WindowFilm)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunWidgetBenchmarks(argc, argv,
                             {{"WindowAlle", "PlainAlle", 1.5, true},
                              {"WindowSpielwoche", "PlainSpielwoche", 1.5, true},
                              {"WindowFilm", "PlainFilm", 1.5, true}});
}
