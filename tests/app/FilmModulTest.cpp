// The films from end to end in the started program over the demo data: "Filme" (Ctrl+2) opens the
// film browser with its tool bar in the main window; a film is created with a version, given a
// rate scale, licensor terms and two VPF rows, the list is filtered and the film deleted with its
// box-office statistics, as a user does it; the licence run opens its dialog on the film,
// and the info panels follow the film.

#include "StartedProgramTest.h"
#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "masterdata/FilmDatenUnit.h"
#include "masterdata/FilmFilterFormUnit.h"
#include "masterdata/FilmFormUnit.h"
#include "masterdata/FilmLeihmietsatzUnit.h"
#include "masterdata/FilmVPFDatenUnit.h"
#include "masterdata/LizenzDatenUnit.h"
#include "settlement/LizenzabrechnungDruckenUnit.h"
#include "shell/PostItListUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"
#include "support/WaitLimit.h"

#include "ui_MainForm.h"

#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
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
  QToolButton* Button(QAction* action) { return qobject_cast<QToolButton*>(Ui().FilmToolBar->widgetForAction(action)); }
};

TEST_F(TFilmModulTest, CtrlTwoOpensTheBrowserFilterAndDelete)
{
  ASSERT_TRUE(Start());
  // the user closed the engagement window: no window of the work area claims the module key
  ASSERT_TRUE(CloseStandingWindow());
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
  QTest::keyClick(&Form(), Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 1);
  auto* browser = qobject_cast<TFilmForm*>(Ui().MDIArea->activeSubWindow()->widget());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->windowTitle(), QStringLiteral("Stammdaten: Filme"));
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("Film")), browser);
  EXPECT_EQ(browser->ListModel().rowCount(), ExecSQL(QStringLiteral("SELECT count(*) FROM Film")));
  EXPECT_EQ(browser->PageControl1->currentWidget(), browser->DetailPage);
  // its tool bar shows, with history, filter, record and licence buttons
  EXPECT_TRUE(Ui().FilmToolBar->isVisibleTo(&Form()));
  for (QAction* action : {browser->HistoryPreviousAction, browser->HistoryNextAction, browser->FilterAuswahlAction,
                          browser->AuswahlAufhebenAction, browser->NeuaufnahmeAction, browser->BearbeitenAction,
                          browser->LoeschenAction, browser->LizAusfuehrenAction, browser->LizBearbeitenAction})
    ASSERT_NE(Button(action), nullptr) << action->objectName().toStdString();

  // a new film with a version, from the tool bar
  {
    TModalDriver editor([](TFilmDatenForm* dialog) {
      dialog->findChild<TnoxEdit*>(QStringLiteral("TitelEdit"))->setText(QStringLiteral("Abschiedsvorstellung"));
      dialog->findChild<TnoxEdit*>(QStringLiteral("FilmNrEdit"))->setText(QStringLiteral("4711"));
      dialog->VerleihIDComboBox()->SetItemKey(1);
      QTableWidget* fassungen = dialog->FassungenGrid();
      for (int row = 0; row < fassungen->rowCount(); ++row)
        if (fassungen->item(row, 0)->text() == QStringLiteral("Digital 2D deutsch"))
          fassungen->item(row, 1)->setText(QStringLiteral("6"));
      dialog->OKButtonClick();
    });
    Button(browser->NeuaufnahmeAction)->click();
    ASSERT_TRUE(editor.Shown());
  }
  const int film = ExecSQL(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = 4711"));
  ASSERT_GT(film, 0);
  EXPECT_EQ(browser->ActiveItem, film);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT sum(Anzahl) FROM FilmFassung WHERE FilmID = ?"), {film}), 6);
  ExecSQLCommand(QStringLiteral("INSERT INTO BoxofficeStatistik (FilmID, TheaterID, OrtID, Datum) VALUES (?, 1, 1, "
                                "'2031-01-10')"),
                 {film});

  // rate scale, licensor terms and two VPF rows
  {
    TModalDriver scale([](TFilmLeihmietsatzForm* dialog) {
      QTableWidget* grid = dialog->Grid();
      const int row = grid->rowCount();
      grid->insertRow(row);
      grid->setItem(row, 0, new QTableWidgetItem(QStringLiteral("2")));
      grid->setItem(row, 1, new QTableWidgetItem(QStringLiteral("40")));
      dialog->OKActionExecute();
    });
    browser->findChild<QPushButton*>(QStringLiteral("Sonder1Button"))->click();
    ASSERT_TRUE(scale.Shown());
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM FilmLeihmietsatz WHERE FilmID = ? AND Woche = 2"), {film}), 1);
  {
    TModalDriver terms([](TLizenzDatenForm* dialog) {
      dialog->findChild<TnoxEdit*>(QStringLiteral("ProzentLizenzgeberEdit"))->setText(QStringLiteral("30"));
      dialog->OKButtonClick();
    });
    Button(browser->LizBearbeitenAction)->click();
    ASSERT_TRUE(terms.Shown());
  }
  EXPECT_EQ(browser->DetailText(QStringLiteral("ProzentLizenzgeber")), QStringLiteral("30 %"));
  const int partner =
      ExecSQL(QStringLiteral("INSERT INTO VPFFirma (VPFFirma) VALUES ('Zweiter Partner') RETURNING VPFFirmaID"));
  for (int firma : {1, partner}) {
    TModalDriver row([firma](TFilmVPFDatenForm* dialog) {
      dialog->findChild<TnoxComboBox*>(QStringLiteral("VPFFirmaIDComboBox"))->SetItemKey(firma);
      dialog->OKButtonClick();
    });
    browser->findChild<QPushButton*>(QStringLiteral("VPFNeuButton"))->click();
    ASSERT_TRUE(row.Shown());
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM FilmVPF WHERE FilmID = ?"), {film}), 2);
  EXPECT_EQ(browser->VPFGrid()->rowCount(), 2);

  // filter by title, after lifting the new film's own filter
  Button(browser->AuswahlAufhebenAction)->click();
  EXPECT_GT(browser->ListModel().rowCount(), 1);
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
  ASSERT_TRUE(QTest::qWaitFor([browser, film] { return browser->ActiveItem == film; }, kWaitLimitMs));
  TPostItList* panels = TPostItList::Current();
  ASSERT_NE(panels, nullptr);
  EXPECT_EQ(panels->FilmID(), film);

  // the licence run's dialog opens on the film and its company
  {
    TModalDriver run([film](TLizenzabrechnungFilterForm* dialog) {
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Lizenzabrechnung"));
      EXPECT_EQ(dialog->FilmID, film);
      dialog->reject();
    });
    Button(browser->LizAusfuehrenAction)->click();
    ASSERT_TRUE(run.Shown());
  }

  // delete from the tool bar, after the question
  {
    TModalDriver box(QMessageBox::Yes);
    Button(browser->LoeschenAction)->click();
    EXPECT_EQ(box.Text(), QStringLiteral("Wollen Sie den Film 'Abschiedsvorstellung' wirklich löschen"));
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Film WHERE FilmID = ?"), {film}), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM BoxofficeStatistik WHERE FilmID = ?"), {film}), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM FilmVPF WHERE FilmID = ?"), {film}), 0);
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

namespace {

// "Drucken" in the film browser opens the module print dialog over the film folder's templates.
TEST_F(TFilmModulTest, DruckenOpensTheModulePrintDialogOverTheFilmTemplates)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Program().Execute(QStringLiteral("FilmModulAction")));
  auto* browser = qobject_cast<TFilmForm*>(Program().ModuleWindow(QStringLiteral("Film")));
  ASSERT_NE(browser, nullptr);
  QString caption;
  QStringList vorlagen;
  TModalDriver driver([&](TModulReportForm* dialog) {
    caption = dialog->windowTitle();
    for (int i = 0; i < dialog->VorlageListBox->count(); ++i)
      vorlagen << dialog->VorlageListBox->item(i)->text();
    dialog->CancelButton->click();
  });
  browser->DruckenButton->click();
  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(caption, QStringLiteral("Drucken"));
  EXPECT_TRUE(vorlagen.contains(QStringLiteral("Filmliste"))) << vorlagen.join(QLatin1Char('|')).toStdString();
}

} // namespace
