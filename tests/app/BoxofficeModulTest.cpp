// The box-office window in the running program on the demo data: the module button opens it, a
// filter lists the last play week's figures, figures typed by hand come back in the row and the
// sums, a saved filter returns with Ctrl+1, the history steps back, a week is prolonged through the
// engagement dialog, a closed series shows its marker, and the engagement window's "In Boxoffice
// öffnen" lists its engagement there.

#include "StartedProgramTest.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "engagements/EinsatzDatenUnitV2.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzListeUnit.h"
#include "engagements/EinsatzSeitenUnit.h"
#include "engagements/MassenprolongationUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "settlement/BoxofficeDatenFormUnit.h"
#include "settlement/BoxofficeFilterUnit.h"
#include "settlement/BoxofficeFormUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/WaitLimit.h"

#include <QtWidgets/QListView>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <algorithm>

class TBoxofficeModulTest : public TStartedProgramTest
{
protected:
  TBoxofficeForm* Fenster()
  {
    return qobject_cast<TBoxofficeForm*>(Program().ModuleWindow(QStringLiteral("Boxoffice")));
  }
  static QDate LetzteWoche() { return ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche() - 7")).date(); }
  static int ID(int tbNr)
  {
    return ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND SW = ?"), {tbNr, LetzteWoche()});
  }
  // "Filter" with the real dialog: Germany, the last play week, and what `setzen` chooses.
  void Filtern(TBoxofficeForm& fenster, const std::function<void(TBoxofficeFilterForm*)>& setzen = {})
  {
    const QDate woche = LetzteWoche();
    TModalDriver filter([&](TBoxofficeFilterForm* dialog) {
      auto* picker = dialog->findChild<TSpielwocheSelectionFrame*>(QStringLiteral("SpielwocheSelectionFrame"));
      ASSERT_NE(picker, nullptr);
      picker->SetInitialDate(woche);
      picker->SetStartOffset(1);
      if (setzen)
        setzen(dialog);
      else
        KeepScreenshot(*dialog, QStringLiteral("boxoffice-filter-programm.png"));
      dialog->OKButtonClick();
    });
    fenster.FilterAction->trigger();
    ASSERT_TRUE(filter.Shown());
  }
  static QList<int> IDs(const TBoxofficeForm& fenster)
  {
    QList<int> ids;
    for (int row = 0; row < fenster.Liste().Count(); ++row)
      ids << fenster.Liste().Zeile(row).value(QStringLiteral("EinsatzID")).toInt();
    return ids;
  }
  static void Zeile(TBoxofficeForm& fenster, int einsatzID)
  {
    fenster.SetCurrentRow(fenster.Liste().RowOfID(einsatzID));
    ASSERT_EQ(fenster.EinsatzID(), einsatzID);
  }
};

TEST_F(TBoxofficeModulTest, FilterDayEntrySavedFilterHistoryProlongationAndTheClosedSeries)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder recorder;
  Ui().BoxofficeButton->click();
  TBoxofficeForm* fenster = Fenster();
  ASSERT_NE(fenster, nullptr);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Ui().MDIArea->activeSubWindow() == fenster->parentWidget(); }, kWaitLimitMs));
  EXPECT_EQ(fenster->windowTitle(), QStringLiteral("Boxoffice"));
  EXPECT_FALSE(fenster->BearbeitungAction->isEnabled());

  Filtern(*fenster);
  const QList<int> ids = IDs(*fenster);
  for (const int tbNr : {6201, 8101, 8102, 8103})
    EXPECT_TRUE(ids.contains(ID(tbNr))) << tbNr;
  EXPECT_EQ(fenster->Text("SpielwochePanel"), LetzteWoche().toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_EQ(fenster->Text("SortPanel"), QStringLiteral("Titel - Ort - Theater"));
  // the closed series shows its marker and cannot be prolonged
  Zeile(*fenster, ID(8102));
  EXPECT_EQ(BoxofficeMarkerText(fenster->AktuelleZeile()), QStringLiteral("ABGESCHLOSSEN"));
  EXPECT_FALSE(fenster->ProlongationAction->isEnabled());
  // a day without admissions confirmed, and a day the data service could not report
  Zeile(*fenster, ID(8103));
  EXPECT_EQ(BoxofficeTagText(fenster->AktuelleZeile(), 2, false), QStringLiteral("E"));
  QCoreApplication::processEvents();
  KeepScreenshot(*fenster, QStringLiteral("boxoffice-demo.png"));

  // figures by hand for Saturday: the row and the sums follow
  const QString vorher = fenster->Text("SummeBesucherLabel");
  TModalDriver tage([](TBoxofficeDatenForm* dialog) {
    dialog->BesEdit(2)->setText(QStringLiteral("1000"));
    dialog->KasseEdit(2)->setText(QStringLiteral("9500"));
    dialog->OKButtonClick();
  });
  fenster->BearbeitungAction->trigger();
  ASSERT_TRUE(tage.Shown());
  EXPECT_EQ(BoxofficeTagText(fenster->AktuelleZeile(), 2, false), QStringLiteral("1.000E"));
  EXPECT_EQ(fenster->Text("SummeBesucherLabel").remove(QLatin1Char('.')).toInt(),
            QString(vorher).remove(QLatin1Char('.')).toInt() + 1000);

  // saved as filter 1, another filter, then Ctrl+1 and the history
  recorder.TextAnswers.push_back(QStringLiteral("Letzte Woche"));
  fenster->MenuAction(QStringLiteral("FilterSpeichern1Menu"))->trigger();
  EXPECT_EQ(fenster->windowTitle(), QStringLiteral("Boxoffice - Letzte Woche"));
  // film 2 plays that week in two Hamburg cinemas (series 6201 and 7502)
  const auto sortiert = [](QList<int> liste) {
    std::sort(liste.begin(), liste.end());
    return liste;
  };
  const QList<int> film2 = sortiert({ID(6201), ID(7502)});
  Filtern(*fenster, [](TBoxofficeFilterForm* dialog) { dialog->Combo("FilmComboBox")->SetItemKey(2); });
  EXPECT_EQ(sortiert(IDs(*fenster)), film2);
  EXPECT_EQ(fenster->windowTitle(), QStringLiteral("Boxoffice"));
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
  Ui().MDIArea->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(fenster->parentWidget()));
  fenster->Grid()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == fenster->Grid(); }, kWaitLimitMs));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(IDs(*fenster), ids);
  EXPECT_EQ(fenster->EinsatzID(), ID(8103)); // the row it was saved on
  fenster->HistoryPreviousAction->trigger();
  EXPECT_EQ(IDs(*fenster), ids);
  ASSERT_TRUE(fenster->HistoryNextAction->isEnabled());
  fenster->HistoryNextAction->trigger();
  EXPECT_EQ(sortiert(IDs(*fenster)), film2);
  // the main window's box-office tool bar carries the history buttons
  EXPECT_NE(Ui().BoxofficeToolBar->findChildren<QToolButton*>().size(), 0);

  // a prolongation of the last week of "Sommer am Fluss" through the engagement dialog
  Zeile(*fenster, ID(6201));
  ASSERT_TRUE(fenster->ProlongationAction->isEnabled());
  int neu = 0;
  TModalDriver prolongation([&neu](TEinsatzDatenFormV2* form) {
    EXPECT_EQ(form->Modus(), bmProlongation);
    EXPECT_EQ(form->TBWoche, 4);
    form->OKButton()->click();
    neu = form->ID();
  });
  fenster->ProlongationAction->trigger();
  ASSERT_TRUE(prolongation.Shown());
  EXPECT_GT(neu, 0) << recorder.Messages.join(QLatin1Char('/')).toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT TBWoche FROM Einsatz WHERE EinsatzID = ?"), {neu}), 4);
  EXPECT_EQ(BoxofficeMarkerText(fenster->AktuelleZeile()), QStringLiteral("Prolongiert"));
  EXPECT_FALSE(fenster->ProlongationAction->isEnabled());

  // "Drucken": the module print dialog over the box-office templates, the list's condition and the
  // play week as its description
  TModalDriver drucken([&](TModulReportForm* dialog) {
    EXPECT_EQ(dialog->RADOFolderID, 800014);
    EXPECT_EQ(dialog->SQLWhere(), fenster->fSQLWhere);
    EXPECT_EQ(dialog->BeschreibungEdit->text(), LetzteWoche().toString(QStringLiteral("dd.MM.yyyy")));
    dialog->reject();
  });
  fenster->DruckenAction->trigger();
  EXPECT_TRUE(drucken.Shown());

  // "Massen-Prol.": the listed engagements that are live and not closed, nothing else
  int offen = 0;
  for (int row = 0; row < fenster->Liste().Count(); ++row) {
    const QSqlRecord zeile = fenster->Liste().Zeile(row);
    offen += zeile.value(QStringLiteral("Abgeschlossen")).toInt() == 0
             && zeile.value(QStringLiteral("TBStatusNeu")).toInt() > 0;
  }
  ASSERT_GT(offen, 0);
  TModalDriver massen([&](TMassenprolongationForm* dialog) {
    EXPECT_EQ(dialog->Count(), offen);
    for (int row = 0; row < dialog->Count(); ++row)
      EXPECT_GE(fenster->Liste().RowOfID(dialog->Einsatz(row).EinsatzID), 0);
    dialog->reject();
  });
  fenster->MassenProlAction->trigger();
  EXPECT_TRUE(massen.Shown());
  fenster->close();
}

