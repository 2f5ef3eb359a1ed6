// The print-job window over the demo database: its caption and start panel, the run list's texts
// (customer 17 calls dunning letters "Erinnerung"), the job list of the current run with its sort
// choice disabled for dunning letters and the e-mail button only for e-mail and eTransfer runs, the
// filter from its check boxes, "Als Ungedruckt markieren" for administrators only (nothing changes
// on an unprinted run), the TBDruck/Begrenzen setting, the mouse wheel and the debug list.

#include "TBDruckenTestSupport.h"
#include "documents/printjobs/SonderdruckFormUnit.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/PDFViewerFormUnit.h"
#include "support/ModalDriver.h"
#include "support/PrivateCups.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtPdf/QPdfDocument>

#include "ui_TBDruckenFormV4.h"

#include <QtCore/QFile>
#include <QtCore/QSettings>
#include <QtGui/QStandardItemModel>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace {

class TTBDruckenFormTest : public TTBDruckTest
{
protected:
  void SetUp() override
  {
    TTBDruckTest::SetUp();
    fEinsatz = Engagement();
    fAnderer = Engagement();
    fT = QDateTime(QDate(2026, 4, 1), QTime(10, 0, 0));
    // the window gives unprinted booking documents their cinema's dispatch kind: here e-mail
    ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBVersandart = 2 WHERE TheaterID = 2"));
    // an unprinted run of booking confirmations, a printed e-mail run of invoices, a printed run of
    // dunning letters
    fTB1 = Job(fEinsatz, 0);
    fTB2 = Job(fAnderer, 0);
    fRechnung = Job(fEinsatz, 8, fT, 2);
    Job(fAnderer, 8, fT, 2);
    fMahnung = Job(fEinsatz, 10, fT.addSecs(-3600));
  }
  // The run list's rows as their texts.
  static QStringList Laeufe(TTBDruckenFormV4& form)
  {
    QStringList rows;
    QStandardItemModel* model = form.LaufModel();
    for (int r = 0; r < model->rowCount(); ++r) {
      QStringList cells;
      for (int c = 0; c < model->columnCount(); ++c)
        cells << model->index(r, c).data().toString();
      rows << cells.join(QLatin1Char('|'));
    }
    return rows;
  }
  static void Waehle(TTBDruckenFormV4& form, int zeile)
  {
    form.Panel()->DruckjobsListeGrid->setCurrentIndex(form.LaufModel()->index(zeile, 0));
  }

  int fEinsatz = 0, fAnderer = 0, fTB1 = 0, fTB2 = 0, fRechnung = 0, fMahnung = 0;
  QDateTime fT;
};

TEST_F(TTBDruckenFormTest, OpensOnTheRunsWithTheirTextsAndTheJobsOfTheFirst)
{
  Session().SetNoxKundennummer(17);
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  Ui::TBDruckenPanel& ui = *form.Panel();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Drucken - Terminbestätigungen"));
  // the title line says that this user may work here
  EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Bearb.: Drucken - Terminbestätigungen"));
  EXPECT_EQ(ui.NavBar->currentWidget(), ui.DruckenPanel);
  EXPECT_EQ(form.AktEinsatzID, 0);
  EXPECT_TRUE(ui.DruckMarkierenCheckBox->isChecked());
  EXPECT_TRUE(ui.TBNummerRadioButton->isChecked());
  EXPECT_TRUE(ui.ExportLogMemo->isHidden());
  EXPECT_TRUE(ui.UngedrucktButton->isHidden());
  EXPECT_EQ(Laeufe(form),
            (QStringList{QStringLiteral("|TB Gross|2|E-Mail"), QStringLiteral("Mi 01.04.26 10:00|Rechnung|2|E-Mail"),
                         QStringLiteral("Mi 01.04.26 09:00|Erinnerung|1|Brief")}));
  // the first run is current: the unprinted confirmations, in booking-number order
  ASSERT_EQ(form.JobIDs(), (QList<int>{fTB1, fTB2}));
  EXPECT_TRUE(ui.EMailButton->isEnabled());
  EXPECT_TRUE(ui.SortierungGroupBox->isEnabled());
  Waehle(form, 1);
  EXPECT_EQ(form.JobModel()->rowCount(), 2);
  EXPECT_TRUE(ui.EMailButton->isEnabled());
  Waehle(form, 2);
  EXPECT_EQ(form.JobIDs(), QList<int>{fMahnung});
  EXPECT_FALSE(ui.SortierungGroupBox->isEnabled());
  EXPECT_FALSE(ui.EMailButton->isEnabled());
  Waehle(form, 0);
  EXPECT_TRUE(ui.SortierungGroupBox->isEnabled());
  EXPECT_TRUE(recorder.Errors.isEmpty());

  for (QWidget* panel : {ui.DruckenPanel, ui.FilterPanel, ui.ExportPanel}) {
    ui.NavBar->setCurrentWidget(panel);
    KeepScreenshot(form, QStringLiteral("printqueue-%1.png").arg(panel->objectName()));
  }
}

