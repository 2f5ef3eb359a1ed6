// The document bundle dialog on the real server: which stored documents the engagement filter
// lists (printed ones only, never a dunning letter whose operator key equals an engagement id),
// the kind filter and its check marks, joining the checked documents in list order, and the
// answers for an existing target file; an empty engagement selection gets a message instead of
// a dialog.

#include "documents/printjobs/DokumentVersandFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtPdf/QPdfDocument>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <set>

namespace {

// Runs the document dialog against rows inserted for each test, with PDFs whose text names the row
// they belong to, so a joined file can be traced back to its sources. SetUp stores four rows the
// dialog should list and four it should leave out. Form() then builds a dialog for engagements 1
// and 2 that records opened files in fOpened. The tests call the dialog's handlers directly and
// read the outcome from the list, the target file and the recorder. PdfBytes goes through a
// temporary file and returns empty bytes if that file cannot be opened.
QByteArray PdfBytes(const QString& label)
{
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("x.pdf"));
  {
    // The inner block ends before the file is read: the painter is destroyed first, then the
    // writer, which completes the PDF. Reading earlier could return an unfinished document.
    QPdfWriter writer(path);
    // At 72 dpi one unit is one point, so the thirty baselines run from 40 to 40 + 29 * 14 = 446
    // and stay on one page. The tests below count on one page per document.
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    for (int line = 0; line < 30; ++line)
      painter.drawText(40, 40 + line * 14, label + QStringLiteral(" Zeile ") + QString::number(line));
  }
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TDokumentVersandFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // printed documents of engagements 1 and 2, with their stored PDFs
    fTB = Job(1, 1, true, true);
    fRechnung = Job(1, 8, true, true);
    fAenderung = Job(2, 3, true, true);
    fStorno = Job(2, 4, true, true);
    // left out: unprinted (with and without a PDF), another engagement, a dunning letter of
    // operator 1
    fUngedruckt = Job(1, 1, false, false);
    // Has a stored PDF but no print date, so it shows that the date decides and not the presence
    // of a document.
    fUngedrucktMitPdf = Job(2, 1, false, true);
    fAndererEinsatz = Job(3, 1, true, true);
    // Printed, with a PDF, and with 1 in EinsatzID, so kind 10 is the one thing that can keep it
    // out of the list.
    fMahnung = Job(1, 10, true, true);
  }

  void TearDown() override
  {
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  static int Job(int einsatz, int art, bool gedruckt, bool pdf)
  {
    // Without an ELSE branch the CASE yields NULL, so an unprinted job gets no Datum.
    const int id =
        ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, VerleihID, Datum) "
                                  "VALUES (?, ?, ?, 1, CASE WHEN ? THEN localtimestamp(0) END) RETURNING TBDruckID"),
                   {einsatz, art == 10 ? 1 : 0, art, gedruckt});
    // The PDF needs a second statement because its text carries the id the insert has just
    // generated: row 57 reads "Dokument 57 Zeile 0" and so on.
    if (pdf)
      ExecSQLCommand(
          QStringLiteral("UPDATE TBDruck SET DokumentPDF = ?, DokumentDatum = localtimestamp WHERE TBDruckID = ?"),
          {PdfBytes(QStringLiteral("Dokument %1").arg(id)), id});
    return id;
  }

  // Column 0 holds the TBDruckID as text. The set drops list order and duplicates, so it answers
  // membership questions only.
  static std::set<int> Listed(const TDokumentVersandForm& form)
  {
    std::set<int> ids;
    QTreeWidget* list = form.DokumentListView();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      ids.insert(list->topLevelItem(i)->text(0).toInt());
    return ids;
  }

  // The dialog for engagements 1 and 2, loaded.
  std::unique_ptr<TDokumentVersandForm> Form()
  {
    auto form = std::make_unique<TDokumentVersandForm>();
    form->EinsatzSQLWhere = QStringLiteral(" WHERE EinsatzID IN (1, 2)");
    // EXPECT instead of ASSERT, because ASSERT returns without a value and this method has to
    // return a form.
    EXPECT_TRUE(form->LadeDokumente()) << fRecorder.Errors.join(QLatin1Char('\n')).toStdString();
    form->OpenFile = [this](const QString& path) { fOpened << path; };
    return form;
  }

  // Adds check marks without clearing earlier ones, and ignores ids that are not listed. The order
  // of ids has no effect.
  void Check(TDokumentVersandForm& form, const QList<int>& ids)
  {
    QTreeWidget* list = form.DokumentListView();
    for (int i = 0; i < list->topLevelItemCount(); ++i)
      if (ids.contains(list->topLevelItem(i)->text(0).toInt()))
        list->topLevelItem(i)->setCheckState(0, Qt::Checked);
  }

  int fTB = 0, fRechnung = 0, fAenderung = 0, fStorno = 0;
  int fUngedruckt = 0, fUngedrucktMitPdf = 0, fAndererEinsatz = 0, fMahnung = 0;
  QStringList fOpened;
  TFormServicesRecorder fRecorder;
};

} // namespace

