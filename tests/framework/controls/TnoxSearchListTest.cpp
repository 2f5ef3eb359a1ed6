// The search list against rows "name ¦ town ¦ street" read from the test's own table: per-column
// search with the separator and the anchor, hits and their navigation, OK and cancel, the
// related record's dialog through F3/F4, validation.

#include "framework/controls/TnoxSearchList.h"
#include "framework/controls/ControlTestWindow.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

namespace {

// Runs the search list against seven rows whose keys are their positions counted from 1, so key 6
// is kRows.at(5). SetUp creates the table, sets the SQL and fills the list, and each test then
// types into the search fields or sets a key. Tests of the search mode enter it through
// StartSearching, which shows the window and clicks the search button, and then check how a key
// press ends the mode. The expected keys depend on the order and the wording of these rows.
const QStringList kRows = {QStringLiteral("Apollo ¦ Berlin ¦ Hauptstr. 1"),
                           QStringLiteral("Kino am Zoo ¦ Berlin ¦ Hardenbergstr. 29"),
                           QStringLiteral("Zoo-Palast ¦ Hamburg ¦ Apostelweg 3"),
                           QStringLiteral("Capitol ¦ Apolda ¦ Markt 1"),
                           QStringLiteral("Lichtspiele Kino Berlin ¦ Potsdam ¦ Allee 2"),
                           QStringLiteral("Kinoberlin ¦ Köln ¦ Ring 5"),
                           QStringLiteral("Ufa-Apollo ¦ Dresden ¦ Weg 1")};

class TnoxSearchListTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    // The base class goes first, as CreateListe needs the database it provides.
    TDatabaseTest::SetUp();
    CreateListe(kRows);
    fList->setObjectName(QStringLiteral("TheaterSearchList"));
    fList->SetHeaders({QStringLiteral("Theater"), QStringLiteral("Ort"), QStringLiteral("Straße")});
    fList->SetListSQL(ListeSQL());
    fList->FillList();
  }

  // Keys of the hits, walking them from the first with ">".
  QList<int> Hits()
  {
    QList<int> keys;
    // Reads the key before stepping on. NextHit wraps, so after as many steps as there are hits
    // the list is back at the hit it started from; without hits the result is empty.
    for (int i = 0; i < fList->HitCount(); ++i) {
      keys << fList->ItemKey();
      fList->NextHit();
    }
    return keys;
  }

  void Type(int column, const QString& text)
  {
    // Cleared first so that a second call replaces the pattern instead of extending it; an empty
    // text just empties the field.
    fList->SearchField(column)->clear();
    QTest::keyClicks(fList->SearchField(column), text);
  }

  void StartSearching()
  {
    fWindow.ShowActive();
    QTest::mouseClick(fList->SearchButton(), Qt::LeftButton);
    // A failed ASSERT leaves only this helper, not the calling test, which then runs on and may
    // report further failures.
    ASSERT_TRUE(fList->Searching());
    ASSERT_TRUE(fList->SearchField(0)->hasFocus());
  }

  TControlTestWindow fWindow;
  TnoxSearchList* fList = fWindow.Add(new TnoxSearchList);
};

// One search: the UTF-8 text typed into each column's field, and the keys expected as hits in list
// order.
struct TSearchCase
{
  const char* Field1;
  const char* Field2;
  const char* Field3;
  QList<int> Hits;
};

class TnoxSearchListPatternTest : public TnoxSearchListTest, public ::testing::WithParamInterface<TSearchCase>
{};

TEST_P(TnoxSearchListPatternTest, EachFieldSearchesItsOwnColumn)
{
  Type(0, QString::fromUtf8(GetParam().Field1));
  Type(1, QString::fromUtf8(GetParam().Field2));
  Type(2, QString::fromUtf8(GetParam().Field3));
  EXPECT_EQ(Hits(), GetParam().Hits);
}

// The rows are chosen so that a search over the whole text would give other hits. "apo" must skip
// key 3 (Apostelweg) and key 4 (Apolda), where it occurs only in the street or the town. "kino
// berlin" must skip key 2, which has Berlin as its town but not in its name.
INSTANTIATE_TEST_SUITE_P(Table, TnoxSearchListPatternTest,
                         ::testing::Values(TSearchCase{"apo", "", "", {1, 7}},         // anywhere in the name, any case
                                           TSearchCase{"^apo", "", "", {1}},           // anchored at the name's start
                                           TSearchCase{"kino berlin", "", "", {5, 6}}, // parts in order, in the name
                                           TSearchCase{"", "berlin", "", {1, 2}},      // the town only
                                           TSearchCase{"", "", "str", {1, 2}},         // the street only
                                           TSearchCase{"apo%", "", "", {1, 7}},        // a trailing "%" is harmless
                                           TSearchCase{
                                               "%", "%", "", {1, 2, 3, 4, 5, 6, 7}}, // "%" alone is an empty field
                                           TSearchCase{"", "", "", {1, 2, 3, 4, 5, 6, 7}}));

