// Stored print-job documents opened from the windows once the documents subsystem is installed:
// the engagement window's document list and the network browser's dunning page show the stored
// PDF, and a job without one gets the reason instead of "not yet available".

#include "documents/engine/GRIMDataUnit.h"
#include "engagements/EinsatzSeitenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/KonzernFormUnit.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QObject>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QListWidget>

namespace {

// Each test inserts print jobs, has a window open them and checks the two places where the result
// can arrive: the file catcher or the message recorder. A stored document must reach the catcher
// byte for byte with no message, while a job without one must add a message and no file. The
// fixture installs the document services on top of the test database and resets them before the
// database is torn down.
const QByteArray kPdf = QByteArrayLiteral("%PDF-1.4\n% gespeichertes Dokument\n%%EOF\n");

// Receives the files the desktop would open.
class TDateiCatcher : public QObject
{
  Q_OBJECT
public:
  // Qt calls the slot by its name, so "Open" must match the slot below. The handler holds for the
  // whole process and keeps a pointer to this object, which is why the destructor has to unset it.
  TDateiCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "Open"); }
  ~TDateiCatcher() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
  QList<QByteArray> Contents;
public Q_SLOTS:
  void Open(const QUrl& url)
  {
    QFile file(url.toLocalFile());
    // A file that cannot be read adds an empty entry, so the opening still counts and the
    // comparison with kPdf fails.
    Contents << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
  }
};

class TGespeicherteDokumenteTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    InstallDocumentsServices();
    // The tests expect the PDF to leave as a file URL, which is the only way fFiles can see it.
    Session().InternePDFAnzeigeMenuChecked = false;
  }
  void TearDown() override
  {
    ResetReportServices();
    TDatabaseTest::TearDown();
  }

  // Inserts a print job with a fixed date and returns its new key. The first argument goes into
  // EinsatzID whatever it means for the kind of job: the dunning test passes an operator's key
  // there.
  static int Job(int einsatz, int art, const QVariant& pdf)
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum, DokumentPDF) "
                                     "VALUES (?, 0, ?, '2026-03-02 09:00', ?) RETURNING TBDruckID"),
                      {einsatz, art, pdf});
  }

  TFormServicesRecorder fRecorder;
  TDateiCatcher fFiles;
};

const QString kNichtGedruckt =
    QStringLiteral("Das Dokument wurde noch nicht gedruckt bzw. gespeichert und kann daher nicht angezeigt werden.");

TEST_F(TGespeicherteDokumenteTest, EngagementDocumentListShowsTheStoredPdf)
{
  const int mitPdf = Job(1, 3, kPdf);
  // A variant that has the byte array type but no value is stored as SQL NULL, not as an empty
  // document.
  const int ohnePdf = Job(1, 4, QVariant(QMetaType(QMetaType::QByteArray)));
  TEinsatzSeiten seiten(nullptr, Session());
  seiten.DokumentOeffnen(mitPdf);
  EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(fFiles.Contents, QList<QByteArray>{kPdf});

  seiten.DokumentOeffnen(ohnePdf);
  EXPECT_EQ(fRecorder.Messages, QStringList{kNichtGedruckt});
  // The one entry is still the first job's document.
  EXPECT_EQ(fFiles.Contents.size(), 1);
}

TEST_F(TGespeicherteDokumenteTest, DunningPageOfTheNetworkBrowserShowsTheStoredLetter)
{
  // A new operator has no other letters, so the list below must hold exactly one.
  const int betreiber =
      ExecSQLInt(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Mahnbetrieb') RETURNING BetreiberID"));
  const int brief = Job(betreiber, 10, kPdf);
  auto form = std::make_unique<TKonzernForm>();
  form->SetParameter(kfdmBetreiber, -1, betreiber, -1, -1);
  form->SelectLevel(5);
  auto* list = form->findChild<QListWidget*>(QStringLiteral("MahnungListBox"));
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->count(), 1);
  // The list entry carries the print job's key, not the operator's.
  EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), brief);
  list->setCurrentRow(0);
  form->MahnungOeffnen();
  EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(fFiles.Contents, QList<QByteArray>{kPdf});

  // a letter whose document is gone: the reason
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET DokumentPDF = NULL WHERE TBDruckID = ?"), {brief});
  // The list is not filled again and its row stays chosen, so the message shows that the document
  // is looked up at the moment of opening.
  form->MahnungOeffnen();
  EXPECT_EQ(fRecorder.Messages, QStringList{kNichtGedruckt});
}

} // namespace

#include "GespeicherteDokumenteTest.moc"
