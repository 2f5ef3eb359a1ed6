// Writing a bank statement of 100,000 lines over 250 booking days to table Umsatz, against the
// least the stored result needs: a COPY of the same rows, its data ready, in one transaction. The
// writer (own-account look-up, the locks per account and day, the duplicate check, building the
// rows) may take at most three times as long. The rows of each repetition are removed before the
// next.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxPgCopy.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxBetrag.h"
#include "payments/engine/KontoauszugUnit.h"

#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

// With kTage below this gives 100000 / 250 = 400 entries for each booking day. SaveToUmsatzRun
// also takes it as the row count the writer must return.
constexpr int kEintraege = 100000;
constexpr int kTage = 250;
// Daten() stores this pair in the Verleihbank row and Auszug() puts it on the statement; the two
// must agree for the statement to belong to the benchmark's account.
const QString kBLZ = QStringLiteral("99887766");
const QString kKonto = QStringLiteral("0005544332211");

// Filled once by Daten() and then shared by both cases, so writer and baseline work on the same
// account, time stamp and values.
struct TBenchDaten
{
  int VerleihbankID = 0;
  QDateTime Zeitstempel;
  QByteArray CopyDaten; // the rows as the writer sends them
};

void Aufraeumen(int verleihbankID)
{
  ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz WHERE VerleihbankID = ?"), {verleihbankID});
}

// Neighbouring entries fall on different days and the days repeat after kTage: entry 0 is on 2
// January 2031, entry 249 on 8 September, entry 250 on 2 January again.
QDate Buchungstag(int i)
{
  return QDate(2031, 1, 2).addDays(i % kTage);
}

// Builds the statement in memory as a reader would leave it. Values depend on the index alone, so
// each call yields the same entries.
std::unique_ptr<TKontoauszug> Auszug(const TBenchDaten& daten)
{
  auto auszug = std::make_unique<TKontoauszug>();
  auszug->ImportFormat = QStringLiteral("MT940");
  auszug->Zeitstempel = daten.Zeitstempel;
  auto statement = std::make_unique<TStatement>();
  statement->BLZ = kBLZ;
  // The field takes the plain account number here, the same text as Kontonummer in the Verleihbank
  // row.
  statement->IBAN = kKonto;
  statement->Entries.reserve(kEintraege);
  for (int i = 0; i < kEintraege; ++i) {
    auto entry = std::make_unique<TEntry>();
    entry->FBookingDate = Buchungstag(i);
    entry->FValueDate = Buchungstag(i).addDays(-1);
    // The product is taken before the remainder, giving 1000 to 90999 cents: entry 20000 has
    // 140000 % 90000 = 50000, so 510.00.
    entry->FAmount = TnoxBetrag::FromCents(1000 + i * 7 % 90000);
    // The RE number differs in each entry, so no two entries are alike even where day and amount
    // repeat. Entry 100 reads "RE 400100 TB 3-9".
    entry->FInfo = QStringLiteral("RE %1 TB %2-%3 SVWZ+Filmmiete Spielwoche").arg(400000 + i).arg(i % 97).arg(i % 13);
    entry->AccountHolder = QStringLiteral("Kinobetrieb Nummer %1 GmbH").arg(i % 500);
    entry->AccountIBAN = QStringLiteral("DE0212030000000%1").arg(2020000 + i % 500);
    entry->AccountBIC = QStringLiteral("BYLADEM1001");
    statement->Entries.push_back(std::move(entry));
  }
  auszug->EntryCountIn = kEintraege;
  auszug->Statements.push_back(std::move(statement));
  return auszug;
}

