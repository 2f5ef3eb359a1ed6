// The town browser over the demo towns: what each row shows over the town cache and over the
// database, sorting by column, new, edit and delete with the list's selection rule, the refused
// delete, the info panels, the change history for product administrators, and its picture.

#include "OrtTestSupport.h"
#include "ReferenzEditorTestSupport.h"
#include "framework/controls/TnoxControlLook.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/display/noxDisplayServices.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "masterdata/OrtDatenUnit.h"
#include "masterdata/OrtFormUnit.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/KategorieDisplayFrameUnit.h"
#include "shell/PostItListUnit.h"
#include "shell/PostItUnit.h"
#include "support/ListWindowTest.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTimer>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeView>

namespace {

// Drives the town browser as a user would, through selection, header clicks and menu actions, and
// compares the list, the detail fields and the database afterwards. The list has two sources: with
// an empty ListQuerySQLWhere it is read from the town cache, with a clause it is queried from the
// database, and several tests run both to prove that they agree. Towns added by direct SQL are
// inserted before Open. Questions are answered in advance through Recorder, and modal editors are
// filled in by a TModalDriver that must exist before the action is triggered.
class TOrtFormTest : public TOrtTest, protected TListWindowTest<TOrtForm>
{
protected:
  void SetUp() override
  {
    // Has to come first: it creates the Recorder that the handler below writes to.
    TOrtTest::SetUp();
    // a refused delete shows the error as the program translates it
    noxFormServices().ShowDatabaseError = [this](const QString& prefix, const std::exception& error) {
      Recorder->Errors.append(prefix + ShowDatabaseError(error, false));
    };
  }
  void TearDown() override
  {
    // The window goes before the base class releases the recorder and the caches it works with.
    // Deleting null does nothing, so a test that opened no window is fine too.
    delete fForm.data();
    TOrtTest::TearDown();
  }

