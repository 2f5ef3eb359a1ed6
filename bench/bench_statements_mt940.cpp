// The MT940 reader on a generated statement file of 100,000 lines against reading the same file
// line by line into texts: the reader may cost at most 5 times the bare read.

#include "BenchDatabase.h"
#include "payments/engine/KontoauszugUnit.h"

#include <benchmark/benchmark.h>

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextStream>

namespace {

constexpr int kLines = 100000;

// Statements of 20 entries each, every entry a :61: line and a :86: line continued on a second
// line, until the file has 100,000 lines.
const QString& StatementFile()
{
  static QTemporaryDir folder;
  static const QString path = [] {
    const QString file = folder.filePath(QStringLiteral("umsaetze.sta"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
      std::abort();
    QTextStream stream(&out);
    int lines = 0;
    for (int statement = 0; lines < kLines; ++statement) {
      stream << ":20:STARTUMS" << statement << "\r\n:25:12345678/1234567890\r\n:28C:" << statement
             << "/1\r\n:60F:C230101EUR1000,00\r\n";
      lines += 4;
      qint64 closingCents = 100000; // the statement must add up: opening balance plus its credits
      for (int entry = 0; entry < 20 && lines < kLines - 2; ++entry) {
        stream << ":61:2312290102CR" << (entry + 1) * 17 << ",5" << entry % 10 << "NTRFNONREF//" << entry
               << "\r\n:86:166?00GUTSCHRIFT?20EREF+" << statement << '-' << entry
               << "?21SVWZ+RE 4711 TB 12-34?22Miete für März\r\n?30BANKDEFF?31DE02120300000000202051?32Müller "
                  "Straße GmbH\r\n";
        lines += 3;
        closingCents += (entry + 1) * 1700 + 50 + entry % 10;
      }
      stream << ":62F:C230102EUR" << closingCents / 100 << ','
             << QString::number(closingCents % 100).rightJustified(2, u'0') << "\r\n-\r\n";
      lines += 2;
    }
    return file;
  }();
  return path;
}

void MT940Reader(benchmark::State& state)
{
  const QString& path = StatementFile();
  for (auto _ : state) {
    TKontoauszug auszug;
    if (!auszug.ImportMT940File(path))
      state.SkipWithError("the file was refused");
    benchmark::DoNotOptimize(auszug.EntryCountIn);
  }
}

void ReadLinesBaseline(benchmark::State& state)
{
  const QString& path = StatementFile();
  for (auto _ : state) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
      state.SkipWithError("the file cannot be read");
    QStringList lines;
    while (!file.atEnd())
      lines.append(QString::fromUtf8(file.readLine()).chopped(2));
    benchmark::DoNotOptimize(lines.size());
  }
}

} // namespace

BENCHMARK(MT940Reader)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(ReadLinesBaseline)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
