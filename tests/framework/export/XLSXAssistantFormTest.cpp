// Wizard "XLSX erstellen": page flow, dependent options, field lists; the export it feeds is read back
// from the written file.

#include "framework/export/XLSXAssistantForm.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/export/XLSXExport.h"
#include "framework/export/XLSXSettings.h"
#include "support/TestDatabase.h"

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTabWidget>

namespace {

// Runs the wizard without its exec(): it is shown, its buttons are clicked, and the current page
// is read after each step.
class TXLSXAssistantTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fWizard = std::make_unique<TXLSXAssistantForm>();
    // One row made without a table, in the field order id, ort, betrag, intern. The lists of the
    // wizard show the fields sorted and without the hidden one.
    fWizard->QuerySQL =
        QStringLiteral("SELECT 1 AS id, 'Berlin'::text AS ort, 2.5::float8 AS betrag, 'x'::text AS intern");
    fWizard->HiddenFields = QStringList{QStringLiteral("intern")};
    fWizard->show();
  }
  void TearDown() override
  {
    // The wizard is destroyed before the test database is taken down.
    fWizard.reset();
    TDatabaseTest::TearDown();
  }
  QWidget* Current() const { return fWizard->PageControl()->currentWidget(); }

  std::unique_ptr<TXLSXAssistantForm> fWizard;
};

TEST_F(TXLSXAssistantTest, SimpleTableFinishesOnSettingsPage)
{
  EXPECT_EQ(Current(), fWizard->WelcomePage());
  EXPECT_FALSE(fWizard->PreviousButton()->isEnabled());
  fWizard->NextButton()->click();
  EXPECT_EQ(Current(), fWizard->TabellePage);
  // For a simple table, the preset choice, the settings page is the last one, so the way on is
  // closed and OK is open.
  EXPECT_FALSE(fWizard->NextButton()->isEnabled());
  EXPECT_TRUE(fWizard->OKButton()->isEnabled());
  EXPECT_TRUE(fWizard->WorksheetNameEdit->isEnabled());
  EXPECT_FALSE(fWizard->PageControl()->isTabVisible(fWizard->PageControl()->indexOf(fWizard->WelcomePage())));
  fWizard->OKButton()->click();
  EXPECT_EQ(fWizard->result(), QDialog::Accepted);
}

TEST_F(TXLSXAssistantTest, FormattedTableGoesOnToGroupingWithoutHiddenFields)
{
  // This choice adds the grouping page after the settings page, so Next stays enabled there. It
  // also locks the single worksheet name.
  fWizard->FormatierteTabelleRadio->setChecked(true);
  fWizard->NextButton()->click();
  EXPECT_FALSE(fWizard->WorksheetNameEdit->isEnabled());
  ASSERT_TRUE(fWizard->NextButton()->isEnabled());
  fWizard->NextButton()->click();
  EXPECT_EQ(Current(), fWizard->WorksheetGroupPage);
  EXPECT_FALSE(fWizard->NextButton()->isEnabled());
  for (QComboBox* box : {fWizard->WorksheetsGroupFieldComboBox, fWizard->WorksheetsGroupNameComboBox,
                         fWizard->WorksheetGroupFieldComboBox, fWizard->WorksheetHeaderFieldComboBox}) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
      items << box->itemText(i);
    // Sorted by name rather than in the statement's order, and "intern" is missing because it is a
    // hidden field.
    EXPECT_EQ(items, (QStringList{QStringLiteral("betrag"), QStringLiteral("id"), QStringLiteral("ort")}));
    EXPECT_EQ(box->currentIndex(), 0);
  }
  // isVisible() is true only if all parents are visible too, so this check has to wait until the
  // grouping page is the current one.
  EXPECT_FALSE(fWizard->WorksheetsGroupPanel->isVisible());
  fWizard->GroupWorksheetsCheckBox->setChecked(true);
  EXPECT_TRUE(fWizard->WorksheetsGroupPanel->isVisible());
  fWizard->PreviousButton()->click();
  EXPECT_EQ(Current(), fWizard->TabellePage);
  fWizard->PreviousButton()->click();
  EXPECT_EQ(Current(), fWizard->WelcomePage());
}

