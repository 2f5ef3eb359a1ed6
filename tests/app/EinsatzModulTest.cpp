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
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "masterdata/FilmFormUnit.h"
#include "masterdata/KonzernFormUnit.h"
#include "masterdata/OrtFormUnit.h"
#include "masterdata/StammdatenServices.h"
#include "shell/PostItListUnit.h"
#include "support/WaitLimit.h"

#include "ui_MainForm.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QToolButton>

#include <functional>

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
  ASSERT_TRUE(QTest::qWaitFor([&first] { return first.isNull(); }, kWaitLimitMs));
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

// The actions of Ctrl+2 to Ctrl+6 open the film, town, chain, operator and cinema windows on the records of the
// engagement the engagement window shows.
TEST_F(TEinsatzModulTest, ModuleKeysOpenTheRecordsOfTheCurrentEngagement)
{
  ASSERT_TRUE(Start());
  TEinsatzForm* einsatz = Einsatz();
  ASSERT_NE(einsatz, nullptr);
  // the newest engagement with every record, so that none of them is the first of its list
  const int einsatzID = ExecSQL(QStringLiteral("SELECT max(EinsatzID) FROM qryEinsatz WHERE FilmID > 0 AND "
                                               "OrtID > 0 AND KonzernID > 0 AND BetreiberID > 0 AND TheaterID > 0"));
  ASSERT_GT(einsatzID, 0);
  ASSERT_TRUE(einsatz->FilterAusSQLWhere(QStringLiteral(" WHERE EinsatzID = ") + QString::number(einsatzID), einsatzID,
                                         QStringLiteral(" ORDER BY Titel")));
  ASSERT_EQ(einsatz->EinsatzID(), einsatzID);
  const auto wert = [einsatzID](const char* spalte) {
    return ExecSQL(QStringLiteral("SELECT %1 FROM qryEinsatz WHERE EinsatzID = ?").arg(QLatin1String(spalte)),
                   {einsatzID});
  };
  const auto aktiv = [this]() -> QWidget* {
    QMdiSubWindow* frame = Ui().MDIArea->activeSubWindow();
    return frame ? frame->widget() : nullptr;
  };
  const auto browser = [aktiv](int (TKonzernForm::*active)() const, int modus) {
    auto* form = qobject_cast<TKonzernForm*>(aktiv());
    return form && form->DisplayMode() == modus ? (form->*active)() : -2;
  };
  const struct
  {
    const char* Aktion;
    Qt::Key Taste;
    const char* Spalte;
    std::function<int()> Gezeigt;
  } cases[] = {
      {"FilmModulAction", Qt::Key_2, "FilmID",
       [aktiv] {
         auto* form = qobject_cast<TFilmForm*>(aktiv());
         return form ? form->ActiveItem : -2;
       }},
      {"OrtModulAction", Qt::Key_3, "OrtID",
       [aktiv] {
         auto* form = qobject_cast<TOrtForm*>(aktiv());
         return form ? form->ActiveItem : -2;
       }},
      {"KonzernModulAction", Qt::Key_4, "KonzernID",
       [browser] { return browser(&TKonzernForm::ActiveKonzern, kfdmKonzern); }},
      {"BetreiberModulAction", Qt::Key_5, "BetreiberID",
       [browser] { return browser(&TKonzernForm::ActiveBetreiber, kfdmBetreiber); }},
      {"TheaterModulAction", Qt::Key_6, "TheaterID",
       [browser] { return browser(&TKonzernForm::ActiveTheater, kfdmTheater); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Spalte);
    // the engagement window claims the module keys while it is active: the action as its key runs it
    QAction* aktion = Program().Action(QString::fromLatin1(c.Aktion));
    ASSERT_NE(aktion, nullptr);
    EXPECT_EQ(aktion->shortcut(), QKeySequence(Qt::CTRL | c.Taste));
    aktion->trigger();
    EXPECT_EQ(c.Gezeigt(), wert(c.Spalte));
  }

  // the windows exist already: the keys bring them to the records of the engagement shown now
  const int andererID = ExecSQL(QStringLiteral("SELECT min(EinsatzID) FROM qryEinsatz WHERE FilmID <> ? AND "
                                               "OrtID <> ? AND TheaterID <> ? AND TheaterID > 0 AND "
                                               "KonzernID > 0 AND BetreiberID > 0"),
                                {wert("FilmID"), wert("OrtID"), wert("TheaterID")});
  ASSERT_GT(andererID, 0);
  ASSERT_TRUE(einsatz->FilterAusSQLWhere(QStringLiteral(" WHERE EinsatzID = ") + QString::number(andererID), andererID,
                                         QStringLiteral(" ORDER BY Titel")));
  ASSERT_EQ(einsatz->EinsatzID(), andererID);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Spalte);
    Program().Action(QString::fromLatin1(c.Aktion))->trigger();
    EXPECT_EQ(c.Gezeigt(),
              ExecSQL(QStringLiteral("SELECT %1 FROM qryEinsatz WHERE EinsatzID = ?").arg(QLatin1String(c.Spalte)),
                      {andererID}));
  }
}

} // namespace
