// The report form over the export run: a list definition over a view printed to PDF end to end,
// the two variables on the page, the ".pdf" extension, the workstation's PDF factor, and failures
// that reach the caller (message, or the start-up log in silent mode) and leave no file.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/FormServicesUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QFileInfo>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// The masthead shows the two run variables, and the list band puts number and name side by side in
// one row. The tests rely on that layout: extracted text has the number directly before the town,
// and the name column starts 15 + 30 = 45 mm from the paper's edge.
const char* const kOrtsliste = R"(<Report name="Orte">
  <Page size="A4" left="15" top="15" right="15" bottom="15"/>
  <Band type="PageHeader" height="16">
    <Text left="0" top="0" width="180" height="8" size="14" bold="true">[ReportTitel]</Text>
    <Text left="0" top="8" width="180" height="6">[ReportBeschreibung]</Text>
  </Band>
  <Band type="MasterData" dataset="Query" height="5">
    <Text left="0" top="0" width="25" height="5">[Query."OrtID"]</Text>
    <Text left="30" top="0" width="120" height="5">[Query."Ort"]</Text>
  </Band>
  <Band type="PageFooter" height="6">
    <Text left="0" top="0" width="180" height="5" align="right">Seite [Page] von [TotalPages]</Text>
  </Band>
</Report>)";

// Runs the report form against the test database. The engine, the installed services and the
// workstation settings are shared by the whole process, so whatever a test changes there must be
// undone in TearDown.
class TReportFormPdfTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    InstallReportForm();
  }
  void TearDown() override
  {
    // The engine instance outlives the test, so its query has to be closed before the base class
    // tears down at the end.
    TGRIMData::Instance().RADOExportQuery().Close();
    TGRIMData::Instance().Steps = TGRIMSteps();
    // The setting is stored outside the test object. Left at "1,5" it would enlarge the pages of
    // later tests.
    ProgramSettings().remove(QStringLiteral("Reports/PDF_factor"));
    ResetFormServices();
    // The list test installs a callback that refers to one of its local variables; it must not
    // stay installed once that test is over.
    ResetReportServices();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // Every call overwrites the same file, so a returned path stands for the text written last. The
  // file is closed when the function returns, before the caller loads it.
  QString WriteTemplate(const QByteArray& text)
  {
    const QString path = fDir.filePath(QStringLiteral("vorlage.xml"));
    QFile file(path);
    // The ASSERT macros return without a value and cannot be used in a function that returns a
    // string.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    return path;
  }

  // Gives bare file names, without subfolders. Templates lie in the same folder but end in .xml,
  // so they don't count as output.
  QStringList PdfFilesIn(const QString& folder) const
  {
    return QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files);
  }

  // GoogleTest builds a new fixture for each test, so each starts with an empty folder, which is
  // deleted with the fixture.
  QTemporaryDir fDir;
};

TEST_F(TReportFormPdfTest, ListDefinitionOverAViewIsPrintedToPdfByTheExportRun)
{
  // The template is bound as text and stored as UTF-8 bytes; RETURNING hands back the new key that
  // the run needs.
  const int id =
      ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseReport, Report) "
                             "VALUES ('Ortsliste', 900200, 'SELECT OrtID, Ort FROM qryOrt WHERE OrtID > 0 "
                             "ORDER BY Ort', 1, convert_to(?, 'UTF8')) RETURNING RADOQueryID"),
              {QString::fromUtf8(kOrtsliste)});
  QTemporaryDir target;
  // The run writes the final name back into this variable: it goes in ending in .xml and comes out
  // ending in .pdf.
  QString path = target.filePath(QStringLiteral("Orte.xml"));
  TFormServicesRecorder recorder;
  QStringList shown;
  noxReportServices().ShowPDF = [&shown](const QString& pdf) { shown << pdf; };
  ASSERT_TRUE(TGRIMData::Instance().ExecRADO(id, QStringLiteral("Ortsliste"), QStringLiteral("alle Orte mit Nummer"),
                                             QString(), QString(), QString(), path, QString(), QString(), QString(),
                                             true, true, QString(), noxReportForm::None, nullptr))
      << TGRIMData::Instance().LastErrorMessage().toStdString();
  EXPECT_EQ(path, target.filePath(QStringLiteral("Orte.pdf")));
  ASSERT_TRUE(QFileInfo::exists(path));
  EXPECT_EQ(shown, QStringList{path});
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(' ').toStdString();

  // Runs of blanks and line breaks become single blanks, so that text from neighbouring columns
  // can be compared as one string.
  const QString text = PdfText(path).simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("Ortsliste")) && text.contains(QStringLiteral("alle Orte mit Nummer")));
  QSqlQuery orte = noxGlobals->Run(QStringLiteral("SELECT Ort, OrtID FROM qryOrt WHERE OrtID > 0"));
  int rows = 0;
  while (orte.next()) {
    ++rows;
    // The name is simplified like the page text. For example, number 7 with a town stored with two
    // blanks inside still matches "7 ", then the name with one blank.
    EXPECT_TRUE(text.contains(orte.value(1).toString() + QLatin1Char(' ') + orte.value(0).toString().simplified()))
        << orte.value(0).toString().toStdString();
  }
  // Without this, an empty view would skip the loop and pass unnoticed.
  EXPECT_GT(rows, 3);
  // The total is left open because it depends on how many towns the database holds.
  EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von ")));
  const QImage page = PdfPageImage(path, 1);
  EXPECT_GT(InkShare(page), 0.002); // a blank page has none
  KeepScreenshot(PdfPageImage(path, 1, 72), QStringLiteral("repengine-ortsliste.png"));
}