TEST_F(TTBDruckenFormTest, FilterFollowsTheBoxesAndTheCurrentEngagement)
{
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.AktEinsatzID = fAnderer;
  form.show();
  Ui::TBDruckenPanel& ui = *form.Panel();
  ui.TBCheckBox->click();
  // a kind box closes the lists until the filter runs
  EXPECT_EQ(form.LaufModel()->rowCount(), 0);
  ui.FilterButton->click();
  EXPECT_EQ(Laeufe(form).size(), 2);
  ui.GedruckteRadioButton->click();
  ui.MahnungenCheckBox->click();
  ui.FilterButton->click();
  EXPECT_EQ(Laeufe(form), QStringList{QStringLiteral("Mi 01.04.26 10:00|Rechnung|2|E-Mail")});
  // only the current engagement's jobs of the run
  ui.MahnungenCheckBox->click();
  ui.AktuellerEinsatzCheckBox->click();
  EXPECT_FALSE(ui.MahnungenCheckBox->isChecked());
  EXPECT_FALSE(ui.MahnungenCheckBox->isEnabled());
  ui.FilterButton->click();
  ASSERT_EQ(form.LaufModel()->rowCount(), 1);
  EXPECT_EQ(form.JobModel()->rowCount(), 1);
  ui.AktuellerEinsatzCheckBox->click();
  EXPECT_TRUE(ui.MahnungenCheckBox->isEnabled());
  // no kind box: nothing
  for (QCheckBox* box : {ui.StornoCheckBox, ui.TerminCheckBox, ui.AbrechungskorrekturCheckBox, ui.VerzugszinsCheckBox,
                         ui.RechnungenCheckBox, ui.GutschriftenCheckbox})
    box->setChecked(false);
  ui.FilterButton->click();
  EXPECT_EQ(form.LaufModel()->rowCount(), 0);
  EXPECT_TRUE(recorder.Errors.isEmpty());
}

TEST_F(TTBDruckenFormTest, AdministratorsMarkPrintedRunsUnprinted)
{
  Session().SetUserIsAdmin(true);
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  Ui::TBDruckenPanel& ui = *form.Panel();
  ASSERT_FALSE(ui.UngedrucktButton->isHidden());
  // the unprinted run: asked, nothing changes
  recorder.Answers = {true};
  ui.UngedrucktButton->click();
  EXPECT_EQ(
      recorder.Questions,
      QStringList{QStringLiteral("ACHTUNG!!!: Wollen Sie wirklich die gewählten Druckjobs als Ungedruckt markieren?")});
  EXPECT_TRUE(Gedruckt(fRechnung));
  // the invoice run, "no", then "yes"
  Waehle(form, 1);
  ui.UngedrucktButton->click();
  EXPECT_TRUE(Gedruckt(fRechnung));
  recorder.Answers = {true};
  Waehle(form, 1);
  ui.UngedrucktButton->click();
  EXPECT_FALSE(Gedruckt(fRechnung));
  EXPECT_FALSE(HatPDF(fRechnung));
  EXPECT_EQ(ReStatus(fEinsatz), 1);
  EXPECT_TRUE(Gedruckt(fMahnung));
  EXPECT_EQ(Laeufe(form).size(), 3);
  EXPECT_TRUE(recorder.Errors.isEmpty());
}

