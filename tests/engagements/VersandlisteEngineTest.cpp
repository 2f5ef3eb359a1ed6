// The dispatch list of one depot through the real query engine and report engine: the delivered
// definition "Versandliste" renders the depot's rows from the dispatch-list table into a PDF that
// is shown; the preview shows one too and stamps nothing; the run stamps the listed rows. A depot
// that takes its list by e-mail gets it at the local mail server, from the print dialog and from
// the cancellation of an engagement.

#include "VersandlisteTestSupport.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "engagements/VersandlisteDruckenUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/StornoUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"

#include "ui_VersandlisteFilterDialogV4.h"

#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>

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

  // A digital engagement in play week 1 of 2026 whose print comes from a new depot with the
  // columns and values given ("Filmlager, Versandart"); the engagement's id.
  int Welt(const QString& lagerSpalten, const QString& lagerWerte)
  {
    Land = NewLand(0);
    const TKino kino = NewKino(Land);
    Lager = Insert(QStringLiteral("INSERT INTO Filmlager (") + lagerSpalten
                   + QStringLiteral(", Analog, Digital, Disk) VALUES (") + lagerWerte
                   + QStringLiteral(", 1, 1, 1) RETURNING FilmlagerID"));
    const int fassung = Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungText, FassungTypID) VALUES "
                                              "('Digital DE', 'DD', 2) RETURNING FassungID"));
    noxGlobals->Run(QStringLiteral("UPDATE Film SET DigitallagerID = ? WHERE FilmID = ?"), {Lager, FilmID});
    const int id = NewEinsatz(kino, 9001, 1, 2026, QDate(2026, 1, 1));
    noxGlobals->Run(
        QStringLiteral("UPDATE Einsatz SET InVersandlisteAnzeigen = 1, Versandnotiz = 'Kurier' WHERE EinsatzID = ?"),
        {id});
    noxGlobals->Run(QStringLiteral("UPDATE EinsatzSerie SET FassungID = ? WHERE TBNr = 9001"), {fassung});
    return id;
  }
  // The print dialog on the world's play week and depot.
  void Waehlen(TVersandlisteFilterDialogV4& dialog) const
  {
    dialog.Vorbereiten();
    Ui::VersandlisteFilterDialogV4& c = dialog.Controls();
    ASSERT_EQ(c.FormularComboBox->currentText(), QStringLiteral("Versandliste"));
    c.VerleihlandComboBox->SetItemKey(Land);
    c.SpielwocheSelectionFrame->SetLandID(Land);
    c.SpielwocheSelectionFrame->SetInitialDate(QDate(2026, 1, 1));
    TnoxComboBox* wochen = c.SpielwocheSelectionFrame->SpielwocheComboBox();
    wochen->setCurrentIndex(wochen->findText(QStringLiteral("01.01.2026")));
    c.SpielwocheSelectionFrame->SpielwocheComboBoxExitChange(wochen);
    dialog.UpdateFilmlagerList();
    c.FilmlagerComboBox->setCurrentIndex(c.FilmlagerComboBox->findData(Lager));
  }
  // The one mail the server received: its recipients and its attachments' names, and the text of
  // its PDF.
  static void PruefeMail(TTestSmtpServer& server, const QStringList& empfaenger, const char* titel)
  {
    const QList<QJsonObject> mails = server.Messages(1);
    ASSERT_EQ(mails.size(), 1);
    EXPECT_EQ(server.MessageCount(), 1);
    QStringList an;
    for (const QJsonValue& value : mails[0][QStringLiteral("rcpt_tos")].toArray())
      an << value.toString();
    EXPECT_EQ(an, empfaenger);
    const QJsonArray anhang = mails[0][QStringLiteral("attachments")].toArray();
    ASSERT_EQ(anhang.size(), 1);
    EXPECT_TRUE(anhang[0].toObject()[QStringLiteral("filename")].toString().endsWith(QStringLiteral(".pdf")));
    const QString text = PdfText(anhang[0].toObject()[QStringLiteral("path")].toString());
    for (const char* teil : {titel, "9001-1/2026", "Hafenkino / Saal 1", "Kurier"})
      EXPECT_TRUE(text.contains(QString::fromUtf8(teil))) << teil << "\n" << text.toStdString();
  }

  QStringList Gezeigt;
  TFormServicesRecorder Meldungen;
  int Land = 0;
  int Lager = 0;
};

