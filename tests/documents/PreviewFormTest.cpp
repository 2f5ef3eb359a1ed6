// The data preview of an export run: the rows as the grid shows them, the elapsed time, the
// clipboard, and the run going on only after "Export".

#include "documents/designer/PreviewFormUnit.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/outputs/XMLDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/ExpectThrow.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"

#include "ui_PreviewForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtSql/QSqlQuery>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableView>

namespace {

// Fill feeds the form directly for the tests of display and clipboard; the last two tests reach
// the preview through a real DoExport instead.
class TPreviewFormTest : public TDatabaseTest
{
protected:
  void TearDown() override
  {
    // TGRIMData is one instance shared by the tests, so its steps are reset and its export query
    // is closed here; otherwise the next test would start with what this one left.
    TGRIMData::Instance().Steps = TGRIMSteps();
    TGRIMData::Instance().RADOExportQuery().Close();
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // The rows of a statement as the export run keeps them.
  static void Fill(TGRIMExportRows& rows, const QString& sql)
  {
    // Whole records are kept, not texts, so the column types survive. The record taken before the
    // first row describes the columns even if no row follows.
    QSqlQuery query = noxGlobals->Run(sql);
    rows.Fields = query.record();
    while (query.next())
      rows.Rows.append(query.record());
    rows.Active = true;
  }

  static QString Cell(const TPreviewForm& form, int row, int column)
  {
    // Reads the display role, the text a user sees; a NULL comes out as an empty string.
    return form.Model()->data(form.Model()->index(row, column)).toString();
  }
};

} // namespace

TEST_F(TPreviewFormTest, ShowsTheRowsReadOnlyWithTwoDecimalsForFloatingPointValues)
{
  // One column per kind of value. Floating point values get two decimals and a thousands dot, so
  // 1234.567 reads 1.234,57, while the integer 7 stays as it is. The NULL of a float column has to
  // stay empty and not turn into 0,00.
  TGRIMExportRows rows;
  Fill(rows, QStringLiteral("SELECT 3.14159::float8 AS Wert, 2.5::float4 AS Klein, 1234.567::float8 AS Gross, "
                            "7 AS Anzahl, DATE '2024-12-31' AS Datum, TIMESTAMP '2024-12-31 18:30:05' AS Zeit, "
                            "'Zeile 1' || chr(10) || 'Zeile 2' AS Memo, NULL::float8 AS Leer"));
  TPreviewForm form(rows);
  const QStringList expected{QStringLiteral("3,14"),
                             QStringLiteral("2,50"),
                             QStringLiteral("1.234,57"),
                             QStringLiteral("7"),
                             QStringLiteral("31.12.2024"),
                             QStringLiteral("31.12.2024 18:30:05"),
                             QStringLiteral("Zeile 1\nZeile 2"),
                             QString()};
  // Fatal, so that the cells are compared only when the grid has the expected size.
  ASSERT_EQ(form.Model()->columnCount(), expected.size());
  ASSERT_EQ(form.Model()->rowCount(), 1);
  for (int column = 0; column < expected.size(); ++column) {
    SCOPED_TRACE(column);
    EXPECT_EQ(Cell(form, 0, column), expected.at(column));
    EXPECT_FALSE(form.Model()->flags(form.Model()->index(0, column)) & Qt::ItemIsEditable);
  }
  // The server folds the unquoted alias Wert to lower case, and the heading shows the name as the
  // server returns it.
  EXPECT_EQ(form.Model()->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("wert"));
  // The view is locked in addition to the model flags checked above.
  EXPECT_EQ(form.Controls().DBGrid->editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Vorschau"));
  // As the default button, Export answers the Enter key.
  EXPECT_TRUE(form.Controls().ExportButton->isDefault());
}

TEST_F(TPreviewFormTest, TheElapsedTimeReadsHoursMinutesSecondsAndMilliseconds)
{
  // 62345 ms is 1 minute, 2 seconds and 345 ms; 3723004 ms checks the padding with zeros. Hours
  // run on past a day, so 90000000 ms reads 25 hours, and a negative time counts as zero.
  const QList<QPair<qint64, const char*>> faelle = {{0, "00:00:00.000"},
                                                    {62345, "00:01:02.345"},
                                                    {3723004, "01:02:03.004"},
                                                    {90000000, "25:00:00.000"},
                                                    {-5, "00:00:00.000"}};
  for (const auto& [ms, text] : faelle)
    EXPECT_EQ(TPreviewForm::TimeElapsedText(ms), QString::fromLatin1(text)) << ms;
  // No rows and no fields: the form has to open on an empty result too.
  TGRIMExportRows rows;
  TPreviewForm form(rows);
  form.SetTimeElapsed(62345);
  EXPECT_EQ(form.Controls().TimeElapsedLabel->text(), QStringLiteral("Dauer der Abfrage: 00:01:02.345"));
}

TEST_F(TPreviewFormTest, ZwischenablageReplacesTheClipboardWithTheGrid)
{
  TGRIMExportRows rows;
  Fill(rows, QStringLiteral("SELECT * FROM (VALUES (1, 'Kino A', 0.5::float8), (2, NULL, 10::float8)) "
                            "AS t(Nr, Name, Anteil) ORDER BY Nr"));
  TPreviewForm form(rows);
  // Old content is put in first, so the comparison below shows that it was replaced and not
  // extended.
  QGuiApplication::clipboard()->setText(QStringLiteral("alt"));
  form.Controls().ZwischenablageButton->click();
  // Tabs part the columns and line feeds the rows, with the headings first and no line feed at the
  // end. The NULL name leaves two tabs in a row, and numbers are copied as the grid shows them,
  // 0.5 as 0,50.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("nr\tname\tanteil\n1\tKino A\t0,50\n2\t\t10,00"));
}

TEST_F(TPreviewFormTest, TheRunWritesItsOutputOnlyAfterExport)
{
  // Output and preview are installed before the run, which reaches them without the test calling
  // them directly.
  InstallXMLData();
  InstallPreviewForm();
  const int folder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) VALUES "
                                            "(0, 'Test') RETURNING RADOFolderID"));
  // The definition asks for both XML and preview. Its third column is a float, so the preview's
  // formatting can be checked on a real run.
  const int id = ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, "
                                        "SQLNoContext, UseXML, UsePreview) VALUES ('Vorschau', ?, 100, "
                                        "'SELECT FilmID, Titel, 3.14159::float8 AS Wert FROM tblFilm ORDER BY FilmID', "
                                        "1, 1) RETURNING RADOQueryID"),
                         {folder});
  // Counted in the table while the run reads the view tblFilm, so the view has to return one row
  // per film.
  const int filme = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Film"));
  QTemporaryDir dir;
  // The cancelled pass comes first, and each pass has its own target, so a file from one cannot
  // satisfy the check of the other.
  for (const bool export_ : {false, true}) {
    SCOPED_TRACE(export_);
    const QString target = dir.filePath(export_ ? QStringLiteral("ja.xml") : QStringLiteral("nein.xml"));
    TGRIMRunGuard run;
    TGRIMQuery query;
    query.LoadFromDB(id);
    query.Path = target;
    // Filled from inside the window and checked after the run, because the form can no longer be
    // relied on once DoExport has returned.
    QString wert;
    int gezeigt = 0;
    QString dauer;
    // The driver has to exist before DoExport is called, since that call does not return until a
    // button has closed the window.
    TModalDriver driver([&](TPreviewForm* form) {
      gezeigt = form->Model()->rowCount();
      wert = form->Model()->data(form->Model()->index(0, 2)).toString();
      dauer = form->Controls().TimeElapsedLabel->text();
      if (export_) {
        // Lets the window paint itself before the picture is taken.
        QCoreApplication::processEvents();
        KeepScreenshot(*form, QStringLiteral("Vorschau.png"));
        form->Controls().ExportButton->click();
      } else {
        form->Controls().AbbruchButton->click();
      }
    });
    EXPECT_EQ(query.DoExport(false, true), export_);
    EXPECT_TRUE(driver.Shown());
    EXPECT_EQ(gezeigt, filme);
    EXPECT_EQ(wert, QStringLiteral("3,14"));
    // The duration differs from run to run, so only the hours and minutes are fixed: the query has
    // to take less than a minute.
    EXPECT_TRUE(dauer.startsWith(QStringLiteral("Dauer der Abfrage: 00:00:"))) << dauer.toStdString();
    EXPECT_EQ(QFileInfo::exists(target), export_);
    // "Abbruch" is the user's choice, no failure: nothing more is said and the log shows no error
    EXPECT_EQ(query.ErrorShown, !export_);
    EXPECT_FALSE(query.Log.join(QLatin1Char('|')).contains(QStringLiteral("Fehler")))
        << query.Log.join(u'|').toStdString();
  }
}

TEST_F(TPreviewFormTest, AnUnattendedRunThatAsksForAPreviewFailsWithItsReason)
{
  // The preview is installed, so the failure below comes from the unattended mode and not from an
  // absent window.
  InstallPreviewForm();
  Session().SilentMode = true;
  TGRIMRunGuard run;
  TGRIMQuery query;
  query.SQL = QStringLiteral("SELECT FilmID FROM tblFilm");
  query.UsePreview = true;
  query.UseXML = true;
  // Without a callback the driver merely notes whether a window came up.
  TModalDriver keiner;
  ExpectThrowsWithMessage<ENoxError>([&] { query.DoExport(false, false); },
                                     testing::HasSubstr("Datenvorschau, die im unbeaufsichtigten Lauf"));
  EXPECT_FALSE(keiner.Shown());
  // The reason travels in the exception and has not been shown yet, so reporting it is left to the
  // caller.
  EXPECT_FALSE(query.ErrorShown);
}