TEST_F(TTBDruckenFormTest, LimitSettingWheelAndDebugList)
{
  {
    QSettings settings = ProgramSettings();
    settings.setValue(QStringLiteral("TBDruck/Begrenzen"), true);
  }
  TFormServicesRecorder recorder;
  auto form = std::make_unique<TTBDruckenFormV4>();
  QFile::remove(form->LeerTBListFileName);
  form->show();
  Ui::TBDruckenPanel& ui = *form->Panel();
  EXPECT_TRUE(ui.LimitCheckBox->isChecked());
  EXPECT_TRUE(form->LeerTBListFileName.startsWith(GetUserDataFolder()));

  // the wheel towards the user moves the job list to its next row, not beyond its end
  QWidget* viewport = ui.DruckjobsGrid->viewport();
  const auto drehe = [&](QWidget* ziel, int delta) {
    QWheelEvent event(QPointF(5, 5), viewport->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(ziel, &event);
  };
  drehe(viewport, -120);
  EXPECT_EQ(form->AktuellerJob(), fTB2);
  drehe(viewport, -120);
  EXPECT_EQ(form->AktuellerJob(), fTB2);
  drehe(viewport, 120);
  EXPECT_EQ(form->AktuellerJob(), fTB1);

  ui.LimitCheckBox->setChecked(false);
  form->SchliessenButtonClick();
  EXPECT_FALSE(ProgramSettings().value(QStringLiteral("TBDruck/Begrenzen")).toBool());

  form->LeerTBList << QStringLiteral("01.04.2026 10:00:00 PDF Filesize < 2000 nach ExecuteTB");
  const QString datei = form->LeerTBListFileName;
  form.reset();
  QFile debug(datei);
  ASSERT_TRUE(debug.open(QIODevice::ReadOnly));
  EXPECT_TRUE(debug.readAll().contains("nach ExecuteTB"));
  debug.remove();
}

TEST_F(TTBDruckenFormTest, PrintsTheUnprintedRunShowsItAndMarksItThenReshowsItFromStore)
{
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBVersandart = 0 WHERE TheaterID = 2"));
  Session().InternePDFAnzeigeMenuChecked = true;
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  ASSERT_EQ(form.JobIDs(), (QList<int>{fTB1, fTB2}));
  int seiten = 0;
  {
    TModalDriver viewer([&](TPDFViewerForm* pdf) {
      seiten = pdf->Document()->pageCount();
      pdf->close();
    });
    form.Panel()->DruckenButton->click();
    ASSERT_TRUE(viewer.Shown()) << recorder.Messages.join(QLatin1Char('|')).toStdString()
                                << recorder.Errors.join(QLatin1Char('|')).toStdString();
  }
  EXPECT_GE(seiten, 2);
  EXPECT_TRUE(recorder.Questions.isEmpty());
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(DISTINCT Datum) FROM TBDruck WHERE TBDruckID IN (?, ?) "
                                      "AND DokumentPDF IS NOT NULL"),
                       {fTB1, fTB2}),
            1);
  EXPECT_TRUE(Gedruckt(fTB1) && Gedruckt(fTB2));
  // the printed run is now a row of its own; printing it again shows the stored PDFs
  const QByteArray gespeichert =
      ExecSQLString(QStringLiteral("SELECT md5(DokumentPDF) FROM TBDruck WHERE TBDruckID = ?"), {fTB1}).toLatin1();
  Waehle(form, 0);
  ASSERT_TRUE(form.AktuellerLauf().Gedruckt());
  {
    TModalDriver viewer([&](TPDFViewerForm* pdf) { pdf->close(); });
    form.Panel()->DruckenButton->click();
    ASSERT_TRUE(viewer.Shown());
  }
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT md5(DokumentPDF) FROM TBDruck WHERE TBDruckID = ?"), {fTB1}).toLatin1(),
      gespeichert);
  EXPECT_TRUE(recorder.Questions.isEmpty());
  EXPECT_TRUE(recorder.Errors.isEmpty());
}

