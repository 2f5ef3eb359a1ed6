// The export of printed documents: the folder tree by TB year (booking documents) and print year
// (dunning letters), the file names with the print date and the cleaned operator name, files that
// exist and are not empty are skipped while empty ones are written anew, a document that cannot be
// read gives a log line and no file, and a second export writes nothing. The window's panel shows
// the log and remembers the folder.

#include "TBDruckenTestSupport.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "documents/printjobs/TBExportUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TFormServicesRecorder.h"

#include "ui_TBDruckenFormV4.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>

namespace {

// Replaces the download service with a lambda that writes a small file per job id, so the tests
// control which document fails and can count the attempts. The lambda works on fFehlt and
// fDownloads of this object, and the export writes below fZiel, a temporary folder that goes away
// with the fixture.
class TTBExportTest : public TTBDruckTest
{
protected:
  void SetUp() override
  {
    TTBDruckTest::SetUp();
    // The stored document as the download writes it: its id as content; job fFehlt has none.
    noxReportServices().DownloadTBDruckDokument = [this](int id, const QString& datei, QString& grund) {
      // Counted before the failure check, so failed attempts are included.
      ++fDownloads;
      if (id == fFehlt) {
        // A failed download leaves an empty file behind, which the export has to remove for the
        // test to pass.
        QFile(datei).open(QIODevice::WriteOnly);
        grund = QStringLiteral("Das Dokument ist leer.");
        return false;
      }
      QFile file(datei);
      return file.open(QIODevice::WriteOnly) && file.write("%PDF " + QByteArray::number(id)) > 0;
    };
  }
  void TearDown() override
  {
    // The installed lambda holds `this`, so it must be gone before the fixture is destroyed.
    ResetReportServices();
    TTBDruckTest::TearDown();
  }
  // The same folder and short name are handed to Run, so this is the root of the tree it writes.
  QString Basis() const { return QDir(fZiel.path()).filePath(noxGlobals->Verleihkurzname()); }
  QByteArray Inhalt(const QString& relativ) const
  {
    QFile file(QDir(Basis()).filePath(relativ));
    // The marker text keeps a missing file apart from an empty one in the comparisons.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<fehlt>");
  }

