// The ratio report checked on itself, without a database: a short case and a long one whose times
// stand ten to one for certain (two budgets, spent in CPU time and given as manual times, so that
// neither a loaded machine nor the scheduler can turn the ratio round), a case that stops with
// an error, and the ratios between them chosen by the first argument. bench/check-selftest runs each
// choice and reads the exit status and the printed lines.
//   bench_selftest verfehlt|erreicht|fehlt|fehler [BENCHMARK-ARGS...]

#include "BenchDatabase.h"

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

void Kurz(benchmark::State& state)
{
  BenchBudget(state, std::chrono::microseconds(50));
}

void Lang(benchmark::State& state)
{
  BenchBudget(state, std::chrono::microseconds(500));
}

void Abbruch(benchmark::State& state)
{
  for (auto _ : state)
    state.SkipWithError("abgebrochen");
}

} // namespace

BENCHMARK(Kurz)->Iterations(10)->UseManualTime();
BENCHMARK(Lang)->Iterations(10)->Repetitions(3)->ReportAggregatesOnly(true)->UseManualTime();
BENCHMARK(Abbruch)->Iterations(1);

int main(int argc, char** argv)
{
  const std::map<std::string, std::vector<TBenchRatio>> choices = {
      // ten times the baseline against a goal of once, in CPU and in wall-clock time
      {"verfehlt", {{"Lang", "Kurz", 1.0}, {"Lang", "Kurz", 1.0, true}}},
      // a tenth of the baseline; a figure without a goal is not counted
      {"erreicht", {{"Kurz", "Lang", 1.0}, {"Kurz", "Lang", 1.0, true}, {"Lang", "Kurz", 0}}},
      // a baseline no case measures
      {"fehlt", {{"Kurz", "Unbekannt", 1000.0}}},
      // a measured case that stopped with an error
      {"fehler", {{"Abbruch", "Kurz", 1000.0}}},
  };
  const auto choice = argc > 1 ? choices.find(argv[1]) : choices.end();
  if (choice == choices.end()) {
    std::fprintf(stderr, "Aufruf: bench_selftest verfehlt|erreicht|fehlt|fehler [BENCHMARK-ARGUMENTE...]\n");
    return 2;
  }
  argv[1] = argv[0];
  return RunBenchmarks(argc - 1, argv + 1, choice->second, TBenchSessionKind::OwnConnection);
}
