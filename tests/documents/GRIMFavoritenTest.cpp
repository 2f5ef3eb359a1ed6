// The favourites window: the stored text of the favourite ids, the list kept once per definition and
// per database with deleted definitions dropped, what closing stores (the favourites always, the
// window's place only with window data saved), a favourite run with its preview and with the preview
// declined, the filter page that shows, applies and resets the active list window's saved filters,
// and what the window's picture shows.

#include "documents/designer/GRIMFavoritenFormUnit.h"
#include "documents/designer/PreviewFormUnit.h"
#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayForm.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/ModalDriver.h"
#include "support/ScreenCheck.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/UrlCatcher.h"

#include "ui_GRIMFavoritenForm.h"
#include "ui_PreviewForm.h"

#include <QtCore/QFile>
#include <QtCore/QScopeGuard>
#include <QtCore/QSettings>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <memory>

namespace {

// Drives the favourites window against a test database and the program settings. The conversion
// between ids and stored text is checked first, without the fixture. The other tests insert
// definitions, act on the form's own methods and widgets, and then read the settings or build a
// second form to see what survived closing. Settings, session, engine steps and the registered
// filter list outlive a single form, so the fixture clears the settings first and tests that
// replace engine steps put them back.
TEST(GRIMFavoritenText, IdsAreStoredInListOrderWithAFinalZero)
{
  // The order given is kept, not sorted by number, and the closing 0 is written even for an empty
  // list.
  EXPECT_EQ(TGRIMFavoritenForm::FavoritenText({12, 7}), QStringLiteral("12,7,0"));
  EXPECT_EQ(TGRIMFavoritenForm::FavoritenText({}), QStringLiteral("0"));
  struct TCase
  {
    const char* Text;
    QList<int> IDs;
  };
  const TCase cases[] = {
      {"12,7,0", {12, 7}},
      {"0", {}},
      {"", {}},
      // a damaged value reaches no statement: only whole numbers above 0, each once
      {"5,abc,,-3,5, 8 ,1;DROP TABLE RADOQuery", {5, 8}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    // In the damaged text 5 is kept, "abc", the empty piece and -3 are dropped, the second 5 is a
    // duplicate and " 8 " still counts as 8. "1;DROP TABLE RADOQuery" is no number as a whole, so
    // not even its 1 survives.
    EXPECT_EQ(TGRIMFavoritenForm::FavoritenIDs(QString::fromLatin1(c.Text)), c.IDs);
  }
}

// A list window with saved filters, as the favourites' filter page serves them.
class TFilterListe : public TnoxDisplayForm
{
public:
  // The tests reach for the filter slots and the action FilterLaden10Menu straight after
  // construction, so the menus have to be set up here.
  TFilterListe()
  {
    setObjectName(QStringLiteral("FavoritenFilterListe"));
    InitBasisForm();
    InitFilterMenus(QStringLiteral("FavoritenFilterListe.xml"));
  }

protected:
  void FillListItem(TnoxListItem&, const QSqlQuery&) override {}
  TFilterForm* CreateFilterForm() override { return nullptr; }
};

class TGRIMFavoritenTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The name becomes part of the settings key, as in "Favoriten/Kino/RADO", so it has to be
    // fixed before a form is built.
    Session().SetDatenbankname(QStringLiteral("Kino"));
    // what earlier tests of the same process stored is no start of this one
    QSettings settings = ProgramSettings();
    // Removing a group name deletes every key below it, here the lists of all databases.
    settings.remove(QStringLiteral("Favoriten"));
    // A leftover RADOFavoritenForm_Show would otherwise change what SollSichtbarSein answers.
    settings.remove(QStringLiteral("Forms"));
    Recorder = std::make_unique<TFormServicesRecorder>();
    fFolder = ExecSQL(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) VALUES (0, "
                                     "'Favoritentest') RETURNING RADOFolderID"));
  }
  void TearDown() override
  {
    Recorder.reset();
    TDatabaseTest::TearDown();
  }

  // Inserts a definition into the test's folder and returns its id. The text in columns goes into
  // the statement unescaped as a SET list, so pass only SQL literals written in the test.
  int Definition(const QString& name, const QString& columns = QString()) const
  {
    const int id = ExecSQL(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID) "
                                          "VALUES (?, ?, 0) RETURNING RADOQueryID"),
                           {name, fFolder});
    // Without columns the statement would read "SET WHERE", which is invalid SQL.
    if (!columns.isEmpty())
      ExecSQLCommand(QStringLiteral("UPDATE RADOQuery SET ") + columns + QStringLiteral(" WHERE RADOQueryID = ?"),
                     {id});
    return id;
  }
  // Reads the names from the list widget itself, so comparisons cover the displayed order as well
  // as the content.
  static QStringList Namen(const TGRIMFavoritenForm& form)
  {
    QStringList names;
    for (int row = 0; row < form.Form().RADOListBox->count(); ++row)
      names << form.Form().RADOListBox->item(row)->text();
    return names;
  }
  // A missing key gives an invalid QVariant, which reads as an empty string or as 0. Where absence
  // itself matters, the tests ask contains() instead.
  static QVariant Gespeichert(const QString& key) { return ProgramSettings().value(key); }

  std::unique_ptr<TFormServicesRecorder> Recorder;
  int fFolder = 0;
};

