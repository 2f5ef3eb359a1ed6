// The film browser's check for similar titles over 2,000 distinct, realistic titles made here:
// the check (bounded distance with length pruning) against every pair of the same titles run
// through the plain edit distance, which the check must beat by half at least. No database. Both
// sides grow with the pairs; 2,000 titles (two million pairs) keep the pairs' run at seconds and
// the check's far below half of it.

#include "BenchDatabase.h"

#include "framework/util/noxUtilFunctions.h"
#include "masterdata/FilmFormDaten.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace {

constexpr int kTitel = 2000;
constexpr int kDistanz = 3;

// Titles as a distributor's catalogue has them: articles, adjectives and nouns, places, sequels
// and subtitles, so that lengths spread and a few titles lie close together.
QStringList Filmtitel()
{
  const QStringList artikel = {"Der", "Die", "Das", "Ein", "Eine", ""};
  const QStringList adjektive = {"letzte", "große",   "stille", "dunkle", "verlorene", "kleine", "geheime", "wilde",
                                 "neue",   "goldene", "zweite", "ferne",  "blaue",     "alte",   "schöne"};
  const QStringList nomen = {"Sommer", "Stadt",  "Reise",  "Nacht",   "Uhrmacher", "Fluss", "Vorstellung",
                             "Rennen", "Liebe",  "Insel",  "Brücke",  "Erbe",      "Spur",  "Traum",
                             "Winter", "Grenze", "Stimme", "Familie", "Wahrheit",  "Zeit"};
  const QStringList orte = {"", " in Wien", " am Meer", " von Hamburg", " über Berlin", " im Norden", " aus Glas"};
  const QStringList zusaetze = {"", " 2", " - Der Film", ": Die Rückkehr", " (OmU)", " 3D"};
  QSet<QString> gesehen;
  QStringList titel;
  quint32 zufall = 20261212;
  const auto naechste = [&zufall](qsizetype n) {
    zufall = zufall * 1664525u + 1013904223u;
    return static_cast<qsizetype>((zufall >> 8) % static_cast<quint32>(n));
  };
  while (titel.size() < kTitel) {
    QString t = artikel.at(naechste(artikel.size()));
    if (!t.isEmpty())
      t += QLatin1Char(' ');
    if (naechste(2) == 0)
      t += adjektive.at(naechste(adjektive.size())) + QLatin1Char(' ');
    t += nomen.at(naechste(nomen.size())) + orte.at(naechste(orte.size())) + zusaetze.at(naechste(zusaetze.size()));
    t = t.trimmed();
    t[0] = t[0].toUpper();
    if (!gesehen.contains(t)) {
      gesehen.insert(t);
      titel << t;
    }
  }
  return titel;
}

const QStringList& Titel()
{
  static const QStringList titel = Filmtitel();
  return titel;
}

void CheckBounded(benchmark::State& state)
{
  qsizetype zeilen = 0;
  for (auto _ : state) {
    const QStringList treffer = AehnlicheFilmtitel(Titel(), kDistanz);
    zeilen = treffer.size();
    benchmark::DoNotOptimize(zeilen);
  }
  state.counters["Zeilen"] = static_cast<double>(zeilen);
}

void PlainPairs(benchmark::State& state)
{
  qsizetype zeilen = 0;
  for (auto _ : state) {
    QStringList gross;
    for (const QString& t : Titel())
      gross << t.toUpper();
    zeilen = 0;
    for (qsizetype i = 0; i < gross.size(); ++i)
      for (qsizetype j = i + 1; j < gross.size(); ++j)
        if (LevenshteinDistance(gross.at(i), gross.at(j)) <= kDistanz)
          zeilen += 2; // both orders are listed
    benchmark::DoNotOptimize(zeilen);
  }
  state.counters["Zeilen"] = static_cast<double>(zeilen);
}

} // namespace

BENCHMARK(PlainPairs)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(CheckBounded)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  TRatioReporter reporter({{"CheckBounded", "PlainPairs", 0.5}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.AllMet() ? 0 : 1;
}
