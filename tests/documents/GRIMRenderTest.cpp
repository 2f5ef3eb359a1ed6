// The renderers of print jobs and dunning letters and the reading back of a job's stored PDF:
// which statement a template runs with, where a stored document comes from, and the refusals that
// leave the caller's file alone.

#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

namespace {

// The two contents differ after the header, so a comparison of the bytes read back shows which
// table delivered the document.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4 gespeichert");
const QByteArray kArchivPdf = QByteArrayLiteral("%PDF-1.4 archiviert");

// Every test gets its own temporary folder for output files on top of the database fixture. The
// renderers are reached through process-wide objects, so whatever a test hooks into them has to be
// undone in TearDown.
class TGRIMRenderTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to write to
    // an unusable path.
    ASSERT_TRUE(fDir.isValid());
  }
  void TearDown() override
  {
    // The dunning test installs a lambda that captures its local variables by reference. The
    // singleton outlives that test, so a hook left in place would refer to variables that no
    // longer exist.
    TGRIMData::Instance().Steps.MahnungReport = nullptr;
    ResetReportServices();
    // Files left in the user data folder would otherwise be found by the next test and could
    // satisfy its checks for existence.
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // A default-constructed array is null and becomes a typed null value, which is bound as SQL
  // NULL. An empty array that is not null would be stored as a document of length zero, which is a
  // different case for the database.
  static QVariant Blob(const QByteArray& bytes)
  {
    return bytes.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(bytes);
  }

  // A printed job with the given documents, and its archive row when `archiv` is set.
  static int Job(const QByteArray& pdf, const QByteArray& alt, const QByteArray& archivPdf = {}, bool archiv = false)
  {
    const int id = ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, Datum, DokumentPDF, Dokument) "
                                             "VALUES (1, 1, localtimestamp, ?, ?) RETURNING TBDruckID"),
                              {Blob(pdf), Blob(alt)});
    // The archive row repeats the ID generated above, because that ID is all a caller later passes
    // to find the document in either table. `alt` goes only into the live table.
    if (archiv)
      ExecSQLCommand(
          QStringLiteral("INSERT INTO archiv.TBDruck (TBDruckID, EinsatzID, Art, DokumentPDF) VALUES (?, 1, 1, ?)"),
          {id, Blob(archivPdf)});
    return id;
  }

  // A file that cannot be opened yields an empty array, so a missing file shows up as a failed
  // comparison with the expected bytes. A missing and an empty file look the same here.
  static QByteArray Read(const QString& path)
  {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  // Without bytes only the path is built and no file is created. With bytes the file exists before
  // the call under test, which is how a test can see whether it was deleted or kept. The QFile
  // closes at the end of its block, so the content is on disk when the path is returned.
  QString Target(const QString& name, const QByteArray& bytes = {}) const
  {
    const QString path = fDir.filePath(name);
    if (!bytes.isEmpty()) {
      QFile file(path);
      EXPECT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(bytes);
    }
    return path;
  }

  QTemporaryDir fDir;
  TFormServicesRecorder fRecorder;
};

TEST(TGRIMStatements, PrintJobStatementCombinesTheCallersWithTheTemplates)
{
  const QString stored = QStringLiteral("SELECT * FROM qryTBDruck WHERE Art IN (1, 3) ORDER BY TBJahr");
  const struct
  {
    const char* Caller;
    const char* Expected;
  } cases[] = {
      // no statement of the caller: the template's own
      {"", "SELECT * FROM qryTBDruck WHERE Art IN (1, 3) ORDER BY TBJahr"},
      // the caller's statement part, both conditions, the template's order
      {"SELECT * FROM qryTBDruck WHERE TBDruckID = 12",
       "SELECT * FROM qryTBDruck WHERE ( Art IN (1, 3) ) AND ( TBDruckID = 12 ) ORDER BY TBJahr"},
      // a caller's statement without condition keeps the template's condition
      {"SELECT TBDruckID FROM qryTBDruck", "SELECT TBDruckID FROM qryTBDruck WHERE Art IN (1, 3) ORDER BY TBJahr"},
  };
  // simplified() collapses runs of whitespace, so the cases fix the order of the clauses and the
  // brackets but not the blanks between them.
  for (const auto& c : cases)
    EXPECT_EQ(TGRIMData::TBStatement(stored, QString::fromUtf8(c.Caller)).simplified(), QString::fromUtf8(c.Expected))
        << c.Caller;
}

TEST(TGRIMStatements, DunningStatementTakesTheCallersConditionInPlaceOfTheStoredOne)
{
  const QString stored = QStringLiteral("SELECT * FROM tmp_mahnung WHERE BetreiberID > 0 ORDER BY Betreiber");
  EXPECT_EQ(TGRIMData::MahnungStatement(stored, QStringLiteral(" WHERE #mahnung.BetreiberID = 4")).simplified(),
            QStringLiteral("SELECT * FROM tmp_mahnung WHERE #mahnung.BetreiberID = 4 ORDER BY Betreiber"));
  // An empty condition removes the stored `BetreiberID > 0` as well; only the order survives. This
  // differs from TBStatement, where an empty caller's statement falls back to the complete stored
  // one.
  EXPECT_EQ(TGRIMData::MahnungStatement(stored, QString()).simplified(),
            QStringLiteral("SELECT * FROM tmp_mahnung ORDER BY Betreiber"));
}