TEST_F(TnoxSearchListTest, NoHitsSelectNothingAndShowTheTotal)
{
  Type(0, QStringLiteral("xyz"));
  EXPECT_EQ(fList->ItemKey(), -1);
  EXPECT_EQ(fList->ItemIndex(), -1);
  // Without a hit the label gives the number of rows, 7, instead of a position such as "1/3".
  EXPECT_EQ(fList->PositionLabel()->text(), QStringLiteral("7"));
  EXPECT_TRUE(fList->ItemValue().isEmpty());
}

TEST_F(TnoxSearchListTest, HitNavigationWrapsBothWays)
{
  // "kino" hits the keys 2, 5 and 6. Each label is read before the step, so the four steps end on
  // 2/3; two steps back then pass 1/3 and wrap to 3/3, which is key 6.
  Type(0, QStringLiteral("kino"));
  QStringList labels;
  for (int i = 0; i < 4; ++i) {
    labels << fList->PositionLabel()->text();
    fList->NextHit();
  }
  EXPECT_EQ(labels, (QStringList{"1/3", "2/3", "3/3", "1/3"}));
  fList->PreviousHit();
  fList->PreviousHit();
  EXPECT_EQ(fList->PositionLabel()->text(), QStringLiteral("3/3"));
  EXPECT_EQ(fList->ItemKey(), 6);
}

TEST_F(TnoxSearchListTest, KeysWhileSearchingNavigateConfirmAndCancel)
{
  // The key that Escape has to bring back after the search has moved the selection to 2 and then
  // 5.
  fList->SetItemKey(3);
  StartSearching();
  int confirmed = 0;
  fList->OnOK = [&](QObject*) { ++confirmed; };
  QTest::keyClicks(fList->SearchField(0), QStringLiteral("kino"));
  EXPECT_EQ(fList->ItemKey(), 2);
  QTest::keyClick(fList->SearchField(0), Qt::Key_Down, Qt::ControlModifier);
  EXPECT_EQ(fList->ItemKey(), 5);
  QTest::keyClick(fList->SearchField(0), Qt::Key_Escape);
  EXPECT_FALSE(fList->Searching());
  EXPECT_EQ(fList->ItemKey(), 3);
  EXPECT_EQ(confirmed, 0);
  EXPECT_TRUE(fWindow.Other()->hasFocus());

  StartSearching();
  // "ln" occurs only in the town Köln, so key 6 is the single hit that Return confirms.
  QTest::keyClicks(fList->SearchField(1), QStringLiteral("ln"));
  QTest::keyClick(fList->SearchField(1), Qt::Key_Return);
  EXPECT_FALSE(fList->Searching());
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(fList->ItemKey(), 6);
  EXPECT_EQ(fList->DisplayField()->text(), kRows.at(5));
  EXPECT_TRUE(fList->DisplayField()->isVisible());
  EXPECT_FALSE(fList->List()->isVisible());
}

TEST_F(TnoxSearchListTest, UpAndDownInASearchFieldMoveTheListSelection)
{
  StartSearching();
  QTest::keyClicks(fList->SearchField(0), QStringLiteral("apollo"));
  EXPECT_EQ(fList->ItemIndex(), 0);
  // Without Ctrl the key moves to the next row, not the next hit: key 2 follows, although the next
  // hit for "apollo" would be key 7.
  QTest::keyClick(fList->SearchField(0), Qt::Key_Down);
  EXPECT_TRUE(fList->List()->hasFocus());
  EXPECT_EQ(fList->ItemIndex(), 1);
  EXPECT_EQ(fList->ItemKey(), 2);
}

TEST_F(TnoxSearchListTest, F3AndF4OpenTheRelatedRecordThroughTheEvents)
{
  fList->SetShowNew(true);
  fList->SetNewForm(dfTheater);
  fList->SetNewFormCaption(QStringLiteral("Theater"));
  // The last parameter is the dialog's result, left unchanged here. If the handler were never
  // called, its checks would be skipped, but the new text expected below would be missing too.
  fList->OnEdit = [&](QObject* sender, noxDatenForm form, int& id, bool newFlag, const QString& caption, int&) {
    EXPECT_EQ(sender, fList);
    EXPECT_EQ(form, dfTheater);
    EXPECT_FALSE(newFlag);
    EXPECT_EQ(caption, QStringLiteral("Theater"));
    EXPECT_EQ(id, 4);
    // cancelled, but the record was changed: the list is read again
    ExecSQLCommand(QStringLiteral("UPDATE Liste SET Bezeichnung = 'Capitol 2 ¦ Apolda ¦ Markt 1' WHERE ID = 4"));
  };
  // A new record starts with id -1. The handler returns the key it inserted and sets the result to
  // 1, after which the list is reloaded and selects key 8.
  fList->OnNew = [&](QObject*, noxDatenForm, int& id, bool newFlag, const QString&, int& result) {
    EXPECT_TRUE(newFlag);
    EXPECT_EQ(id, -1);
    ExecSQLCommand(QStringLiteral("INSERT INTO Liste VALUES (8, 'Neues Kino ¦ Bonn ¦ Weg 8', 8)"));
    id = 8;
    result = 1;
  };
  StartSearching();
  QTest::keyClicks(fList->SearchField(0), QStringLiteral("capitol"));
  QTest::keyClick(fList->SearchField(0), Qt::Key_F4);
  EXPECT_FALSE(fList->Searching());
  EXPECT_EQ(fList->ItemKey(), 4);
  EXPECT_EQ(fList->ItemValue(), QStringLiteral("Capitol 2 ¦ Apolda ¦ Markt 1"));

  StartSearching();
  QTest::keyClick(fList->SearchField(0), Qt::Key_F3);
  EXPECT_FALSE(fList->Searching());
  EXPECT_EQ(fList->ItemKey(), 8);
  EXPECT_EQ(fList->ItemCount(), 8);
}

