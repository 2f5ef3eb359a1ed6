// The report host of the print jobs over a small template: a job selected by a statement over
// qryTBDruck is rendered with its own address, distributor, company and invoice lines; two jobs
// in one run each get their own detail rows and company; a job without company falls back to the
// active one; the output is always a ".pdf"; a broken template gives the caller a failure and no
// file; the warning about unusual fonts appears once per program run.

#include "documents/reports/ReportDesignerForm.h"
#include "documents/reports/TBFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxBetrag.h"
#include "platform/report/PdfProbe.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_ReportDesignerForm.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace {

// One page per job: its address, distributor and company, then its invoice lines.
const char* const kVorlage = R"(<Report name="Probe">
  <Page size="A4"/>
  <Band type="MasterData" dataset="Query" height="40" startNewPage="true">
    <Text left="0" top="0" width="120" height="20" font="%1">[Query."AdresseText"]</Text>
    <Text left="0" top="22" width="180" height="6">Verleih [VerleihQuery."Verleih"] Firma [FirmaQuery."Firma"]</Text>
  </Band>
  <Band type="DetailData" dataset="RechnungspositionQuery" height="6">
    <Text left="0" top="0" width="60" height="5">[RechnungspositionQuery."Rechnungsposition"]</Text>
    <Text left="60" top="0" width="40" height="5" align="right" format="#,##0.00">[RechnungspositionQuery."NettoBetrag"]</Text>
  </Band>
</Report>
)";

class TTBFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ASSERT_TRUE(fFolder.isValid());
    TTBForm::ResetFontWarning();
    // settled at a flat price of 1234.50 with advertising 75 and freight 25
    fEinsatz = ExecSQLInt(QStringLiteral(
        "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis, "
        "LMMwStID, LMGarantie, Reklame, Fracht) "
        "VALUES (951, 1, 2026, 1, 2, 4, 1, '2026-03-05', '2026-03-11', 5, 1234.5, 75, 25) RETURNING EinsatzID"));
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID) VALUES (?)"), {fEinsatz});
  }
  QString Vorlage(const QString& font = QStringLiteral("Arial"))
  {
    const QString path = fFolder.filePath(QStringLiteral("Probe.xml"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QString::fromUtf8(kVorlage).arg(font).toUtf8());
    return path;
  }
  int Job(int empfaenger, const QVariant& firmaID)
  {
    const int id = ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, ?, 0) "
                                             "RETURNING TBDruckID"),
                              {fEinsatz, empfaenger});
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET FirmaID = ? WHERE TBDruckID = ?"), {firmaID, id});
    return id;
  }
  static QStringList Pages(const QString& pdf)
  {
    QStringList pages;
    for (const QString& page : PdfPages(pdf))
      if (!page.trimmed().isEmpty())
        pages << page.simplified();
    return pages;
  }

  QTemporaryDir fFolder;
  TFormServicesRecorder fRecorder;
  int fEinsatz = 0;
};

TEST_F(TTBFormTest, JobsOfOneEngagementAreRenderedEachWithItsOwnAddressAndCompany)
{
  const int kino = Job(0, QVariant());
  const int betreiber = Job(1, 2);
  TTBForm host;
  const QString out = fFolder.filePath(QStringLiteral("Druck.xml"));
  ASSERT_TRUE(
      host.ExecuteReport(Vorlage(), out,
                         QStringLiteral("SELECT * FROM qryTBDruck WHERE TBDruckID IN (%1, %2) ORDER BY TBEmpfaenger")
                             .arg(kino)
                             .arg(betreiber)))
      << fRecorder.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
  // the output is always a PDF
  EXPECT_FALSE(QFileInfo::exists(out));
  const QStringList pages = Pages(fFolder.filePath(QStringLiteral("Druck.pdf")));
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Kinowelt Alexanderplatz"))) << pages[0].toStdString();
  EXPECT_FALSE(pages[0].contains(QStringLiteral("Kurfürstendamm")));
  // no company on the job: the active company
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Firma Mirandol Filmverleih GmbH")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Kinowelt Berlin GmbH")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Firma Mirandol Film Austria GmbH")));
  for (const QString& page : pages) {
    EXPECT_TRUE(page.contains(QStringLiteral("1.234,50"))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Fracht")));
    EXPECT_EQ(page.count(QStringLiteral("Filmmiete")), 1);
  }
}