TEST_F(TGRIMRenderTest, ExecuteTBRendersTheTemplatesOwnStatementOrTheCallersJob)
{
  const int vorlage = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800010 "
                                                "AND RADOQueryName = 'StandardTB'"));
  ASSERT_GT(vorlage, 0);
  // Print jobs already in the test database would add pages, so they are removed first. After that
  // the three rows inserted below account for the three pages expected from the template's own
  // statement.
  ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE Art IN (1, 3, 4, 6)"));
  QList<int> jobs;
  for (int einsatz : {1, 2, 3})
    jobs << ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art) VALUES (?, 1) RETURNING TBDruckID"),
                       {einsatz});

  const QString alle = fDir.filePath(QStringLiteral("alle.pdf"));
  TGRIMData::Instance().ExecuteTB(vorlage, alle, QString(), true);
  EXPECT_EQ(PdfPages(alle).size(), 3);

  const QString einer = fDir.filePath(QStringLiteral("einer.pdf"));
  TGRIMData::Instance().ExecuteTB(vorlage, einer,
                                  QStringLiteral("SELECT * FROM qryTBDruck WHERE TBDruckID = %1").arg(jobs[1]), false);
  const QStringList pages = PdfPages(einer);
  // This has to be an ASSERT, since pages[0] is read below and an empty list must end the test
  // here.
  ASSERT_EQ(pages.size(), 1);
  // The expected text is read from the view for the second job, so the single page is proved to
  // belong to jobs[1] and not to one of its neighbours.
  const QString anzeige =
      ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryTBDruck WHERE TBDruckID = ?"), {jobs[1]});
  EXPECT_TRUE(pages[0].contains(anzeige)) << pages[0].toStdString();

  // a template that is not there is an error of the caller's run, not a silent empty file
  EXPECT_THROW(TGRIMData::Instance().ExecuteTB(987654, einer, QString(), true), ENoxError);
}

TEST_F(TGRIMRenderTest, FolderDownloadWritesEveryTemplateOfThePrintJobFolder)
{
  TGRIMData::Instance().DownloadRADOFolder(800010);
  QSqlQuery ids = noxGlobals->Run(
      QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800010 AND UseReport = 1"));
  int count = 0;
  while (ids.next()) {
    ++count;
    EXPECT_TRUE(QFile::exists(QDir(TGRIMData::CacheFolder(QStringLiteral("Fast")))
                                  .filePath(ids.value(0).toString() + kReportTemplateExtension)))
        << ids.value(0).toInt();
  }
  // The loop checks nothing when the query returns no rows, so this lower bound keeps the test
  // from passing on an empty folder.
  EXPECT_GT(count, 3);
}

TEST_F(TGRIMRenderTest, ExecuteMahnungWaitsForTheDunningHost)
{
  const int vorlage = ExecSQLInt(
      QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseReport, Report) "
                     "VALUES ('Mahnung Probe', ?, 'SELECT * FROM tmp_mahnung WHERE Stufe > 0 ORDER BY Betreiber', 1, "
                     "convert_to('<report/>', 'UTF8')) RETURNING RADOQueryID"),
      {noxCode(noxRADOOrdner::MahnungenKontoauszuege)});
  const QString out = fDir.filePath(QStringLiteral("mahnung.pdf"));
  // No hook is set at this point. EXPECT_THROW could not compare the message, hence the explicit
  // try; FAIL() is reached only if the call returns normally.
  try {
    TGRIMData::Instance().ExecuteMahnung(vorlage, out, QString(), 1, 1, true);
    FAIL() << "ohne Mahnungsdruck gerendert";
  } catch (const ENoxError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Der Druck von Mahnungen ist noch nicht verfügbar."));
  }

  QString statement;
  int firma = 0, verleih = 0;
  // The hook records its arguments for the checks after the call. That the template exists can
  // only be checked for certain in here, while the run is under way.
  TGRIMData::Instance().Steps.MahnungReport = [&](const QString& templ, const QString& outfile, const QString& sql,
                                                  int f, int v) {
    EXPECT_TRUE(QFile::exists(templ));
    EXPECT_EQ(outfile, out);
    statement = sql;
    firma = f;
    verleih = v;
    return true;
  };
  // Firma 2 and Verleih 3 differ, so swapped arguments would be noticed. The condition on 7 has to
  // displace the template's `Stufe > 0`.
  TGRIMData::Instance().ExecuteMahnung(vorlage, out, QStringLiteral(" WHERE #mahnung.BetreiberID = 7"), 2, 3, true);
  EXPECT_EQ(statement.simplified(),
            QStringLiteral("SELECT * FROM tmp_mahnung WHERE #mahnung.BetreiberID = 7 ORDER BY Betreiber"));
  EXPECT_EQ(firma, 2);
  EXPECT_EQ(verleih, 3);
}