  QTemporaryDir fZiel;
  int fFehlt = -1;
  int fDownloads = 0;
};

TEST(TTBExportNamenTest, OperatorNamesAndKindCodesMakeTheFileNames)
{
  // Dots and spaces become underscores, while colon and slash vanish; the spaces on both sides of
  // the slash therefore leave the double underscore.
  EXPECT_EQ(ExportBereinigterName(QStringLiteral("A.B: Kino / Süd")), QStringLiteral("A_B_Kino__Süd"));
  EXPECT_EQ(ExportBereinigterName(QStringLiteral("x\\y?*\"<>[]|z")), QStringLiteral("xyz"));
  const QDateTime gedruckt(QDate(2024, 1, 5), QTime(9, 30));
  // The parts are TB year, number, week, kind code, print date and job id. The id keeps names
  // unique, and a kind without a code, such as 12 below, shows its number.
  EXPECT_EQ(ExportTBDateiname(2023, 17, 2, 8, gedruckt, 55), QStringLiteral("2023-17-2-RE_2024-01-05_55.pdf"));
  EXPECT_EQ(ExportTBDateiname(2023, 17, 2, 12, gedruckt, 55), QStringLiteral("2023-17-2-12_2024-01-05_55.pdf"));
  EXPECT_EQ(ExportMahnungDateiname(QStringLiteral("A.B: Kino / Süd"), gedruckt, 4, 56),
            QStringLiteral("Mahnung-A_B_Kino__Süd_2024-01-05_4_56.pdf"));
  EXPECT_EQ(ExportArtName(11), QStringLiteral("Stornorechnung"));
}

TEST_F(TTBExportTest, WritesTheTreeSkipsExistingFilesAndLogsFailures)
{
  ASSERT_TRUE(fZiel.isValid());
  const int einsatz = Engagement();
  // The TB year 2023 differs from the print year 2024, so a booking document filed by print date
  // would land in the wrong folder and be noticed.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TBJahr = 2023, TBNr = 17, TBWoche = 2 WHERE EinsatzID = ?"),
                 {einsatz});
  const int betreiber = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Einsatz WHERE EinsatzID = ?"), {einsatz});
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Betreiber = 'A.B: Kino / Süd' WHERE BetreiberID = ?"),
                 {betreiber});
  const QDateTime januar(QDate(2024, 1, 5), QTime(9, 30));
  const int rechnung = Job(einsatz, 8, januar);
  const int tb = Job(einsatz, 0, januar);
  const int leer = Job(einsatz, 4, januar);
  // For kind 10 the first argument is the operator id, which lands in the EinsatzID column.
  const int mahnung = Job(betreiber, 10, QDateTime(QDate(2024, 3, 2), QTime(8, 0)));
  fFehlt = Job(einsatz, 3, januar);
  Job(einsatz, 1); // unprinted: not exported

  const QString jahr = QDir(Basis()).filePath(QStringLiteral("2023"));
  ASSERT_TRUE(QDir().mkpath(jahr));
  // an earlier export wrote the TB; an earlier failure left the cancellation empty
  const QString tbDatei = ExportTBDateiname(2023, 17, 2, 0, januar, tb);
  QFile alt(QDir(jahr).filePath(tbDatei));
  ASSERT_TRUE(alt.open(QIODevice::WriteOnly));
  // The content differs from what the download would write, so finding "alt" afterwards proves the
  // file was skipped.
  alt.write("alt");
  // Closing flushes the text; otherwise the export could see an empty file and write it anew.
  alt.close();
  // Opening for writing creates the file with no content, and the temporary object closes it at
  // the end of the statement.
  QFile(QDir(jahr).filePath(ExportTBDateiname(2023, 17, 2, 4, januar, leer))).open(QIODevice::WriteOnly);

  QStringList fortschritt;
  TTBExport export_([&](const QString& text) { fortschritt << text; });
  const QString log = export_.Run(fZiel.path(), noxGlobals->Verleihkurzname());

  EXPECT_EQ(Inhalt(QStringLiteral("2023/") + ExportTBDateiname(2023, 17, 2, 8, januar, rechnung)),
            "%PDF " + QByteArray::number(rechnung));
  EXPECT_EQ(Inhalt(QStringLiteral("2023/") + tbDatei), "alt");
  EXPECT_EQ(Inhalt(QStringLiteral("2023/") + ExportTBDateiname(2023, 17, 2, 4, januar, leer)),
            "%PDF " + QByteArray::number(leer));
  EXPECT_EQ(Inhalt(QStringLiteral("2024/Mahnung-A_B_Kino__Süd_2024-03-02_%1_%2.pdf").arg(betreiber).arg(mahnung)),
            "%PDF " + QByteArray::number(mahnung));
  EXPECT_FALSE(QFile::exists(QDir(jahr).filePath(ExportTBDateiname(2023, 17, 2, 3, januar, fFehlt))));
  EXPECT_EQ(export_.Log(),
            QStringList{QStringLiteral("Fehler beim Erzeugen von 17-2/23 Terminverschiebung: Das Dokument ist leer.")});
  // The total of 4 is the printed jobs of kinds 8, 0, 4 and 3, including the one whose file
  // already exists; the unprinted job does not count.
  EXPECT_EQ(fortschritt.first(), QStringLiteral("Exportiere TBs: 1/4"));
  EXPECT_EQ(fortschritt.last(), QStringLiteral("Exportiere Mahnungen: 1/1"));
  EXPECT_TRUE(QFile::exists(log));
  // The log lies directly in the root of the tree, beside the year folders.
  EXPECT_EQ(QFileInfo(log).absolutePath(), QFileInfo(Basis()).absoluteFilePath());

  // the second export writes nothing new; only the failing document is tried again
  fFehlt = -1;
  // Takes both stored forms from the kind 3 job, the only one still without a file. No download at
  // all is expected afterwards: the other files exist and are not empty, and a job with nothing
  // stored is not tried.
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET DokumentPDF = NULL, Dokument = NULL WHERE Art = 3"));
  fDownloads = 0;
  // Built without a progress callback, so the export has to work without one.
  TTBExport zweiter;
  zweiter.Run(fZiel.path(), noxGlobals->Verleihkurzname());
  EXPECT_EQ(fDownloads, 0);
  EXPECT_TRUE(zweiter.Log().isEmpty());
}

TEST_F(TTBExportTest, PanelShowsTheLogRemembersTheFolderAndCopiesTheLog)
{
  const int einsatz = Engagement();
  // The only job in the queue fails, which gives the log exactly one error line.
  fFehlt = Job(einsatz, 0, QDateTime(QDate(2026, 4, 1), QTime(10, 0)));
  TFormServicesRecorder recorder;
  TTBDruckenFormV4 form;
  form.show();
  Ui::TBDruckenPanel& ui = *form.Panel();
  EXPECT_TRUE(ui.ExportLogMemo->isHidden());
  // Takes the folder as an argument, so no folder dialog opens in the test.
  form.Exportieren(fZiel.path());
  EXPECT_FALSE(ui.ExportLogMemo->isHidden());
  EXPECT_TRUE(ui.HTMLabel->isHidden());
  EXPECT_TRUE(ui.ExportiereLabel->isHidden());
  EXPECT_FALSE(ui.ExportLogMemo->isReadOnly());
  const QStringList zeilen = ui.ExportLogMemo->toPlainText().split(QLatin1Char('\n'));
  // Stops here on a wrong line count, since the at() calls below need all three: the error, the
  // heading and the log path.
  ASSERT_EQ(zeilen.size(), 3);
  EXPECT_TRUE(zeilen.at(0).startsWith(QStringLiteral("Fehler beim Erzeugen von ")));
  EXPECT_EQ(zeilen.at(1), QStringLiteral("Log gespeichert unter:"));
  EXPECT_TRUE(QFile::exists(zeilen.at(2)));
  // Comparing as QDir ignores differences in spelling such as a trailing slash.
  EXPECT_EQ(QDir(ReadPathSetting(QStringLiteral("PDFExport"))), QDir(fZiel.path()));
  form.ZwischenablageButtonClick();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), ui.ExportLogMemo->toPlainText());
  // The failed document shows up in the log alone and raises no error message.
  EXPECT_EQ(recorder.Errors, QStringList());
}

} // namespace
