// Report dialog base: the definitions of its folder, printing the ticked ones for the selection or
// once for the current record, joining the PDF outputs and opening spreadsheet outputs.

#include "framework/forms/noxBasisReportForm.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxReportServices.h"
#include "support/TestDatabase.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// Replaces the message, engine, append and show services with recorders, so each run can be read
// back from the string lists. The stub engine takes its result from Outputs by title, so a test
// decides per definition which file comes back.
class TReportFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The second folder and its definition Fremd are bait: a list that ignored the folder would
    // show a fourth name.
    Session().Run(
        QStringLiteral("INSERT INTO RADOFolder (RADOFolderID, RADOFolderName) VALUES (7, 'Listen'), (8, 'Andere')"));
    Session().Run(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES "
                                 "('Zweite Liste', 7), ('Erste Liste', 7), ('Tabelle', 7), ('Fremd', 8)"));
    noxFormServices().ShowMessage = [this](const QString& text) { Messages << text; };
    TnoxReportServices& services = noxReportServices();
    // Each call is kept twice, as the short text title|subtitle|condition for easy comparison and
    // as the whole order for the finer checks. A title without an entry in Outputs yields an empty
    // path.
    services.ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Calls << auftrag.Title + QLatin1Char('|') + auftrag.Subtitle + QLatin1Char('|') + auftrag.SQLWhere;
      Runs << auftrag;
      return Outputs.value(auftrag.Title);
    };
    // Nothing is really joined here. The return value alone tells the dialog whether the append
    // succeeded, which lets a test play a failure.
    services.AppendPDF = [this](const QString& target, const QString& source) {
      Appended << QFileInfo(target).fileName() + QStringLiteral("+") + QFileInfo(source).fileName();
      return AppendWorks;
    };
    services.ShowPDF = [this](const QString& path) { Shown << QFileInfo(path).fileName(); };
    services.OpenFile = [this](const QString& path) { Shown << QFileInfo(path).fileName(); };
    // Built but not shown, so that a test can still set more beforehand, such as the condition for
    // the current record.
    Form = std::make_unique<TnoxBasisReportForm>();
    Form->RADOFolderID = 7;
    Form->SetSQLWhere(QStringLiteral(" WHERE FilmID IN (1, 2)"));
  }

  void TearDown() override
  {
    // The form goes first, while the services and the database it may use still stand. The
    // services are reset next because their lambdas point into this fixture.
    Form.reset();
    ResetReportServices();
    ResetFormServices();
    TDatabaseTest::TearDown();
  }

  // Creates an empty file in the temporary directory, so that checks on removal and existence have
  // something real to look at.
  QString File(const QString& name)
  {
    const QString path = fDir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return path;
  }

  void Tick(const QString& name)
  {
    const QList<QListWidgetItem*> items = Form->VorlageListBox->findItems(name, Qt::MatchExactly);
    // A failed ASSERT leaves only this helper, not the calling test, so the name is printed to
    // show which tick was missing.
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    items.first()->setCheckState(Qt::Checked);
  }

  QTemporaryDir fDir;
  QHash<QString, QString> Outputs;
  bool AppendWorks = true;
  QStringList Calls, Appended, Shown, Messages;
  QList<TRADOAuftrag> Runs;
  std::unique_ptr<TnoxBasisReportForm> Form;
};

TEST_F(TReportFormTest, ListsTheFolderSortedAndPrintsNothingUnticked)
{
  Form->show();
  QStringList names;
  for (int i = 0; i < Form->VorlageListBox->count(); ++i)
    names << Form->VorlageListBox->item(i)->text();
  EXPECT_EQ(names,
            (QStringList{QStringLiteral("Erste Liste"), QStringLiteral("Tabelle"), QStringLiteral("Zweite Liste")}));
  EXPECT_FALSE(Form->AktuellButton->isVisible());
  Form->OKButton->click();
  EXPECT_TRUE(Calls.isEmpty());
  EXPECT_TRUE(Shown.isEmpty());
}

