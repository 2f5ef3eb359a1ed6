// The mass change: 500 engagements of the bench data given a new rate and a new start date in
// one run of the mass-change window (each row locked, read again and changed under its own
// savepoint, its lines logged, the job log written), against its floor, the best hand-written way
// to the same result: one statement that locks the same rows in key order, applies the window's
// refusals (settled, cancelled, flat price, a new period beyond its play week), changes rate, dates
// and due dates of every row at once, drops the waiting jobs of the rows whose confirmation was
// printed and queues their change-of-dates notice (one per recipient, with the cinema's dispatch
// kind), and writes the job log with the window's lines in the list's order and the prolongations
// left alone. The rows are live, unsettled home-country engagements that the window lists (their
// settlement date is moved past today once per run, which makes them open); nearly all had their
// confirmation printed. Both pay the recomputation of each engagement's derived figures that the
// changed rate sets off, row by row, in a trigger of the table. Every run is rolled back: the
// window and the floor run inside an outer transaction of the benchmark. The window may take at
// most twice as long.

#include "BenchDatabase.h"

#include "engagements/DispochefFormUnit.h"
#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"

#include "ui_DispochefForm.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>

#include <chrono>

namespace {

constexpr int kRows = 500;

// The rows: engagements of one play week each of at most six days, so that a new start on a
// Thursday keeps them inside their play week; their settlement date is moved past today once, so
// that the window lists them as open (the bench data's dates lie in the past). Their keys in the
// order the window lists them.
const QList<int>& Rows()
{
  static const QList<int> rows = [] {
    const QString auswahl = QStringLiteral(
        "SELECT e.EinsatzID FROM Einsatz e "
        "JOIN Theater t ON t.TheaterID = e.TheaterID JOIN Adresse a ON a.AdresseID = t.AdresseID "
        "JOIN Ort o ON o.OrtID = a.OrtID JOIN Bezirk bz ON bz.BezirkID = o.BezirkID "
        "WHERE bz.VerleihlandID IN (0, 1) AND e.Stornodatum IS NULL AND e.Lizenzdatum IS NULL AND e.LMSatz > 0 "
        "AND e.TerminBis - e.TerminVon <= 6 "
        "AND NOT EXISTS (SELECT 1 FROM Buchung b WHERE b.EinsatzID = e.EinsatzID) "
        "ORDER BY e.EinsatzID LIMIT ?");
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abrechnungstermin = current_date + 28 WHERE EinsatzID IN (")
                       + auswahl + QStringLiteral(") AND Abrechnungstermin < current_date + 28"),
                   {kRows});
    ExecSQLCommand(QStringLiteral("ANALYZE Einsatz"));
    QList<int> ids;
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE EinsatzID IN (") + auswahl
            + QStringLiteral(") AND TBStatusNeu IN (1, 2) ORDER BY FilmID, TerminVon, LMSatz, BezirkID, Ort, Theater"),
        {kRows});
    while (query.next())
      ids.append(query.value(0).toInt());
    return ids;
  }();
  return rows;
}

QString Condition()
{
  QStringList ids;
  for (int id : Rows())
    ids.append(QString::number(id));
  return QStringLiteral(" WHERE EinsatzID IN (") + ids.join(QLatin1Char(',')) + QLatin1Char(')');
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
  const QString condition = Condition();
  for (auto _ : state) {
    TDispochefForm form;
    form.SQLWhere = condition;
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
    if (geaendert != kRows || form.EinsatzIDs().size() != kRows)
      state.SkipWithError("the window did not change every row");
  }
}

// The floor's statement. Its values: the keys in list order, the start date, the rate, the job
// log's kind.
QString SetBasedSQL()
{
  return QStringLiteral(
      "WITH liste AS (SELECT x.EinsatzID, x.Nr FROM unnest(?::integer[]) WITH ORDINALITY AS x(EinsatzID, Nr)), "
      "werte AS (SELECT ?::date AS Start, ?::numeric AS Satz), "
      "alt AS MATERIALIZED (SELECT e.EinsatzID, l.Nr, e.TBEmpfaenger, e.TerminVon, e.TerminBis, e.LMSatz, "
      "e.TheaterID, e.Stornodatum, e.TBNr::text || '-' || e.TBWoche::text || '/' || right(e.TBJahr::text, 2) AS TB, "
      "EXISTS (SELECT 1 FROM TBDruck d WHERE d.EinsatzID = e.EinsatzID AND d.Art <> 10 AND d.Datum IS NOT NULL) "
      "AS Gedruckt, (SELECT string_agg(p.TBWoche::text, ',' ORDER BY p.TBWoche) FROM Einsatz p "
      "WHERE p.TBNr = e.TBNr AND p.TBJahr = e.TBJahr AND p.TBWoche > e.TBWoche) AS Prolongationen, "
      "COALESCE(bz.VerleihlandID, 0) AS Land "
      "FROM Einsatz e JOIN liste l ON l.EinsatzID = e.EinsatzID JOIN Theater t ON t.TheaterID = e.TheaterID "
      "LEFT JOIN Adresse a ON a.AdresseID = t.AdresseID LEFT JOIN Ort o ON o.OrtID = a.OrtID "
      "LEFT JOIN Bezirk bz ON bz.BezirkID = o.BezirkID "
      "ORDER BY e.EinsatzID FOR UPDATE OF e), "
      "versatz AS (SELECT x.Land, fnSpielwocheOffset(extract(year FROM w.Start)::integer, x.Land) AS Versatz "
      "FROM (SELECT DISTINCT Land FROM alt) x CROSS JOIN werte w), "
      "frei AS MATERIALIZED (SELECT a.* FROM alt a JOIN versatz v ON v.Land = a.Land CROSS JOIN werte w "
      "WHERE a.LMSatz <> 0 AND NOT EXISTS (SELECT 1 FROM Buchung b WHERE b.EinsatzID = a.EinsatzID) "
      "AND a.Stornodatum IS NULL "
      "AND w.Start + (a.TerminBis - a.TerminVon) "
      "<= w.Start - (extract(isodow FROM w.Start)::integer + 3 - v.Versatz) % 7 + 6), "
      "geaendert AS (UPDATE Einsatz e SET LMSatz = w.Satz, TerminVon = w.Start, "
      "TerminBis = w.Start + (f.TerminBis - f.TerminVon), "
      "Zahlungstermin = e.Zahlungstermin + (w.Start - f.TerminVon), "
      "Abrechnungstermin = e.Abrechnungstermin + (w.Start - f.TerminVon) "
      "FROM frei f CROSS JOIN werte w WHERE e.EinsatzID = f.EinsatzID RETURNING e.EinsatzID), "
      "wartend AS (DELETE FROM TBDruck d USING frei f "
      "WHERE d.EinsatzID = f.EinsatzID AND f.Gedruckt AND d.Datum IS NULL AND d.Art <> 10), "
      "mitteilung AS (INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, Drucktext, "
      "Old) SELECT f.EinsatzID, 0, r.Empfaenger, 3, COALESCE(t.TBVersandart, 0), "
      "to_char(f.TerminVon, 'DD.MM.YYYY') || '-' || to_char(f.TerminBis, 'DD.MM.YYYY'), 0 "
      "FROM frei f JOIN Theater t ON t.TheaterID = f.TheaterID CROSS JOIN LATERAL "
      "unnest(CASE WHEN f.TBEmpfaenger = 2 THEN ARRAY[0, 1] ELSE ARRAY[f.TBEmpfaenger] END) AS r(Empfaenger) "
      "WHERE f.Gedruckt) "
      "INSERT INTO Protokoll (ProtokollTyp, Titel, Protokoll) "
      "SELECT ?, 'Massenänderungen von ' || to_char(localtimestamp, 'YYYYMMDD-HH24MISS'), concat_ws(E'\\r\\n', "
      "(SELECT string_agg('LMSatz geändert von ' || replace(to_char(f.LMSatz * 100, 'FM990.0'), '.', ',') "
      "|| '% auf ' || replace(to_char(w.Satz * 100, 'FM990.0'), '.', ',') || '% bei TB: ' || f.TB || E'\\r\\n' "
      "|| 'Termin geändert von ' || to_char(f.TerminVon, 'DD.MM.YYYY') || ' auf ' || to_char(w.Start, 'DD.MM.YYYY') "
      "|| ' bei TB: ' || f.TB, E'\\r\\n' ORDER BY f.Nr) FROM frei f JOIN geaendert g ON g.EinsatzID = f.EinsatzID "
      "CROSS JOIN werte w), "
      "E'\\r\\nUnberücksichtigte Prolongationen:', "
      "(SELECT string_agg(a.TB || ': ' || a.Prolongationen, E'\\r\\n' ORDER BY a.Nr) FROM alt a "
      "WHERE a.Prolongationen IS NOT NULL))");
}

void SetBasedChange(benchmark::State& state)
{
  const QList<int>& rows = Rows();
  const QString sql = SetBasedSQL();
  const QVariantList werte{KeyArray(rows), kStart, QStringLiteral("0.425"),
                           static_cast<int>(noxProtokollTyp::tptDispochef)};
  for (auto _ : state) {
    TTransactionScope outer(*noxGlobals);
    const auto start = std::chrono::steady_clock::now();
    {
      TTransactionScope lauf(*noxGlobals);
      ExecSQLCommand(sql, werte);
      lauf.Commit();
    }
    ReportTime(state, start);
    const int geaendert = ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ANY(?::integer[]) "
                                                 "AND TerminVon = ? AND LMSatz = 0.425"),
                                  {KeyArray(rows), kStart});
    state.counters["geaendert"] = geaendert;
    if (geaendert != kRows)
      state.SkipWithError("the floor did not change every row");
  }
}

} // namespace

BENCHMARK(DispochefRun)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();
BENCHMARK(SetBasedChange)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
  // the time lies on the server: wall-clock times are compared
  return RunWidgetBenchmarks(argc, argv, {{"DispochefRun", "SetBasedChange", 2.0, true}});
}