TEST_F(TGRIMFavoritenTest, FavouritesAreKeptOncePerDatabaseAndDeletedDefinitionsDropOut)
{
  // Created in the order B, A, C and added below as B, C, A, so neither order matches the
  // alphabetical one the window has to show.
  const int b = Definition(QStringLiteral("B-Liste"));
  const int a = Definition(QStringLiteral("A-Liste"));
  const int c = Definition(QStringLiteral("C-Liste"));
  {
    TGRIMFavoritenForm form;
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Favoriten"));
    EXPECT_TRUE(Namen(form).isEmpty());
    form.Add(b);
    form.Add(c);
    form.Add(a);
    form.Add(b);
    form.Add(999999); // no such definition
    EXPECT_EQ(Namen(form), (QStringList{"A-Liste", "B-Liste", "C-Liste"}));
    // Closing is the step that stores. This form was never shown, which is why the Show value
    // below is 0.
    form.close();
  }
  // The stored order is the displayed one: were b, a and c the ids 1, 2 and 3, the text would be
  // "2,1,3,0".
  EXPECT_EQ(Gespeichert(QStringLiteral("Favoriten/Kino/RADO")).toString(),
            QStringLiteral("%1,%2,%3,0").arg(a).arg(b).arg(c));
  EXPECT_EQ(Gespeichert(QStringLiteral("Forms/RADOFavoritenForm_Show")).toInt(), 0);

  // another database has its own list
  Session().SetDatenbankname(QStringLiteral("Archiv"));
  {
    TGRIMFavoritenForm form;
    EXPECT_TRUE(Namen(form).isEmpty());
    form.Add(c);
    // Showing the window before closing it is what turns the stored Show value into 1.
    form.show();
    form.close();
  }
  EXPECT_EQ(Gespeichert(QStringLiteral("Favoriten/Archiv/RADO")).toString(), QStringLiteral("%1,0").arg(c));
  EXPECT_EQ(Gespeichert(QStringLiteral("Forms/RADOFavoritenForm_Show")).toInt(), 1);

  // a definition deleted meanwhile is left out without a word
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOQueryID = ?"), {b});
  Session().SetDatenbankname(QStringLiteral("Kino"));
  {
    TGRIMFavoritenForm form;
    // The 1 was stored while "Archiv" was the database: the favourites are kept per database, the
    // visibility is shared by all of them.
    EXPECT_TRUE(form.SollSichtbarSein());
    // The stored text still holds the id of B-Liste. It drops out on loading because its row is
    // gone.
    EXPECT_EQ(Namen(form), (QStringList{"A-Liste", "C-Liste"}));
    // "Löschen" on the RADO page removes the chosen favourite
    form.Form().RADOListBox->setCurrentRow(0);
    form.LoeschenButtonClick();
    // C-Liste has moved up to row 0, so the same row is chosen again.
    form.Form().RADOListBox->setCurrentRow(0);
    form.LoeschenButtonClick();
    EXPECT_TRUE(Namen(form).isEmpty());
    form.close();
  }
  // An emptied list overwrites the old text with "0"; otherwise the removed favourites would
  // return at the next start.
  EXPECT_EQ(Gespeichert(QStringLiteral("Favoriten/Kino/RADO")).toString(), QStringLiteral("0"));
  {
    TGRIMFavoritenForm form;
    EXPECT_TRUE(Namen(form).isEmpty());
    // The previous form was closed without being shown, which set the visibility back to 0.
    EXPECT_FALSE(form.SollSichtbarSein());
  }
  EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(u'|').toStdString();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(u'|').toStdString();
}

