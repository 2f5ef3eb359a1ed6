// The list of all versions from end to end in the started program over the demo data: the film
// browser's "Alle im Programm verfügbaren Fassungen" opens it (no longer a message that it is not
// available), a version typed inactive there is stored, and the browser's version copy follows.

#include "StartedProgramTest.h"
#include "engagements/FassungenDialogUnit.h"
#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "masterdata/FilmFormUnit.h"
#include "support/ModalDriver.h"
#include "support/WaitLimit.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

class TFassungenDialogModulTest : public TStartedProgramTest
{};

TEST_F(TFassungenDialogModulTest, FilmBrowserOpensTheVersionsAndStoresAFlag)
{
  ASSERT_TRUE(Start());
  // the user closed the engagement window: no window of the work area claims the module key
  ASSERT_TRUE(CloseStandingWindow());
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
  QTest::keyClick(&Form(), Qt::Key_2, Qt::ControlModifier);
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 1);
  auto* browser = qobject_cast<TFilmForm*>(Ui().MDIArea->activeSubWindow()->widget());
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(browser->AlleFassungenMenu->isVisible());

  const int fassung =
      ExecSQL(QStringLiteral("SELECT min(FassungID) FROM Fassung WHERE Aktiv = 1 AND FassungSortierung IS NOT NULL"));
  ASSERT_GT(fassung, 0);
  int rows = 0;
  {
    TModalDriver driver([&](TFassungenDialogForm* dialog) {
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Alle verfügbaren Fassungen"));
      QTableWidget* grid = dialog->FassungGrid();
      rows = grid->rowCount();
      for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->item(row, 0)->data(Qt::UserRole).toInt() != fassung)
          continue;
        grid->setCurrentCell(row, 0);
        grid->item(row, 0)->setText(QStringLiteral("ja"));
      }
      dialog->findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });
    browser->AlleFassungenMenu->trigger();
    ASSERT_TRUE(driver.Shown());
  }
  EXPECT_EQ(rows, ExecSQL(QStringLiteral("SELECT count(*) FROM Fassung")));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Aktiv FROM Fassung WHERE FassungID = ?"), {fassung}), 0);
  // the browser brought its version copy up to date
  std::unique_ptr<QSqlQuery> copy = CreateVirtualQuery(
      noxGlobals->VTFassung, QStringLiteral("SELECT Aktiv FROM VirtualFassung WHERE FassungID = %1").arg(fassung),
      QStringLiteral("Test"));
  ASSERT_TRUE(copy->exec());
  ASSERT_TRUE(copy->next());
  EXPECT_EQ(copy->value(0).toInt(), 0);
}

} // namespace
