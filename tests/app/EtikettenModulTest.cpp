// The network browser's "Etiketten" on the operator page of the started program: the label export
// opens with the browser's operator filter and the chosen operator, and exports that operator.

#include "KonzernModulTest.h"

#include "engagements/EtikettenFilterDialogUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "masterdata/KonzernFormUnit.h"
#include "support/ModalDriver.h"

#include <QtCore/QDir>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>

namespace {

// Opens the label export from the browser's button and checks the two conditions handed over, one
// for the chosen operator and one for the browser's filter, and then the exported lines. The page
// is selected first, then the operator, then the button is clicked. The driver's lambda copies the
// dialog's values into locals, which are compared once the modal click has returned.
class TEtikettenModulTest : public TKonzernModulTest
{};

TEST_F(TEtikettenModulTest, TheOperatorPageOpensTheLabelExportOnTheChosenOperator)
{
  ASSERT_TRUE(Start());
  TKonzernForm* browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  const int betreiber = ExecSQLInt(QStringLiteral("SELECT min(BetreiberID) FROM Betreiber WHERE BetreiberID > 0"));
  // Page constants count from one and tab indexes from zero, so constant 1 would be tab 0.
  browser->PageControl()->setCurrentIndex(kfdmBetreiber - 1);
  Waehlen(browser, kfdmBetreiber, betreiber);
  auto* knopf = browser->findChild<QPushButton*>(QStringLiteral("EtikettenButton"));
  ASSERT_NE(knopf, nullptr);
  ASSERT_TRUE(knopf->isEnabled());

  QString single;
  QString filter;
  QStringList zeilen;
  TModalDriver driver([&](TEtikettenFilterForm* dialog) {
    single = dialog->SQLWhereSingle();
    filter = dialog->SQLWhereFilter();
    // The selection is set before the lines are built, since they are expected to hold the single
    // operator.
    dialog->SetAuswahl(1);
    zeilen = dialog->EtikettenZeilen();
    const QString shots = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
    if (!shots.isEmpty())
      dialog->grab().save(QDir(shots).filePath(QStringLiteral("dispochef-Etiketten exportieren-demo.png")));
    dialog->reject();
  });
  knopf->click();

  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(single, QStringLiteral(" WHERE BetreiberID = %1").arg(betreiber));
  EXPECT_EQ(filter, browser->State().Filter(kfdmBetreiber));
  // One line precedes the operator's own, which is why index 1 is read next; the fatal check
  // guards that access.
  ASSERT_EQ(zeilen.size(), 2);
  EXPECT_EQ(zeilen.at(1).section(QLatin1Char('\t'), 0, 0),
            ExecSQLString(QStringLiteral("SELECT trim(Betreiber) FROM Betreiber WHERE BetreiberID = ?"), {betreiber}));
}

} // namespace
