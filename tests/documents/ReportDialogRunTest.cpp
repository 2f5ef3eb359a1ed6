// The report dialog with the query engine behind it: a definition that needs its filter dialog
// opens it (the flexible filter of a free statement always, a context's dialog when the caller
// gives no condition), the chosen condition reaches the statement and only its rows reach the
// output, and a cancelled dialog ends the run as not done without a message. The engine's errors
// reach the user once, with their text; the save dialog of a definition that asks for one is the
// real file dialog. The demo folder's definitions run with their filter dialogs and variables.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMFilterStep.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/FlexiFilterFormUnit.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "support/FileDialogInput.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

constexpr int kEigeneListen = 900200;

class TReportDialogRunTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // the network filter reads its value lists from the session's copies
    fCaches = std::make_unique<TVirtualTableData>(Session());
    fCaches->SetConnection(&Session());
    InstallDocumentsServices();
    noxReportServices().ShowPDF = [this](const QString& file) { Shown << file; };
    noxReportServices().OpenFile = [this](const QString& file) { Shown << file; };
    TGRIMFilterStep::Instance().ShowDialog = [this](TFilterForm& dialog) {
      Dialogs << QString::fromLatin1(dialog.metaObject()->className());
      return Answer ? Answer(dialog) : false;
    };
  }
  void TearDown() override
  {
    TGRIMFilterStep::Instance().ShowDialog = {};
    ResetReportServices();
    TGRIMData::Instance().Steps = TGRIMSteps();
    DeleteFolderTree(GetUserDataFolder());
    fCaches.reset();
    TDatabaseTest::TearDown();
  }

  // Ticks the named definitions of the folder and prints for `where`.
  void Print(const QStringList& names, const QString& where = QString(), int folder = kEigeneListen)
  {
    TModulReportForm form;
    form.RADOFolderID = folder;
    form.SetSQLWhere(where);
    form.FillVorlagen();
    for (const QString& name : names) {
      const QList<QListWidgetItem*> items = form.VorlageListBox->findItems(name, Qt::MatchExactly);
      ASSERT_EQ(items.size(), 1) << name.toStdString();
      items.first()->setCheckState(Qt::Checked);
    }
    form.DruckenActionExecute();
  }

  // Shows the flexible filter, sets the text criterion `feldname` to `value` and confirms.
  static std::function<bool(TFilterForm&)> Choose(const QString& feldname, const QString& value)
  {
    return [feldname, value](TFilterForm& dialog) {
      dialog.show();
      bool found = false;
      for (TFilterTreeItem* node : dialog.KriteriumNodes())
        if (node->Kriterium()->Feldname.compare(feldname, Qt::CaseInsensitive) == 0) {
          TFilterAuswahl auswahl;
          auswahl.Feldname = node->Kriterium()->Feldname;
          auswahl.OperatorToken = QStringLiteral("=");
          auswahl.Text = value;
          auswahl.Value = value;
          dialog.AddAuswahl(node, auswahl);
          found = true;
        }
      EXPECT_TRUE(found) << feldname.toStdString();
      dialog.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
      return dialog.result() == QDialog::Accepted;
    };
  }

  std::unique_ptr<TVirtualTableData> fCaches;
  std::function<bool(TFilterForm&)> Answer;
  QStringList Dialogs;
  QStringList Shown;
};

// Report dialog -> flexible filter -> its condition at "WHERE 1=1 [filter]" -> only those rows
// in the PDF.
TEST_F(TReportDialogRunTest, FlexibleFilterOfADemoListNarrowsItsRows)
{
  const QString gewaehlt = ExecSQLString(QStringLiteral("SELECT Ort FROM qryOrt WHERE OrtID > 0 ORDER BY Ort LIMIT 1"));
  const QString anderer = ExecSQLString(
      QStringLiteral("SELECT Ort FROM qryOrt WHERE OrtID > 0 AND Ort <> ? ORDER BY Ort DESC LIMIT 1"), {gewaehlt});
  ASSERT_FALSE(anderer.isEmpty());
  Answer = Choose(QStringLiteral("Ort"), gewaehlt);
  TFormServicesRecorder recorder;
  Print({QStringLiteral("Orte nach Filter")});

  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TFlexiFilterForm")});
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(Shown.size(), 1);
  const QString text = PdfText(Shown.first());
  EXPECT_TRUE(text.contains(gewaehlt)) << text.toStdString();
  EXPECT_FALSE(text.contains(anderer)) << text.toStdString();
  // the caller's condition, when there is one, still applies besides the filter
  Shown.clear();
  Dialogs.clear();
  Print({QStringLiteral("Orte nach Filter")}, QStringLiteral(" WHERE OrtID < 0"));
  EXPECT_EQ(Dialogs.size(), 1);
  EXPECT_TRUE(Shown.isEmpty());
  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Keine Daten gefunden für Report: Orte nach Filter")});
}