TEST_F(TXLSXAssistantTest, UntickingAutoFormatDisablesCurrency)
{
  EXPECT_FALSE(fWizard->CurrencyCheckBox->isEnabled());
  fWizard->AutoFormatCheckBox->setChecked(true);
  EXPECT_TRUE(fWizard->CurrencyCheckBox->isEnabled());
  // Ticked first, so that the last check proves something: once automatic formatting is off, the
  // settings must report no currency although it had been chosen.
  fWizard->CurrencyCheckBox->setChecked(true);
  EXPECT_TRUE(fWizard->Settings().Currency);
  fWizard->AutoFormatCheckBox->setChecked(false);
  EXPECT_FALSE(fWizard->CurrencyCheckBox->isEnabled());
  EXPECT_FALSE(fWizard->Settings().Currency);
}

// The named parts of the written file, read with Python's zipfile, as a spreadsheet program would.
QString ReadZipPart(const QString& file, const QString& part)
{
  // With -c, Python puts the arguments after the program text into sys.argv from index 1 on: the
  // file, then the part's name inside the archive.
  QProcess python;
  python.start(
      QStringLiteral("python3"),
      {QStringLiteral("-c"),
       QStringLiteral("import sys,zipfile;sys.stdout.write(zipfile.ZipFile(sys.argv[1]).read(sys.argv[2]).decode())"),
       file, part});
  python.waitForFinished(30000);
  // A failure is recorded but does not end the function: ASSERT_EQ cannot be used in a function
  // that returns a value. The caller then searches whatever text arrived.
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return QString::fromUtf8(python.readAllStandardOutput());
}

class TXLSXExportTest : public TDatabaseTest
{
protected:
  // The directory and the files written into it are removed when the test object is destroyed.
  QTemporaryDir fDir;
  // Three rows in three columns. Below the header in row 1 they fill rows 2 to 4, which is where
  // ranges such as C2:C4 come from.
  const QString fSql =
      QStringLiteral("SELECT * FROM (VALUES ('Berlin'::text, 1, 10.5::float8), ('Berlin', 2, 4.5), ('Köln', 3, 1.25)) "
                     "AS t (ort, nr, betrag) ORDER BY ort, nr");
};

TEST_F(TXLSXExportTest, SimpleTableWithSumsAndCountHoldsTheValues)
{
  TXLSXSettings settings;
  settings.WorksheetName = QStringLiteral("Umsätze");
  settings.Summen = true;
  settings.Anzahl = true;
  settings.AutoFormat = true;
  settings.Currency = true;
  const QString file = fDir.filePath(QStringLiteral("a.xlsx"));
  TXLSXExport::Write(fSql, settings, file);

  const QString book = ReadZipPart(file, QStringLiteral("xl/workbook.xml"));
  EXPECT_TRUE(book.contains(QStringLiteral("name=\"Umsätze\""))) << book.toStdString();
  // Header and data, rows 1 to 4, without the sums that follow below. The sheet name is quoted
  // inside the reference.
  EXPECT_TRUE(book.contains(QStringLiteral("'Umsätze'!$A$1:$C$4"))) << book.toStdString();
  // Texts are stored once in a shared table and the cells refer to it by index, so they have to be
  // looked up here and not in the sheet.
  const QString strings = ReadZipPart(file, QStringLiteral("xl/sharedStrings.xml"));
  for (const char* text : {"ort", "nr", "betrag", "Berlin", "Köln"})
    EXPECT_TRUE(strings.contains(QString::fromUtf8(text))) << text;
  const QString sheet = ReadZipPart(file, QStringLiteral("xl/worksheets/sheet1.xml"));
  // The style attribute shows that the cell got a number format. The plain value 10.5 stays in the
  // cell, and the euro sign is found in the styles.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<c r=\"C2\" s=\"")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>10.5</v>")));
  EXPECT_TRUE(sheet.contains(QStringLiteral("<v>1.25</v>")));
  // Sums and counts are written as formulas, so a spreadsheet program works out 16.25 itself and
  // follows later changes.
  EXPECT_TRUE(sheet.contains(QStringLiteral("<f>SUM(C2:C4)</f>"))) << sheet.toStdString();
  EXPECT_TRUE(sheet.contains(QStringLiteral("<f>COUNTA(A2:A4)</f>")));
  EXPECT_TRUE(ReadZipPart(file, QStringLiteral("xl/styles.xml")).contains(QStringLiteral("€")));
}