TEST_F(TDokumentVersandFormTest, ListsThePrintedDocumentsOfTheFilterOnly)
{
  const auto form = Form();
  const std::set<int> listed = Listed(*form);
  for (int id : {fTB, fRechnung, fAenderung, fStorno})
    EXPECT_TRUE(listed.count(id)) << id;
  for (int id : {fUngedruckt, fUngedrucktMitPdf, fAndererEinsatz, fMahnung})
    EXPECT_FALSE(listed.count(id)) << id;
  const QTreeWidgetItem* row = form->DokumentListView()->findItems(QString::number(fRechnung), Qt::MatchExactly)[0];
  EXPECT_EQ(row->text(1), QStringLiteral("Rechnung"));
  EXPECT_EQ(row->text(2),
            ExecSQLString(QStringLiteral("SELECT ReTBAnzeige FROM qryTBDruck WHERE TBDruckID = ?"), {fRechnung}));
  // Ten characters of date, a space and eight of time make 19; the value itself depends on when
  // SetUp ran.
  EXPECT_EQ(row->text(3).size(), 19) << "dd.MM.yyyy hh:mm:ss";
}

TEST_F(TDokumentVersandFormTest, TheKindFilterShowsItsKindsAndAnyChangeClearsTheChecks)
{
  struct TFall
  {
    TDokumentVersandForm::TFilter filter;
    std::set<int> arten;
  };
  const TFall faelle[] = {{TDokumentVersandForm::FilterTBs, {0, 1, 6}},
                          {TDokumentVersandForm::FilterRechnungen, {8, 9, 11}},
                          {TDokumentVersandForm::FilterTerminaenderungen, {3}},
                          {TDokumentVersandForm::FilterStornos, {4}},
                          {TDokumentVersandForm::FilterAlle, {0, 1, 2, 3, 4, 6, 7, 8, 9, 11}}};
  const auto form = Form();
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(int(fall.filter));
    // Checks every row first; otherwise the test for unchecked rows would pass even if SetFilter
    // left the marks alone.
    form->SelectAllButtonClick();
    form->SetFilter(fall.filter);
    QTreeWidget* list = form->DokumentListView();
    // An empty list would skip the loop and pass unnoticed. SetUp provides at least one row for
    // each filter.
    ASSERT_GT(list->topLevelItemCount(), 0);
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const int id = list->topLevelItem(i)->text(0).toInt();
      EXPECT_TRUE(fall.arten.count(ExecSQLInt(QStringLiteral("SELECT Art FROM TBDruck WHERE TBDruckID = ?"), {id})))
          << id;
      EXPECT_EQ(list->topLevelItem(i)->checkState(0), Qt::Unchecked);
    }
  }
  // The last filter was FilterAlle, so the full list is showing. A row listed twice would make the
  // set smaller than Dokumente().
  EXPECT_EQ(Listed(*form).size(), form->Dokumente().size());
}