  // The rows as "town (state or country)", in list order.
  QStringList Rows() const
  {
    QStringList rows;
    const TnoxDisplayListModel& model = fForm->ListModel();
    for (int row = 0; row < model.rowCount(); ++row)
      rows << model.Text(row, 0) + QStringLiteral(" (") + model.Text(row, 1) + QLatin1Char(')');
    return rows;
  }
  // Writes the row directly, past the editor and its checks, and returns the new key.
  static int NewTown(const QString& name, int bezirk, int bundesland)
  {
    return ExecSQL(QStringLiteral("INSERT INTO Ort (Ort, BezirkID, BundeslandID) VALUES (?, ?, ?) RETURNING OrtID"),
                   {name, bezirk, bundesland});
  }
};

TEST_F(TOrtFormTest, RowsShowTheStateInCountries0And1AndTheCountryElsewhere)
{
  // a town of a district without distribution country
  const int dorf = NewTown(QStringLiteral("Zell"), 0, 3);
  TOrtForm& form = Open();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Stammdaten: Orte"));
  // Zell has district 0, and so no country, and therefore shows its state, as do the towns of
  // country 1. Graz, Salzburg, Wien and Zürich lie in other countries and show the country's name
  // instead.
  const QStringList expected = {
      "(kein Ort) ((keine Angabe))", "Berlin (Berlin)",   "Graz (Österreich)", "Hamburg (Hamburg)",
      "Köln (Nordrhein-Westfalen)",  "Leipzig (Sachsen)", "München (Bayern)",  "Regensburg (Bayern)",
      "Salzburg (Österreich)",       "Wien (Österreich)", "Zell (Bayern)",     "Zürich (Schweiz)"};
  // unfiltered from the town cache, filtered from qryOrt: the same rows
  EXPECT_TRUE(form.ListQueryIsVirtual());
  EXPECT_EQ(Rows(), expected);
  EXPECT_EQ(Selected(), QStringLiteral("(kein Ort)"));
  // The condition is true for each row, so it changes the source of the list but not its contents.
  form.ListQuerySQLWhere = QStringLiteral(" WHERE (1=1 )");
  form.RefreshList();
  EXPECT_FALSE(form.ListQueryIsVirtual());
  EXPECT_EQ(Rows(), expected);
  // Zell stands between Wien and Zürich, at index 10 counted from 0.
  EXPECT_EQ(form.ListModel().ID(10), dorf);
}

TEST_F(TOrtFormTest, ColumnClickSortsByStateOrTownAndKeepsTheSelection)
{
  TOrtForm& form = Open();
  Select(7);
  // Sorted by the second column and, where that is equal, by town: München and Regensburg share
  // Bayern, and Graz, Salzburg and Wien share Österreich. The collation files Österreich under O,
  // between Nordrhein-Westfalen and Sachsen.
  const QStringList byState = {"(kein Ort)", "München",  "Regensburg", "Berlin",  "Hamburg", "Köln",
                               "Graz",       "Salzburg", "Wien",       "Leipzig", "Zürich"};
  const QStringList byTown = {"(kein Ort)", "Berlin",     "Graz",     "Hamburg", "Köln",  "Leipzig",
                              "München",    "Regensburg", "Salzburg", "Wien",    "Zürich"};
  for (const bool database : {false, true}) {
    SCOPED_TRACE(database ? "Datenbank" : "Cache");
    // Assigning the clause does not reload the list here; the header click that follows has to do
    // it, and the check of ListQueryIsVirtual shows that it did.
    form.ListQuerySQLWhere = database ? QStringLiteral(" WHERE (1=1 )") : QString();
    Q_EMIT form.ListView->header()->sectionClicked(1);
    EXPECT_EQ(form.ListQueryIsVirtual(), !database);
    QStringList towns;
    for (int row = 0; row < form.ListModel().rowCount(); ++row)
      towns << form.ListModel().Text(row, 0);
    EXPECT_EQ(towns, byState);
    EXPECT_EQ(Selected(), QStringLiteral("Wien"));
    EXPECT_EQ(form.ActiveItem, 7);
    // Each pass clicks column 1 and then column 0, so no column is clicked twice in a row and a
    // reversed order is not expected.
    Q_EMIT form.ListView->header()->sectionClicked(0);
    towns.clear();
    for (int row = 0; row < form.ListModel().rowCount(); ++row)
      towns << form.ListModel().Text(row, 0);
    EXPECT_EQ(towns, byTown);
    EXPECT_EQ(Selected(), QStringLiteral("Wien"));
  }
}

TEST_F(TOrtFormTest, DeleteSelectsTheRowNowAtThatPlaceAndARefusedDeleteKeepsTheRow)
{
  const int jena = NewTown(QStringLiteral("Jena"), 4, 0);
  const int zwickau = NewTown(QStringLiteral("Zwickau"), 4, 5);
  TOrtForm& form = Open();
  // The eleven demo rows plus Jena and Zwickau make 13.
  const int rows = form.ListModel().rowCount();

  // No keeps the town
  Select(zwickau);
  // No answer was queued, and the recorder then counts as having said No.
  form.LoeschenAction->trigger();
  EXPECT_EQ(Recorder->Questions, QStringList({"Löschen: Wollen Sie den Ort 'Zwickau' wirklich löschen"}));
  EXPECT_EQ(form.ListModel().rowCount(), rows);

  struct TCase
  {
    const char* Name;
    int OrtID;
    const char* Danach; // the town selected afterwards
    int Zeilen;
  };
  // The cases build on each other, so their order matters: 13 rows become 12 and then 11. Zwickau
  // is last, so nothing moves up into its place and the new last row, Zürich, is selected. Jena
  // sits at index 4 after Hamburg, and Köln moves up into that index.
  const TCase cases[] = {
      {"die letzte Zeile", zwickau, "Zürich", rows - 1},
      {"eine Zeile in der Mitte", jena, "Köln", rows - 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Select(c.OrtID);
    // One queued Yes for the one question this delete asks.
    Recorder->Answers = {true};
    form.LoeschenAction->trigger();
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Ort WHERE OrtID = ?"), {c.OrtID}), 0);
    // the list is read from the cache, which already knows
    EXPECT_TRUE(form.ListQueryIsVirtual());
    EXPECT_EQ(form.ListModel().rowCount(), c.Zeilen);
    EXPECT_EQ(Selected(), QString::fromUtf8(c.Danach));
    // The detail pane must follow the selection that the delete moved, and not go on showing the
    // deleted town.
    EXPECT_EQ(form.DetailText(QStringLiteral("Ort")), QString::fromUtf8(c.Danach));
  }
  // Has to be checked before the refused delete below, which adds an error on purpose.
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();

  // Berlin's addresses refer to it
  Select(1);
  Recorder->Answers = {true};
  form.LoeschenAction->trigger();
  // The comparison is with the whole list, so exactly one error was reported, already translated
  // by the handler set in SetUp.
  EXPECT_EQ(Recorder->Errors,
            QStringList({"Sie können diesen Datensatz nicht löschen, weil sich noch andere Datensätze vom Typ Adresse "
                         "darauf beziehen. Löschen Sie diese bitte zuerst!"}));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Ort WHERE OrtID = 1")), 1);
  // The two earlier deletes still count; the refused one takes no row away.
  EXPECT_EQ(form.ListModel().rowCount(), rows - 2);
  EXPECT_EQ(Selected(), QStringLiteral("Berlin"));
  EXPECT_EQ(form.ActiveItem, 1);
}

TEST_F(TOrtFormTest, NewTownIsShownAloneAsAFilterAndAnEditRefreshesItsRow)
{
  TOrtForm& form = Open();
  Select(5);
  {
    // Triggering the action does not return until the modal editor closes, so the code that fills
    // and confirms it must be registered first. The block ends the driver's life before the next
    // one is made.
    TModalDriver driver([](TOrtDatenForm* editor) {
      Set(*editor, {{"OrtEdit", "Linz"}, {"BezirkIDComboBox", 5}, {"BundeslandIDComboBox", 0}});
      editor->OKButtonClick();
    });
    form.NeuaufnahmeAction->trigger();
    ASSERT_TRUE(driver.Shown());
  }
  const int linz = ExecSQL(QStringLiteral("SELECT OrtID FROM Ort WHERE Ort = 'Linz'"));
  ASSERT_GT(linz, 0);
  // After saving, the browser narrows itself to the new town by setting its own clause, which is
  // why Rows holds a single entry and the background is the filtered one.
  EXPECT_EQ(form.ListQuerySQLWhere, QStringLiteral(" WHERE OrtID = %1").arg(linz));
  EXPECT_EQ(Rows(), QStringList({"Linz (Österreich)"}));
  EXPECT_EQ(form.ActiveItem, linz);
  EXPECT_EQ(form.DetailText(QStringLiteral("Bezirk")), QStringLiteral("Österreich Ost"));
  EXPECT_EQ(form.ListView->palette().color(QPalette::Base), TnoxControlLook::FilteredBackground());
  // the history holds the new town's list
  THistoryFilters& history = form.FormFilterManager().HistoryFilters();
  ASSERT_EQ(history.Count(), 1);
  EXPECT_TRUE(history.Current()->SQL().contains(QStringLiteral("WHERE OrtID = %1").arg(linz)));
  // The history entry also carries the key of the new town, not just its SQL.
  EXPECT_EQ(history.Current()->fId, linz);

  {
    TModalDriver driver([](TOrtDatenForm* editor) {
      // The population is typed without separators and shown with them: "210000" becomes
      // "210.000".
      Set(*editor, {{"OrtEdit", "Linz an der Donau"}, {"EinwohnerEdit", "210000"}});
      editor->OKButtonClick();
    });
    form.BearbeitenAction->trigger();
    ASSERT_TRUE(driver.Shown());
  }
  EXPECT_EQ(Rows(), QStringList({"Linz an der Donau (Österreich)"}));
  EXPECT_EQ(form.DetailText(QStringLiteral("Einwohner")), QStringLiteral("210.000"));

  // the unfiltered list, read from the cache, has the town under its new name
  form.AuswahlAufhebenAction->trigger();
  // Removing the selection empties the clause, so the list comes from the cache again. The renamed
  // town proves that the edit reached the cache and not only the database.
  EXPECT_TRUE(form.ListQueryIsVirtual());
  EXPECT_TRUE(Rows().contains(QStringLiteral("Linz an der Donau (Österreich)")));
  // an edit of a foreign town keeps its country in the row
  Select(linz);
  {
    TModalDriver driver([](TOrtDatenForm* editor) {
      // State 3 is Bayern, but Linz lies in a district of Österreich, so its second column must
      // not change to the state.
      Set(*editor, {{"BundeslandIDComboBox", 3}});
      editor->OKButtonClick();
    });
    form.BearbeitenAction->trigger();
  }
  EXPECT_TRUE(Rows().contains(QStringLiteral("Linz an der Donau (Österreich)")));
  EXPECT_EQ(Selected(), QStringLiteral("Linz an der Donau"));
}

TEST_F(TOrtFormTest, TheInfoPanelsAreToldTheTown)
{
  // Created before the window, so that it is there to be told about each selection made below.
  TPostItList panels(Session(), nullptr, TPostItKinds{});
  TOrtForm& form = Open();
  Select(8);
  EXPECT_EQ(panels.OrtID(), 8);
  EXPECT_EQ(panels.VerleihlandID(), 2);
  form.ListView->setFocus();
  // A real key press checks that moving through the list by keyboard informs the panels as well,
  // not just Select.
  QTest::keyClick(form.ListView, Qt::Key_Down);
  EXPECT_EQ(panels.OrtID(), 2); // Hamburg follows Graz
  EXPECT_EQ(panels.VerleihlandID(), 1);
  // The timer does not belong to panels, so it is stopped by hand to keep a pending timeout from
  // firing after this test.
  PostItTimer()->stop();
}

TEST_F(TOrtFormTest, HistoryIsCopiedForProductAdministratorsOnly)
{
  {
    TOrtForm& form = Open();
    EXPECT_FALSE(form.HistoryMenu->isVisible());
    EXPECT_FALSE(form.ScriptButton()->isVisible());
  }
  // The reference from the block above is dead from here on. The role is changed before a new
  // window is opened, so the test covers the role at opening and not a change under an open
  // window.
  delete fForm.data();
  Session().SetUserIsZRAdmin(true);
  TOrtForm& form = Open();
  EXPECT_TRUE(form.HistoryMenu->isVisible());
  EXPECT_TRUE(form.ScriptButton()->isVisible());
  // Emptied first, so that the text found later can only come from the copy action.
  QGuiApplication::clipboard()->clear();
  Select(6);
  form.HistoryMenu->trigger();
  EXPECT_EQ(Recorder->Messages, QStringList({"Daten wurden in die Zwischenablage kopiert"}));
  const QString text = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(text.startsWith(QString(27, QLatin1Char('-')) + QStringLiteral("\r\nTabelle Ort:\r\n\r\n")))
      << text.toStdString();
  // the demo brought Regensburg's population up to date after it was entered
  EXPECT_TRUE(text.contains(QStringLiteral("einwohner: 157000 (155000)"))) << text.toStdString();
  // One timestamp means one recorded change in the copied text.
  EXPECT_EQ(text.count(QStringLiteral("Timestamp: ")), 1);
}

TEST_F(TOrtFormTest, BrowserPicture)
{
  // the categories show on top of the details, as the program installs their frame
  noxDisplayServices().KategorieFrame = [](QWidget* parent) { return new TKategorieDisplayFrame(parent); };
  // The frame factory is global, so it is reset on every way out, including a failed ASSERT, and
  // later tests do not inherit it.
  const auto resetFrame = qScopeGuard([] { ResetDisplayServices(); });
  // Made before the window is opened and Wien is selected, so the category frame has an entry to
  // show.
  const int kategorie = ExecSQL(QStringLiteral(
      "INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES ('Festivalstadt', 2) RETURNING KategorieID"));
  ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (?, 7)"),
                 {kategorie});
  TOrtForm& form = Open();
  form.resize(900, 560);
  Select(7);
  // Lets pending layout and paint events run, so the grab shows the window at its new size with
  // the details of Wien.
  QApplication::processEvents();
  const QImage picture = form.grab().toImage();
  KeepScreenshot(picture, QStringLiteral("towns-browser.png"));
  ExpectSeen(form.ListView, picture);
  for (const char* field : {"Ort", "Bezirk", "Filmlager", "FilmlagerTel", "Verleihland", "AnzahlTheater"})
    EXPECT_FALSE(form.DetailText(QString::fromLatin1(field)).isEmpty()) << field;
  EXPECT_EQ(form.DetailText(QStringLiteral("Einwohner")), QStringLiteral("1.982.000"));
  EXPECT_EQ(form.DetailText(QStringLiteral("Filmlager")), QStringLiteral("Digitallager Wien"));
  // Stops the test here, since the next lines read through this pointer.
  ASSERT_NE(form.ActiveKategorieDisplayFrame, nullptr);
  // The group is that of the category inserted above and the assignment is the selected town,
  // which shows that the frame was pointed at both.
  EXPECT_EQ(form.ActiveKategorieDisplayFrame->property("KategoriengruppeID").toInt(), 2);
  EXPECT_EQ(form.ActiveKategorieDisplayFrame->property("ZuordnungID").toInt(), 7);
}

} // namespace