TEST_F(TnoxSearchListTest, NewWithoutHandlerEndsAsCancel)
{
  fList->SetShowNew(true);
  fList->SetItemKey(2);
  StartSearching();
  QTest::keyClicks(fList->SearchField(0), QStringLiteral("ufa"));
  // "ufa" has moved the selection to key 7; with no OnNew set, F3 ends the search and brings back
  // key 2.
  QTest::keyClick(fList->SearchField(0), Qt::Key_F3);
  EXPECT_FALSE(fList->Searching());
  EXPECT_EQ(fList->ItemKey(), 2);
}

TEST_F(TnoxSearchListTest, MandatoryAndNoSelectionEntryExcludeEachOther)
{
  fList->SetShowNoSelection(true);
  fList->SetMandatory(true);
  // The setter called last wins: each one switches the other property off.
  EXPECT_FALSE(fList->ShowNoSelection());
  fList->SetShowNoSelection(true);
  EXPECT_FALSE(fList->Mandatory());
}

TEST_F(TnoxSearchListTest, ValidationBySearchModeSelectionAndVisibility)
{
  fList->SetMandatory(true);
  Type(0, QStringLiteral("xyz"));
  EXPECT_FALSE(fList->IsValid());
  EXPECT_EQ(fList->ErrorText(), QStringLiteral("keine gültige Auswahl"));
  fList->SetItemKey(1);
  EXPECT_TRUE(fList->IsValid());
  // An open search counts as no valid choice even though key 1 is selected, whereas a hidden list
  // passes whatever its state.
  fList->SetSearching(true);
  EXPECT_FALSE(fList->IsValid());
  fList->hide();
  EXPECT_TRUE(fList->IsValid());
}

TEST_F(TnoxSearchListTest, NoSelectionEntryAndKeyZeroRowsStandFirst)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO Liste VALUES (0, '(ohne) ¦ - ¦ -', 99)"));
  fList->SetShowNoSelection(true);
  fList->FillList();
  // Seven rows plus the one with key 0; the no-selection entry isn't counted, yet it takes index 0
  // and pushes key 0 to index 1.
  EXPECT_EQ(fList->ItemCount(), 8);
  fList->SetItemIndex(0);
  EXPECT_EQ(fList->ItemKey(), -1);
  // Expects Validate to return true: a list that isn't mandatory accepts the no-selection entry.
  EXPECT_FALSE(fList->Validate(false) == false);
  fList->SetItemIndex(1);
  EXPECT_EQ(fList->ItemKey(), 0);
  EXPECT_EQ(fList->ItemValue(), QStringLiteral("(ohne) ¦ - ¦ -"));
}

TEST_F(TnoxSearchListTest, CopyItemsFromAnotherListAndReset)
{
  TnoxSearchList copy;
  // The copy has no SQL of its own, so its rows and their keys can only come from the other list.
  copy.CopyItemsFrom(*fList);
  EXPECT_EQ(copy.ItemCount(), 7);
  copy.SetItemKey(7);
  EXPECT_EQ(copy.ItemValue(), kRows.at(6));
  copy.Reset();
  EXPECT_FALSE(copy.Searching());
  EXPECT_TRUE(copy.SearchField(0)->text().isEmpty());
}

TEST_F(TnoxSearchListTest, HeadersAndLayout)
{
  EXPECT_EQ(fList->HeaderLabel(1)->text(), QStringLiteral("Ort"));
  TnoxSearchList alone;
  alone.show();
  // Resized after show(), since a hidden widget gets its resize event only once it is shown. Of
  // the height of 200, the list leaves 35 pixels above and 17 below.
  alone.resize(300, 200);
  EXPECT_EQ(alone.List()->geometry(), QRect(0, 35, 300, 148));
  EXPECT_EQ(alone.SearchField(2)->width(), 134);
  fList->SetReadOnly(true);
  // isVisible() is true only when the parent window is shown as well, so the window has to be up
  // before the check.
  fWindow.ShowActive();
  EXPECT_TRUE(fList->DisplayField()->isVisible());
  EXPECT_FALSE(fList->SearchButton()->isVisible());
}

} // namespace
