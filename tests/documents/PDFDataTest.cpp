// Joining and appending PDF files: the naming rules of the file list, page order over repeated
// appends, the copy when the collecting file is new, and that every failure leaves the files as
// they were (a missing folder, a missing or damaged file). At the end the report dialog collects
// two rendered templates into one file through the installed services.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/PDFDataUnit.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "platform/report/PdfProbe.h"
#include "support/ExpectThrow.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtWidgets/QListWidget>

namespace {

// A PDF whose pages read "<label> Seite <n>".
void WritePdf(const QString& path, const QString& label, int pages)
{
  QPdfWriter writer(path);
  QPainter painter(&writer);
  for (int page = 1; page <= pages; ++page) {
    if (page > 1)
      writer.newPage();
    painter.drawText(400, 400, label + QStringLiteral(" Seite ") + QString::number(page));
  }
}

// The page labels of a PDF in reading order, as pdftotext finds them.
QStringList PageLabels(const QString& path)
{
  QStringList labels;
  for (const QString& page : PdfPages(path)) {
    const QString text = page.simplified();
    if (!text.isEmpty())
      labels << text;
  }
  return labels;
}

QByteArray Content(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TPDFDataTest : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fFolder.isValid()); }
  QString Path(const QString& name) const { return fFolder.filePath(name); }
  QString Pdf(const QString& name, const QString& label, int pages = 1)
  {
    WritePdf(Path(name), label, pages);
    return Path(name);
  }
  // A file that begins like a PDF and has nothing a reader could repair.
  QString Damaged(const QString& name)
  {
    QFile file(Path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >>\nnot a pdf at all\n");
    return Path(name);
  }

  TPDFData& Module() { return TPDFData::Instance(); }
  QTemporaryDir fFolder;
  TFormServicesRecorder fRecorder;
};

