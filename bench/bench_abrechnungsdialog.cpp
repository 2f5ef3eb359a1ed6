// The settlement dialog of one engagement opened, admissions and takings typed in and saved without
// an invoice, as a user settles a week: the dialog created on an unsettled engagement of the filled
// database, shown, its two edits filled and OK pressed (the save in one transaction, the derived
// rows and the journal by the database's triggers). Each iteration settles another engagement. Its
// cost must not grow with the data: scripts/bench compares it on the large and the small benchmark
// database (at most 1.5). The dialog's questions are answered "Nein", its messages collected.
// Most of an iteration waits for the server: the iterations are counted on the wall clock, so that
// a repetition lasts its minimum time on either database, not until the client has spent as much
// CPU time.

#include "BenchDatabase.h"

#include "framework/db/noxFunctions.h"
#include "framework/forms/noxAskDefaultNo.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxTypes.h"
#include "settlement/AbrechnungDatenUnit.h"

#include "ui_AbrechnungDatenForm.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

#include <vector>

namespace {

// Live engagements of the filled database in Germany that are not settled yet, spread over its
// keys; more than the iterations can use.
const std::vector<int>& Einsaetze()
{
  static const std::vector<int> ids = [] {
    std::vector<int> liste;
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT e.EinsatzID FROM Einsatz e JOIN Theater t ON t.TheaterID = e.TheaterID "
                       "JOIN Adresse a ON a.AdresseID = t.AdresseID JOIN Ort o ON o.OrtID = a.OrtID "
                       "JOIN Bezirk b ON b.BezirkID = o.BezirkID WHERE b.VerleihlandID = 1 AND e.Stornodatum IS NULL "
                       "AND e.LMSatz > 0 AND NOT EXISTS (SELECT 1 FROM Buchung x WHERE x.EinsatzID = e.EinsatzID) "
                       "ORDER BY hashint4(e.EinsatzID) LIMIT 2000"));
    while (query.next())
      liste.push_back(query.value(0).toInt());
    return liste;
  }();
  return ids;
}

QStringList& Meldungen()
{
  static QStringList meldungen;
  return meldungen;
}

// Messages and errors collected, every question answered "Nein" (or "Abbrechen").
void DiensteOhneFragen()
{
  TnoxFormServices& dienste = noxFormServices();
  dienste.ShowMessage = [](const QString& text) { Meldungen().append(text); };
  dienste.ShowWarning = [](const QString& text, const QString&) { Meldungen().append(text); };
  dienste.ShowDatabaseError = [](const QString& prefix, const std::exception& fehler) {
    Meldungen().append(prefix + QString::fromLocal8Bit(fehler.what()));
  };
  dienste.AskYesNo = [](const QString&, const QString&) { return false; };
  AskYesNoDefaultNoService() = [](const QString&, const QString&, bool) { return false; };
  dienste.AskYesNoCancel = [](const QString&, const QString&) { return TnoxAntwort::Abbrechen; };
  dienste.AskText = [](const QString&, const QString&, const QString&) { return QString(); };
}

// Types into an edit and leaves it, as the user does.
void Eingeben(QLineEdit* edit, const QString& text)
{
  edit->setFocus();
  edit->setText(text);
  Q_EMIT edit->editingFinished();
}

void DialogOeffnenSpeichern(benchmark::State& state)
{
  DiensteOhneFragen();
  noxGlobals->SilentMode = true;
  const std::vector<int>& ids = Einsaetze();
  size_t naechster = 0;
  int gespeichert = 0;
  for (auto _ : state) {
    if (naechster >= ids.size()) {
      state.SkipWithError("Zu wenige offene Einsätze.");
      break;
    }
    TAbrechnungDatenFormV2 form;
    form.PrepareShow(ids[naechster++], bmBearbeitung, QString(), -1);
    const TBenchFenster fenster(state, form);
    QApplication::processEvents();
    Eingeben(form.Panel()->BesucherEdit, QStringLiteral("100"));
    Eingeben(form.Panel()->KasseEdit, QStringLiteral("1070"));
    form.Panel()->RechnungRadioGroup->SetItemIndex(0);
    form.OKClick();
    gespeichert += form.result() == QDialog::Accepted ? 1 : 0;
  }
  state.counters["Gespeichert"] = gespeichert;
  if (gespeichert != static_cast<int>(state.iterations()) && !Meldungen().isEmpty()) {
    const QString text =
        QStringLiteral("Nicht jede Abrechnung wurde gespeichert: ") + Meldungen().join(QStringLiteral(" / ")).left(300);
    const std::string meldung = text.toStdString();
    state.SkipWithError(meldung.c_str());
  }
}

} // namespace

BENCHMARK(DialogOeffnenSpeichern)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // its goal is the growth scripts/bench prints
  return RunWidgetBenchmarks(argc, argv, {});
}
