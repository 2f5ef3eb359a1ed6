// The film list as a workbook from end to end in the started program: "Drucken" in the film
// browser offers "Filmliste Excel"; printed for the browser's list it writes the workbook of those
// films and opens it on the desktop.

#include "StartedProgramTest.h"
#include "app/MirandolProgramUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "masterdata/FilmFormUnit.h"
#include "support/ModalDriver.h"
#include "support/TestXlsxDump.h"
#include "support/UrlCatcher.h"

#include <QtCore/QJsonArray>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>

namespace {

class TFilmlisteExcelModulTest : public TStartedProgramTest
{};

TEST_F(TFilmlisteExcelModulTest, DruckenWritesTheBrowsersFilmsAsWorkbookAndOpensIt)
{
  TUrlCatcher desktop(QStringLiteral("file"));
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Program().Execute(QStringLiteral("FilmModulAction")));
  auto* browser = qobject_cast<TFilmForm*>(Program().ModuleWindow(QStringLiteral("Film")));
  ASSERT_NE(browser, nullptr);
  const int films = browser->ListModel().rowCount();
  ASSERT_GT(films, 1);
  QStringList vorlagen;
  TModalDriver driver([&](TModulReportForm* dialog) {
    for (int i = 0; i < dialog->VorlageListBox->count(); ++i) {
      QListWidgetItem* item = dialog->VorlageListBox->item(i);
      vorlagen << item->text();
      item->setCheckState(item->text() == QLatin1String("Filmliste Excel") ? Qt::Checked : Qt::Unchecked);
    }
    dialog->OKButton->click();
    dialog->CancelButton->click();
  });
  browser->DruckenButton->click();
  ASSERT_TRUE(driver.Shown());
  EXPECT_TRUE(vorlagen.contains(QStringLiteral("Filmliste Excel"))) << vorlagen.join(QLatin1Char('|')).toStdString();
  ASSERT_EQ(desktop.Opened.size(), 1);
  const QString workbook = desktop.Opened.first().toLocalFile();
  EXPECT_TRUE(workbook.endsWith(QLatin1String(".xlsx"))) << workbook.toStdString();
  const QJsonObject dump = DumpXlsx(workbook);
  const QJsonObject sheet = dump.value(QStringLiteral("sheets")).toArray().at(0).toObject();
  EXPECT_EQ(sheet.value(QStringLiteral("name")).toString(), QStringLiteral("Filme"));
  // the caption row, a row per film of the browser, the count below
  EXPECT_EQ(sheet.value(QStringLiteral("max_row")).toInt(), films + 2);
  EXPECT_EQ(DumpedCell(dump, 0, QStringLiteral("A%1").arg(films + 2)).value(QStringLiteral("v")).toString(),
            QStringLiteral("=ROWS(A2:A%1)&\" Filme\"").arg(films + 1));
}

} // namespace
