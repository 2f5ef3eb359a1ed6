// The change of chain of an operator with 500 cinemas and 1,500 screens through its dialog (the
// question answered, the operator row re-read and locked, the update with everything its triggers
// do, the commit and the forced sync of this workstation's copies) against the bare update of the
// operator's chain with its triggers, on the same rows. Each iteration moves the operator to the
// other of two chains, so that every cinema and screen really moves.

#include "BenchDatabase.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/controls/TnoxSearchList.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "masterdata/KonzernwechselUnit.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

#include <chrono>

namespace {

constexpr int kTheater = 500;
constexpr int kHaeuserJeTheater = 3;
const QString kBetreiber = QStringLiteral("Bench Konzernwechsel GmbH");

// The operator and its two chains, made on first use and kept in the benchmark database.
struct TKonzernwechselDaten
{
  int Betreiber = 0;
  int KonzernA = 0;
  int KonzernB = 0;

  TKonzernwechselDaten()
  {
    KonzernA = Konzern(QStringLiteral("Bench Konzern A"));
    KonzernB = Konzern(QStringLiteral("Bench Konzern B"));
    Betreiber = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Betreiber WHERE Betreiber = ?"), {kBetreiber});
    if (Betreiber > 0)
      return;
    Betreiber =
        ExecSQLInt(QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID) VALUES (?, ?) RETURNING BetreiberID"),
                   {kBetreiber, KonzernA});
    ExecSQLCommand(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID) "
                                  "SELECT 'Bench Wechselkino ' || i, ? FROM generate_series(1, ?) i"),
                   {Betreiber, kTheater});
    ExecSQLCommand(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) "
                                  "SELECT t.TheaterID, 'Saal ' || s FROM Theater t CROSS JOIN generate_series(1, ?) s "
                                  "WHERE t.BetreiberID = ?"),
                   {kHaeuserJeTheater, Betreiber});
    ExecSQLCommand(QStringLiteral("ANALYZE Theater"));
    ExecSQLCommand(QStringLiteral("ANALYZE Haus"));
  }

  static int Konzern(const QString& name)
  {
    const int id = ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Konzern WHERE Konzern = ?"), {name});
    return id > 0 ? id
                  : ExecSQLInt(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES (?) RETURNING KonzernID"), {name});
  }

  int AndererKonzern() const
  {
    const int jetzt = ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {Betreiber});
    return jetzt == KonzernA ? KonzernB : KonzernA;
  }
};

double Sekunden(std::chrono::steady_clock::time_point seit)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - seit).count();
}

void BareUpdateKonzern(benchmark::State& state)
{
  const TKonzernwechselDaten daten;
  for (auto _ : state) {
    const int ziel = daten.AndererKonzern();
    const auto start = std::chrono::steady_clock::now();
    ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET KonzernID = ? WHERE BetreiberID = ?"), {ziel, daten.Betreiber});
    state.SetIterationTime(Sekunden(start));
  }
}

// This workstation's copies, loaded as the start-up leaves them, and the dialog: made once for all
// repetitions (BenchGemeinsam), loading the copies takes longer than a repetition. Every iteration
// prepares the dialog anew.
struct TDialog
{
  TDialog() : Kopien(*noxGlobals)
  {
    Kopien.SetConnection(noxGlobals);
    Kopien.Preload(nullptr);
  }

  TVirtualTableData Kopien;
  TKonzernwechselForm Form;
};

// From the OK button to the closed dialog; showing it (reading the chain list) is not counted.
void Konzernwechsel(benchmark::State& state)
{
  const TKonzernwechselDaten daten;
  TKonzernwechselForm& form = BenchGemeinsam<TDialog>().Form;
  noxFormServices().AskYesNo = [](const QString&, const QString&) { return true; };
  for (auto _ : state) {
    const int ziel = daten.AndererKonzern();
    form.PrepareShow(daten.Betreiber, bmBearbeitung, kBetreiber, -1);
    form.show();
    QApplication::processEvents();
    form.KonzernIDSearchList()->SetItemKey(ziel);
    const auto start = std::chrono::steady_clock::now();
    form.OKButtonWithQuestion();
    state.SetIterationTime(Sekunden(start));
    if (form.result() != QDialog::Accepted) {
      state.SkipWithError("Der Konzernwechsel wurde nicht geschrieben.");
      break;
    }
  }
  ResetFormServices();
}

} // namespace

BENCHMARK(BareUpdateKonzern)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(Konzernwechsel)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunWidgetBenchmarks(argc, argv, {{"Konzernwechsel", "BareUpdateKonzern", 3.0, true}});
}