TEST_F(TGRIMFavoritenTest, WithoutSavingWindowDataTheFavouritesAreKeptButNotTheWindowsPlace)
{
  const int a = Definition(QStringLiteral("A-Liste"));
  const int b = Definition(QStringLiteral("B-Liste"));
  Session().FormdatenSpeichern = false;
  {
    TGRIMFavoritenForm form;
    form.Add(b);
    form.Add(a);
    // Shown and moved, the window has a place that could be stored; without this the missing keys
    // below would prove nothing.
    form.show();
    form.move(40, 50);
    form.close();
  }
  EXPECT_EQ(Gespeichert(QStringLiteral("Favoriten/Kino/RADO")).toString(), QStringLiteral("%1,%2,0").arg(a).arg(b));
  EXPECT_FALSE(ProgramSettings().contains(QStringLiteral("Forms/RADOFavoritenForm_Show")));
  EXPECT_FALSE(ProgramSettings().contains(QStringLiteral("Forms/RADOFavoritenForm_Left")));
  // the next start lists them; a favourite removed is gone there too
  {
    TGRIMFavoritenForm form;
    EXPECT_EQ(Namen(form), (QStringList{"A-Liste", "B-Liste"}));
    // With no Show value stored the window stays hidden, although it has favourites.
    EXPECT_FALSE(form.SollSichtbarSein());
    form.Form().RADOListBox->setCurrentRow(0);
    form.LoeschenButtonClick();
    form.close();
  }
  TGRIMFavoritenForm form;
  EXPECT_EQ(Namen(form), QStringList{QStringLiteral("B-Liste")});
}