TEST_F(TTBDruckenFormTest, SingleJobIsPrintedAndMarkedAlone)
{
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBVersandart = 0 WHERE TheaterID = 2"));
  Session().InternePDFAnzeigeMenuChecked = true;
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  form.Panel()->DruckjobsGrid->setCurrentIndex(form.JobModel()->index(1, 0));
  ASSERT_EQ(form.AktuellerJob(), fTB2);
  {
    TModalDriver viewer([&](TPDFViewerForm* pdf) { pdf->close(); });
    form.Panel()->EinzelnenDruckenButton->click();
    ASSERT_TRUE(viewer.Shown());
  }
  EXPECT_TRUE(Gedruckt(fTB2));
  EXPECT_FALSE(Gedruckt(fTB1));
  EXPECT_FALSE(HatPDF(fTB1));
  EXPECT_TRUE(recorder.Messages.isEmpty());
}

// With "Nach Ausdruck als gedruckt markieren" unticked, a print is a preview: the run and the single
// job are shown, and nothing stored changes, neither the mark nor the document.
TEST_F(TTBDruckenFormTest, APreviewChangesNothingStored)
{
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBVersandart = 0 WHERE TheaterID = 2"));
  Session().InternePDFAnzeigeMenuChecked = true;
  const auto stand = [] {
    return ExecSQLString(QStringLiteral("SELECT md5(string_agg(row_to_json(d)::text, '|' ORDER BY d.TBDruckID)) "
                                        "FROM TBDruck d"));
  };
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  const QString vorher = stand();
  form.Panel()->DruckMarkierenCheckBox->setChecked(false);
  form.Panel()->DruckjobsGrid->setCurrentIndex(form.JobModel()->index(1, 0));
  ASSERT_EQ(form.AktuellerJob(), fTB2);
  for (QPushButton* knopf : {form.Panel()->EinzelnenDruckenButton, form.Panel()->DruckenButton}) {
    SCOPED_TRACE(knopf->objectName().toStdString());
    int seiten = 0;
    TModalDriver viewer([&](TPDFViewerForm* pdf) {
      seiten = pdf->Document()->pageCount();
      pdf->close();
    });
    knopf->click();
    ASSERT_TRUE(viewer.Shown()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_GE(seiten, 1);
    EXPECT_EQ(stand(), vorher);
  }
  EXPECT_FALSE(HatPDF(fTB1) || HatPDF(fTB2));
  EXPECT_TRUE(recorder.Questions.isEmpty());
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
}

// After a print the window stays on the run and the row the user was on, so that the next click
// hits the same run: a job printed and marked gives its row to the next one, a run printed whole is
// followed to its printed run. Runs of one kind keep their order (letter before e-mail), and the
// caption names the kind of the current run.
TEST_F(TTBDruckenFormTest, KeepsTheRunAndRowAfterAPrintAndNamesWhatItPrints)
{
  const int briefKino = ExecSQLInt(QStringLiteral("SELECT min(TheaterID) FROM Haus WHERE TheaterID <> 2"));
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBVersandart = 0 WHERE TheaterID = ?"), {briefKino});
  const QList<int> briefe = {Job(Engagement(briefKino), 0), Job(Engagement(briefKino), 0),
                             Job(Engagement(briefKino), 0)};
  Session().InternePDFAnzeigeMenuChecked = true;
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  Ui::TBDruckenPanel& ui = *form.Panel();
  ASSERT_EQ(Laeufe(form), (QStringList{QStringLiteral("|TB Gross|3|Brief"), QStringLiteral("|TB Gross|2|E-Mail"),
                                       QStringLiteral("Mi 01.04.26 10:00|Rechnung|2|E-Mail"),
                                       QStringLiteral("Mi 01.04.26 09:00|Mahnung|1|Brief")}));
  const struct
  {
    int Zeile;
    const char* Titel;
  } titel[] = {{0, "Drucken - Terminbestätigungen"}, {2, "Drucken - Rechnungen"}, {3, "Drucken - Mahnungen"}};
  for (const auto& t : titel) {
    Waehle(form, t.Zeile);
    EXPECT_EQ(form.windowTitle(), QString::fromUtf8(t.Titel));
    EXPECT_EQ(form.TitelLabel()->text(), QStringLiteral("Bearb.: ") + QString::fromUtf8(t.Titel));
  }
  const auto drucke = [&](QPushButton* knopf) {
    TModalDriver viewer([&](TPDFViewerForm* pdf) { pdf->close(); });
    knopf->click();
    return viewer.Shown();
  };

  // the second run, its second job printed alone and marked (the user says yes to marking an
  // e-mail job printed on paper): the run stays, its remaining job is current
  Waehle(form, 1);
  ui.DruckjobsGrid->setCurrentIndex(form.JobModel()->index(1, 0));
  ASSERT_EQ(form.AktuellerJob(), fTB2);
  recorder.Answers.push_back(true);
  ASSERT_TRUE(drucke(ui.EinzelnenDruckenButton)) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  ASSERT_TRUE(Gedruckt(fTB2));
  EXPECT_EQ(ui.DruckjobsListeGrid->currentIndex().row(), 1);
  EXPECT_EQ(form.AktuellerLauf().TBVersandart, 2);
  EXPECT_FALSE(form.AktuellerLauf().Gedruckt());
  EXPECT_EQ(form.JobIDs(), QList<int>{fTB1});
  EXPECT_EQ(form.AktuellerJob(), fTB1);

  // the letters: the second one printed alone gives its row to the third
  Waehle(form, 0);
  ui.DruckjobsGrid->setCurrentIndex(form.JobModel()->index(1, 0));
  ASSERT_EQ(form.AktuellerJob(), briefe[1]);
  ASSERT_TRUE(drucke(ui.EinzelnenDruckenButton));
  EXPECT_EQ(ui.DruckjobsListeGrid->currentIndex().row(), 0);
  EXPECT_EQ(form.JobIDs(), (QList<int>{briefe[0], briefe[2]}));
  EXPECT_EQ(form.AktuellerJob(), briefe[2]);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Drucken - Terminbestätigungen"));

  // the rest of the letters printed as a run: the window follows them to their printed run
  ASSERT_TRUE(drucke(ui.DruckenButton));
  const TDruckLauf lauf = form.AktuellerLauf();
  EXPECT_TRUE(lauf.Gedruckt());
  EXPECT_EQ(lauf.Art, 0);
  EXPECT_EQ(lauf.TBVersandart, 0);
  // (a run is the jobs printed in one second: the letter printed alone may belong to it)
  const QList<int> gedruckt = form.JobIDs();
  EXPECT_TRUE(gedruckt.contains(briefe[0]) && gedruckt.contains(briefe[2]) && !gedruckt.contains(fTB1));
  EXPECT_EQ(recorder.Questions.size(), 1);
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(TTBDruckenFormTest, EMailRunPrintedOnPaperAsksBeforeMarking)
{
  Session().InternePDFAnzeigeMenuChecked = true;
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  ASSERT_EQ(form.AktuellerLauf().TBVersandart, 2);
  {
    TModalDriver viewer([&](TPDFViewerForm* pdf) { pdf->close(); });
    form.Panel()->DruckenButton->click();
    ASSERT_TRUE(viewer.Shown());
  }
  EXPECT_EQ(recorder.Questions.size(), 1);
  EXPECT_FALSE(Gedruckt(fTB1));
  // the PDFs are stored all the same
  EXPECT_TRUE(HatPDF(fTB1) && HatPDF(fTB2));
}

// The run is printed from the program's viewer to a printer of a private CUPS: a printer that
// refuses the job leaves the run unprinted and asks nothing, whatever its dispatch kind; a print
// that reached the spooler, also after a refused one, marks as before, and an e-mail run asks
// first.
TEST_F(TTBDruckenFormTest, ARefusedPrintMarksNothingAndAsksNothing)
{
  TPrivateCups cups;
  if (!cups.Start())
    GTEST_SKIP() << cups.Fehler().toStdString();
  const QString frage = QStringLiteral("Drucken - Terminbestätigungen: Die Druckjobs sind für den elektronischen "
                                       "Versand vorgesehen.\nTrotzdem als 'Gedruckt' kennzeichnen?");
  const struct
  {
    const char* Name;
    int Versandart;
    QList<const char*> Drucker; // one print per printer, in this order
    bool Markiert;
    QStringList Fragen;
  } faelle[] = {
      {"Brief, abgewiesen", 0, {TPrivateCups::Abweisend}, false, {}},
      {"E-Mail, abgewiesen", 2, {TPrivateCups::Abweisend}, false, {}},
      {"Brief, gedruckt", 0, {TPrivateCups::Drucker}, true, {}},
      {"Brief, abgewiesen, dann gedruckt", 0, {TPrivateCups::Abweisend, TPrivateCups::Drucker}, true, {}},
      {"E-Mail, gedruckt", 2, {TPrivateCups::Drucker}, false, {frage}},
  };
  Session().InternePDFAnzeigeMenuChecked = true;
  ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE TBDruckID IN (?, ?)"), {fTB1, fTB2});
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBVersandart = ? WHERE TheaterID = 2"), {fall.Versandart});
    const QList<int> jobs = {Job(Engagement(), 0, {}, fall.Versandart), Job(Engagement(), 0, {}, fall.Versandart)};
    TFormServicesRecorder recorder;
    TTBDruckenFormV4 form;
    form.show();
    ASSERT_EQ(form.JobIDs(), jobs);
    QStringList warnungen;
    {
      TModalDriver viewer([&](TPDFViewerForm* pdf) {
        for (const char* drucker : fall.Drucker) {
          cups.Standarddrucker(drucker);
          if (qstrcmp(drucker, TPrivateCups::Abweisend) != 0) {
            pdf->DruckenMenu->trigger();
            continue;
          }
          TModalDriver warnung(QMessageBox::Ok);
          pdf->DruckenMenu->trigger();
          EXPECT_TRUE(warnung.Shown());
          warnungen << warnung.Text();
        }
        pdf->close();
      });
      form.Panel()->DruckenButton->click();
      ASSERT_TRUE(viewer.Shown()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
    }
    cups.Standarddrucker(QByteArray());
    // the viewer said why for each refused print, and nothing else was said
    for (const QString& warnung : std::as_const(warnungen))
      EXPECT_TRUE(warnung.startsWith(QStringLiteral("Die Datei konnte nicht gedruckt werden: ")))
          << warnung.toStdString();
    EXPECT_EQ(recorder.Questions, fall.Fragen);
    EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
    for (const int job : jobs) {
      EXPECT_EQ(Gedruckt(job), fall.Markiert);
      EXPECT_TRUE(HatPDF(job)) << "the rendered documents are kept for the next print";
    }
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE TBDruckID IN (?, ?)"), {jobs[0], jobs[1]});
  }
}

TEST_F(TTBDruckenFormTest, SpecialPrintDialogPicture)
{
  TSonderdruckForm form;
  form.SetEinsatzQuery(fEinsatz, QString());
  form.show();
  KeepScreenshot(form, QStringLiteral("printqueue-sonderdruck.png"));
  EXPECT_EQ(form.Einsaetze().size(), 1);
}

} // namespace
