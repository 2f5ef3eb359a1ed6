// The mass change: 2,000 engagements of the bench data given a new rate and a new start date in
// one run of the mass-change window (each row locked, read again and changed under its own
// savepoint, its lines logged, the job log written), against the bare per-row statements of the
// same changes in one transaction: the two UPDATEs, and for a row whose confirmation was printed
// the removal of its waiting jobs and the insert of the change-of-dates notice. The rows are live,
// unsettled home-country engagements. Every run is rolled back: the window runs inside an outer
// transaction of the benchmark. The window may take at most twice as long.

#include "BenchDatabase.h"

#include "engagements/DispochefFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"

#include "ui_DispochefForm.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <chrono>

namespace {

constexpr int kRows = 2000;

// The rows: engagements of one play week each of at most six days, so that a new start on a
// Thursday keeps them inside their play week.
QString Condition()
{
  static const QString condition = []() -> QString {
    QStringList ids;
    QSqlQuery rows = noxGlobals->Run(
        QStringLiteral(
            "SELECT e.EinsatzID FROM Einsatz e "
            "JOIN Theater t ON t.TheaterID = e.TheaterID JOIN Adresse a ON a.AdresseID = t.AdresseID "
            "JOIN Ort o ON o.OrtID = a.OrtID JOIN Bezirk bz ON bz.BezirkID = o.BezirkID "
            "WHERE bz.VerleihlandID IN (0, 1) AND e.Stornodatum IS NULL AND e.Lizenzdatum IS NULL AND e.LMSatz > 0 "
            "AND e.TerminBis - e.TerminVon <= 6 "
            "AND NOT EXISTS (SELECT 1 FROM Buchung b WHERE b.EinsatzID = e.EinsatzID) "
            "ORDER BY e.EinsatzID LIMIT ?"),
        {kRows});
    while (rows.next())
      ids.append(rows.value(0).toString());
    return QStringLiteral(" WHERE EinsatzID IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
  }();
  return condition;
}

const QDate kStart(2031, 5, 8); // a Thursday

void ReportTime(benchmark::State& state, std::chrono::steady_clock::time_point start)
{
  const double seconds = ReportIterationTime(state, start);
  state.counters["us_pro_Einsatz"] = seconds * 1e6 / kRows;
}

void DispochefRun(benchmark::State& state)
{
  noxGlobals->SilentMode = true;
  noxFormServices().AskYesNo = [](const QString&, const QString&) { return true; };
  noxFormServices().ShowMessage = [](const QString&) {};
  for (auto _ : state) {
    TDispochefForm form;
    form.SQLWhere = Condition();
    form.ListeFuellen();
    form.AlleMarkieren(true);
    form.Controls().LMComboBox->setEditText(QStringLiteral("42,5"));
    form.Controls().TerminEdit->setText(kStart.toString(QStringLiteral("dd.MM.yyyy")));
    TTransactionScope outer(*noxGlobals); // rolled back: the bench data stays as it was
    const auto start = std::chrono::steady_clock::now();
    form.Ausfuehren();
    ReportTime(state, start);
    const int geaendert = form.Ergebnis().filter(QStringLiteral("LMSatz geändert")).size();
    state.counters["geaendert"] = geaendert;
    state.counters["Fehler"] = form.Ergebnis().filter(QStringLiteral("ERROR:")).size();
    if (geaendert != form.EinsatzIDs().size())
      state.SkipWithError("not every row was changed");
  }
}

void BareUpdates(benchmark::State& state)
{
  struct TRow
  {
    int ID;
    bool Printed;
    int Empfaenger;
    QString Text;
  };
  QList<TRow> ids;
  {
    QSqlQuery rows = noxGlobals->Run(
        QStringLiteral("SELECT EinsatzID, EXISTS (SELECT 1 FROM TBDruck d WHERE d.EinsatzID = e.EinsatzID "
                       "AND d.Art <> 10 AND d.Datum IS NOT NULL), TBEmpfaenger, "
                       "to_char(TerminVon, 'DD.MM.YYYY') || '-' || to_char(TerminBis, 'DD.MM.YYYY') FROM Einsatz e ")
        + Condition());
    while (rows.next())
      ids.append({rows.value(0).toInt(), rows.value(1).toBool(), rows.value(2).toInt(), rows.value(3).toString()});
  }
  for (auto _ : state) {
    TTransactionScope outer(*noxGlobals);
    const auto start = std::chrono::steady_clock::now();
    QSqlQuery satz(noxGlobals->Connection());
    satz.prepare(QStringLiteral("UPDATE Einsatz SET LMSatz = ? WHERE EinsatzID = ?"));
    QSqlQuery termin(noxGlobals->Connection());
    termin.prepare(QStringLiteral("UPDATE Einsatz SET TerminBis = ?::date + (TerminBis - TerminVon), "
                                  "Zahlungstermin = Zahlungstermin + (?::date - TerminVon), "
                                  "Abrechnungstermin = Abrechnungstermin + (?::date - TerminVon), "
                                  "TerminVon = ? WHERE EinsatzID = ?"));
    QSqlQuery loeschen(noxGlobals->Connection());
    loeschen.prepare(QStringLiteral("DELETE FROM TBDruck WHERE Datum IS NULL AND Art <> 10 AND EinsatzID = ?"));
    QSqlQuery druck(noxGlobals->Connection());
    druck.prepare(QStringLiteral("INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, "
                                 "Drucktext, Old) VALUES (?, 0, ?, 3, 0, ?, 0)"));
    for (const TRow& row : ids) {
      satz.bindValue(0, QStringLiteral("0.425000"));
      satz.bindValue(1, row.ID);
      if (!satz.exec())
        state.SkipWithError("rate update failed");
      for (int i = 0; i < 4; ++i)
        termin.bindValue(i, kStart);
      termin.bindValue(4, row.ID);
      if (!termin.exec())
        state.SkipWithError("date update failed");
      if (!row.Printed)
        continue;
      loeschen.bindValue(0, row.ID);
      druck.bindValue(0, row.ID);
      druck.bindValue(1, row.Empfaenger == 2 ? 0 : row.Empfaenger);
      druck.bindValue(2, row.Text);
      if (!loeschen.exec() || !druck.exec())
        state.SkipWithError("job update failed");
    }
    ReportTime(state, start);
  }
}

} // namespace

BENCHMARK(DispochefRun)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(BareUpdates)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  // the time lies on the server: wall-clock times are compared
  return RunWidgetBenchmarks(argc, argv, {{"DispochefRun", "BareUpdates", 2.0, true}});
}
