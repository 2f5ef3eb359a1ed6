// The network browser from end to end in the started program over the demo data, as a user goes
// through it: "Konzerne" (Ctrl+4) opens it on the chains; a chain chosen, the operators' page lists
// only its operators on the restriction's colour; a cinema of another chain chosen, its operator and
// chain follow in the breadcrumb; the cinema's contact page shows its contacts, one is remembered
// and becomes an operator's accountant through "Hinzufügen" and "Buchhaltung".

#include "StartedProgramTest.h"
#include "app/MainFormUnit.h"
#include "app/MirandolProgramUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "framework/util/noxExit.h"
#include "framework/util/noxUtilFunctions.h"
#include "masterdata/KonzernFormState.h"
#include "masterdata/KonzernFormUnit.h"
#include "masterdata/KonzernKontaktFrameUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"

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

// Chooses the item of that caption in the next popup menu once it shows.
class TMenuWahl
{
public:
  explicit TMenuWahl(QString caption) : fCaption(std::move(caption)), fDeadline(5000)
  {
    QTimer::singleShot(0, &fContext, [this] { Act(); });
  }
  bool Chosen() const { return fChosen; }

private:
  void Act()
  {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!menu) {
      if (!fDeadline.hasExpired())
        QTimer::singleShot(10, &fContext, [this] { Act(); });
      return;
    }
    for (QAction* item : menu->actions())
      if (item->text() == fCaption) {
        menu->setActiveAction(item);
        QTest::keyClick(menu, Qt::Key_Return);
        fChosen = true;
        return;
      }
    QTest::keyClick(menu, Qt::Key_Escape);
  }

  QObject fContext;
  QString fCaption;
  QDeadlineTimer fDeadline;
  bool fChosen = false;
};

class TKonzernModulTest : public TStartedProgramTest
{
protected:
  static QList<int> Keys(QListWidget* list)
  {
    QList<int> keys;
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole).isValid())
        keys << list->item(i)->data(Qt::UserRole).toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  static QList<int> SqlKeys(const QString& sql)
  {
    QList<int> keys;
    QSqlQuery query = OpenSQL(sql);
    while (query.next())
      keys << query.value(0).toInt();
    std::sort(keys.begin(), keys.end());
    return keys;
  }
  // A click on the entry of that key in the level's list.
  static void Waehlen(TKonzernForm* browser, int level, int key)
  {
    QListWidget* list = browser->ListBox(level);
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->data(Qt::UserRole) == QVariant(key)) {
        list->setCurrentRow(i);
        return;
      }
    ADD_FAILURE() << "no entry " << key << " on level " << level;
  }
  static void KontaktSeite(TKonzernForm* browser, const char* level)
  {
    auto* details = browser->findChild<QTabWidget*>(QString::fromLatin1(level) + QStringLiteral("DetailPageControl"));
    details->setCurrentWidget(browser->findChild<QWidget*>(QString::fromLatin1(level) + QStringLiteral("KontaktTabSheet")));
  }
};

TEST_F(TKonzernModulTest, BrowsesTheNetworkAndGivesARememberedContactARole)
{
  ASSERT_TRUE(Start());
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
  const int kinoKonzern = ExecSQLInt(QStringLiteral("SELECT KonzernID FROM Betreiber WHERE BetreiberID = ?"), {kinoBetreiber});
  ASSERT_NE(kinoKonzern, 1);
  Waehlen(browser, kfdmTheater, 7);
  EXPECT_EQ(browser->ActiveTheater(), 7);
  EXPECT_EQ(browser->ActiveBetreiber(), kinoBetreiber);
  EXPECT_EQ(browser->ActiveKonzern(), kinoKonzern);
  EXPECT_EQ(browser->BreadcrumbText(),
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
  EXPECT_EQ(noxGlobals->MerkKontaktID, wagnerID);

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
    TMenuWahl buchhaltung(QStringLiteral("Buchhaltung"));
    betreiberKontakte->HinzufuegenButton()->click();
    EXPECT_TRUE(buchhaltung.Chosen());
    EXPECT_TRUE(bestaetigung.Shown());
  }
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT BuHKontaktID FROM Betreiber WHERE BetreiberID = 2")), wagnerID);
  EXPECT_FALSE(betreiberKontakte->KontaktGrid()->findItems(QStringLiteral("Paul Wagner"), Qt::MatchExactly).isEmpty());
}

} // namespace
