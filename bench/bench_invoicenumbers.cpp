// Invoice numbers: 1,000 numbers allocated one after another through the shell's routines
// (proposal, then number, engagement and invoice job in one transaction), and 1,000 numbers
// allocated by four workstations at once, each on its own connection, with the program's statements
// under the range lock. Both print the time per number; the concurrent runs also check that no
// number was handed out twice.
//
// Their baselines do the same writes by hand, the best way a client can: per number one
// transaction that takes the range's lock, gives the engagement the next number of the range (the
// highest plus one: the benchmark's range has no cancelled and no missing numbers), its document
// date and the state of an unprinted invoice, and queues the invoice job with the cinema's dispatch
// kind, each statement prepared once and run by its name with its values bound. The tables'
// triggers run for them as for the program (the engagement's history, the invoice state, the
// journal at commit): they are the database's, and no client writes these rows without them. The
// in-sequence baseline runs on one connection, the concurrent one on four, which wait for each
// other's lock as the program's workstations do. A number may take at most three times as long.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/RechnungsnummerUnit.h"

#include <QtCore/QDate>
#include <QtSql/QSqlQuery>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kNumbers = 1000;
constexpr int kSessions = 4;
constexpr int kTBNr = 990000; // booking numbers of the benchmark's own engagements
const QDate kBeleg(2099, 6, 1);

// Engagements of the benchmark, one per number, removed again afterwards.
class TBenchEinsatz
{
public:
  TBenchEinsatz()
  {
    Remove();
    ExecSQLCommand(
        QStringLiteral(
            "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis) "
            "SELECT ? + g, 1, 2099, (SELECT min(FilmID) FROM Film), h.TheaterID, h.HausID, t.BetreiberID, "
            "'2099-05-07', '2099-05-13' FROM generate_series(1, ?) g, "
            "(SELECT HausID, TheaterID FROM Haus ORDER BY HausID LIMIT 1) h JOIN Theater t ON t.TheaterID = h.TheaterID"),
        {kTBNr, kNumbers});
    QSqlQuery keys = noxGlobals->Run(
        QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBJahr = 2099 AND TBNr > ? ORDER BY TBNr"), {kTBNr});
    while (keys.next())
      Keys.append(keys.value(0).toInt());
  }
  ~TBenchEinsatz() { Remove(); }
  TBenchEinsatz(const TBenchEinsatz&) = delete;
  TBenchEinsatz& operator=(const TBenchEinsatz&) = delete;

  // Numbers given twice among the engagements.
  static int Doppelt()
  {
    return ExecSQL(
        QStringLiteral(
            "SELECT count(*) - count(DISTINCT Rechnungsnummer) FROM Einsatz WHERE TBJahr = 2099 AND TBNr > ?"),
        {kTBNr});
  }

  QList<int> Keys;

private:
  static void Remove()
  {
    const QString mine = QStringLiteral("(SELECT EinsatzID FROM Einsatz WHERE TBJahr = 2099 AND TBNr > %1)").arg(kTBNr);
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE Art <> 10 AND EinsatzID IN ") + mine);
    ExecSQLCommand(QStringLiteral("DELETE FROM EinsatzBerechnet WHERE EinsatzID IN ") + mine);
    ExecSQLCommand(QStringLiteral("DELETE FROM Einsatz WHERE TBJahr = 2099 AND TBNr > ?"), {kTBNr});
  }
};

// The time of the numbers alone, without setting up and removing the engagements.
void ReportTime(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  const double seconds = ReportIterationTime(state, start);
  state.counters["us_pro_Nummer"] = seconds * 1e6 / kNumbers;
}

// Statements prepared on a libpq connection under names of their own, run by those names with
// their values bound; removed from the connection again at the end.
struct TStatement
{
  const char* Name;
  const char* Sql;
};
using TStatements = std::vector<TStatement>;

class TPrepared
{
public:
  TPrepared(PGconn* conn, const TStatements& statements) : fConn(conn)
  {
    for (const TStatement& statement : statements) {
      if (Check(PQprepare(fConn, statement.Name, statement.Sql, 0, nullptr)) < 0)
        return;
      fNames.push_back(statement.Name);
    }
  }
  ~TPrepared()
  {
    for (const QByteArray& name : fNames)
      PQclear(PQexec(fConn, QByteArray("DEALLOCATE " + name).constData()));
  }
  TPrepared(const TPrepared&) = delete;
  TPrepared& operator=(const TPrepared&) = delete;