// Cancelling the filter dialog ends the run as not done: nothing produced, no message, and the
// definitions after it are not run either.
TEST_F(TReportDialogRunTest, CancelledFilterDialogEndsTheRunSilently)
{
  int exports = 0;
  TGRIMData::Instance().Steps.ExportJson = [&](const QString& file, const QString&) {
    ++exports;
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  };
  Answer = [](TFilterForm&) { return false; };
  TFormServicesRecorder recorder;
  Print({QStringLiteral("Orte nach Filter"), QStringLiteral("Theater je Ort")});
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TFlexiFilterForm")});
  EXPECT_TRUE(Shown.isEmpty());
  EXPECT_EQ(exports, 0);
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
}

// A context definition shows its context's dialog only when the caller gives no condition.
TEST_F(TReportDialogRunTest, ContextDefinitionAsksForItsFilterOnlyWithoutCallersCondition)
{
  TFormServicesRecorder recorder;
  Answer = [](TFilterForm&) { return false; };
  Print({QStringLiteral("Betreiber mit Bank")});
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TKonzernFilterForm")});
  EXPECT_TRUE(Shown.isEmpty());

  Dialogs.clear();
  Print({QStringLiteral("Betreiber mit Bank")}, QStringLiteral(" WHERE BetreiberID > 0"));
  EXPECT_TRUE(Dialogs.isEmpty());
  EXPECT_EQ(Shown.size(), 1);
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
}

// The network window's print dialog for cinemas offers the user's own filter list beside the
// delivered one: the filter list opens its flexible filter even with the network's selection, and
// its PDF holds only the cinemas of the chosen town; the delivered list asks nothing.
TEST_F(TReportDialogRunTest, CinemaPrintDialogOpensTheFilterOfAUsersList)
{
  const int folder = ModulReportFolderID(TModulReportAufrufer::Theater);
  const QString auswahl = QStringLiteral(" WHERE TheaterID > 0");
  const QString gewaehlt = ExecSQLString(QStringLiteral("SELECT Ort FROM qryTheater WHERE TheaterID > 0 AND Ort <> '' "
                                                        "GROUP BY Ort ORDER BY count(*) DESC, Ort LIMIT 1"));
  const QString drinnen = ExecSQLString(
      QStringLiteral("SELECT Theater FROM qryTheater WHERE Ort = ? ORDER BY Theater LIMIT 1"), {gewaehlt});
  const QString draussen = ExecSQLString(
      QStringLiteral("SELECT Theater FROM qryTheater WHERE TheaterID > 0 AND Ort <> ? ORDER BY Theater LIMIT 1"),
      {gewaehlt});
  ASSERT_FALSE(drinnen.isEmpty() || draussen.isEmpty());
  TFormServicesRecorder recorder;
  Answer = Choose(QStringLiteral("Ort"), gewaehlt);
  Print({QStringLiteral("Theater nach Filter")}, auswahl, folder);
  EXPECT_EQ(Dialogs, QStringList{QStringLiteral("TFlexiFilterForm")});
  ASSERT_EQ(Shown.size(), 1) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  const QString text = PdfText(Shown.first());
  EXPECT_TRUE(text.contains(drinnen)) << text.toStdString();
  EXPECT_FALSE(text.contains(draussen)) << text.toStdString();

  Dialogs.clear();
  Shown.clear();
  Print({QStringLiteral("Theaterliste")}, auswahl, folder);
  EXPECT_TRUE(Dialogs.isEmpty());
  EXPECT_EQ(Shown.size(), 1);
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
}

