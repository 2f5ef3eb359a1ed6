// The engagement window in the started program over the demo data: the start-up makes it, "Einsätze"
// brings it back, the master-data windows filter it while it lives, closing frees it and the action
// makes a new one.

#include "ModalSequence.h"
#include "StartedProgramTest.h"
#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/forms/noxAction.h"
#include "masterdata/StammdatenServices.h"
#include "shell/PostItListUnit.h"

#include "ui_MainForm.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QToolButton>

namespace {

class TEinsatzModulTest : public TStartedProgramTest
{
protected:
  TEinsatzForm* Einsatz() { return qobject_cast<TEinsatzForm*>(Program().ModuleWindow(QStringLiteral("Einsatz"))); }
};

TEST_F(TEinsatzModulTest, StandsFromTheStartClosingFreesItAndTheActionMakesANewOne)
{
  ASSERT_TRUE(Start());
  EXPECT_TRUE(Ui().EinsatzButton->isEnabled());
  // the start-up made the window: the work area's only window, active, the newest booking shown
  QPointer<TEinsatzForm> first = Einsatz();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 1);
  EXPECT_EQ(Ui().MDIArea->activeSubWindow()->widget(), first.data());
  EXPECT_EQ(first->windowTitle(), QStringLiteral("Einsatz"));
  EXPECT_GT(first->Liste().Count(), 0);
  EXPECT_TRUE(Ui().EinsatzToolBar->isVisibleTo(&Form()));
  // the action brings back the standing window, it makes no second one
  Program().Action(QStringLiteral("EinsatzModulAction"))->trigger();
  EXPECT_EQ(Einsatz(), first.data());
  EXPECT_EQ(Ui().MDIArea->subWindowList().size(), 1);

  ASSERT_TRUE(StammdatenServices().EinsatzFilterAusSQLWhere);
  EXPECT_TRUE(StammdatenServices().EinsatzFilterAusSQLWhere(QStringLiteral(" WHERE TBNr = 6301"), 0,
                                                            QStringLiteral(" ORDER BY TBWoche")));
  EXPECT_EQ(first->Liste().Count(), 6);

  Ui().MDIArea->activeSubWindow()->close();
  ASSERT_TRUE(QTest::qWaitFor([&first] { return first.isNull(); }, 5000));
  EXPECT_EQ(Einsatz(), nullptr);
  EXPECT_FALSE(StammdatenServices().EinsatzFilterAusSQLWhere);

  Program().Action(QStringLiteral("EinsatzModulAction"))->trigger();
  ASSERT_NE(Einsatz(), nullptr);
  EXPECT_TRUE(StammdatenServices().EinsatzFilterAusSQLWhere);
}

// The start mode decides what the standing window shows when the program starts: nothing, the
// newest booking, or the last filter (none yet: the user is told). The info panels follow the
// engagement the window stands on.
TEST_F(TEinsatzModulTest, StartModeDecidesWhatTheStandingWindowShowsAndThePanelsFollowIt)
{
  struct TCase
  {
    int Modus;
    bool Rows;
    QStringList Shown;
  };
  const TCase cases[] = {
      {0, false, {}},
      {1, true, {}},
      {2, false, {QStringLiteral("Meldung: Letzte Filterung konnte nicht geladen werden")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Modus);
    fBlock.reset();
    ProgramSettings().setValue(QStringLiteral("Einstellungen/Programmstart/Einsatzfilter"), c.Modus);
    TModalSequence modals;
    for (qsizetype i = 0; i < c.Shown.size(); ++i)
      modals.ThenOk();
    ASSERT_TRUE(Start());
    EXPECT_EQ(modals.Shown(), c.Shown);
    TEinsatzForm* einsatz = Einsatz();
    ASSERT_NE(einsatz, nullptr);
    ASSERT_NE(Form().PostItList(), nullptr);
    if (c.Rows) {
      const int newest = ExecSQL(QStringLiteral("SELECT max(EinsatzID) FROM Einsatz"));
      const int tbNr = ExecSQL(QStringLiteral("SELECT TBNr FROM Einsatz WHERE EinsatzID = ?"), {newest});
      EXPECT_EQ(einsatz->Liste().Count(),
                ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE TBNr = ? AND TBJahr = "
                                       "(SELECT TBJahr FROM Einsatz WHERE EinsatzID = ?)"),
                        {tbNr, newest}));
      EXPECT_GT(einsatz->EinsatzID(), 0);
    } else {
      EXPECT_EQ(einsatz->Liste().Count(), 0);
    }
    EXPECT_EQ(Form().PostItList()->EinsatzID(), einsatz->EinsatzID());
  }
}

} // namespace