TEST_F(TXLSXExportTest, GroupedWorksheetsAreNamedByTheirField)
{
  TXLSXSettings settings;
  settings.TabelleArt = 1;
  settings.GroupWorksheets = true;
  // The same field splits the rows and names the sheets: two rows go to "Berlin", one to "Köln".
  settings.WorksheetsGroupField = QStringLiteral("ort");
  settings.WorksheetsGroupNameField = QStringLiteral("ort");
  const QString file = fDir.filePath(QStringLiteral("b.xlsx"));
  TXLSXExport::Write(fSql, settings, file);
  const QString book = ReadZipPart(file, QStringLiteral("xl/workbook.xml"));
  EXPECT_TRUE(book.contains(QStringLiteral("name=\"Berlin\"")));
  EXPECT_TRUE(book.contains(QStringLiteral("name=\"Köln\"")));
  // The statement sorts by ort, so the second sheet is that of "Köln". The value 10.5 belongs to
  // "Berlin" and must not turn up here.
  const QString second = ReadZipPart(file, QStringLiteral("xl/worksheets/sheet2.xml"));
  EXPECT_TRUE(second.contains(QStringLiteral("<v>1.25</v>")));
  EXPECT_FALSE(second.contains(QStringLiteral("<v>10.5</v>")));
}

TEST_F(TXLSXExportTest, StatementRunsReadOnlyAlsoInsideACallersTransaction)
{
  ExecSQLCommand(QStringLiteral("CREATE TABLE Probe (Name text)"));
  // RETURNING makes the insert deliver rows like a query, so it could pass as an export statement.
  // A read-only transaction refuses it.
  const QString writing = QStringLiteral("INSERT INTO Probe (Name) VALUES ('Export') RETURNING Name");
  for (const bool callerTransaction : {false, true}) {
    SCOPED_TRACE(callerTransaction ? "caller's transaction" : "own transaction");
    if (callerTransaction)
      Session().StartTransaction();
    try {
      TXLSXExport::Write(writing, TXLSXSettings(), fDir.filePath(QStringLiteral("c.xlsx")));
      // Reached if Write() did not throw, which means that the insert was accepted.
      ADD_FAILURE() << "the statement wrote";
    } catch (const ENoxDatabaseError& e) {
      EXPECT_EQ(e.SqlState(), QStringLiteral("25006")); // read_only_sql_transaction
    }
    // The export must leave the transaction state as it found it: none of its own left open, and
    // the caller's not ended.
    EXPECT_EQ(Session().InTransaction(), callerTransaction);
    if (callerTransaction) {
      // the caller's transaction survived the refusal and may still write
      ExecSQLCommand(QStringLiteral("INSERT INTO Probe (Name) VALUES ('Aufrufer')"));
      // PostgreSQL refuses further statements in a transaction after an error unless it is rolled
      // back to a savepoint. That this insert and commit succeed shows that the error was
      // contained.
      Session().Commit(false);
    }
  }
  // One name: the caller's insert runs in the second pass alone, and neither attempt of the export
  // left a row.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(Name, ',') FROM Probe")), QStringLiteral("Aufrufer"));
}

TEST(TXLSXExportNames, WorksheetNamesAreMadeValid)
{
  EXPECT_EQ(TXLSXExport::WorksheetName(QStringLiteral("a/b:c*d")), QStringLiteral("a_b_c_d"));
  EXPECT_EQ(TXLSXExport::WorksheetName(QString()), QStringLiteral("Tabelle1"));
  // 31 characters is the longest worksheet name Excel accepts.
  EXPECT_EQ(TXLSXExport::WorksheetName(QString(40, QLatin1Char('x'))).size(), 31);
}

} // namespace
