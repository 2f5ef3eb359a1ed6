// The network browser from end to end in the started program over the demo data, as a user goes
// through it: "Konzerne" (Ctrl+4) opens it on the chains; a chain chosen, the operators' page lists
// only its operators on the restriction's colour; a cinema of another chain chosen, its operator and
// chain follow in the breadcrumb; the cinema's contact page shows its contacts, one is remembered
// and becomes an operator's accountant through "Hinzufügen" and "Buchhaltung".

#include "KonzernModulTest.h"
#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/KonzernFormState.h"
#include "masterdata/KonzernFormUnit.h"
#include "masterdata/KonzernKontaktFrameUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"

#include "masterdata/KontaktUnit.h"
#include "ui_MainForm.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

#include <algorithm>

namespace {

TEST_F(TKonzernModulTest, BrowsesTheNetworkAndGivesARememberedContactARole)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(CloseStandingWindow());
  QAction* konzerne = Program().Action(QStringLiteral("KonzernModulAction"));
  ASSERT_NE(konzerne, nullptr);
  EXPECT_EQ(konzerne->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_4));
  konzerne->trigger();
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), 1);
  auto* browser = qobject_cast<TKonzernForm*>(Ui().MDIArea->activeSubWindow()->widget());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->DisplayMode(), kfdmKonzern);
  EXPECT_EQ(browser->windowTitle(), QStringLiteral("Konzerne/Betreiber/Theater/Häuser"));

  // "Kinowelt Gruppe", then its operators only, on light yellow
  Waehlen(browser, kfdmKonzern, 1);
  EXPECT_EQ(browser->ActiveKonzern(), 1);
  browser->PageControl()->setCurrentIndex(kfdmBetreiber - 1);
  EXPECT_EQ(browser->DisplayMode(), kfdmBetreiber);
  QListWidget* betreiber = browser->ListBox(kfdmBetreiber);
  EXPECT_EQ(Keys(betreiber), SqlKeys(QStringLiteral("SELECT BetreiberID FROM Betreiber WHERE KonzernID = 1")));
  EXPECT_GE(Keys(betreiber).size(), 2);
  EXPECT_EQ(betreiber->palette().color(QPalette::Base), TKonzernFormState::RestrictionColor());

  // all cinemas, then one of another chain: its operator and chain follow
  browser->PageControl()->setCurrentIndex(kfdmTheater - 1);
  browser->OhneEinschraenkungAction->trigger();
  const int kinoBetreiber = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = 7"));
  const int kinoKonzern =
      ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {kinoBetreiber});
  ASSERT_NE(kinoKonzern, 1);
  Waehlen(browser, kfdmTheater, 7);
  EXPECT_EQ(browser->ActiveTheater(), 7);
  EXPECT_EQ(browser->ActiveBetreiber(), kinoBetreiber);
  EXPECT_EQ(browser->ActiveKonzern(), kinoKonzern);
  EXPECT_EQ(
      browser->BreadcrumbText(),
      ExecSQLString(QStringLiteral("SELECT k.Konzern || ' : ' || b.Betreiber || ' : ' || t.Theater FROM Theater t "
                                   "JOIN Betreiber b ON b.BetreiberID = t.BetreiberID JOIN Konzern k ON "
                                   "k.KonzernID = b.KonzernID WHERE t.TheaterID = 7"))
          + QStringLiteral(" : ohne Einschränkung"));

  // the cinema's contacts; its office is remembered
  KontaktSeite(browser, "Theater");
  auto* kinoKontakte = browser->findChild<TKonzernKontaktFrame*>(QStringLiteral("TheaterKontaktFrame"));
  ASSERT_NE(kinoKontakte, nullptr);
  const QList<QTableWidgetItem*> wagner =
      kinoKontakte->KontaktGrid()->findItems(QStringLiteral("Paul Wagner"), Qt::MatchExactly);
  ASSERT_EQ(wagner.size(), 1);
  kinoKontakte->KontaktGrid()->setCurrentItem(wagner.front());
  const int wagnerID = ExecSQLInt(QStringLiteral("SELECT KontaktID FROM Kontakt WHERE Kontakt = 'Paul Wagner'"));
  kinoKontakte->MerkenButton()->click();
  EXPECT_EQ(KontaktMerk().MerkKontaktID, wagnerID);

  // "Hansa Kino Hamburg KG" gets him as its accountant
  browser->PageControl()->setCurrentIndex(kfdmBetreiber - 1);
  Waehlen(browser, kfdmBetreiber, 2);
  KontaktSeite(browser, "Betreiber");
  auto* betreiberKontakte = browser->findChild<TKonzernKontaktFrame*>(QStringLiteral("BetreiberKontaktFrame"));
  ASSERT_NE(betreiberKontakte, nullptr);
  ASSERT_TRUE(betreiberKontakte->HinzufuegenButton()->isEnabled());
  {
    TModalDriver bestaetigung([](QWidget* dialog) {
      EXPECT_STREQ(dialog->metaObject()->className(), "TKontaktZuordnenDialog");
      dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    TMenuDriver buchhaltung(QStringLiteral("Buchhaltung"));
    betreiberKontakte->HinzufuegenButton()->click();
    EXPECT_TRUE(buchhaltung.Chosen());
    EXPECT_TRUE(bestaetigung.Shown());
  }
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT BuHKontaktID FROM Betreiber WHERE BetreiberID = 2")), wagnerID);
  EXPECT_FALSE(betreiberKontakte->KontaktGrid()->findItems(QStringLiteral("Paul Wagner"), Qt::MatchExactly).isEmpty());
}

} // namespace
