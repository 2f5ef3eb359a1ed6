// The dispatch list of one depot through the real query engine and report engine: the delivered
// definition "Versandliste" renders the depot's rows from the dispatch-list table into a PDF that
// is shown; the preview shows one too and stamps nothing; the run stamps the listed rows.

#include "VersandlisteTestSupport.h"

#include "documents/engine/GRIMDataUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "engagements/VersandlisteDruckenUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TFormServicesRecorder.h"

#include "ui_VersandlisteFilterDialogV4.h"

#include <QtCore/QFile>
#include <QtCore/QProcess>

namespace {

class TVersandlisteEngineTest : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    InstallDocumentsServices();
    noxReportServices().ShowPDF = [this](const QString& file) { Gezeigt << file; };
    noxReportServices().OpenFile = [this](const QString& file) { Gezeigt << file; };
  }
  void TearDown() override
  {
    ResetReportServices();
    TGRIMData::Instance().Steps = TGRIMSteps();
    DeleteFolderTree(GetUserDataFolder());
    TEinsatzRecordTest::TearDown();
  }
  static QString Text(const QString& pdf)
  {
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
  }

  QStringList Gezeigt;
  TFormServicesRecorder Meldungen;
};

TEST_F(TVersandlisteEngineTest, DeliveredDefinitionRendersTheDepotsListAndTheRunStampsIt)
{
  const int land = NewLand(0);
  const TKino kino = NewKino(land);
  const int lager = Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, Versandart, Analog, Digital, Disk) VALUES "
                                          "('Lager Papier', 0, 1, 1, 1) RETURNING FilmlagerID"));
  const int fassung = Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungText, FassungTypID) VALUES "
                                            "('Digital DE', 'DD', 2) RETURNING FassungID"));
  noxGlobals->Run(QStringLiteral("UPDATE Film SET DigitallagerID = ? WHERE FilmID = ?"), {lager, FilmID});
  const QDate woche(2026, 1, 1);
  const int id = NewEinsatz(kino, 9001, 1, 2026, woche);
  noxGlobals->Run(
      QStringLiteral("UPDATE Einsatz SET InVersandlisteAnzeigen = 1, Versandnotiz = 'Kurier' WHERE EinsatzID = ?"),
      {id});
  noxGlobals->Run(QStringLiteral("UPDATE EinsatzSerie SET FassungID = ? WHERE TBNr = 9001"), {fassung});

  TVersandlisteFilterDialogV4 dialog;
  dialog.Vorbereiten();
  Ui::VersandlisteFilterDialogV4& c = dialog.Controls();
  ASSERT_EQ(c.FormularComboBox->currentText(), QStringLiteral("Versandliste"));
  c.VerleihlandComboBox->SetItemKey(land);
  c.SpielwocheSelectionFrame->SetLandID(land);
  c.SpielwocheSelectionFrame->SetInitialDate(woche);
  TnoxComboBox* wochen = c.SpielwocheSelectionFrame->SpielwocheComboBox();
  wochen->setCurrentIndex(wochen->findText(QStringLiteral("01.01.2026")));
  c.SpielwocheSelectionFrame->SpielwocheComboBoxExitChange(wochen);
  dialog.UpdateFilmlagerList();
  c.FilmlagerComboBox->setCurrentIndex(c.FilmlagerComboBox->findData(lager));

  dialog.Drucken(true);
  ASSERT_EQ(Gezeigt.size(), 1) << Meldungen.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT InVersandliste FROM Einsatz WHERE EinsatzID = ?"), {id}), 0);

  dialog.Drucken(false);
  ASSERT_EQ(Gezeigt.size(), 2) << Meldungen.Messages.join(QLatin1Char('|')).toStdString();
  QFile pdf(Gezeigt.last());
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
  const QString text = Text(Gezeigt.last());
  for (const char* teil : {"Versandliste Lager Papier", "Spielwoche 01.01.2026", "9001-1/2026", "Hafenkino / Saal 1",
                           "Kurier", "1 Kopien"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(teil))) << teil << "\n" << text.toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT InVersandliste FROM Einsatz WHERE EinsatzID = ?"), {id}), 1);
}

} // namespace
