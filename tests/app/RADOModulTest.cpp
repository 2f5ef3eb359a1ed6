// The definition browser and the favourites window in the started program on the demo data: "RADO"
// opens one browser in the work area over the demo folders; the favourites window is made at the
// start, hidden until it was visible at the last end; "Hinzufügen" shows it with the definition, and
// the end of the program stores the list of this database and that the window was shown.

#include "RADOProgramTest.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QTreeWidget>

namespace {

using TRADOModulTest = TRADOProgramTest;

TEST_F(TRADOModulTest, RADOOpensOneBrowserAndItsDefinitionGoesToTheFavourites)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder meldungen;
  // made at the start, shown only when it was visible at the last end
  ASSERT_NE(Favoriten(), nullptr);
  EXPECT_FALSE(Favoriten()->isVisible());
  EXPECT_TRUE(Favoriten()->isAncestorOf(TFormFilterManager::FavoritenList()));

  TnoxAction* rado = Program().Action(QStringLiteral("RADOModulAction"));
  ASSERT_TRUE(rado->isEnabled());
  rado->trigger();
  QApplication::processEvents();
  TGRIMForm* form = Browser();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Ui().MDIArea->activeSubWindow(), form->parentWidget());
  rado->trigger();
  QApplication::processEvents();
  EXPECT_EQ(Browser(), form);
  EXPECT_EQ(Ui().MDIArea->subWindowList().count(form->parentWidget()), 1);

  // the demo folders with their path and a definition's statement
  form->ZeileOeffnen(Row(*form, QStringLiteral("Auswertungen")));
  EXPECT_EQ(form->FolderLabel->text(), QStringLiteral("Auswertungen"));
  const int row = Row(*form, QStringLiteral("Besucher je Film"));
  form->ListView->setCurrentIndex(form->ListModel().index(row, 0));
  form->ListViewClick();
  EXPECT_TRUE(form->findChild<QTextEdit*>(QStringLiteral("SQLMemo"))
                  ->toPlainText()
                  .startsWith(QStringLiteral("SELECT\nTitel, SUM(Besucher)")));
  QApplication::processEvents();
  KeepScreenshot(Form(), QStringLiteral("RADOModul.png"));

  form->FavoritenHinzufuegenAction->trigger();
  QApplication::processEvents();
  TGRIMFavoritenForm* favoriten = Favoriten();
  ASSERT_NE(favoriten, nullptr);
  EXPECT_TRUE(favoriten->isVisible());
  const int id =
      ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOQueryName = 'Besucher je Film'"));
  EXPECT_EQ(favoriten->IDs(), QList<int>{id});
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();

  // the end of the program keeps the list of this database and that the window was shown
  const QString datenbank = noxGlobals->Datenbankname();
  Form().close();
  EXPECT_EQ(ProgramSettings().value(QStringLiteral("Favoriten/%1/RADO").arg(datenbank)).toString(),
            QStringLiteral("%1,0").arg(id));
  EXPECT_EQ(ProgramSettings().value(QStringLiteral("Forms/RADOFavoritenForm_Show")).toInt(), 1);
}

TEST_F(TRADOModulTest, TheFavouritesWindowShowsAtTheStartWhenItWasVisibleAtTheEnd)
{
  ProgramSettings().setValue(QStringLiteral("Forms/RADOFavoritenForm_Show"), 1);
  ASSERT_TRUE(Start());
  ASSERT_NE(Favoriten(), nullptr);
  EXPECT_TRUE(Favoriten()->isVisible());
  // closing hides it; "Fav" shows the same window again
  QPointer<TGRIMFavoritenForm> fenster = Favoriten();
  fenster->close();
  EXPECT_FALSE(fenster->isVisible());
  Program().Action(QStringLiteral("FavoritenModulAction"))->trigger();
  QApplication::processEvents();
  ASSERT_FALSE(fenster.isNull());
  EXPECT_EQ(Favoriten(), fenster.data());
  EXPECT_TRUE(fenster->isVisible());
}

} // namespace
