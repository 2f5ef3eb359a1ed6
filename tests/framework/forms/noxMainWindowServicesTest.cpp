// The main window's tool bars as the list windows show them.

#include "framework/forms/noxMainWindowServices.h"
#include "support/TestText.h"

#include <QtCore/QHash>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QToolBar>

#include <gtest/gtest.h>

namespace {

// Each form name picks one of the first seven bars. HistoryToolBar, at index 7, stays visible for
// all four forms, so the inner loop stops before it.
TEST(ShowMainToolbar, ShowsTheFormsToolbarOnly)
{
  QMainWindow window;
  const char* names[] = {"EinsatzToolBar",   "FilmToolBar",       "OrtToolBar",           "KonzernToolBar",
                         "BoxofficeToolBar", "StammdatenToolBar", "QueryExecutorToolBar", "HistoryToolBar"};
  QHash<QString, QToolBar*> byName;
  QToolBar* bars[8];
  for (int i = 0; i < 8; ++i) {
    bars[i] = window.addToolBar(Utf8(names[i]));
    byName.insert(Utf8(names[i]), bars[i]);
  }
  // The lambda holds byName by reference, so the service must be reset before the hash goes away.
  // An unknown name gives a null bar.
  noxMainWindowServices().ToolBar = [&byName](const QString& name) { return byName.value(name); };
  window.show();
  QWidget form;
  const struct
  {
    const char* Form;
    // Index into names: KDMForm expects 6, QueryExecutorToolBar. -1 equals no index, so all seven
    // are hidden.
    int Shown;
  } cases[] = {{"FilmForm", 1}, {"KDMForm", 6}, {"StammdatenDisplayForm", 5}, {"AndereForm", -1}};
  for (const auto& c : cases) {
    form.setObjectName(Utf8(c.Form));
    ShowMainToolbar(&form);
    for (int i = 0; i < 7; ++i)
      EXPECT_EQ(bars[i]->isVisible(), i == c.Shown) << c.Form << " bar " << i;
    EXPECT_TRUE(bars[7]->isVisible());
  }
  // without a main window the routine reaches no tool bar
  ResetMainWindowServices();
  // AndereForm left this bar hidden. Showing it by hand reveals whether the next call still
  // changes anything.
  bars[0]->show();
  form.setObjectName(QStringLiteral("FilmForm"));
  ShowMainToolbar(&form);
  EXPECT_TRUE(bars[0]->isVisible());
  EXPECT_FALSE(bars[1]->isVisible());
}

} // namespace
