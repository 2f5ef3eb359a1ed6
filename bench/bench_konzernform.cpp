// The network browser on the filled database (5,000 cinemas): filling the cinema level's list from
// the in-memory copy against reading the same rows from the copy directly (at most twice: the list
// entries must stay cheap against the read), and moving the selection one row in the cinema list
// (detail query, parents, breadcrumb, info panel marks, category box, contact page, actions) against the bare detail
// query of that cinema (at most three times). The user waits for the move, and most of its time is the
// detail query's on the server: it is compared, and timed, on the wall clock.

#include "BenchDatabase.h"

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "masterdata/KonzernFormState.h"
#include "masterdata/KonzernFormUnit.h"
#include "shell/PostItKindsUnit.h"
#include "shell/PostItListUnit.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QListWidget>

#include <memory>

namespace {

// The copies loaded as the start-up leaves them, the program's info panels that a selection marks,
// and the browser on the cinema level without any restriction: made once for all cases
// (BenchGemeinsam), loading the copies takes longer than a repetition.
struct TBrowser
{
  TBrowser() : Caches(*noxGlobals)
  {
    Caches.SetConnection(noxGlobals);
    Caches.Preload(nullptr);
    InstallPostItKinds();
    Panels = std::make_unique<TPostItList>(*noxGlobals, nullptr, PostItKinds());
    Form = std::make_unique<TKonzernForm>();
    Form->SetParameter(kfdmTheater, -1, -1, -1, -1);
  }

  TVirtualTableData Caches;
  std::unique_ptr<TPostItList> Panels;
  std::unique_ptr<TKonzernForm> Form;
};

// The row in the middle of the cinema list: two neighbours to move between.
int MittlereZeile(const TBrowser& browser)
{
  return browser.Form->ListBox(kfdmTheater)->count() / 2;
}

int Schluessel(const TBrowser& browser, int row)
{
  return browser.Form->ListBox(kfdmTheater)->item(row)->data(Qt::UserRole).toInt();
}

void FillCinemaLevel(benchmark::State& state)
{
  TBrowser& browser = BenchGemeinsam<TBrowser>();
  for (auto _ : state)
    browser.Form->FillLevelList(kfdmTheater);
  state.counters["Zeilen"] = browser.Form->ListBox(kfdmTheater)->count();
}

void ReadCinemaRowsFromCopy(benchmark::State& state)
{
  BenchGemeinsam<TBrowser>();
  const QString sql = TKonzernFormState::ListSQL(kfdmTheater, true, QString());
  int rows = 0;
  for (auto _ : state) {
    QSqlQuery query = noxGlobals->VTTheater->Container()->RunVirtual(sql);
    rows = 0;
    while (query.next()) {
      benchmark::DoNotOptimize(query.value(0).toInt());
      benchmark::DoNotOptimize(query.value(1).toString());
      ++rows;
    }
  }
  state.counters["Zeilen"] = rows;
}

void MoveSelectionOneRow(benchmark::State& state)
{
  TBrowser& browser = BenchGemeinsam<TBrowser>();
  QListWidget* list = browser.Form->ListBox(kfdmTheater);
  const int row = MittlereZeile(browser);
  list->setCurrentRow(row);
  int i = 0;
  for (auto _ : state)
    list->setCurrentRow(row + (++i % 2));
}

void BareDetailQuery(benchmark::State& state)
{
  TBrowser& browser = BenchGemeinsam<TBrowser>();
  const int row = MittlereZeile(browser);
  const int keys[] = {Schluessel(browser, row), Schluessel(browser, row + 1)};
  const QString sql = QStringLiteral(
      "SELECT *, (select count(Haus.HausID) from haus where haus.TheaterID = qryTheater.TheaterID) AnzahlLW, "
      "(SELECT string_agg(Filmlager, ', ' ORDER BY Filmlager) FROM (SELECT DISTINCT Filmlager FROM qryEdelivery "
      "WHERE Modus = 1 AND ExtID = qryTheater.TheaterID) d) eDelivery FROM qryTheater WHERE TheaterID = ? ");
  int i = 0;
  for (auto _ : state) {
    QSqlQuery query = noxGlobals->Run(sql, {keys[++i % 2]});
    if (query.next()) {
      const QSqlRecord record = query.record();
      for (int column = 0; column < record.count(); ++column)
        benchmark::DoNotOptimize(record.value(column).toString());
    }
  }
}

} // namespace

BENCHMARK(ReadCinemaRowsFromCopy)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(FillCinemaLevel)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BareDetailQuery)->Unit(benchmark::kMicrosecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(MoveSelectionOneRow)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunWidgetBenchmarks(
      argc, argv,
      {{"FillCinemaLevel", "ReadCinemaRowsFromCopy", 2.0}, {"MoveSelectionOneRow", "BareDetailQuery", 3.0, true}});
}
