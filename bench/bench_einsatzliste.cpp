// The engagement window's list over the filled database (300,000 engagements): the first paint of
// all rows, and a filter to one play week and to one film with its rows, the row change and the
// sums, each against the floor of a first paint (at most 1.5 times): a plain fetch of what the
// window reads before that paint (the first page of the list in its order, and the sums statement
// for a list that fits on that page) and one paint of the same window, its list empty. A longer list is counted and summed after its first paint; that step, with the paint after
// it, is timed apart (counter Zaehlen_ms, mean per iteration): it grows with the list.

#include "BenchDatabase.h"

#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"

#include <QtCore/QCoreApplication>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

#include <chrono>
#include <functional>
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

std::unique_ptr<TEinsatzForm> NeuesFenster();

// The windows the cases share, made once (the library calls a case anew for every repetition and
// every probe of its iteration count, and each call made its windows anew, outside the time): the
// one the cases open their lists in, each iteration replacing the list before, and one that is
// never filled, for the floor's paint of an empty list.
struct TFenster
{
  std::unique_ptr<TEinsatzForm> Liste = NeuesFenster();
  std::unique_ptr<TEinsatzForm> Leer = NeuesFenster();
};

// Every value of the first page's rows read once, then the sums when the page holds the whole list;
// and the window painted once.
void PlainFetch(benchmark::State& state, const QString& condition, const QString& order)
{
  TEinsatzForm* form = BenchGemeinsam<TFenster>().Leer.get();
  const QString select = QStringLiteral("SELECT ") + EinsatzListenFelder().join(QStringLiteral(", "))
                         + QStringLiteral(" FROM qryEinsatz ");
  const QString seite = QStringLiteral(", EinsatzID LIMIT ") + QString::number(TEinsatzListeModel::kSeitenGroesse + 1);
  int rows = 0;
  for (auto _ : state) {
    QSqlQuery query = noxGlobals->Run(select + condition + order + seite);
    const int columns = query.record().count();
    rows = 0;
    while (query.next()) {
      for (int c = 0; c < columns; ++c)
        benchmark::DoNotOptimize(query.value(c));
      ++rows;
    }
    if (rows <= TEinsatzListeModel::kSeitenGroesse) {
      QSqlQuery sums = noxGlobals->Run(kSummen + condition);
      sums.next();
      benchmark::DoNotOptimize(sums.value(0));
    }
    benchmark::DoNotOptimize(form->grab().width());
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

// The count step of a case as last measured. Before a case's first repetition the library probes its
// iteration count in calls of rising counts and keeps only the last; the counting of all engagements
// takes seconds, so a probe takes the last figure over instead of counting again. The first call
// counts, and so does every repetition after the first (it runs the iteration count of the call
// before it): one figure for each repetition, as before.
struct TZaehlung
{
  benchmark::IterationCount Iterationen = 0;
  double Ms = -1;
  int Zeilen = 0;
};

// Opening the list by `oeffnen` up to its first paint; then, in the first iteration only and outside
// the case's time, the count and sums its paint asks for, and the paint after them (the later
// iterations open the list anew before its count would come).
void FensterFall(benchmark::State& state, TZaehlung& zaehlung, const std::function<bool(TEinsatzForm&)>& oeffnen)
{
  TEinsatzForm* form = BenchGemeinsam<TFenster>().Liste.get();
  const bool zaehlen = zaehlung.Ms < 0 || state.max_iterations == zaehlung.Iterationen;
  zaehlung.Iterationen = state.max_iterations;
  bool gezaehlt = !zaehlen;
  for (auto _ : state) {
    if (!oeffnen(*form))
      state.SkipWithError("the window found no engagements");
    benchmark::DoNotOptimize(form->grab().width());
    if (gezaehlt)
      continue;
    gezaehlt = true;
    state.PauseTiming();
    const auto start = std::chrono::steady_clock::now();
    QCoreApplication::processEvents();
    if (!form->Liste().Gezaehlt())
      state.SkipWithError("the list was not counted after its paint");
    benchmark::DoNotOptimize(form->grab().width());
    zaehlung.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    zaehlung.Zeilen = form->Liste().Count();
    state.ResumeTiming();
  }
  state.counters["Zeilen"] = zaehlung.Zeilen;
  state.counters["Zaehlen_ms"] = zaehlung.Ms;
}

void PlainAlle(benchmark::State& state)
{
  PlainFetch(state, QString(), kEinsatzSortTermin);
}

// Every engagement with the sums, and the first paint of the window.
void WindowAlle(benchmark::State& state)
{
  static TZaehlung zaehlung;
  FensterFall(state, zaehlung,
              [](TEinsatzForm& form) { return form.FilterAusSQLWhere(QString(), 0, kEinsatzSortTermin); });
}

void PlainSpielwoche(benchmark::State& state)
{
  PlainFetch(state, EinsatzKriterienBedingung(WochenKriterien()), kEinsatzSortTermin);
}

void WindowSpielwoche(benchmark::State& state)
{
  const TEinsatzKriterien k = WochenKriterien();
  static TZaehlung zaehlung;
  FensterFall(state, zaehlung, [&k](TEinsatzForm& form) { return form.DatensaetzeFiltern(k); });
}

void PlainFilm(benchmark::State& state)
{
  PlainFetch(state, EinsatzKriterienBedingung(FilmKriterien()), kEinsatzSortTermin);
}

void WindowFilm(benchmark::State& state)
{
  const TEinsatzKriterien k = FilmKriterien();
  static TZaehlung zaehlung;
  FensterFall(state, zaehlung, [&k](TEinsatzForm& form) { return form.DatensaetzeFiltern(k); });
}

} // namespace

BENCHMARK(PlainAlle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(WindowAlle)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0)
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