TEST_F(TReportFormPdfTest, BrokenTemplateFailsTheRunAndLeavesNoPdf)
{
  // The XML itself is well formed; the plus sign lacks its right operand, so the failure comes
  // from the expression and not from reading the template.
  const int id =
      ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseReport, Report) "
                             "VALUES ('Kaputt', 900200, 'SELECT Ort FROM qryOrt', 1, "
                             "convert_to('<Report><Band type=\"MasterData\" dataset=\"Query\" height=\"5\">"
                             "<Text>[Query.\"Ort\" +]</Text></Band></Report>', 'UTF8')) RETURNING RADOQueryID"));
  QTemporaryDir target;
  QString path = target.filePath(QStringLiteral("Kaputt.pdf"));
  TFormServicesRecorder recorder;
  EXPECT_FALSE(TGRIMData::Instance().ExecRADO(id, QStringLiteral("Kaputt"), QString(), QString(), QString(), QString(),
                                              path, QString(), QString(), QString(), false, true, QString(),
                                              noxReportForm::None, nullptr));
  EXPECT_TRUE(TGRIMData::Instance().LastErrorMessage().contains(QStringLiteral("Fehler im Ausdruck")))
      << TGRIMData::Instance().LastErrorMessage().toStdString();
  EXPECT_TRUE(PdfFilesIn(target.path()).isEmpty());
}

TEST_F(TReportFormPdfTest, FailuresAreShownReturnedAndLeaveNoFile)
{
  OpenReportDesignerRows(QStringLiteral("SELECT Ort FROM qryOrt"));
  // Each case fails for a different reason: no file, an unclosed element, a field the statement
  // does not select, and a dataset other than "Query".
  const struct
  {
    const char* Template; // null: no template file at all
    const char* Says;
  } cases[] = {
      {nullptr, "wurde nicht gefunden"},
      {"<Report><Band type=\"PageHeader\" height=\"5\">", "Die Report-Vorlage ist fehlerhaft"},
      {"<Report><Band type=\"MasterData\" dataset=\"Query\" height=\"5\"><Text>[Query.\"PLZ\"]</Text></Band></Report>",
       "Query.\"PLZ\""},
      {"<Report><Band type=\"MasterData\" dataset=\"Daten\" height=\"5\"/></Report>", "\"Daten\""},
  };
  for (const auto& c : cases) {
    const QString in = c.Template ? WriteTemplate(QByteArray(c.Template)) : fDir.filePath(QStringLiteral("fehlt.xml"));
    // A new recorder and form per case, so the comparison below proves exactly one message and no
    // leftovers from the case before.
    TFormServicesRecorder recorder;
    TReportForm form;
    EXPECT_FALSE(form.ExecuteReport(in, fDir.filePath(QStringLiteral("liste.pdf")), QString(), QString())) << c.Says;
    EXPECT_TRUE(form.LastError().contains(QString::fromUtf8(c.Says))) << form.LastError().toStdString();
    EXPECT_EQ(recorder.Messages, QStringList{form.LastError()});
    EXPECT_TRUE(PdfFilesIn(fDir.path()).isEmpty()) << c.Says;
  }

  // silent mode: no box, the start-up log holds the reason
  InstallShellFormServices();
  // The loop's recorders are gone by now, so the failure goes through the shell's own services,
  // which look at this flag.
  Session().SilentMode = true;
  TReportForm form;
  EXPECT_FALSE(form.ExecuteReport(fDir.filePath(QStringLiteral("fehlt.xml")),
                                  fDir.filePath(QStringLiteral("still.pdf")), QString(), QString()));
  EXPECT_TRUE(Session().ZRLog().join(QLatin1Char('\n')).contains(form.LastError()))
      << Session().ZRLog().join(' ').toStdString();
  EXPECT_TRUE(PdfFilesIn(fDir.path()).isEmpty());
}