TEST_F(TTBFormTest, DetailRefreshFollowsTheRowAndFallsBackToTheActiveCompany)
{
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Verrechnung (EinsatzID, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID) "
                     "VALUES (?, 50, 59.50, 5, 13)"),
      {fEinsatz});
  const int ohneFirma = Job(0, QVariant());
  const int austria = Job(1, 2);
  TTBForm host;
  ASSERT_TRUE(host.ExecuteReport(
      Vorlage(), fFolder.filePath(QStringLiteral("x.pdf")),
      QStringLiteral("SELECT * FROM qryTBDruck WHERE EinsatzID = %1 ORDER BY TBDruckID").arg(fEinsatz)));
  ASSERT_EQ(host.TBQuery.RowCount(), 2);
  const struct
  {
    int Row, Job;
    const char* Firma;
  } cases[] = {{1, austria, "Mirandol Film Austria GmbH"}, {0, ohneFirma, "Mirandol Filmverleih GmbH"}};
  for (const auto& c : cases) {
    host.TBQueryAfterScroll(c.Row);
    EXPECT_EQ(host.TBQuery.Value(c.Row, QStringLiteral("TBDruckID")).toInt(), c.Job);
    EXPECT_EQ(host.FirmaQuery.Value(0, QStringLiteral("Firma")).toString(), QString::fromUtf8(c.Firma));
    EXPECT_EQ(host.procVerleihDaten.Value(0, QStringLiteral("Firma")).toString(), QString::fromUtf8(c.Firma));
    // film rent, side costs, freight and the offsetting entry
    EXPECT_EQ(host.RechnungspositionQuery.RowCount(), 4);
    EXPECT_EQ(host.MwStSummenQuery.RowCount(), 1);
    ASSERT_EQ(host.VerrechnungQuery.RowCount(), 1);
    // amounts reach the template as exact decimal text
    EXPECT_EQ(
        TnoxDezimal::FromVariant(host.VerrechnungQuery.Value(0, QStringLiteral("BruttoBetrag"))).AtStellen(2).ToText(),
        QStringLiteral("-59.50"));
  }
}

TEST_F(TTBFormTest, ABrokenTemplateFailsWithAMessageAndNoFile)
{
  Job(0, QVariant());
  const QString broken = fFolder.filePath(QStringLiteral("Kaputt.xml"));
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("<Report><Band type=\"MasterData\" dataset=\"Query\" height=\"5\"><Text>[Query.\"AdresseText\"</Text>");
  file.close();
  const struct
  {
    QString Template;
  } cases[] = {{broken}, {fFolder.filePath(QStringLiteral("Fehlt.xml"))}};
  for (const auto& c : cases) {
    fRecorder.Errors.clear();
    TTBForm host;
    EXPECT_FALSE(host.ExecuteReport(c.Template, fFolder.filePath(QStringLiteral("Druck.pdf")),
                                    QStringLiteral("SELECT * FROM qryTBDruck WHERE EinsatzID = %1").arg(fEinsatz)));
    EXPECT_EQ(fRecorder.Errors.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(fFolder.filePath(QStringLiteral("Druck.pdf"))));
  }
}

TEST_F(TTBFormTest, FontWarningOncePerProgramRun)
{
  Job(0, QVariant());
  const QString vorlage = Vorlage(QStringLiteral("Comic Sans MS"));
  const QString sql = QStringLiteral("SELECT * FROM qryTBDruck WHERE EinsatzID = %1").arg(fEinsatz);
  for (int i = 0; i < 3; ++i) {
    TTBForm host;
    EXPECT_TRUE(host.ExecuteReport(vorlage, fFolder.filePath(QStringLiteral("Druck%1.pdf").arg(i)), sql));
  }
  ASSERT_EQ(fRecorder.Messages.size(), 1);
  EXPECT_TRUE(fRecorder.Messages.first().startsWith(
      QStringLiteral("Sie verwenden in dieser Druckvorlage die Schriftart \"Comic Sans MS\", die möglichwerweise")));
  EXPECT_TRUE(fRecorder.Messages.first().contains(QStringLiteral("Bei Fragen wenden Sie sich an ")));
  // known fonts never warn
  TTBForm::ResetFontWarning();
  fRecorder.Messages.clear();
  TTBForm host;
  EXPECT_TRUE(
      host.ExecuteReport(Vorlage(QStringLiteral("times new roman")), fFolder.filePath(QStringLiteral("D.pdf")), sql));
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
}

} // namespace

namespace {

// The design sample: jobs of the latest engagements with a booking state above 1, never a dunning
// letter whose operator key happens to equal one of them; the designer opens over them.
TEST_F(TTBFormTest, DesignSampleLeavesOutDunningLetters)
{
  // the newest settled engagement is one of the sample's; a dunning letter names it as its operator
  const int betreiber = ExecSQLInt(
      QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE TBStatusNeu > 1 ORDER BY TerminVon DESC LIMIT 1"));
  ASSERT_GT(betreiber, 0);
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 10)"), {betreiber});
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 2)"), {betreiber});
  TTBForm host;
  int rows = -1;
  TModalDriver designer([&](TReportDesignerForm* form) {
    rows = host.TBQuery.RowCount();
    form->Panel()->SchliessenButton->click();
  });
  EXPECT_FALSE(host.DesignReport(Vorlage(), QString())); // closed without changes: nothing saved
  EXPECT_TRUE(designer.Shown());
  EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(' ').toStdString();
  EXPECT_GT(rows, 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_TBDruck WHERE Art = 10")), 0);
  EXPECT_GT(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_TBDruck WHERE EinsatzID = ?"), {betreiber}), 0);
}

} // namespace
