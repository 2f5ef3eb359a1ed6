// Bank statements: the MT940 reader against reading the file's lines (bench_statements_mt940.cpp),
// and the writer of table Umsatz against a COPY of the same rows (bench_statements_umsatz.cpp).

#include "BenchDatabase.h"

int main(int argc, char** argv)
{
  // the writer's time lies on the server: its wall-clock times are compared
  return RunWidgetBenchmarks(
      argc, argv, {{"MT940Reader", "ReadLinesBaseline", 5.0}, {"SaveToUmsatzRun", "CopyBaseline", 3.0, true}});
}