TEST_F(TDokumentVersandFormTest, JoinsTheCheckedDocumentsInListOrderAndAsksBeforeOverwriting)
{
  QTemporaryDir dir;
  const QString ziel = dir.filePath(QStringLiteral("Bundle.pdf"));
  const auto form = Form();
  form->SaveFileName = [&] { return ziel; };

  form->SendenButtonClick();
  EXPECT_EQ(fRecorder.Messages,
            QStringList{QStringLiteral("Bitte wählen Sie mindestens ein Dokument in der Liste aus.")});
  EXPECT_FALSE(QFile::exists(ziel));

  // Given in the reverse of the expected page order, so the result shows that the list decides and
  // not the order of checking.
  Check(*form, {fStorno, fTB});
  form->SendenButtonClick();
  QStringList pages = PdfPages(ziel);
  ASSERT_EQ(pages.size(), 2);
  // The space after the id keeps document 12 from matching the text of document 123.
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Dokument %1 ").arg(fTB)));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Dokument %1 ").arg(fStorno)));
  EXPECT_EQ(fOpened, QStringList{ziel});

  // "no" keeps the old file and still opens it; "yes" replaces it
  const QByteArray alt = ReadFileBytes(ziel);
  form->SelectNoneButtonClick();
  Check(*form, {fRechnung});
  fRecorder.Answers = {false};
  form->SendenButtonClick();
  ASSERT_EQ(fRecorder.Questions.size(), 1);
  EXPECT_EQ(fRecorder.Questions[0],
            QStringLiteral("Achtung!: Diese Datei existiert bereits. Wollen Sie sie überschreiben?"));
  EXPECT_EQ(ReadFileBytes(ziel), alt);
  EXPECT_EQ(fOpened.size(), 2);
  // The check mark on fRechnung is still set, so a second click is enough. One page afterwards
  // means the old two were replaced, not extended.
  fRecorder.Answers = {true};
  form->SendenButtonClick();
  pages = PdfPages(ziel);
  ASSERT_EQ(pages.size(), 1);
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Dokument %1 ").arg(fRechnung)));
}

TEST_F(TDokumentVersandFormTest, AnEmptyEngagementSelectionGetsAMessageAndNoDialog)
{
  TModalDriver none;
  ShowDokumentVersandForm(QStringLiteral(" WHERE EinsatzID = -5"), nullptr);
  EXPECT_FALSE(none.Shown());
  EXPECT_EQ(fRecorder.Messages, QStringList{QStringLiteral("Die Filterung des Einsatzmoduls enthält keine Einsätze.")});
}

TEST_F(TDokumentVersandFormTest, ClickingARowShowsItsDocument)
{
  auto form = Form();
  form->resize(1000, 560);
  QImage picture;
  // Queued before exec() and run by its event loop, since exec() blocks until the form closes. The
  // reject() at the end of the callback lets the test go on; with the form as context, the
  // callback is dropped if the form is gone.
  QTimer::singleShot(0, form.get(), [&] {
    QTreeWidgetItem* row = form->DokumentListView()->findItems(QString::number(fRechnung), Qt::MatchExactly)[0];
    form->DokumentListViewClick(row);
    row->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(row->isSelected()) << "checking a row selects it";
    // the viewer renders its pages in the background
    QTest::qWait(300);
    picture = form->grab().toImage();
    form->reject();
  });
  form->exec();
  EXPECT_EQ(form->PDFDocument()->pageCount(), 1);
  EXPECT_TRUE(form->PDFDocument()->getAllText(0).text().contains(QStringLiteral("Dokument %1").arg(fRechnung)));
  KeepScreenshot(picture, QStringLiteral("printmail-dokumentversand.png"));
}