TBenchDaten& Daten()
{
  static TBenchDaten daten = [] {
    TBenchDaten d;
    // Clears what an earlier run may have left. The Umsatz rows go first, because the subselect
    // finds them through the accounts that the next statement deletes.
    ExecSQLCommand(QStringLiteral("DELETE FROM Umsatz WHERE VerleihbankID IN (SELECT VerleihbankID FROM "
                                  "Verleihbank WHERE Verleihbank = 'Benchbank')"));
    ExecSQLCommand(QStringLiteral("DELETE FROM Verleihbank WHERE Verleihbank = 'Benchbank'"));
    QSqlQuery query = noxGlobals->Run(QStringLiteral("INSERT INTO Verleihbank (Verleihbank, BLZ, Kontonummer) "
                                                     "VALUES ('Benchbank', ?, ?) RETURNING VerleihbankID"),
                                      {kBLZ, kKonto});
    query.next();
    d.VerleihbankID = query.value(0).toInt();
    // Key and time stamp must be set before Auszug(d) and the row prefix below read them.
    d.Zeitstempel = QDateTime(QDate(2031, 9, 1), QTime(8, 15, 0, 250));
    // the baseline's rows: the same values in the same columns
    const auto auszug = Auszug(d);
    // The first 13 of the 21 COPY columns, equal in every row. The eight tabs after the second 0
    // enclose seven empty fields, string20 to string86; in COPY's text format these are empty
    // texts, not NULL.
    const QByteArray kopf = d.Zeitstempel.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1() + "\t0\t"
                            + QByteArray::number(d.VerleihbankID) + "\t0\t\t\t\t\t\t\t\t" + kBLZ.toLatin1() + '\t'
                            + kKonto.toLatin1();
    // The remaining eight fields follow the column list in CopyBaseline, with the BIC before the
    // IBAN; a change to either order needs the same change in the other.
    for (const auto& entry : auszug->Statements[0]->Entries)
      d.CopyDaten += kopf + '\t' + entry->BookingDate().toString(Qt::ISODate).toLatin1() + '\t'
                     + entry->ValueDate().toString(Qt::ISODate).toLatin1() + '\t' + entry->Amount().ToText().toLatin1()
                     + '\t' + CopyText(entry->Info()) + '\t' + CopyText(entry->AccountHolder) + '\t'
                     + CopyText(entry->AccountBIC) + '\t' + CopyText(entry->AccountIBAN) + "\tMT940\n";
    return d;
  }();
  return daten;
}

void SaveToUmsatzRun(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  for (auto _ : state) {
    // Rows of the previous repetition would otherwise meet the writer's duplicate check, as the
    // entries are identical each time.
    Aufraeumen(daten.VerleihbankID);
    // the reader's work, not measured
    const auto auszug = Auszug(daten);
    const auto start = std::chrono::steady_clock::now();
    const int geschrieben = auszug->SaveToUmsatz(*noxGlobals);
    ReportIterationTime(state, start);
    state.counters["Zeilen"] = geschrieben;
    // A smaller count means the writer did less work than the baseline, so the time would not be
    // comparable.
    if (geschrieben != kEintraege) {
      const std::string meldung =
          QString(QStringLiteral("Nicht jede Zeile wurde geschrieben: ") + auszug->Log().Meldung()).toStdString();
      state.SkipWithError(meldung.c_str());
    }
  }
  Aufraeumen(daten.VerleihbankID);
}

void CopyBaseline(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  for (auto _ : state) {
    Aufraeumen(daten.VerleihbankID);
    const auto start = std::chrono::steady_clock::now();
    // The transaction opens after the clock starts and commits before it is read, so its whole
    // cost counts.
    TTransactionScope scope(*noxGlobals);
    CopyFromStdin(*noxGlobals,
                  QStringLiteral("COPY Umsatz (Zeitstempel, ZahlungseingangID, VerleihbankID, crc32, string20, "
                                 "string25, string28, string60, string61, string62, string86, VBLZ, VKonto, "
                                 "Buchungsdatum, ValutaDatum, Betrag, Verwendungszweck, Kontoinhaber, Bankkennung, "
                                 "Kontonummer, ImportFormat) FROM STDIN"),
                  daten.CopyDaten);
    scope.Commit();
    ReportIterationTime(state, start);
  }
  Aufraeumen(daten.VerleihbankID);
}

} // namespace

// Each repetition is one timed write. Manual time keeps the deletes and the building of the
// statement out of the result, which the default timing would include.
BENCHMARK(SaveToUmsatzRun)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(CopyBaseline)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