  // Every statement was prepared and none has failed since.
  bool Ok() const { return fFailures == 0; }

  // Runs a prepared statement with its values; its first row's values, empty when it gave none,
  // or when it failed (counted).
  std::vector<QByteArray> Run(const char* name, std::initializer_list<QByteArray> values = {})
  {
    std::vector<const char*> params;
    for (const QByteArray& value : values)
      params.push_back(value.constData());
    std::vector<QByteArray> row;
    Check(PQexecPrepared(fConn, name, int(params.size()), params.data(), nullptr, nullptr, 0), &row);
    return row;
  }
  void Exec(const char* sql) { Check(PQexec(fConn, sql)); }

private:
  int Check(PGresult* raw, std::vector<QByteArray>* row = nullptr)
  {
    const std::unique_ptr<PGresult, decltype(&PQclear)> result(raw, &PQclear);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      ++fFailures;
      return -1;
    }
    if (row && PQntuples(result.get()) > 0)
      for (int column = 0; column < PQnfields(result.get()); ++column)
        row->emplace_back(PQgetvalue(result.get(), 0, column));
    return 0;
  }

  PGconn* fConn;
  std::vector<QByteArray> fNames;
  int fFailures = 0;
};

const QByteArray kBelegText = kBeleg.toString(Qt::ISODate).toLatin1();

// The hand-written statements of one number. The lock is its own statement, so that the number is
// read with a snapshot taken under it.
const TStatements kHandWritten = {
    {"bench_sperren", "SELECT pg_advisory_xact_lock(2125, fnRechnungsnummerSchluessel($1::date, NULL))"},
    {"bench_nummer",
     "UPDATE Einsatz e SET Belegdatum = $2::date, ReStatus = 1, ReTBDruckID = nextval('tbdruck_tbdruckid_seq'), "
     "Rechnungsnummer = (SELECT COALESCE(max(t.Rechnungsnummer), 0) + 1 FROM TBDruck t WHERE t.Art IN (8, 9, 11) "
     "AND extract(year FROM t.Belegdatum)::integer = extract(year FROM $2::date)::integer) "
     "FROM Theater h WHERE e.EinsatzID = $1 AND h.TheaterID = e.TheaterID RETURNING e.ReTBDruckID, h.TBVersandart"},
    {"bench_job", "INSERT INTO TBDruck (TBDruckID, EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, Old) "
                  "VALUES ($1, $2, 0, 1, 8, $3, 0)"}};

// One number by hand, in a transaction of its own; false when the engagement got none.
bool HandWrittenNumber(TPrepared& statements, int einsatzID)
{
  const QByteArray einsatz = QByteArray::number(einsatzID);
  statements.Exec("BEGIN");
  statements.Run("bench_sperren", {kBelegText});
  const std::vector<QByteArray> job = statements.Run("bench_nummer", {einsatz, kBelegText});
  if (job.size() == 2)
    statements.Run("bench_job", {job[0], einsatz, job[1]});
  statements.Exec("COMMIT");
  return job.size() == 2;
}

void BareInvoiceWrites(benchmark::State& state)
{
  for (auto _ : state) {
    TBenchEinsatz einsaetze;
    TPrepared statements(noxGlobals->PgConnection(), kHandWritten);
    bool numbered = true;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kNumbers && numbered; ++i)
      numbered = HandWrittenNumber(statements, einsaetze.Keys[i]);
    ReportTime(state, start);
    if (!numbered || !statements.Ok() || TBenchEinsatz::Doppelt() != 0)
      state.SkipWithError("Anweisung fehlgeschlagen oder Nummer doppelt vergeben");
  }
}

void InvoiceNumbersInSequence(benchmark::State& state)
{
  for (auto _ : state) {
    TBenchEinsatz einsaetze;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kNumbers; ++i) {
      const int nummer = GetNextRechnungsnummer(1, kBeleg);
      if (!SetRechnungsnummer(noxDruckart::Rechnung, einsaetze.Keys[i], nummer, kBeleg))
        state.SkipWithError("Rechnungsnummer nicht gespeichert");
    }
    ReportTime(state, start);
  }
}

// The program's own statements of one number, as the settlement window runs them when it holds the
// range: proposal and storing in one transaction, each one round trip with its values bound, run by
// the name they were prepared under (as the session's SQL helpers send a statement they send over
// and over).
const TStatements kProgram = {
    {"vorschlag", "SELECT fnNextRechnungsnummer($1::date, NULL)"},
    {"speichern", "SELECT fnRechnungSpeichern($1::integer, $2::integer, $3::date, false, 8)"}};

