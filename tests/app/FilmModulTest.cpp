// The films from end to end in the started program over the demo data: "Filme" (Ctrl+2) opens the
// film browser with its tool bar in the main window; the list is filtered by title and a film is
// deleted with its box-office statistics, as a user does it; the licence actions whose areas are
// not yet built say so and change nothing, and the info panels follow the film.

#include "StartedProgramTest.h"
#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "masterdata/FilmFilterFormUnit.h"
#include "masterdata/FilmFormUnit.h"
#include "shell/PostItListUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"

#include "ui_MainForm.h"

#include <QtTest/QTest>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeView>

namespace {

class TFilmModulTest : public TStartedProgramTest
{
protected:
  QStringList Titles(const TFilmForm& browser) const
  {
    QStringList titles;
    for (int row = 0; row < browser.ListModel().rowCount(); ++row)
      titles << browser.ListModel().Text(row, 1);
    return titles;
  }
  QToolButton* Button(QAction* action)
  {
    return qobject_cast<QToolButton*>(Ui().FilmToolBar->widgetForAction(action));
  }
};

TEST_F(TFilmModulTest, CtrlTwoOpensTheBrowserFilterAndDelete)
{
  ASSERT_TRUE(Start());
  const int film = ExecSQL(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) "
                                          "VALUES ('Abschiedsvorstellung', 'Abschiedsvorstellung', 4711, 1) RETURNING FilmID"));
  ExecSQLCommand(QStringLiteral("INSERT INTO BoxofficeStatistik (FilmID, TheaterID, OrtID, Datum) VALUES (?, 1, 1, "
                                "'2031-01-10')"),
                 {film});
  // as another workstation's new film reaches the film cache
  noxGlobals->VTFilm->Sync(QStringLiteral("FilmModulTest"), true);
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form()));
  QTest::keyClick(&Form(), Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 1);
  auto* browser = qobject_cast<TFilmForm*>(Ui().MDIArea->activeSubWindow()->widget());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->windowTitle(), QStringLiteral("Stammdaten: Filme"));
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Film")), browser);
  EXPECT_EQ(browser->ListModel().rowCount(), ExecSQL(QStringLiteral("SELECT count(*) FROM Film")));
  // its tool bar shows, with history, filter, record and licence buttons
  EXPECT_TRUE(Ui().FilmToolBar->isVisibleTo(&Form()));
  for (QAction* action : {browser->HistoryPreviousAction, browser->HistoryNextAction, browser->FilterAuswahlAction,
                          browser->AuswahlAufhebenAction, browser->NeuaufnahmeAction, browser->BearbeitenAction,
                          browser->LoeschenAction, browser->LizAusfuehrenAction, browser->LizBearbeitenAction})
    ASSERT_NE(Button(action), nullptr) << action->objectName().toStdString();

  // filter by title
  {
    TModalDriver filter([film](TFilmFilterForm2* dialog) {
      TFilterAuswahl auswahl;
      auswahl.OperatorToken = QStringLiteral("=");
      auswahl.Text = QStringLiteral("Abschiedsvorstellung");
      auswahl.Value = QString::number(film);
      TFilterTreeItem* node = dialog->FindKriteriumNode(FilmFilterID::Titel);
      auswahl.Feldname = node->Kriterium()->Feldname;
      dialog->AddAuswahl(node, auswahl);
      dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    Button(browser->FilterAuswahlAction)->click();
    ASSERT_TRUE(filter.Shown());
  }
  EXPECT_EQ(Titles(*browser), QStringList({"Abschiedsvorstellung"}));
  ASSERT_TRUE(QTest::qWaitFor([browser, film] { return browser->ActiveItem == film; }, 5000));
  TPostItList* panels = TPostItList::Current();
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(panels->FilmID(), film);

  // the licence run's area is not there yet: it says so
  {
    TModalDriver box(QMessageBox::Ok);
    Button(browser->LizAusfuehrenAction)->click();
    EXPECT_EQ(box.Text(), QStringLiteral("Ausführen ist noch nicht verfügbar."));
  }

  // delete from the tool bar, after the question
  {
    TModalDriver box(QMessageBox::Yes);
    Button(browser->LoeschenAction)->click();
    EXPECT_EQ(box.Text(), QStringLiteral("Wollen Sie den Film 'Abschiedsvorstellung' wirklich löschen"));
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Film WHERE FilmID = ?"), {film}), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM BoxofficeStatistik WHERE FilmID = ?"), {film}), 0);
  // the filter's only film is gone: the list holds no film any more
  EXPECT_EQ(browser->ListModel().RowOfID(film), -1);
  EXPECT_LE(browser->ActiveItem, 0);

  // a second "Filme" brings the same window back
  Program().Action(QStringLiteral("OrtModulAction"))->trigger();
  Program().Action(QStringLiteral("FilmModulAction"))->trigger();
  EXPECT_EQ(Ui().MDIArea->subWindowList().size(), 2);
  EXPECT_EQ(Ui().MDIArea->activeSubWindow()->widget(), browser);
}

} // namespace
