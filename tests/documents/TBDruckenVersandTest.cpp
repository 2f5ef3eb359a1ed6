// The print-job window's "E-Mail / eTransfer" against a real mail server: the current run goes out
// through the dispatch, the user confirms in the mail dialog, and a printed run sent again keeps
// its print time.

#include "TBDruckenTestSupport.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/VerleihMailUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"

#include "ui_TBDruckenFormV4.h"

#include <QtCore/QJsonArray>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QStandardItemModel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// Builds a real one-page PDF, because the test later counts the pages of the sent attachment and
// the few bytes that Job stores are no complete document.
QByteArray PdfBytes(int job)
{
  // The folder disappears when the function returns, so the bytes are read into memory before
  // that.
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.pdf"));
  {
    // The inner block destroys the painter and then the writer, which completes the file; reading
    // it earlier could give a truncated PDF.
    QPdfWriter writer(path);
    // At 72 dpi one unit is one point. The last line sits at 40 + 39 * 14 = 586, well within an A4
    // page, so each job stays at one page.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    for (int line = 0; line < 40; ++line)
      painter.drawText(40, 40 + line * 14,
                       QStringLiteral("Rechnung %1 Zeile %2 ABCDEFGHIJKLMNOPQRSTUVWXYZ").arg(job).arg(line));
  }
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TTBDruckenVersandTest : public TTBDruckTest
{
protected:
  void TearDown() override
  {
    // Clears the user data folder while the base fixture is still set up, so files left by one
    // test do not reach the next.
    DeleteFolderTree(GetUserDataFolder());
    TTBDruckTest::TearDown();
  }
};

} // namespace

TEST_F(TTBDruckenVersandTest, TheEMailButtonSendsThePrintedRunAgainWithoutNewMarks)
{
  Session().SilentMode = true;
  TTestSmtpServer server(CompanyMailServerOptions());
  // Points company 1 at the local server and clears its automatic blind copy; the jobs below get
  // the same VerleihID so that they are sent through it.
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"), QStringLiteral("WHERE VerleihID = 1"));
  // invoices go to the operator's accounting contact
  const int kontakt = ExecSQLInt(QStringLiteral("SELECT min(KontaktID) FROM Kontakt WHERE KontaktID > 0"));
  // Copy addresses are cleared too, leaving one known recipient for the dialog to show.
  ExecSQLCommand(
      QStringLiteral("UPDATE Kontakt SET eMail = 'buchhaltung@kino.example', EMailCC = NULL, EMailBCC = NULL "
                     "WHERE KontaktID = ?"),
      {kontakt});
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET BuHKontaktID = ? WHERE BetreiberID = (SELECT BetreiberID FROM "
                                "Theater WHERE TheaterID = 2)"),
                 {kontakt});
  const QDateTime t(QDate(2026, 4, 1), QTime(10, 0, 0));
  const int einsatz = Engagement();
  // Two engagements, but the same kind, time and dispatch kind, so both invoices fall into one
  // run.
  const QList<int> jobs{Job(einsatz, 8, t, 2), Job(Engagement(), 8, t, 2)};
  for (int job : jobs)
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET DokumentPDF = ?, VerleihID = 1 WHERE TBDruckID = ?"),
                   {PdfBytes(job), job});

  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  // SetUp emptied the queue, so row 0 is the run just made; selecting it is what the button's
  // enabled state is checked against.
  form.Panel()->DruckjobsListeGrid->setCurrentIndex(form.LaufModel()->index(0, 0));
  ASSERT_TRUE(form.Panel()->EMailButton->isEnabled());
  QString to;
  {
    // The driver must exist before the click, because the click does not return until the modal
    // dialog closes. The recipient is read before the button press ends the dialog.
    TModalDriver driver([&](TTBEMailForm* dialog) {
      to = dialog->To();
      dialog->YesToAllButton()->click();
    });
    form.Panel()->EMailButton->click();
    ASSERT_TRUE(driver.Shown()) << recorder.Messages.join(QLatin1Char('\n')).toStdString();
  }
  EXPECT_EQ(to, QStringLiteral("buchhaltung@kino.example"));
  const QList<QJsonObject> mails = server.Messages(1);
  ASSERT_EQ(mails.size(), 1);
  EXPECT_EQ(mails[0][QStringLiteral("headers")].toObject()[QStringLiteral("subject")].toString(),
            QStringLiteral("Rechnungen (PDF)"));
  const QJsonArray anhang = mails[0][QStringLiteral("attachments")].toArray();
  ASSERT_EQ(anhang.size(), 1);
  // One attachment with two pages shows that the two one-page invoices were joined into a single
  // PDF.
  EXPECT_EQ(PdfPages(anhang[0].toObject()[QStringLiteral("path")].toString()).size(), 2);
  // Counts rows with exactly the old time, so a new print mark on either job would lower the
  // result.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Datum = ?"), {t}), 2)
      << "a printed run keeps its time";
  // Checked again at the end so that a second mail, for example one per job, would be noticed.
  EXPECT_EQ(server.MessageCount(), 1);
  EXPECT_EQ(form.Panel()->ProgressBar->value(), 0);
}