// An error the engine showed is not shown again; one it only logged is shown once with its text.
TEST_F(TReportDialogRunTest, EngineErrorsReachTheUserOnceWithTheirText)
{
  const int id = ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseJson) "
                                        "VALUES ('Schreibfehler', ?, 'SELECT 1 AS Nr', 1) RETURNING RADOQueryID"),
                         {kEigeneListen});
  ASSERT_GT(id, 0);
  TGRIMData::Instance().Steps.ExportJson = [](const QString&, const QString&) {
    throw ENoxError(QStringLiteral("Die Platte ist voll."));
  };
  {
    TFormServicesRecorder recorder;
    Print({QStringLiteral("Schreibfehler")});
    EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Interner Fehler: Die Platte ist voll.")});
  }
  {
    TFormServicesRecorder recorder;
    Answer = Choose(QStringLiteral("Ort"), QStringLiteral("Nirgendwo"));
    Print({QStringLiteral("Orte nach Filter")});
    EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Keine Daten gefunden für Report: Orte nach Filter")});
  }
}

// A definition with its own save dialog: the real file dialog asks for the file, the PDF is
// written there and shown; cancelling it ends the run without a message.
TEST_F(TReportDialogRunTest, SaveDialogOfADefinitionWritesTheChosenFile)
{
  ExecSQLCommand(
      QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, SQLSelect, SQLWhere, "
                     "UseReport, Report, UseFileDialog) SELECT 'Mit Dialog', RADOFolderID, RADOContextID, "
                     "SQLSelect, SQLWhere, 1, Report, 1 FROM RADOQuery WHERE RADOQueryName = 'Betreiber mit Bank'"));
  QTemporaryDir ziel;
  const QString datei = ziel.filePath(QStringLiteral("gewaehlt.pdf"));
  QStringList filters;
  QString proposal;
  {
    TFormServicesRecorder recorder;
    TModalDriver driver([&](QFileDialog* dialog) {
      filters = dialog->nameFilters();
      proposal = dialog->selectedFiles().value(0);
      DateinameEingeben(*dialog, datei);
      static_cast<QDialog*>(dialog)->accept(); // the dialog checks and takes the file as its button does
    });
    Print({QStringLiteral("Mit Dialog")}, QStringLiteral(" WHERE BetreiberID > 0"));
    EXPECT_TRUE(driver.Shown());
    EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  }
  EXPECT_EQ(filters.size(), 4);
  EXPECT_TRUE(proposal.endsWith(QStringLiteral(".pdf"))) << proposal.toStdString();
  EXPECT_EQ(Shown, QStringList{datei});
  QFile pdf(datei);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));

  Shown.clear();
  TFormServicesRecorder recorder;
  TModalDriver cancel([](QFileDialog* dialog) { dialog->reject(); });
  Print({QStringLiteral("Mit Dialog")}, QStringLiteral(" WHERE BetreiberID > 0"));
  EXPECT_TRUE(cancel.Shown());
  EXPECT_TRUE(Shown.isEmpty());
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
}

// The demo list with variables: the number of cinemas comes with every row of the statement and
// "first" takes it from the first row, as it takes the first cinema; the file is named after the
// first row's town.
TEST_F(TReportDialogRunTest, DemoVariablesCountAndNameTheFile)
{
  QString anzahl;
  QString erstes;
  TGRIMData::Instance().Steps.ExportJson = [&](const QString& file, const QString&) {
    anzahl = TGRIMData::Instance().VarList().GetVarValue(QStringLiteral("anzahl"));
    erstes = TGRIMData::Instance().VarList().GetVarValue(QStringLiteral("erstes"));
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
  };
  TFormServicesRecorder recorder;
  Print({QStringLiteral("Theater je Ort")});
  EXPECT_TRUE(Dialogs.isEmpty());
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  const QString rows = QStringLiteral(" FROM qryTheater WHERE TheaterID > 0 AND Ort IS NOT NULL ");
  const int theater = ExecSQLInt(QStringLiteral("SELECT count(*)") + rows);
  ASSERT_GT(theater, 1);
  EXPECT_EQ(anzahl, QString::number(theater));
  EXPECT_EQ(erstes,
            ExecSQLString(QStringLiteral("SELECT Theater") + rows + QStringLiteral("ORDER BY Ort, Theater LIMIT 1")));
  ASSERT_EQ(Shown.size(), 1);
  const QString ort =
      ExecSQLString(QStringLiteral("SELECT Ort") + rows + QStringLiteral("ORDER BY Ort, Theater LIMIT 1"));
  EXPECT_EQ(QFileInfo(Shown.first()).fileName(), TGRIMData::CleanNameValue(ort) + QStringLiteral(".json"));
}

} // namespace