TEST_F(TGRIMFavoritenTest, ADoubleClickRunsTheFavouriteWithItsPreview)
{
  const int id = Definition(QStringLiteral("Orte"), QStringLiteral("UseJson = 1, UsePreview = 1, SQLNoContext = "
                                                                   "'SELECT Ort FROM qryOrt WHERE OrtID > 0'"));
  TGRIMData& engine = TGRIMData::Instance();
  // The engine is a singleton, so replaced steps would leak into later tests. The guard also runs
  // when an ASSERT leaves the test early.
  const auto reset = qScopeGuard([&engine] {
    engine.Steps = TGRIMSteps();
    DeleteFolderTree(GetUserDataFolder());
  });
  int vorschau = 0;
  int zeilen = 0;
  // Returning true accepts the preview, so the run goes on to the export.
  engine.Steps.ExecutePreview = [&](qint64) {
    ++vorschau;
    return true;
  };
  engine.Steps.ExportJson = [&](const QString& file, const QString&) {
    // Counted while the writer runs, when the export query holds the rows of this run.
    zeilen = static_cast<int>(engine.RADOExportQuery().Rows.size());
    QFile out(file);
    // ASSERT returns only from this lambda, and compiles here because the lambda returns void.
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("[]");
  };
  TUrlCatcher desktop(QStringLiteral("file"));
  TGRIMFavoritenForm form;
  form.Add(id);
  form.Form().RADOListBox->setCurrentRow(0);
  // Emitting the signal directly needs no visible window or mouse position, and the run is over
  // when the line returns.
  Q_EMIT form.Form().RADOListBox->itemDoubleClicked(form.Form().RADOListBox->item(0));
  EXPECT_EQ(vorschau, 1);
  EXPECT_EQ(zeilen, ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryOrt WHERE OrtID > 0")));
  EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(u'|').toStdString();
}

TEST_F(TGRIMFavoritenTest, TheFilterPageAppliesAndResetsTheActiveListWindowsSavedFilters)
{
  TGRIMFavoritenForm form;
  QTreeWidget& filter = *form.Form().FilterListView;
  // The form registers its tree when constructed, so it must exist before a list window fills it.
  EXPECT_EQ(TFormFilterManager::FavoritenList(), &filter);
  EXPECT_EQ(filter.topLevelItemCount(), 0);
  auto liste = std::make_unique<TFilterListe>();
  // The name slots compiles only with Qt's keyword macros switched off; for the same reason
  // signals are emitted here with Q_EMIT.
  TFormFilterManager& slots = liste->FormFilterManager();
  slots.MenuFilters().Items(0)->SetCaption(QStringLiteral("Meine Auswahl"));
  slots.FillFavoriten();
  // ASSERT, because the lines below dereference row 9.
  ASSERT_EQ(filter.topLevelItemCount(), 10);
  EXPECT_EQ(filter.topLevelItem(0)->text(0), QStringLiteral("Meine Auswahl"));
  EXPECT_EQ(filter.topLevelItem(0)->text(1), QStringLiteral("Strg + 1"));
  // Rows count from 0 and keys from 1, with 0 as the tenth: row 0 is Ctrl+1, row 8 is Ctrl+9, row
  // 9 is Ctrl+0. The action names count from 1 too, hence FilterLaden10Menu for row 9.
  EXPECT_EQ(filter.topLevelItem(9)->text(1), QStringLiteral("Strg + 0"));

  // a double click on the tenth row is the window's Ctrl+0
  QAction* strg0 = liste->findChild<QAction*>(QStringLiteral("FilterLaden10Menu"));
  ASSERT_NE(strg0, nullptr);
  EXPECT_EQ(strg0->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_0));
  int ausgeloest = 0;
  // The connection has no context object and lasts as long as the action. Resetting liste below
  // ends it while the counter is still alive.
  QObject::connect(strg0, &QAction::triggered, [&ausgeloest] { ++ausgeloest; });
  Q_EMIT filter.itemDoubleClicked(filter.topLevelItem(9), 0);
  EXPECT_EQ(ausgeloest, 1);

  // "Löschen" on the Filter page empties the chosen slot
  form.Form().PageControl->setCurrentWidget(form.Form().FilterPage);
  filter.setCurrentItem(filter.topLevelItem(0));
  form.LoeschenButtonClick();
  EXPECT_EQ(filter.topLevelItem(0)->text(0), QStringLiteral("Filter 1"));
  // The reset must reach the window's own slot as well as the row; the caption falls back to the
  // slot's number counted from 1.
  EXPECT_EQ(slots.MenuFilters().Items(0)->Caption(), QStringLiteral("Filter 1"));

  // once the window is gone its slots are no longer reached
  liste.reset();
  EXPECT_EQ(TFormFilterManager::FavoritenManager(), nullptr);
  // Both calls now find no manager and have to return without touching the destroyed window;
  // getting past them is the check.
  form.FilterAnwenden(9);
  form.LoeschenButtonClick();
}