TEST_F(TGRIMRenderTest, StoredDocumentComesFromTheTableElseFromTheArchive)
{
  const struct
  {
    const char* Fall;
    QByteArray Pdf;
    QByteArray ArchivPdf;
    QByteArray Erwartet;
  } cases[] = {
      {"nur im Archiv", {}, kArchivPdf, kArchivPdf},
      {"in beiden: die Tabelle gewinnt", kPdf, kArchivPdf, kPdf},
      {"nur in der Tabelle", kPdf, {}, kPdf},
  };
  for (const auto& c : cases) {
    // Each case gets an archive row, so "nur in der Tabelle" means an archive row whose document
    // is NULL, not a missing row.
    const int id = Job(c.Pdf, {}, c.ArchivPdf, true);
    // the target gets the extension .pdf
    const QString target = Target(QStringLiteral("%1.tmp").arg(id));
    QString grund;
    EXPECT_TRUE(TGRIMData::Instance().DownloadTBDruckDokument(id, target, grund)) << c.Fall << grund.toStdString();
    EXPECT_TRUE(grund.isEmpty()) << c.Fall;
    // For ID 15 the call is given 15.tmp and the bytes are expected in 15.pdf.
    EXPECT_EQ(Read(fDir.filePath(QStringLiteral("%1.pdf").arg(id))), c.Erwartet) << c.Fall;
  }
}

TEST_F(TGRIMRenderTest, RefusalsNameTheReasonAndOnlyARowFoundDeletesTheTarget)
{
  const QString altesSystem = QStringLiteral("Dieses Dokument wurde mit dem alten Reportingsystem erstellt.\n"
                                             "Es wurde nicht als PDF gespeichert und ist daher nicht dokumentenecht.\n"
                                             "Sie können mittels Sonderdruck ein neues PDF erzeugen");
  // The first job has bytes only in the older column Dokument, the second has NULL in both
  // columns. Neither has an archive row.
  const int nurAlt = Job({}, QByteArrayLiteral("RAVE"));
  const int ohne = Job({}, {});

  // customer 7 is told about the old report system; everyone else gets the empty-document text
  Session().SetNoxKundennummer(7);
  QString grund;
  const QString alt = Target(QStringLiteral("alt.pdf"), QByteArrayLiteral("vorher"));
  EXPECT_FALSE(TGRIMData::Instance().DownloadTBDruckDokument(nurAlt, alt, grund));
  EXPECT_EQ(grund, altesSystem);
  EXPECT_FALSE(QFile::exists(alt)); // a row was found: the old file is gone
  // The same job is asked for again under another customer number, so only the wording of the
  // reason may change. `grund` still holds the previous text and must be replaced, not extended.
  Session().SetNoxKundennummer(12);
  EXPECT_FALSE(TGRIMData::Instance().DownloadTBDruckDokument(nurAlt, alt, grund));
  EXPECT_EQ(grund, QStringLiteral("Dokument ungültig (Größe 0): ") + alt);

  // no document at all: the reason, and an existing file of that name stays as it was
  const QString vorhanden = Target(QStringLiteral("vorhanden.pdf"), QByteArrayLiteral("bleibt"));
  EXPECT_FALSE(TGRIMData::Instance().DownloadTBDruckDokument(ohne, vorhanden, grund));
  EXPECT_EQ(grund, QStringLiteral("Das Dokument wurde noch nicht gedruckt bzw. gespeichert und kann daher nicht "
                                  "angezeigt werden."));
  EXPECT_EQ(Read(vorhanden), QByteArrayLiteral("bleibt"));
}

TEST_F(TGRIMRenderTest, ReportServicesReadStoredDocumentsOnceInstalled)
{
  InstallDocumentsServices();
  // The reference is taken after the installation, and the ASSERT stops the test before an empty
  // slot could be called.
  const auto& download = noxReportServices().DownloadTBDruckDokument;
  ASSERT_TRUE(download);
  const int id = Job(kPdf, {});
  const QString target = Target(QStringLiteral("dienst.pdf"));
  QString grund;
  EXPECT_TRUE(download(id, target, grund)) << grund.toStdString();
  EXPECT_EQ(Read(target), kPdf);
  // a file that cannot be written is a reason, never an exception into the calling window
  EXPECT_FALSE(download(id, QStringLiteral("/proc/1/nicht/schreibbar.pdf"), grund));
  // No folder can be created below /proc, so writing fails even with root rights. The wording of
  // the reason is left open; it only has to be there.
  EXPECT_FALSE(grund.isEmpty());
}

} // namespace
