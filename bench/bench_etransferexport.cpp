// The booking file of 50,000 engagements (the first of the benchmark database, whatever their
// weeks), written by CreateETransfer to a file, against the least the same rows cost: the same
// SELECT as COPY ... TO STDOUT, every byte of it read by the client. The file may take at most three
// times as long.

#include "BenchDatabase.h"

#include "framework/db/noxGlobalsUnit.h"
#include "settlement/engine/ETransferExportUnit.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <libpq-fe.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kEinsaetze = 50000;

// Sorting by the key before the limit makes the choice repeatable, so both benchmarks read the
// same engagements.
QString Bedingung()
{
  return QStringLiteral(" WHERE EinsatzID IN (SELECT EinsatzID FROM Einsatz ORDER BY EinsatzID LIMIT %1)")
      .arg(kEinsaetze);
}

void CopyToStdout(benchmark::State& state)
{
  // An unset or non-numeric port variable reads as 0, which selects 5432.
  const QByteArray info = QStringLiteral("host='%1' port=%2 dbname='%3' user=postgres")
                              .arg(qEnvironmentVariable("MIRANDOL_BENCH_PGHOST"))
                              .arg(qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT")
                                       ? qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT")
                                       : 5432)
                              .arg(qEnvironmentVariable("MIRANDOL_BENCH_DATABASE", QStringLiteral("mirandol_bench")))
                              .toUtf8();
  // PQconnectdb hands back an object even for a failed connection, and that too must go through
  // PQfinish; the unique_ptr sees to it on each return.
  const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(info.constData()), &PQfinish);
  if (PQstatus(conn.get()) != CONNECTION_OK) {
    state.SkipWithError("keine Verbindung");
    return;
  }
  PQclear(PQexec(conn.get(), "SET search_path = public, dbo"));
  const QByteArray copy =
      (QStringLiteral("COPY (") + ETransferSelect(Bedingung()) + QStringLiteral(") TO STDOUT")).toUtf8();
  qint64 bytes = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // For COPY ... TO STDOUT, PQexec returns once the server starts the copy. The rows are still
    // to be fetched, so the clock runs on through both loops below.
    PGresult* begonnen = PQexec(conn.get(), copy.constData());
    const bool ok = PQresultStatus(begonnen) == PGRES_COPY_OUT;
    PQclear(begonnen);
    if (!ok) {
      state.SkipWithError(PQerrorMessage(conn.get()));
      return;
    }
    char* buffer = nullptr;
    int length = 0;
    // With 0 as last argument the call waits for a row and returns its length; -1 (end) and -2
    // (error) both end the loop. libpq allocates each buffer, so each is freed here.
    while ((length = PQgetCopyData(conn.get(), &buffer, 0)) > 0) {
      bytes += length;
      PQfreemem(buffer);
    }
    // The connection leaves the copy only when PQgetResult has returned null, and the next
    // repetition opens its own COPY afresh.
    while (PGresult* rest = PQgetResult(conn.get()))
      PQclear(rest);
    ReportIterationTime(state, start);
  }
  benchmark::DoNotOptimize(bytes);
}

void BookingFile(benchmark::State& state)
{
  QTemporaryDir ordner;
  const QString datei = ordner.filePath(QStringLiteral("buchungen.xml"));
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    QString liste;
    if (!CreateETransfer(*noxGlobals, Bedingung(), datei, liste))
      state.SkipWithError("keine Buchungsdatei");
    ReportIterationTime(state, start);
  }
  // Read before ordner goes out of scope, as its destructor removes the directory and the file.
  state.counters["Bytes"] = double(QFile(datei).size());
}

} // namespace

// With manual time the library uses the duration reported inside the loop, not its own clock.
BENCHMARK(CopyToStdout)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BookingFile)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  return RunBenchmarks(argc, argv, {{"BookingFile", "CopyToStdout", 3.0, true}});
}