void ProgramNumber(TPrepared& statements, int einsatzID, std::atomic<int>& failures)
{
  statements.Exec("BEGIN");
  const std::vector<QByteArray> nummer = statements.Run("vorschlag", {kBelegText});
  if (nummer.size() != 1
      || statements.Run("speichern", {QByteArray::number(einsatzID), nummer[0], kBelegText})
             != std::vector<QByteArray>{"0"})
    ++failures;
  statements.Exec("COMMIT");
}

using TNumber = std::function<void(TPrepared&, int einsatzID, std::atomic<int>& failures)>;

// One workstation of a concurrent run on its own connection, taking the next engagement until all
// have their number. It arrives at `connected` once its connection is up (or failed), so that the
// clock starts with every workstation ready, as the in-sequence cases' session is.
void Workstation(const TStatements& prepare, const TNumber& number, const QList<int>& keys, std::atomic<int>& next,
                 std::atomic<int>& failures, std::latch& connected)
{
  const QByteArray info = QStringLiteral("host='%1' port=%2 dbname='%3' user=postgres")
                              .arg(qEnvironmentVariable("MIRANDOL_BENCH_PGHOST"))
                              .arg(qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT")
                                       ? qEnvironmentVariableIntValue("MIRANDOL_BENCH_PGPORT")
                                       : 5432)
                              .arg(qEnvironmentVariable("MIRANDOL_BENCH_DATABASE", QStringLiteral("mirandol_bench")))
                              .toUtf8();
  const std::unique_ptr<PGconn, decltype(&PQfinish)> conn(PQconnectdb(info.constData()), &PQfinish);
  const bool ok = PQstatus(conn.get()) == CONNECTION_OK;
  std::unique_ptr<TPrepared> statements;
  if (ok)
    statements = std::make_unique<TPrepared>(conn.get(), prepare);
  connected.arrive_and_wait();
  if (!ok || !statements->Ok()) {
    ++failures;
    return;
  }
  for (int i = next++; i < kNumbers; i = next++)
    number(*statements, keys[i], failures);
  if (!statements->Ok())
    ++failures;
}

// 1,000 numbers from four workstations at once; checks that none was given twice.
void FromFourSessions(benchmark::State& state, const TStatements& prepare, const TNumber& number)
{
  for (auto _ : state) {
    TBenchEinsatz einsaetze;
    std::atomic<int> next{0};
    std::atomic<int> failures{0};
    std::latch connected(kSessions + 1);
    std::vector<std::thread> sessions;
    for (int s = 0; s < kSessions; ++s)
      sessions.emplace_back(Workstation, std::cref(prepare), std::cref(number), std::cref(einsaetze.Keys),
                            std::ref(next), std::ref(failures), std::ref(connected));
    connected.arrive_and_wait();
    const auto start = std::chrono::steady_clock::now();
    for (std::thread& t : sessions)
      t.join();
    ReportTime(state, start);
    const int doppelt = TBenchEinsatz::Doppelt();
    state.counters["doppelt"] = doppelt;
    state.counters["Fehler"] = failures.load();
    if (failures > 0 || doppelt != 0)
      state.SkipWithError("Nummern doppelt vergeben oder Anweisungen fehlgeschlagen");
  }
}

void BareInvoiceWritesFromFourSessions(benchmark::State& state)
{
  FromFourSessions(state, kHandWritten, [](TPrepared& statements, int einsatzID, std::atomic<int>& failures) {
    if (!HandWrittenNumber(statements, einsatzID))
      ++failures;
  });
}

void InvoiceNumbersFromFourSessions(benchmark::State& state)
{
  FromFourSessions(state, kProgram, ProgramNumber);
}

} // namespace

// Each case runs several times, interleaved with the others, and the medians are compared: the
// time of a commit on a shared machine varies more than the cases differ.
BENCHMARK(BareInvoiceWrites)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(InvoiceNumbersInSequence)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BareInvoiceWritesFromFourSessions)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(InvoiceNumbersFromFourSessions)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  // the time lies on the server: wall-clock times are compared
  return RunBenchmarks(argc, argv,
                       {{"InvoiceNumbersInSequence", "BareInvoiceWrites", 3.0, true},
                        {"InvoiceNumbersFromFourSessions", "BareInvoiceWritesFromFourSessions", 3.0, true},
                        // what the four workstations' waiting for each other's lock adds, as a figure
                        {"InvoiceNumbersFromFourSessions", "BareInvoiceWrites", 0, true}});
}