// "Abbruch" in the preview of a favourite's run is the user's choice: nothing is written and nothing
// is said.
TEST_F(TGRIMFavoritenTest, ADeclinedPreviewEndsTheFavouritesRunWithoutOutputOrMessage)
{
  const int id = Definition(QStringLiteral("Orte"), QStringLiteral("UseJson = 1, UsePreview = 1, SQLNoContext = "
                                                                   "'SELECT Ort FROM qryOrt WHERE OrtID > 0'"));
  TGRIMData& engine = TGRIMData::Instance();
  const auto reset = qScopeGuard([&engine] {
    engine.Steps = TGRIMSteps();
    DeleteFolderTree(GetUserDataFolder());
  });
  // This test runs the real preview dialog, where the double-click test above puts a lambda in its
  // place.
  InstallPreviewForm();
  int geschrieben = 0;
  engine.Steps.ExportJson = [&geschrieben](const QString&, const QString&) { ++geschrieben; };
  TUrlCatcher desktop(QStringLiteral("file"));
  TGRIMFavoritenForm form;
  form.Add(id);
  form.show();
  form.Form().RADOListBox->setCurrentRow(0);
  // -1 tells a dialog that never appeared from a preview with 0 rows.
  int gezeigt = -1;
  // The driver must stand before the double click, because that call blocks in the modal dialog
  // until the button is pressed.
  TModalDriver abbruch([&gezeigt](TPreviewForm* vorschau) {
    gezeigt = vorschau->Model()->rowCount();
    vorschau->Controls().AbbruchButton->click();
  });
  Q_EMIT form.Form().RADOListBox->itemDoubleClicked(form.Form().RADOListBox->item(0));
  EXPECT_TRUE(abbruch.Shown());
  // The preview had loaded the full result, so the run ended at the user's choice and not earlier
  // for lack of data.
  EXPECT_EQ(gezeigt, ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryOrt WHERE OrtID > 0")));
  EXPECT_EQ(geschrieben, 0);
  EXPECT_TRUE(desktop.Opened.isEmpty());
  EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(u'|').toStdString();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(u'|').toStdString();
}

// What a person sees of the window: on the page "RADO" the favourites by name, on the page "Filter"
// the list window's saved filters with their keys.
TEST_F(TGRIMFavoritenTest, ScreenshotShowsTheFavouritesAndTheSavedFilters)
{
  TGRIMFavoritenForm form;
  form.Add(Definition(QStringLiteral("Kinos mit Ort (Excel)")));
  form.Add(Definition(QStringLiteral("Besucher je Film")));
  // Kept alive to the end of the test, since the rows on the filter page belong to this window's
  // slots.
  auto liste = std::make_unique<TFilterListe>();
  liste->FormFilterManager().MenuFilters().Items(0)->SetCaption(QStringLiteral("Meine Auswahl"));
  liste->FormFilterManager().FillFavoriten();
  form.show();
  TPictures pictures;
  QImage picture = pictures.Take(form, QStringLiteral("RADOFavoritenForm.png"));
  KeepScreenshot(picture, QStringLiteral("RADOFavoritenForm.png"));
  EXPECT_TRUE(HasMoreThanOneColour(picture));
  QListWidget& favoriten = *form.Form().RADOListBox;
  ExpectSeen(&favoriten, picture);
  EXPECT_EQ(Namen(form), (QStringList{"Besucher je Film", "Kinos mit Ort (Excel)"}));
  for (int row = 0; row < favoriten.count(); ++row) {
    SCOPED_TRACE(favoriten.item(row)->text().toStdString());
    const QRect zeile = favoriten.visualItemRect(favoriten.item(row));
    EXPECT_TRUE(favoriten.viewport()->rect().contains(zeile));
    // A row narrower than its text would show the name cut off.
    EXPECT_GE(zeile.width(), QFontMetrics(favoriten.font()).horizontalAdvance(favoriten.item(row)->text()));
  }

  form.Form().PageControl->setCurrentWidget(form.Form().FilterPage);
  picture = pictures.Take(form, QStringLiteral("RADOFavoritenForm_Filter.png"));
  KeepScreenshot(picture, QStringLiteral("RADOFavoritenForm_Filter.png"));
  QTreeWidget& filter = *form.Form().FilterListView;
  ExpectSeen(&filter, picture);
  ASSERT_EQ(filter.topLevelItemCount(), 10);
  // all ten rows stand in sight whole: the caption and its key
  for (int row = 0; row < filter.topLevelItemCount(); ++row) {
    QTreeWidgetItem* item = filter.topLevelItem(row);
    SCOPED_TRACE(item->text(0).toStdString());
    for (int column = 0; column < 2; ++column) {
      // visualItemRect covers the whole row, so it is cut down to the column: with a row from 0 to
      // 199 and a second column starting at 120 and 80 wide, the cell is 120 to 199.
      const QRect zelle = filter.visualItemRect(item).intersected(
          QRect(filter.header()->sectionViewportPosition(column), 0, filter.header()->sectionSize(column),
                filter.viewport()->height()));
      EXPECT_TRUE(filter.viewport()->rect().contains(zelle));
      EXPECT_GE(zelle.width(), QFontMetrics(filter.font()).horizontalAdvance(item->text(column))) << column;
    }
  }
  EXPECT_EQ(filter.topLevelItem(0)->text(0), QStringLiteral("Meine Auswahl"));
  EXPECT_EQ(filter.topLevelItem(0)->text(1), QStringLiteral("Strg + 1"));
  // A slot nobody named shows its default caption, counted from 1.
  EXPECT_EQ(filter.topLevelItem(1)->text(0), QStringLiteral("Filter 2"));
}

} // namespace
