// Bank statements: the MT940 reader against reading the file's lines (bench_statements_mt940.cpp),
// the writer of table Umsatz against a COPY of the same rows (bench_statements_umsatz.cpp), and the
// peak memory of importing 50 MB, valid and random (bench_statements_speicher.cpp).

#include "BenchDatabase.h"
#include "BenchStatements.h"

#include <string_view>

int main(int argc, char** argv)
{
  if (argc == 3 && std::string_view(argv[1]) == kKindArgument)
    return KontoauszugImportImKind(argc, argv);
  // the writer's time lies on the server: its wall-clock times are compared
  return RunWidgetBenchmarks(argc, argv,
                             {{"MT940Reader", "ReadLinesBaseline", 5.0},
                              {"SaveToUmsatzRun", "CopyBaseline", 3.0, true},
                              {"MT940SpeicherMB", "MT940DateiMB", 3.0},
                              {"ZufallSpeicherMB", "Grenze100MB", 1.0},
                              {"ZufallGelesenKB", "Grenze64KB", 1.0}});
}