TEST(TPDFDataNames, BareNamesComeFromTheFolderAndEveryNameEndsInPdf)
{
  const struct
  {
    const char* List;
    QStringList Names;
  } cases[] = {
      {"Rechnung1,Rechnung2.txt", {"/tmp/r/Rechnung1.pdf", "/tmp/r/Rechnung2.pdf"}},
      // blanks belong to the names, only the last extension is replaced
      {" Re 1.2024.doc, Re 2", {"/tmp/r/ Re 1.2024.pdf", "/tmp/r/ Re 2.pdf"}},
      // a name with its own folder keeps it; a dot in a folder name is no extension
      {"/srv/a.b/Brief,x.PDF", {"/srv/a.b/Brief.pdf", "/tmp/r/x.pdf"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TPDFData::MergeFileNames(QStringLiteral("/tmp/r"), QString::fromUtf8(c.List)), c.Names) << c.List;
}

TEST_F(TPDFDataTest, MergeJoinsTheListInOrderAndReplacesTheOutput)
{
  Pdf(QStringLiteral("Rechnung1.pdf"), QStringLiteral("R1"), 2);
  Pdf(QStringLiteral("Rechnung2.pdf"), QStringLiteral("R2"));
  const QString out = Pdf(QStringLiteral("Alle.pdf"), QStringLiteral("alt"));
  EXPECT_TRUE(Module().MergePDFs(out, fFolder.path(), QStringLiteral("Rechnung2.txt,Rechnung1")));
  EXPECT_EQ(PageLabels(out), (QStringList{"R2 Seite 1", "R1 Seite 1", "R1 Seite 2"}));
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
}

TEST_F(TPDFDataTest, MergeRaisesOnAMissingOrDamagedFileAndKeepsTheOldOutput)
{
  Pdf(QStringLiteral("Gut.pdf"), QStringLiteral("Gut"));
  Damaged(QStringLiteral("Kaputt.pdf"));
  const QString out = Pdf(QStringLiteral("Alle.pdf"), QStringLiteral("alt"));
  const QByteArray before = Content(out);
  for (const char* list : {"Gut,Fehlt", "Gut,Kaputt"}) {
    ExpectThrowsWithMessage<ENoxError>([&] { Module().MergePDFs(out, fFolder.path(), QString::fromUtf8(list)); },
                                       testing::HasSubstr("konnten nicht zusammengefügt werden"));
    EXPECT_EQ(Content(out), before) << list;
  }
  // an output in a folder that does not exist
  ExpectThrowsWithMessage<ENoxError>(
      [&] { Module().MergePDFs(Path(QStringLiteral("fehlt/Alle.pdf")), fFolder.path(), QStringLiteral("Gut")); },
      testing::HasSubstr("konnte nicht geschrieben werden"));
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
}

TEST_F(TPDFDataTest, AppendingToANewFileCopiesAndThreeAppendsKeepThePageOrder)
{
  const QString collected = Path(QStringLiteral("Lauf.pdf"));
  Pdf(QStringLiteral("A.pdf"), QStringLiteral("A"), 2);
  Pdf(QStringLiteral("B.pdf"), QStringLiteral("B"));
  Pdf(QStringLiteral("C.pdf"), QStringLiteral("C"));
  // the first append copies; a bare second name is taken from the first file's folder
  EXPECT_TRUE(Module().AppendPDF(collected, QStringLiteral("A.pdf")));
  EXPECT_EQ(PageLabels(collected), PageLabels(Path(QStringLiteral("A.pdf"))));
  EXPECT_TRUE(Module().AppendPDF(collected, Path(QStringLiteral("B.pdf"))));
  EXPECT_TRUE(Module().AppendPDF(collected, QStringLiteral("C.pdf")));
  EXPECT_EQ(PageLabels(collected), (QStringList{"A Seite 1", "A Seite 2", "B Seite 1", "C Seite 1"}));
  EXPECT_TRUE(fRecorder.Messages.isEmpty());
  // the sources are left alone; no temporary file stays behind
  EXPECT_EQ(QDir(fFolder.path()).entryList(QDir::Files), (QStringList{"A.pdf", "B.pdf", "C.pdf", "Lauf.pdf"}));
}

TEST_F(TPDFDataTest, AFailedAppendShowsWhyAndChangesNoFile)
{
  const QString first = Pdf(QStringLiteral("Lauf.pdf"), QStringLiteral("Lauf"));
  const QString second = Pdf(QStringLiteral("Neu.pdf"), QStringLiteral("Neu"));
  const QString damaged = Damaged(QStringLiteral("Kaputt.pdf"));
  const QString missingFolder = Path(QStringLiteral("fehlt"));
  const struct
  {
    QString First, Second, Message;
  } cases[] = {
      {missingFolder + QStringLiteral("/Lauf.pdf"), second, QStringLiteral("Pfad nicht gefunden: ") + missingFolder},
      {first, QStringLiteral("Fehlt.pdf"),
       QStringLiteral("Datei nicht gefunden: ") + Path(QStringLiteral("Fehlt.pdf"))},
      {first, damaged, QStringLiteral("Die PDF-Dateien konnten nicht zusammengefügt werden: ")},
      // a damaged first file is not overwritten by the second either
      {damaged, second, QStringLiteral("Die PDF-Dateien konnten nicht zusammengefügt werden: ")},
  };
  const QStringList files = QDir(fFolder.path()).entryList(QDir::Files);
  const QByteArray firstBefore = Content(first), secondBefore = Content(second), damagedBefore = Content(damaged);
  for (const auto& c : cases) {
    fRecorder.Messages.clear();
    fRecorder.Errors.clear();
    EXPECT_FALSE(Module().AppendPDF(c.First, c.Second));
    // a refused name is a plain message, a failed join comes as an error
    const QStringList shown = fRecorder.Messages + fRecorder.Errors;
    ASSERT_EQ(shown.size(), 1) << c.Message.toStdString();
    EXPECT_TRUE(shown.first().startsWith(c.Message)) << shown.first().toStdString();
  }
  EXPECT_EQ(Content(first), firstBefore);
  EXPECT_EQ(Content(second), secondBefore);
  EXPECT_EQ(Content(damaged), damagedBefore);
  EXPECT_EQ(QDir(fFolder.path()).entryList(QDir::Files), files);
  EXPECT_FALSE(QFileInfo::exists(missingFolder));
}

// The report dialog collects what it printed through the installed services: the first output
// receives the pages of the second, which is removed, and the joined file is shown.
class TPDFDataDialogTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ASSERT_TRUE(fFolder.isValid());
    InstallDocumentsServices();
    TnoxReportServices& services = noxReportServices();
    services.ExecRADO = [this](const TRADOAuftrag& auftrag) {
      const QString path = fFolder.filePath(QString::number(auftrag.RADOQueryID) + QStringLiteral(".pdf"));
      WritePdf(path, auftrag.Title.simplified(), 1);
      return path;
    };
    services.ShowPDF = [this](const QString& path) { Shown << path; };
  }
  void TearDown() override
  {
    ResetReportServices();
    TDatabaseTest::TearDown();
  }

  QTemporaryDir fFolder;
  QStringList Shown;
};

TEST_F(TPDFDataDialogTest, ReportDialogJoinsItsOutputsIntoOneShownFile)
{
  TFormServicesRecorder recorder;
  TnoxBasisReportForm form;
  form.RADOFolderID = 900200;
  form.FillVorlagen();
  ASSERT_GE(form.VorlageListBox->count(), 2);
  for (int i = 0; i < 2; ++i)
    form.VorlageListBox->item(i)->setCheckState(Qt::Checked);
  form.DruckenActionExecute();

  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(Shown.size(), 1);
  EXPECT_EQ(PageLabels(Shown.first()).size(), 2);
  EXPECT_EQ(QDir(fFolder.path()).entryList(QDir::Files).size(), 1);
}

} // namespace
