// The towns from end to end in the started program over the demo data: "Orte" (Ctrl+3) opens the
// town browser with its tool bar in the main window; a new town is created, edited, the list
// filtered and walked back, the town's history copied and the town deleted, as a user does it, and
// the info panels follow the town.

#include "StartedProgramTest.h"
#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/OrtDatenUnit.h"
#include "masterdata/OrtFilterFormUnit.h"
#include "masterdata/OrtFormUnit.h"
#include "shell/PostItListUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/WaitLimit.h"

#include "ui_MainForm.h"

#include <QtCore/QSettings>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

namespace {

class TOrtModulTest : public TStartedProgramTest
{
protected:
  QStringList Towns(const TOrtForm& browser) const
  {
    QStringList towns;
    for (int row = 0; row < browser.ListModel().rowCount(); ++row)
      towns << browser.ListModel().Text(row, 0);
    return towns;
  }
  // The main window's button of the browser's action.
  QToolButton* Button(QAction* action) { return qobject_cast<QToolButton*>(Ui().OrtToolBar->widgetForAction(action)); }
};

TEST_F(TOrtModulTest, CreateEditFilterHistoryAndDeleteATown)
{
  ASSERT_TRUE(Start());
  // the user closed the engagement window: no window of the work area claims the module key
  ASSERT_TRUE(CloseStandingWindow());
  EXPECT_TRUE(Ui().OrtButton->isEnabled());
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
  QTest::keyClick(&Form(), Qt::Key_3, Qt::ControlModifier);
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 1);
  auto* browser = qobject_cast<TOrtForm*>(Ui().MDIArea->activeSubWindow()->widget());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Ort")), browser);
  EXPECT_EQ(Towns(*browser).size(), ExecSQL(QStringLiteral("SELECT count(*) FROM Ort")));
  // its tool bar shows, with the history, filter and record buttons
  EXPECT_TRUE(Ui().OrtToolBar->isVisibleTo(&Form()));
  for (QAction* action :
       {browser->HistoryPreviousAction, browser->HistoryNextAction, browser->FilterAuswahlAction,
        browser->AuswahlAufhebenAction, browser->NeuaufnahmeAction, browser->BearbeitenAction, browser->LoeschenAction})
    ASSERT_NE(Button(action), nullptr) << action->objectName().toStdString();
  EXPECT_FALSE(Button(browser->HistoryPreviousAction)->isEnabled());
  TPostItList* panels = TPostItList::Current();
  ASSERT_NE(panels, nullptr);

  // new, from the tool bar
  {
    TModalDriver editor([](TOrtDatenForm* dialog) {
      dialog->findChild<QLineEdit*>(QStringLiteral("OrtEdit"))->setText(QStringLiteral("Potsdam"));
      dialog->findChild<TnoxComboBox*>(QStringLiteral("BezirkIDComboBox"))->SetItemKey(4);
      dialog->findChild<QLineEdit*>(QStringLiteral("EinwohnerEdit"))->setText(QStringLiteral("183000"));
      dialog->OKButtonClick();
    });
    Button(browser->NeuaufnahmeAction)->click();
    ASSERT_TRUE(editor.Shown());
  }
  const int potsdam = ExecSQL(QStringLiteral("SELECT OrtID FROM Ort WHERE Ort = 'Potsdam'"));
  ASSERT_GT(potsdam, 0);
  EXPECT_EQ(Towns(*browser), QStringList({"Potsdam"}));
  EXPECT_EQ(browser->ActiveItem, potsdam);
  EXPECT_EQ(panels->OrtID(), potsdam);
  EXPECT_EQ(panels->VerleihlandID(), 1);

  // edit, from the list window's own button
  {
    TModalDriver editor([](TOrtDatenForm* dialog) {
      dialog->findChild<QLineEdit*>(QStringLiteral("EinwohnerEdit"))->setText(QStringLiteral("184000"));
      dialog->OKButtonClick();
    });
    browser->findChild<QPushButton*>(QStringLiteral("BearbeitenButton"))->click();
    ASSERT_TRUE(editor.Shown());
  }
  EXPECT_EQ(browser->DetailText(QStringLiteral("Einwohner")), QStringLiteral("184.000"));

  // filter: the Austrian towns, then back to the new town through the history button
  {
    TModalDriver filter([](TOrtFilterForm* dialog) {
      TFilterAuswahl auswahl;
      auswahl.OperatorToken = QStringLiteral("=");
      auswahl.Text = QStringLiteral("Österreich");
      auswahl.Value = QStringLiteral("2");
      dialog->AddAuswahl(dialog->FindKriteriumNode(40012), auswahl);
      dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    Button(browser->FilterAuswahlAction)->click();
    ASSERT_TRUE(filter.Shown());
  }
  EXPECT_EQ(Towns(*browser), QStringList({"Graz", "Salzburg", "Wien"}));
  ASSERT_TRUE(Button(browser->HistoryPreviousAction)->isEnabled());
  Button(browser->HistoryPreviousAction)->click();
  EXPECT_EQ(Towns(*browser), QStringList({"Potsdam"}));
  EXPECT_EQ(browser->ActiveItem, potsdam);

  // the history of the town, for the administrator
  ASSERT_TRUE(browser->HistoryMenu->isVisible());
  {
    TModalDriver box(QMessageBox::Ok);
    browser->HistoryMenu->trigger();
    EXPECT_EQ(box.Text(), QStringLiteral("Daten wurden in die Zwischenablage kopiert"));
  }
  const QString history = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(history.contains(QStringLiteral("Tabelle Ort:"))) << history.toStdString();
  EXPECT_TRUE(history.contains(QStringLiteral("einwohner: 184000 (183000)"))) << history.toStdString();

  // delete, after the question
  {
    TModalDriver box(QMessageBox::Yes);
    Button(browser->LoeschenAction)->click();
    EXPECT_EQ(box.Text(), QStringLiteral("Wollen Sie den Ort 'Potsdam' wirklich löschen"));
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Ort WHERE OrtID = ?"), {potsdam}), 0);
  EXPECT_EQ(Towns(*browser), QStringList({"Kein Datensatz in dieser Auswahl"}));

  // closing the window takes its buttons off the tool bar; "Orte" makes a new one
  Ui().MDIArea->activeSubWindow()->close();
  QTest::qWait(50);
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Ort")), nullptr);
  EXPECT_TRUE(Ui().OrtToolBar->actions().isEmpty());
  Program().Action(QStringLiteral("OrtModulAction"))->trigger();
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 1);
  EXPECT_EQ(Ui().OrtToolBar->actions().size(), 9); // seven buttons in three groups
}

} // namespace