TEST_F(TReportFormTest, TwoPdfsAreJoinedAndTheSecondRemovedOnlyAfterAppending)
{
  Outputs[QStringLiteral("Erste Liste")] = File(QStringLiteral("a.pdf"));
  Outputs[QStringLiteral("Zweite Liste")] = File(QStringLiteral("b.pdf"));
  Form->show();
  // Ticked in reverse on purpose: the calls below still come in list order, so the order of
  // ticking has no influence.
  Tick(QStringLiteral("Zweite Liste"));
  Tick(QStringLiteral("Erste Liste"));
  Form->BeschreibungEdit->setText(QStringLiteral("Überschrift"));
  Form->OKButton->click();
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("Erste Liste|Überschrift| WHERE FilmID IN (1, 2)"),
                                QStringLiteral("Zweite Liste|Überschrift| WHERE FilmID IN (1, 2)")}));
  // the dialog joins and shows the outputs itself: the engine neither sends nor opens them
  for (const TRADOAuftrag& run : Runs) {
    EXPECT_GT(run.RADOQueryID, 0);
    EXPECT_FALSE(run.Open);
    EXPECT_TRUE(run.DownloadTemplateFiles);
    EXPECT_TRUE(run.SQLKomplett.isEmpty());
    EXPECT_TRUE(run.EMailTo.isEmpty());
    EXPECT_TRUE(run.ReportForm == noxReportForm::None);
  }
  // The entry reads target+source: the second output is appended to the first, which is why a.pdf
  // alone is shown at the end.
  EXPECT_EQ(Appended, QStringList{QStringLiteral("a.pdf+b.pdf")});
  EXPECT_FALSE(QFile::exists(Outputs[QStringLiteral("Zweite Liste")]));
  EXPECT_EQ(Shown, QStringList{QStringLiteral("a.pdf")});

  // a failed append keeps the part and says so
  Calls.clear();
  Shown.clear();
  AppendWorks = false;
  // The successful run above removed b.pdf, so it has to be created again before its survival can
  // be checked.
  Outputs[QStringLiteral("Zweite Liste")] = File(QStringLiteral("b.pdf"));
  Form->OKButton->click();
  // Messages was not cleared between the runs, so this one entry also shows that the successful
  // run reported nothing.
  EXPECT_EQ(Messages, QStringList{QStringLiteral("Fehler beim Zusamenfügen der PDF Dateien")});
  EXPECT_TRUE(QFile::exists(Outputs[QStringLiteral("Zweite Liste")]));
}

TEST_F(TReportFormTest, CurrentRecordOnlyForThatRun)
{
  Form->SetSQLWhereCurrent(QStringLiteral(" WHERE FilmID = 2"));
  Form->show();
  EXPECT_TRUE(Form->AktuellButton->isVisible());
  Tick(QStringLiteral("Erste Liste"));
  Form->AktuellButton->click();
  Form->OKButton->click();
  // The tick survives the first run, and the second falls back to the selection. No description
  // was entered, hence the empty subtitle between the two bars.
  EXPECT_EQ(Calls, (QStringList{QStringLiteral("Erste Liste|| WHERE FilmID = 2"),
                                QStringLiteral("Erste Liste|| WHERE FilmID IN (1, 2)")}));
  EXPECT_EQ(Form->SQLWhere(), QStringLiteral(" WHERE FilmID IN (1, 2)"));
}

TEST_F(TReportFormTest, SpreadsheetOutputIsOpenedAndErrorsStopTheRun)
{
  // The engine reports tabelle.pdf, a file that does not exist, while tabelle.xlsx lies beside it.
  // The dialog has to find the spreadsheet with the same base name.
  const QString xlsx = File(QStringLiteral("tabelle.xlsx"));
  Outputs[QStringLiteral("Tabelle")] = fDir.filePath(QStringLiteral("tabelle.pdf"));
  Form->show();
  Tick(QStringLiteral("Tabelle"));
  Form->OKButton->click();
  EXPECT_EQ(Shown, QStringList{QStringLiteral("tabelle.xlsx")});

  // Replaces the recorder with an engine that throws; the exception must end as a message and not
  // escape from the button's click.
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) -> QString {
    throw ENoxError(QStringLiteral("Vorlage fehlt"));
  };
  Form->OKButton->click();
  EXPECT_EQ(Messages, QStringList{QStringLiteral("Interner Fehler: Vorlage fehlt")});
}

TEST_F(TReportFormTest, WithoutTheQueryEngineNothingIsPrinted)
{
  // Takes back the stub engine from SetUp. The message recorder belongs to the form services and
  // stays, so the notice can still be caught.
  ResetReportServices();
  Form->show();
  Tick(QStringLiteral("Erste Liste"));
  Form->OKButton->click();
  EXPECT_EQ(Messages, QStringList{QStringLiteral("Das Drucken von Reports ist noch nicht verfügbar.")});
}

} // namespace

TEST_F(TReportFormTest, CustomStatementHookRunsTheDefinitionWithItsCompleteStatement)
{
  // The definition's id is worked into the statement, so the comparison below proves that the hook
  // was handed the statement of the very definition being run.
  noxReportServices().DefinitionSQL = [](int id) { return QStringLiteral("SELECT * FROM Film -- %1").arg(id); };
  QStringList seen;
  // The hook first reads the definition's own statement and then replaces it; the replacement is
  // what the engine must receive as SQLKomplett.
  Form->FillCustomSQL = [&seen](TnoxBasisReportForm& form) {
    seen << form.CustomSQL();
    form.SetCustomSQL(QStringLiteral("SELECT * FROM Film WHERE FilmID = 3"));
  };
  Form->show();
  Tick(QStringLiteral("Tabelle"));
  Form->OKButton->click();
  ASSERT_EQ(Runs.size(), 1);
  EXPECT_EQ(seen, QStringList{QStringLiteral("SELECT * FROM Film -- %1").arg(Runs[0].RADOQueryID)});
  EXPECT_EQ(Runs[0].SQLKomplett, QStringLiteral("SELECT * FROM Film WHERE FilmID = 3"));
  EXPECT_TRUE(Runs[0].SQLWhere.isEmpty()); // the selection does not reach a complete statement
  EXPECT_EQ(Runs[0].Title, QStringLiteral("Tabelle"));
}