TEST_F(TVersandlisteEngineTest, DeliveredDefinitionRendersTheDepotsListAndTheRunStampsIt)
{
  const int id = Welt(QStringLiteral("Filmlager, Versandart"), QStringLiteral("'Lager Papier', 0"));
  TVersandlisteFilterDialogV4 dialog;
  Waehlen(dialog);

  dialog.Drucken(true);
  ASSERT_EQ(Gezeigt.size(), 1) << Meldungen.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT InVersandliste FROM Einsatz WHERE EinsatzID = ?"), {id}), 0);

  dialog.Drucken(false);
  ASSERT_EQ(Gezeigt.size(), 2) << Meldungen.Messages.join(QLatin1Char('|')).toStdString();
  QFile pdf(Gezeigt.last());
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
  const QString text = PdfText(Gezeigt.last());
  for (const char* teil : {"Versandliste Lager Papier", "Spielwoche 01.01.2026", "9001-1/2026", "Hafenkino / Saal 1",
                           "Kurier", "1 Kopien"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(teil))) << teil << "\n" << text.toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT InVersandliste FROM Einsatz WHERE EinsatzID = ?"), {id}), 1);
}

TEST_F(TVersandlisteEngineTest, AnEMailDepotGetsItsListAtTheMailServerAndTheRunStampsIt)
{
  TTestSmtpServer server(CompanyMailServerOptions());
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  const int id = Welt(QStringLiteral("Filmlager, Versandart, EMail, EMailCC"),
                      QStringLiteral("'Lager Post', 1, 'post@lager.example', 'cc@lager.example'"));
  // the user sees the mail before it goes
  Session().SilentMode = false;
  TVersandlisteFilterDialogV4 dialog;
  Waehlen(dialog);
  TModalDriver mail([](TTBEMailForm* form) { form->OKButtonClick(); });
  dialog.Drucken(false);
  EXPECT_TRUE(mail.Shown());
  EXPECT_TRUE(Meldungen.Messages.isEmpty()) << Meldungen.Messages.join(QLatin1Char('|')).toStdString();
  PruefeMail(server, {QStringLiteral("post@lager.example"), QStringLiteral("cc@lager.example")},
             "Versandliste Lager Post");
  // sent, so nothing opens
  EXPECT_TRUE(Gezeigt.isEmpty());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT InVersandliste FROM Einsatz WHERE EinsatzID = ?"), {id}), 1);
}

TEST_F(TVersandlisteEngineTest, TheCancellationsListReachesTheDepotByMail)
{
  TTestSmtpServer server(CompanyMailServerOptions());
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  const int id =
      Welt(QStringLiteral("Filmlager, Versandart, EMail"), QStringLiteral("'Lager Post', 1, 'post@lager.example'"));
  // the cancellation takes the definition named after the depot
  ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET RADOQueryName = 'Lager Post' WHERE RADOFolderID = 800001 "
                                "AND RADOQueryName = 'Versandliste'"));
  Session().SilentMode = false;
  TModalDriver mail([](TTBEMailForm* form) { form->OKButtonClick(); });
  SendVersandlisteToFilmlager(id);
  EXPECT_TRUE(mail.Shown());
  EXPECT_TRUE(Meldungen.Messages.isEmpty()) << Meldungen.Messages.join(QLatin1Char('|')).toStdString();
  PruefeMail(server, {QStringLiteral("post@lager.example")}, "Versandliste - Storno");
}

} // namespace
