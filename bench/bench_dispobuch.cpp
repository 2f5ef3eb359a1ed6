// The dispo book over a film with 1,000 engagements in its window of four play weeks: "Anzeigen!"
// (query, packing into copy rows, drawing both images, legends) against a plain fetch of the same
// rows (at most twice), and one zoom step, which redraws from the rows in memory, against a budget
// of 50 ms of CPU time.
//
// The display is compared on wall-clock time: most of the plain fetch's time is the server's
// (qryEinsatz with its joins), which the client's CPU time does not see, while the display adds
// only client work (the 1,000 labelled bars of a picture of about 1,000 x 4,800 pixels) on top of
// the same query. What the user waits for is the wall-clock time.
//
// The film and its engagements lie in a year of the benchmark's own and are made once per
// benchmark database (found again by the film number on later runs).

#include "BenchDatabase.h"

#include "engagements/DispoBuchUnit.h"
#include "engagements/DispoBuchZeichnungUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxFormServices.h"

#include "ui_DispoBuchForm.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QScrollBar>

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

constexpr int kFilmNr = 99360;
constexpr int kJahr = 2093; // apart from every other benchmark's rows
constexpr int kEinsaetze = 1000;

// The Thursday that starts the window's first play week.
QDate ErsteWoche()
{
  QDate d(kJahr, 3, 1);
  while (d.dayOfWeek() != Qt::Thursday)
    d = d.addDays(1);
  return d;
}

// 400 bookings of two or three weeks in 400 screens, versions 1 and 2 alternating: 1,000 rows.
int BenchFilm()
{
  const int vorhanden = ExecSQLInt(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = ?"), {kFilmNr});
  if (vorhanden > 0)
    return vorhanden;
  TTransactionScope transaktion(*noxGlobals);
  QSqlQuery film =
      noxGlobals->Run(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                     "('Dispobuch-Messfilm', 'Dispobuch-Messfilm', ?, 1) RETURNING FilmID"),
                      {kFilmNr});
  film.next();
  const int filmID = film.value(0).toInt();
  const int tb0 = ExecSQLInt(QStringLiteral("SELECT COALESCE(max(TBNr), 0) FROM Einsatz"));
  ExecSQLCommand(
      QStringLiteral(
          "WITH h AS (SELECT h.HausID, h.TheaterID, t.BetreiberID, row_number() OVER (ORDER BY h.HausID) - 1 AS nr "
          "           FROM Haus h JOIN Theater t ON t.TheaterID = h.TheaterID ORDER BY h.HausID LIMIT 400), "
          "b AS (SELECT g AS b, 2 + g % 2 AS len, CASE WHEN g % 2 = 0 THEN g % 3 ELSE g % 2 END AS start "
          "      FROM generate_series(0, 399) g) "
          "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis, "
          "                     Abrechnungstermin, Zahlungstermin, LMSatz, TBEmpfaenger, VorstellungenTag) "
          "SELECT ? + b.b, w.w + 1, ?, ?, h.TheaterID, h.HausID, h.BetreiberID, ?::date + 7 * (b.start + w.w), "
          "       ?::date + 7 * (b.start + w.w) + 6, ?::date + 7 * (b.start + w.w) + 13, "
          "       ?::date + 7 * (b.start + w.w) + 27, 0.45, 0, 4 "
          "FROM b JOIN h ON h.nr = b.b CROSS JOIN LATERAL generate_series(0, b.len - 1) AS w (w)"),
      {tb0 + 1, kJahr, filmID, ErsteWoche(), ErsteWoche(), ErsteWoche(), ErsteWoche()});
  ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET FassungID = 1 + TBNr % 2 WHERE TBJahr = ? AND TBNr > ?"),
                 {kJahr, tb0});
  transaktion.Commit();
  return filmID;
}

