// The dunning run in the started program on the demo data: "Mahnungen" runs it in PDF mode with a
// level raise and then in print-job mode, whose kind-10 jobs carry the letter the print-job window
// prints; the chain window's "Kontoauszug" and the receipt module's "Betr. Kontoauszug" open the
// dialog on their operator.

#include "KonzernModulTest.h"
#include "ModalSequence.h"
#include "documents/engine/GRIMDataUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/collection/MahnungFilterDialogV3Unit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/UrlCatcher.h"

#include "ui_MahnungFilterDialogV3.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPushButton>

namespace {

class TMahnungModulTest : public TKonzernModulTest
{
protected:
  // The dialog's preset operator and whether items not yet due are included, as it showed.
  struct TGezeigt
  {
    int Betreiber = -1;
    bool NichtFaellige = false;
  };
  static auto Ablesen(TGezeigt& gezeigt)
  {
    return [&gezeigt](TMahnungFilterDialogV3* dialog) {
      gezeigt.Betreiber = dialog->Auswahl().BetreiberID;
      gezeigt.NichtFaellige = dialog->Controls().MS0CheckBox->isChecked();
      dialog->Controls().SchliessenButton->click();
    };
  }
};

TEST_F(TMahnungModulTest, DunningRunsInPdfModeThenInPrintJobMode)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  TUrlCatcher desktop(QStringLiteral("file"));
  // the demo's engagement 15 stands at level 2, dunned 20 days ago; 22 at level 3; 98 is overpaid
  TModalSequence folge;
  folge.Then([&](TMahnungFilterDialogV3* dialog) {
    Ui::MahnungFilterDialogV3& ui = dialog->Controls();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Mahnung-Filter"));
    ui.FormularComboBox->setCurrentIndex(ui.FormularComboBox->findText(QStringLiteral("Mahnung")));
    ui.MahnstufeCheckBox->setChecked(true);
    EXPECT_TRUE(dialog->ReportButtonClick());
    ui.DruckjobsCheckBox->setChecked(true);
    EXPECT_TRUE(dialog->ReportButtonClick());
    ui.SchliessenButton->click();
  });
  Program().Action(QStringLiteral("MahnungDruckenAction"))->trigger();
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
  ASSERT_EQ(desktop.Opened.size(), 1);
  EXPECT_TRUE(desktop.Opened.at(0).toLocalFile().endsWith(QStringLiteral(".pdf")));
  // raised once by the PDF run; the print-job run had the box unchecked again
  const QString stufe = QStringLiteral("SELECT Mahnstufe FROM Einsatz WHERE TBNr = ? AND TBWoche = ? AND FilmID = ?");
  EXPECT_EQ(ExecSQLInt(stufe, {6106, 1, 5}), 3);
  EXPECT_EQ(ExecSQLInt(stufe, {6301, 2, 10}), 4);
  EXPECT_EQ(ExecSQLInt(stufe, {6802, 1, 19}), 0); // overpaid
  // one unprinted letter per operator of the run, each with its own PDF, which the print-job window
  // takes as the job's document
  const int jobs = ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art = 10 AND Art2 = 0 AND Datum IS "
                                             "NULL AND DokumentPDF IS NOT NULL"));
  EXPECT_EQ(jobs, ExecSQLInt(QStringLiteral("SELECT count(DISTINCT BetreiberID) FROM tmp_mahnung")));
  const int hansa = ExecSQLInt(
      QStringLiteral("SELECT TBDruckID FROM TBDruck WHERE Art = 10 AND Art2 = 0 AND Datum IS NULL AND EinsatzID = 2"));
  ASSERT_GT(hansa, 0);
  QTemporaryDir dir;
  QString fehler;
  ASSERT_TRUE(TGRIMData::Instance().DownloadTBDruckDokument(hansa, dir.filePath(QStringLiteral("job")), fehler))
      << fehler.toStdString();
  QFile pdf(dir.filePath(QStringLiteral("job.pdf")));
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
}

TEST_F(TMahnungModulTest, AccountStatementsOpenOnTheOperatorOfTheirWindow)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  // the chain window's statement, on the operator it shows
  TKonzernForm* browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  browser->PageControl()->setCurrentIndex(kfdmBetreiber - 1);
  Waehlen(browser, kfdmBetreiber, 2);
  ASSERT_EQ(browser->ActiveBetreiber(), 2);
  TGezeigt kette;
  {
    TModalSequence folge;
    folge.Then(Ablesen(kette));
    browser->KontoauszugActionExecute();
  }
  EXPECT_EQ(kette.Betreiber, 2);
  EXPECT_TRUE(kette.NichtFaellige);

  // the receipt module's statement, on the operator of the current receipt
  ASSERT_TRUE(Program().Execute(QStringLiteral("ZahlungseingangModulAction")));
  QApplication::processEvents();
  auto* modul = qobject_cast<TZahlungseingangDisplayForm*>(Program().ModuleWindow(QStringLiteral("Zahlungseingang")));
  ASSERT_NE(modul, nullptr);
  const int eingang = ExecSQLInt(QStringLiteral("SELECT min(ZahlungseingangID) FROM Zahlungseingang WHERE "
                                                "BetreiberID = 1 AND Restbetrag <> 0 AND ZahlungseingangID > 0"));
  modul->SelectListItem(eingang);
  modul->ListViewClick();
  ASSERT_EQ(modul->ActiveItem, eingang);
  EXPECT_TRUE(modul->BetrKontoauszugAction->isEnabled());
  TGezeigt eingangsmodul;
  {
    TModalSequence folge;
    folge.Then(Ablesen(eingangsmodul));
    modul->BetrKontoauszugAction->trigger();
  }
  EXPECT_EQ(eingangsmodul.Betreiber, 1);
  EXPECT_TRUE(eingangsmodul.NichtFaellige);
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
}

} // namespace
