// Posting 1,000 payments, one on each of 1,000 settled engagements, in one transaction: with the
// journal's triggers, which note each engagement and write its journal at commit, against the same
// posting with those triggers switched off. The journal may make the posting at most three times as
// slow. Every other trigger (derived amounts, receipt rests) runs in both; the settlement
// recalculation per payment dominates both times. The payments of each repetition are removed
// before the next, outside the measured time. Three repetitions keep the whole run, set-up included,
// under two minutes on the bench data.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

constexpr int kZahlungen = 1000;
const QDate kBelegdatum(2031, 5, 2);

// The journal's triggers on the tables a posting writes.
const QStringList kJournalTrigger = {
    QStringLiteral("Zahlung:trg_zahlung_fibu_vormerken"),
    QStringLiteral("Zahlung:trg_zahlung_fibu"),
    QStringLiteral("Zahlung:trg_zahlung_fibu_gesperrt"),
    QStringLiteral("EinsatzBerechnet:trg_einsatzberechnet_fibu_vormerken"),
    QStringLiteral("EinsatzBerechnet:trg_einsatzberechnet_fibu"),
    QStringLiteral("Fibu:trg_fibu_zeitraum"),
};

void JournalTrigger(bool an)
{
  for (const QString& eintrag : kJournalTrigger)
    ExecSQLCommand(QStringLiteral("ALTER TABLE %1 %2 TRIGGER %3")
                       .arg(eintrag.section(QLatin1Char(':'), 0, 0),
                            an ? QStringLiteral("ENABLE") : QStringLiteral("DISABLE"),
                            eintrag.section(QLatin1Char(':'), 1, 1)));
}

struct TBenchDaten
{
  int BetreiberID = 0;
  QList<int> Einsaetze;
};

// The bench operator's settled engagements, journalled once when made.
TBenchDaten& Daten()
{
  static TBenchDaten daten = [] {
    TBenchDaten d;
    TTransactionScope scope(*noxGlobals);
    d.BetreiberID =
        ExecSQL(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Journalbetreiber') RETURNING BetreiberID"));
    const int theater = ExecSQL(
        QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) VALUES ('Journalkino', ?) RETURNING TheaterID"),
        {d.BetreiberID});
    const int haus =
        ExecSQL(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal 1') RETURNING HausID"), {theater});
    const int film = ExecSQL(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                            "('Journalfilm', 'Journal', 987655, 1) RETURNING FilmID"));
    QSqlQuery einsaetze = noxGlobals->Run(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                       "TerminVon, TerminBis, LMSatz, LMGarantie, LMMwStID, Zahlungstermin, Belegdatum) "
                       "SELECT 910000 + n, 14, 2031, ?, ?, ?, ?, DATE '2031-04-03', DATE '2031-04-09', 0.5, 0, 5, "
                       "DATE '2031-04-30', DATE '2031-04-12' FROM generate_series(1, ?) n RETURNING EinsatzID"),
        {film, theater, haus, d.BetreiberID, kZahlungen});
    while (einsaetze.next())
      d.Einsaetze.append(einsaetze.value(0).toInt());
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, MwStEnthalten) "
                                  "SELECT unnest(?::integer[]), DATE '2031-04-12', 200, 2140.00, 140.00"),
                   {KeyArray(d.Einsaetze)});
    scope.Commit();
    ExecSQLCommand(QStringLiteral("ANALYZE Fibu"));
    ExecSQLCommand(QStringLiteral("ANALYZE Zahlung"));
    return d;
  }();
  return daten;
}

// The payments and their journal lines go with the triggers off: each repetition starts from the
// same journal, and the removal does not cost a settlement recalculation and a reversal per
// engagement (seconds each time) outside the measured time. The next posting recalculates the
// engagements anyway.
void ZahlungenEntfernen(const TBenchDaten& daten)
{
  ExecSQLCommand(QStringLiteral("SET session_replication_role = replica"));
  ExecSQLCommand(QStringLiteral("DELETE FROM Fibu WHERE GruppeID = 4 AND BelegID IN (SELECT ZahlungID FROM Zahlung "
                                "WHERE EinsatzID = ANY(?::integer[]))"),
                 {KeyArray(daten.Einsaetze)});
  ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE EinsatzID = ANY(?::integer[])"),
                 {KeyArray(daten.Einsaetze)});
  ExecSQLCommand(QStringLiteral("SET session_replication_role = DEFAULT"));
}

// One payment per engagement, each its own statement, in one transaction with its commit.
void Buchen(const TBenchDaten& daten, benchmark::State& state)
{
  const auto start = std::chrono::steady_clock::now();
  TTransactionScope scope(*noxGlobals);
  for (const int einsatz : daten.Einsaetze)
    noxGlobals->Run(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                   "VALUES (?, ?, 1070.00, 1)"),
                    {einsatz, kBelegdatum});
  scope.Commit();
  ReportIterationTime(state, start);
}

void MitJournal(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  for (auto _ : state) {
    Buchen(daten, state);
    if (ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu WHERE GruppeID = 4 AND BelegID IN (SELECT ZahlungID FROM "
                               "Zahlung WHERE EinsatzID = ANY(?::integer[]))"),
                {KeyArray(daten.Einsaetze)})
        != kZahlungen)
      state.SkipWithError("Nicht jede Zahlung steht im Journal.");
    ZahlungenEntfernen(daten);
  }
}

void OhneJournal(benchmark::State& state)
{
  TBenchDaten& daten = Daten();
  JournalTrigger(false);
  for (auto _ : state) {
    Buchen(daten, state);
    ZahlungenEntfernen(daten);
  }
  JournalTrigger(true);
}

} // namespace

BENCHMARK(MitJournal)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(OhneJournal)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  // the time lies on the server: wall-clock times are compared
  return RunBenchmarks(argc, argv, {{"MitJournal", "OhneJournal", 3.0, true}});
}