TEST_F(TBoxofficeModulTest, InBoxofficeOeffnenListsTheEngagementOfTheEngagementWindow)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder recorder;
  auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(einsatz, nullptr);
  const int id = ID(8101);
  einsatz->ShowBooking(id);
  einsatz->Seiten().ZeigeEinsatz(id, true);
  auto* button = einsatz->Seiten().BoxofficePage()->findChild<QPushButton*>(QStringLiteral("InBoxofficeOeffnenButton"));
  ASSERT_NE(button, nullptr);
  button->click();
  TBoxofficeForm* fenster = Fenster();
  ASSERT_NE(fenster, nullptr);
  EXPECT_EQ(IDs(*fenster), QList<int>{id});
  EXPECT_EQ(fenster->EinsatzID(), id);
  EXPECT_TRUE(fenster->BearbeitungAction->isEnabled());
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('/')).toStdString();

  // and back: "Filterung wie Boxoffice" lists the box-office window's rows in the engagement window
  Filtern(*fenster);
  const int aktuell = ID(8103);
  fenster->SetCurrentRow(fenster->Liste().RowOfID(aktuell));
  auto* wie = einsatz->Seiten().BoxofficePage()->findChild<QPushButton*>(QStringLiteral("FilterungWieBoxofficeButton"));
  ASSERT_NE(wie, nullptr);
  wie->click();
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('/')).toStdString();
  EXPECT_EQ(einsatz->GetSQLWhere(), fenster->fSQLWhere);
  // the engagement window lists every film of the condition, those followed at the box office among them
  for (int row = 0; row < fenster->Liste().Count(); ++row)
    EXPECT_GE(einsatz->Liste().RowOfID(fenster->Liste().Zeile(row).value(QStringLiteral("EinsatzID")).toInt()), 0);
  EXPECT_EQ(einsatz->EinsatzID(), aktuell);
}
