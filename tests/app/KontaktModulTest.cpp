// The contacts from end to end in the started program over the demo data: "Kontakt" opens the
// contact browser once, on the contact the network window points at and without a list tool bar;
// a contact is remembered and then deleted, which ends the memory, as a user does it.

#include "StartedProgramTest.h"
#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxBasisMsgDialogForm.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/KontaktFormUnit.h"
#include "masterdata/KontaktFrameUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"

#include "masterdata/KontaktUnit.h"
#include "support/WaitLimit.h"
#include "ui_MainForm.h"

#include <QtCore/QSettings>
#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

namespace {

class TKontaktModulTest : public TStartedProgramTest
{};

TEST_F(TKontaktModulTest, OpensOnceRemembersAndDeletesAContact)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(CloseStandingWindow());
  ASSERT_TRUE(Ui().KontaktButton->isEnabled());
  // the chain, operator and cinema window points at Paul Wagner
  KontaktMerk().CurrentKontaktID = 8;
  Ui().KontaktButton->click();
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 1);
  auto* browser = qobject_cast<TKontaktForm*>(Ui().MDIArea->activeSubWindow()->widget());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Kontakt")), browser);
  EXPECT_EQ(browser->ListModel().rowCount(),
            ExecSQL(QStringLiteral("SELECT count(*) FROM Kontakt WHERE KontaktID > 0")));
  ASSERT_TRUE(QTest::qWaitFor([browser] { return browser->ActiveItem == 8; }, kWaitLimitMs));
  EXPECT_EQ(browser->KontaktFrame()->KontaktID(), 8);
  // contacts have no tool bar of their own: none of the list windows' shows
  for (QToolBar* bar : {Ui().OrtToolBar, Ui().KonzernToolBar, Ui().FilmToolBar, Ui().StammdatenToolBar})
    EXPECT_FALSE(bar->isVisibleTo(&Form())) << bar->objectName().toStdString();

  // remember the festival, which holds no role
  const int festival = ExecSQL(QStringLiteral("SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Filmfest Regensburg'"));
  ASSERT_GT(festival, 0);
  browser->SelectListItem(festival);
  browser->ListViewClick();
  {
    TModalDriver notice([](TnoxBasisMsgDialogForm* dialog) { dialog->OKButton->click(); });
    browser->findChild<QPushButton*>(QStringLiteral("Sonder1Button"))->click();
    ASSERT_TRUE(notice.Shown());
  }
  EXPECT_EQ(KontaktMerk().MerkKontaktID, festival);
  EXPECT_EQ(KontaktMerk().MerkKontakt, QStringLiteral("Filmfest Regensburg"));

  // delete it, after the question
  {
    TModalDriver box(QMessageBox::Yes);
    browser->findChild<QPushButton*>(QStringLiteral("LoeschenButton"))->click();
    EXPECT_EQ(box.Text(), QStringLiteral("Wollen Sie den Kontakt 'Filmfest Regensburg' wirklich löschen?"));
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Kontakt WHERE KontaktID = ?"), {festival}), 0);
  EXPECT_EQ(browser->ListModel().RowOfID(festival), -1);
  EXPECT_EQ(KontaktMerk().MerkKontaktID, -1);
  EXPECT_EQ(KontaktMerk().MerkKontakt, QString());

  // after the towns, a second "Kontakt" brings the same window back, on the contact the network
  // window points at now
  Program().Action(QStringLiteral("OrtModulAction"))->trigger();
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 2);
  ASSERT_NE(Ui().MDIArea->activeSubWindow()->widget(), browser);
  KontaktMerk().CurrentKontaktID = 2;
  Program().Action(QStringLiteral("KontaktModulAction"))->trigger();
  EXPECT_EQ(Ui().MDIArea->subWindowList().size(), 2);
  EXPECT_EQ(Ui().MDIArea->activeSubWindow()->widget(), browser);
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Kontakt")), browser);
  EXPECT_EQ(browser->ActiveItem, 2);
  EXPECT_EQ(browser->KontaktFrame()->KontaktID(), 2);
}

} // namespace