// The dispo book on the bench film, all districts, editors and versions, four weeks from the
// window's first week (the picker preselects two weeks before the play date handed in).
struct TDispoBuch
{
  TDispoBuch()
  {
    // no message box can be answered here: what the window would show goes to the error stream
    noxFormServices().ShowMessage = [](const QString& text) { std::fprintf(stderr, "%s\n", qPrintable(text)); };
    noxFormServices().ShowDatabaseError = [](const QString& prefix, const std::exception& error) {
      std::fprintf(stderr, "%s%s\n", qPrintable(prefix), error.what());
    };
    const int filmID = BenchFilm();
    Form = std::make_unique<TDispoBuchForm>();
    Form->Defaults = {{QStringLiteral("DispoBuchBezirk"), QStringLiteral("0")},
                      {QStringLiteral("DispoBuchBearbeiter"), QStringLiteral("0")},
                      {QStringLiteral("DispoBuchFassung"), QStringLiteral("0")},
                      {QStringLiteral("DispoBuchWochenVorher"), QStringLiteral("1")},
                      {QStringLiteral("DispoBuchWochenNachher"), QStringLiteral("2")}};
    Form->SetFilmID(filmID);
    Form->SetSpieldatum(ErsteWoche().addDays(7 + 14));
    Form->AfterShow();
    Start = Form->Parameter.Tageoffset;
    Ende = Start.addDays(Form->Parameter.AnzahlDispoTage);
    FilmID = filmID;
  }
  qsizetype Eintraege() const
  {
    qsizetype n = 0;
    for (const TDispoZeile& z : Form->Zeilen())
      n += z.size();
    return n;
  }

  std::unique_ptr<TDispoBuchForm> Form;
  int FilmID = 0;
  QDate Start;
  QDate Ende;
};

void PlainFetch(benchmark::State& state)
{
  TDispoBuch buch;
  const QString sql = QStringLiteral(
      "SELECT EinsatzID, FassungID, FassungText, BezirkID, Bezirk, OrtID, Ort, TerminVon, TerminBis, Theater, "
      "TheaterID, TBNr, TBWoche, TBJahr, Notiz, BetreiberID, HausID, Haus, BearbeiterID, Kopienummer, FilmID\n"
      "FROM qryEinsatz\nWHERE FilmID = ?\n AND TerminVon >= ?\n AND TerminBis < ?\n AND (TBStatusNeu > 0)\n"
      " ORDER BY Bezirk, FassungID, BearbeiterID, TBNr, TerminVon, Ort, Theater, Haus");
  int rows = 0;
  for (auto _ : state) {
    QSqlQuery query = noxGlobals->Run(sql, {buch.FilmID, buch.Start, buch.Ende});
    rows = 0;
    while (query.next()) {
      const QSqlRecord record = query.record();
      for (int column = 0; column < record.count(); ++column)
        benchmark::DoNotOptimize(query.value(column));
      ++rows;
    }
  }
  state.counters["Zeilen"] = rows;
}

void DispoBuchAnzeigen(benchmark::State& state)
{
  TDispoBuch buch;
  if (buch.Eintraege() != kEinsaetze) {
    state.SkipWithError("Das Dispobuch zeigt nicht die 1.000 Einsätze des Messfilms");
    return;
  }
  for (auto _ : state)
    buch.Form->Button1Click();
  state.counters["Kopien"] = static_cast<double>(buch.Form->Zeilen().size());
}

// The budget of one zoom step.
void ZoomBudget(benchmark::State& state)
{
  BenchBudget(state, std::chrono::milliseconds(50));
}

void ZoomStep(benchmark::State& state)
{
  TDispoBuch buch;
  QScrollBar* zoom = buch.Form->Formular()->HorizontalZoomBar;
  int i = 0;
  for (auto _ : state)
    zoom->setValue(19 + (++i % 2));
  state.counters["Bildhoehe"] = buch.Form->Zeichnung() ? buch.Form->Zeichnung()->Body.height() : 0;
}

} // namespace

BENCHMARK(PlainFetch)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(DispoBuchAnzeigen)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ZoomBudget)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(ZoomStep)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunWidgetBenchmarks(argc, argv,
                             {{"DispoBuchAnzeigen", "PlainFetch", 2.0, true}, {"ZoomStep", "ZoomBudget", 1.0}});
}