TEST_F(TReportFormPdfTest, OutputGetsThePdfExtensionAndTheVariablesReachThePage)
{
  OpenReportDesignerRows(QStringLiteral("SELECT OrtID, Ort FROM qryOrt WHERE OrtID > 0 ORDER BY Ort"));
  TFormServicesRecorder recorder;
  TReportForm form;
  // Only the last suffix is replaced: "Orte.2026.xml" becomes "Orte.2026.pdf", not "Orte.pdf".
  ASSERT_TRUE(form.ExecuteReport(WriteTemplate(kOrtsliste), fDir.filePath(QStringLiteral("Orte.2026.xml")),
                                 QStringLiteral("Orte für Übersicht"), QStringLiteral("Stand 31.12.2026")))
      << form.LastError().toStdString();
  EXPECT_EQ(PdfFilesIn(fDir.path()), QStringList{QStringLiteral("Orte.2026.pdf")});
  EXPECT_FALSE(QFileInfo::exists(fDir.filePath(QStringLiteral("Orte.2026.xml"))));
  const QString text = PdfText(fDir.filePath(QStringLiteral("Orte.2026.pdf")));
  EXPECT_TRUE(text.contains(QStringLiteral("Orte für Übersicht")));
  EXPECT_TRUE(text.contains(QStringLiteral("Stand 31.12.2026")));
  EXPECT_TRUE(recorder.Messages.isEmpty());
}

TEST_F(TReportFormPdfTest, PdfFactorOfTheWorkstationScalesTheDrawing)
{
  // The setting uses a decimal comma. Text that is no number, zero and negative values all fall
  // back to 1.0.
  const struct
  {
    const char* Setting; // null: not set
    double Factor;
  } cases[] = {{nullptr, 1.0}, {"1,5", 1.5}, {"2", 2.0}, {"0,75", 0.75}, {"anderthalb", 1.0}, {"0", 1.0}, {"-2", 1.0}};
  for (const auto& c : cases) {
    if (c.Setting)
      ProgramSettings().setValue(QStringLiteral("Reports/PDF_factor"), QString::fromUtf8(c.Setting));
    else
      ProgramSettings().remove(QStringLiteral("Reports/PDF_factor"));
    EXPECT_DOUBLE_EQ(TReportForm::PdfFactor(), c.Factor) << (c.Setting ? c.Setting : "(none)");
  }

  // One fixed row with the columns the template reads; its word occurs once on the page and can be
  // measured.
  OpenReportDesignerRows(QStringLiteral("SELECT 'Messpunkt'::text AS Ort, 12345 AS OrtID"));
  const QString in = WriteTemplate(kOrtsliste);
  auto place = [&](const char* setting, const QString& name) {
    ProgramSettings().setValue(QStringLiteral("Reports/PDF_factor"), QString::fromUtf8(setting));
    TReportForm form;
    EXPECT_TRUE(form.ExecuteReport(in, fDir.filePath(name), QStringLiteral("Titel"), QString()))
        << form.LastError().toStdString();
    const QList<TPdfWord> words = WordsNamed(PdfWords(fDir.filePath(name)), QStringLiteral("Messpunkt"));
    // Unless the word is found exactly once, an empty word is returned; the check on XMin below
    // then stops the test before it divides by zero.
    return words.size() == 1 ? words.first() : TPdfWord{};
  };
  const TPdfWord normal = place("1", QStringLiteral("eins.pdf"));
  const TPdfWord larger = place("1,5", QStringLiteral("anderthalb.pdf"));
  ASSERT_GT(normal.XMin, 0);
  // Positions count from the paper's edge, so the margin scales too: 45 mm becomes 67.5 mm.
  EXPECT_NEAR(larger.XMin / normal.XMin, 1.5, 0.01);
  EXPECT_NEAR(larger.YMax / normal.YMax, 1.5, 0.01);
  // The word's height grows by the same factor, which shows that the font is scaled and not just
  // moved.
  EXPECT_NEAR((larger.YMax - larger.YMin) / (normal.YMax - normal.YMin), 1.5, 0.01);
}

} // namespace
