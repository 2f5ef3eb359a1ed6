// Mass prolongation: 500 planned rows of their own engagements run through "Massenprolongation"
// ("&Ausführen": per row the locked source row, the closed and next-week checks, the new week, the
// job clean-up and the confirmation job in one transaction, then the list read again). The
// baseline is the least such a run needs: per row one transaction with a bare INSERT … RETURNING
// of the same week and the INSERT of its job row. The run may take at most three times as long.
// The benchmark's engagements and everything the runs created are removed again afterwards. The
// figure is the time per row (us_pro_Zeile), each row a transaction of its own in both runs: 500
// rows, each run still seconds long, give it at half the time of 1,000.

#include "BenchDatabase.h"

#include "engagements/MassenprolongationUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxAction.h"

#include <QtSql/QSqlQuery>

#include <chrono>

namespace {

constexpr int kZeilen = 500;
constexpr int kTBNr = 980000; // booking numbers of the benchmark's own engagements

QString Eigene()
{
  return QStringLiteral("(SELECT EinsatzID FROM Einsatz WHERE TBJahr = 2099 AND TBNr > %1 AND TBNr <= %2)")
      .arg(kTBNr)
      .arg(kTBNr + kZeilen);
}

// The first weeks, one per row, on the screen of the bench data's first engagement.
class TBenchWochen
{
public:
  TBenchWochen()
  {
    Remove();
    ExecSQLCommand(
        QStringLiteral(
            "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis, "
            "LMSatz, TBEmpfaenger) "
            "SELECT ? + g, 1, 2099, e.FilmID, e.TheaterID, e.HausID, e.BetreiberID, '2099-05-07', '2099-05-13', 0.5, 0 "
            "FROM generate_series(1, ?) g, (SELECT FilmID, TheaterID, HausID, BetreiberID FROM Einsatz "
            "WHERE TBJahr < 2099 ORDER BY EinsatzID LIMIT 1) e"),
        {kTBNr, kZeilen});
  }
  ~TBenchWochen() { Remove(); }
  TBenchWochen(const TBenchWochen&) = delete;
  TBenchWochen& operator=(const TBenchWochen&) = delete;

  // Removes the second weeks only, so that the next repetition starts from the first weeks again.
  static void ZweiteWochenEntfernen()
  {
    const QString zweite =
        QStringLiteral("(SELECT EinsatzID FROM Einsatz WHERE TBJahr = 2099 AND TBWoche = 2 AND TBNr > %1 "
                       "AND TBNr <= %2)")
            .arg(kTBNr)
            .arg(kTBNr + kZeilen);
    for (const char* table : {"TBDruck", "Buchung", "DispoDiff", "EinsatzBerechnet"})
      ExecSQLCommand(QStringLiteral("DELETE FROM %1 WHERE EinsatzID IN ").arg(QLatin1String(table)) + zweite);
    ExecSQLCommand(QStringLiteral("DELETE FROM Einsatz WHERE EinsatzID IN ") + zweite);
  }

private:
  static void Remove()
  {
    for (const char* table : {"TBDruck", "Buchung", "DispoDiff", "EinsatzBerechnet"})
      ExecSQLCommand(QStringLiteral("DELETE FROM %1 WHERE EinsatzID IN ").arg(QLatin1String(table)) + Eigene());
    ExecSQLCommand(QStringLiteral("DELETE FROM Einsatz WHERE EinsatzID IN ") + Eigene());
    ExecSQLCommand(QStringLiteral("DELETE FROM EinsatzSerie WHERE TBJahr = 2099 AND TBNr > ? AND TBNr <= ?"),
                   {kTBNr, kTBNr + kZeilen});
  }
};

void ReportTime(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  const double seconds = ReportIterationTime(state, start);
  state.counters["us_pro_Zeile"] = seconds * 1e6 / kZeilen;
}

void BareInsertReturning(benchmark::State& state)
{
  TBenchWochen wochen;
  QList<int> nummern;
  {
    QSqlQuery quellen = noxGlobals->Run(QStringLiteral("SELECT TBNr FROM Einsatz WHERE EinsatzID IN ") + Eigene()
                                        + QStringLiteral(" ORDER BY TBNr"));
    while (quellen.next())
      nummern.append(quellen.value(0).toInt());
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (int tbNr : nummern) {
      TTransactionScope transaction(*noxGlobals);
      QSqlQuery neu = noxGlobals->Run(
          QStringLiteral("INSERT INTO Einsatz (TBJahr, TBNr, TBWoche, TBStatus, FilmID, TheaterID, VorstellungsartID, "
                         "HausID, BetreiberID, TerminVon, TerminBis, LMSatz, LMGarantie, Reklame, Fracht, Erstellung, "
                         "Abrechnungstermin, Zahlungstermin, TBEmpfaenger) "
                         "SELECT TBJahr, TBNr, 2, 3, FilmID, TheaterID, VorstellungsartID, HausID, BetreiberID, "
                         "TerminVon + 7, TerminBis + 7, LMSatz, 0, 0, 0, current_date, TerminBis + 21, TerminBis + 37, "
                         "0 FROM Einsatz WHERE TBJahr = 2099 AND TBNr = ? AND TBWoche = 1 RETURNING EinsatzID"),
          {tbNr});
      neu.next();
      ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) VALUES (?, 0, 0)"),
                     {neu.value(0).toInt()});
      transaction.Commit();
    }
    ReportTime(state, start);
    TBenchWochen::ZweiteWochenEntfernen();
  }
}

void MassenprolongationRun(benchmark::State& state)
{
  TBenchWochen wochen;
  for (auto _ : state) {
    TMassenprolongationForm form;
    form.SetListSQL(QStringLiteral("WHERE TBJahr = 2099 AND TBWoche = 1 AND TBNr > %1 AND TBNr <= %2")
                        .arg(kTBNr)
                        .arg(kTBNr + kZeilen),
                    QStringLiteral("ORDER BY TBNr"));
    form.show();
    for (int row = 0; row < form.Count(); ++row) {
      form.SetCurrentRow(row);
      form.ProlongationAction->trigger();
    }
    if (form.Count() != kZeilen)
      state.SkipWithError("Die Liste hat nicht alle Zeilen");
    const auto start = std::chrono::steady_clock::now();
    form.Ausfuehren();
    ReportTime(state, start);
    const int neu = ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBJahr = 2099 AND TBWoche = 2 "
                                           "AND TBNr > ? AND TBNr <= ?"),
                            {kTBNr, kTBNr + kZeilen});
    state.counters["neue_Wochen"] = neu;
    if (neu != kZeilen)
      state.SkipWithError("Nicht jede Zeile wurde prolongiert");
    form.hide();
    TBenchWochen::ZweiteWochenEntfernen();
  }
}

} // namespace

BENCHMARK(BareInsertReturning)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(MassenprolongationRun)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  // the time lies on the server: wall-clock times are compared
  return RunWidgetBenchmarks(argc, argv, {{"MassenprolongationRun", "BareInsertReturning", 3.0, true}});
}
