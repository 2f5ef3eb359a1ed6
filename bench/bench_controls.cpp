// The data-bound controls with large lists: filling a combo box from a master-data copy of 10,000
// rows against reading the same rows from the copy alone, and one keystroke in a search list of
// 100,000 rows against a budget of 50 ms of CPU time.

#include "BenchDatabase.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/cache/noxVirtualTableContainer.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxSearchList.h"

#include <QtCore/QLocale>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>

#include <chrono>

namespace {

const QString kCopySql = QStringLiteral(
    "SELECT g AS ID, 'Verleih ' || (g % 1000) || ' GmbH' AS Bezeichnung FROM generate_series(1, 10000) g");
const QString kListSql = QStringLiteral("SELECT ID, Bezeichnung FROM VirtualBenchVerleih ORDER BY Bezeichnung, ID");

struct TCopy
{
  TnoxVirtualTableContainer Container;
  // Without a table name the copy is loaded once and never asks for changes.
  TnoxVirtualTable Table{QStringLiteral("VirtualBenchVerleih"), &Container, QStringLiteral("ID"), kCopySql, QString()};
  TCopy()
  {
    Table.SetConnection(noxGlobals);
    Table.Sync(QStringLiteral("Bench"), false);
  }
};

void CacheReadOnly(benchmark::State& state)
{
  TCopy copy;
  for (auto _ : state) {
    auto query = CreateVirtualQuery(&copy.Table, kListSql, QStringLiteral("Bench"));
    query->exec();
    int rows = 0;
    while (query->next()) {
      benchmark::DoNotOptimize(query->value(0).toInt());
      benchmark::DoNotOptimize(query->value(1).toString());
      ++rows;
    }
    benchmark::DoNotOptimize(rows);
  }
}

void ComboBoxFillFromCache(benchmark::State& state)
{
  TCopy copy;
  TnoxComboBox box;
  box.SetVirtualTable(&copy.Table);
  box.SetShowNoSelection(true);
  box.SetListSQL(kListSql);
  for (auto _ : state) {
    box.FillList();
    benchmark::DoNotOptimize(box.count());
  }
}

// The budget of one keystroke.
void KeystrokeBudget(benchmark::State& state)
{
  BenchBudget(state, std::chrono::milliseconds(50));
}

void SearchListKeystroke(benchmark::State& state)
{
  TnoxSearchList list;
  list.SetListSQL(QStringLiteral("SELECT g AS ID, 'Kino ' || g || ' ¦ Ort ' || (g % 500) || ' ¦ Straße ' || (g % 97) "
                                 "AS Bezeichnung FROM generate_series(1, 100000) g"));
  list.FillList();
  list.SetSearching(true);
  TnoxEdit* field = list.SearchField(0);
  const QString texts[] = {QStringLiteral("kino 12"), QStringLiteral("kino 123")};
  int i = 0;
  for (auto _ : state) {
    field->setText(texts[i++ % 2]);
    benchmark::DoNotOptimize(list.HitCount());
  }
}

} // namespace

BENCHMARK(CacheReadOnly)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(ComboBoxFillFromCache)
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(KeystrokeBudget)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(SearchListKeystroke)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  // A keystroke stays within its budget; filling the box costs at most twice reading the copy.
  return RunWidgetBenchmarks(
      argc, argv, {{"SearchListKeystroke", "KeystrokeBudget", 1.0}, {"ComboBoxFillFromCache", "CacheReadOnly", 2.0}});
}
