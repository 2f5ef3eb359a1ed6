// The film list as a workbook from end to end in the started program: "Drucken" in the film
// browser offers "Filmliste Excel"; printed for the current film it writes the workbook and opens
// it on the desktop.

#include "StartedProgramTest.h"
#include "app/MirandolProgramUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "masterdata/FilmFormUnit.h"
#include "support/ModalDriver.h"
#include "support/TestXlsxDump.h"
#include "support/UrlCatcher.h"

#include <QtCore/QJsonArray>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

// The film module is opened through its action, and its print dialog is worked by a modal driver
// while the click on the print button is still running. The driver's callback stores what it sees
// in local variables, and the checks run once the click has returned. The condition read from the
// dialog then serves to ask the database for the title the workbook must show.
class TFilmlisteExcelModulTest : public TStartedProgramTest
{};

TEST_F(TFilmlisteExcelModulTest, DruckenWritesTheCurrentFilmAsWorkbookAndOpensIt)
{
  // Declared before the program starts and alive until the test ends, so the printed file arrives
  // here as a URL.
  TUrlCatcher desktop(QStringLiteral("file"));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Program().Execute(QStringLiteral("FilmModulAction")));
  auto* browser = qobject_cast<TFilmForm*>(Program().ModuleWindow(QStringLiteral("Film")));
  ASSERT_NE(browser, nullptr);
  // With only one film listed, a print of the current film could not be told from a print of the
  // whole list.
  ASSERT_GT(browser->ListModel().rowCount(), 1);
  QStringList vorlagen;
  QString condition;
  TModalDriver driver([&](TModulReportForm* dialog) {
    for (int i = 0; i < dialog->VorlageListBox->count(); ++i) {
      QListWidgetItem* item = dialog->VorlageListBox->item(i);
      vorlagen << item->text();
      // Every other template is unticked, so that exactly one file is expected to open below.
      item->setCheckState(item->text() == QLatin1String("Filmliste Excel") ? Qt::Checked : Qt::Unchecked);
    }
    condition = dialog->SQLWhereCurrent();
    dialog->AktuellButton->click();
    dialog->CancelButton->click();
  });
  browser->DruckenButton->click();
  ASSERT_TRUE(driver.Shown());
  EXPECT_TRUE(vorlagen.contains(QStringLiteral("Filmliste Excel"))) << vorlagen.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(condition.contains(QLatin1String("FilmID = "))) << condition.toStdString();
  ASSERT_EQ(desktop.Opened.size(), 1);
  const QString workbook = desktop.Opened.first().toLocalFile();
  EXPECT_TRUE(workbook.endsWith(QLatin1String(".xlsx"))) << workbook.toStdString();
  const QJsonObject dump = DumpXlsx(workbook);
  const QJsonObject sheet = dump.value(QStringLiteral("sheets")).toArray().at(0).toObject();
  EXPECT_EQ(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Filme"));
  // the caption row, the current film, the count below
  EXPECT_EQ(sheet.value(QStringLiteral("max_row")).toInt(), 3);
  // The dialog's condition is appended to the query unchanged, so both sides speak of the same
  // film.
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("A2")).value(QStringLiteral("v")).toString(),
            ExecSQLString(QStringLiteral("SELECT Titel FROM qryFilm") + condition));
  // The range spans the film rows only: one film fills row 2, hence A2:A2, and the formula stands
  // in row 3.
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("A3")).value(QStringLiteral("v")).toString(),
            QStringLiteral("=ROWS(A2:A2)&\" Filme\""));
}

} // namespace
