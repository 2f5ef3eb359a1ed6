// A list window over 100,000 rows: opening it up to its first paint against a budget of 300 ms, and
// scrolling to the last row and painting it against a budget of 50 ms (one stall-free step). The user
// waits for the window while the server makes and sends its rows: the opening is timed on the wall
// clock; the scrolling works on the rows in memory and is timed on CPU time.

#include "BenchDatabase.h"

#include "framework/display/noxDisplayForm.h"
#include "framework/display/noxDisplayListModel.h"

#include <QtCore/QLocale>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>

#include <chrono>

namespace {

class TBenchListForm : public TnoxDisplayForm
{
public:
  TBenchListForm()
  {
    setObjectName(QStringLiteral("BenchListForm"));
    setWindowTitle(QStringLiteral("Kinos"));
    ListDBQuerySQL = QStringLiteral("SELECT g AS ID, 'Kino ' || g AS Name, 'Ort ' || (g % 500) AS Ort, "
                                    "(DATE '2026-01-01' + (g % 365))::text AS Datum FROM generate_series(1, 100000) g");
    ListDBQuerySQLOrderBy = QStringLiteral(" ORDER BY g");
    ListModel().SetColumns({QStringLiteral("Name"), QStringLiteral("Ort"), QStringLiteral("Datum")});
    InitBasisForm();
    resize(1000, 700);
  }

protected:
  void FillListItem(TnoxListItem& item, const QSqlQuery& query) override
  {
    item.Data = query.value(0).toInt();
    item.Caption = query.value(1).toString();
    item.SubItems << query.value(2).toString() << query.value(3).toString();
  }
  TFilterForm* CreateFilterForm() override { return nullptr; }
};

void OpenBudget(benchmark::State& state)
{
  BenchBudget(state, std::chrono::milliseconds(300));
}

void ScrollBudget(benchmark::State& state)
{
  BenchBudget(state, std::chrono::milliseconds(50));
}

// Creating the window, reading the rows and painting it once.
void OpenListWindow(benchmark::State& state)
{
  for (auto _ : state) {
    TBenchListForm form;
    form.show();
    // rendering into a pixmap paints every visible row, also on a platform without a screen
    benchmark::DoNotOptimize(form.grab().width());
    benchmark::DoNotOptimize(form.ListModel().rowCount());
    state.PauseTiming();
    form.hide();
    state.ResumeTiming();
  }
}

// Jumping between the first and the last row and painting what shows.
void ScrollToLastRow(benchmark::State& state)
{
  TBenchListForm form;
  form.show();
  bool bottom = false;
  for (auto _ : state) {
    bottom = !bottom;
    if (bottom)
      form.ListView->scrollToBottom();
    else
      form.ListView->scrollToTop();
    benchmark::DoNotOptimize(form.ListView->viewport()->grab().width());
  }
}

} // namespace

BENCHMARK(OpenBudget)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(OpenListWindow)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(2.0)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(ScrollBudget)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
BENCHMARK(ScrollToLastRow)->Unit(benchmark::kMillisecond)->MinTime(1.0)->Repetitions(5)->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
  return RunWidgetBenchmarks(argc, argv,
                             {{"OpenListWindow", "OpenBudget", 1.0, true}, {"ScrollToLastRow", "ScrollBudget", 1.0}});
}
