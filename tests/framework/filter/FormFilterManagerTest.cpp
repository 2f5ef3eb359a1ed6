// The filter store of a list window: history rules, the ten slots, and the XML filter file with a
// round trip, line breaks and a damaged file.

#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTreeWidget>

namespace {

// Builds an entry for the stores, which take over its ownership. SQL comes first here, while the
// constructor wants the caption first. The default extid of -1 differs from the 0 that an empty
// slot carries.
std::unique_ptr<TMenuFilter> Filter(const QString& sql, const QString& caption = QString(), int id = 0, int extid = -1)
{
  return std::make_unique<TMenuFilter>(caption, sql, nullptr, nullptr, id, extid, false);
}

// Lists the SQL texts from the oldest entry to the newest, so that a test can compare content and
// order in one go.
QStringList Sqls(const THistoryFilters& history)
{
  QStringList list;
  for (int i = 0; i < history.Count(); ++i)
    list << history.Items(i)->SQL();
  return list;
}

TEST(THistoryFilterRules, EqualEntryIsDroppedGoingBackCutsTheRestAndThirtyAreKept)
{
  THistoryFilters history;
  EXPECT_FALSE(history.CanPrevious());
  history.Add(Filter(QStringLiteral("SELECT 1"), QStringLiteral("A"), 5, 1));
  // SQL is compared without regard to case, so this equals the entry before it and is dropped.
  history.Add(Filter(QStringLiteral("select 1"), QStringLiteral("A"), 5, 1)); // same but for case
  EXPECT_EQ(history.Count(), 1);
  // Captions are compared with case, so "a" against "A" is enough to make a new entry.
  history.Add(Filter(QStringLiteral("select 1"), QStringLiteral("a"), 5, 1)); // caption differs
  history.Add(Filter(QStringLiteral("SELECT 3")));
  history.Add(Filter(QStringLiteral("SELECT 4")));
  EXPECT_EQ(history.Count(), 4);
  EXPECT_FALSE(history.Unfiltered());
  // Two steps back lead from SELECT 4 over SELECT 3 to the second entry.
  ASSERT_TRUE(history.Previous());
  ASSERT_TRUE(history.Previous());
  EXPECT_EQ(history.Current()->SQL(), QStringLiteral("select 1"));
  EXPECT_TRUE(history.CanNext());
  // Adding from the second entry discards the two entries after it, SELECT 3 and SELECT 4, and the
  // new one becomes the last and current entry.
  history.Add(Filter(QStringLiteral("SELECT 5")));
  EXPECT_EQ(Sqls(history),
            QStringList({QStringLiteral("SELECT 1"), QStringLiteral("select 1"), QStringLiteral("SELECT 5")}));
  EXPECT_EQ(history.Current()->SQL(), QStringLiteral("SELECT 5"));
  EXPECT_FALSE(history.CanNext());

  // Three entries plus 40 make 43, so the 13 oldest must go: the three from above and SELECT 100
  // to SELECT 109. That leaves 110 to 139, which is 30 entries.
  for (int i = 0; i < 40; ++i)
    history.Add(Filter(QStringLiteral("SELECT %1").arg(100 + i)));
  EXPECT_EQ(history.Count(), THistoryFilters::MaxCount);
  EXPECT_EQ(history.Items(0)->SQL(), QStringLiteral("SELECT 110"));
  EXPECT_EQ(history.Current()->SQL(), QStringLiteral("SELECT 139"));
}

TEST(THistoryFilterRules, UnfilteredFirstEntryIsReappliedOnce)
{
  THistoryFilters history;
  history.Add(Filter(QStringLiteral("SELECT 1")));
  // The entry stays in the history; only the state changes to unfiltered.
  history.SetCurrentNone();
  EXPECT_TRUE(history.Unfiltered());
  EXPECT_TRUE(history.CanPrevious());
  // From the unfiltered state the first step back reapplies the current entry instead of moving
  // before it. Only then is the start reached, and the second call fails.
  EXPECT_TRUE(history.Previous());
  EXPECT_EQ(history.Current()->SQL(), QStringLiteral("SELECT 1"));
  EXPECT_FALSE(history.Unfiltered());
  EXPECT_FALSE(history.CanPrevious());
  EXPECT_FALSE(history.Previous());
}

TEST(TMenuFilterSlots, DefaultsResetAndLineBreaks)
{
  TMenuFilters menu;
  ASSERT_EQ(menu.Count(), 10);
  // Indexes count from 0 but captions from 1, so index 9 is "Filter 10".
  EXPECT_EQ(menu.Items(9)->Caption(), QStringLiteral("Filter 10"));
  EXPECT_EQ(menu.Items(9)->ExtID(), 0);
  EXPECT_EQ(menu.Current(), nullptr);
  // Uses all three kinds of line break; each becomes a single blank, and \r\n must not become two.
  // Setting a slot also makes it the current one.
  menu.SetItem(2, Filter(QStringLiteral("SELECT *\r\nFROM Ort\rWHERE\nOrtID = 1"), QStringLiteral("Orte")));
  EXPECT_EQ(menu.CurrentIndex(), 2);
  EXPECT_EQ(menu.Current()->SQL(), QStringLiteral("SELECT * FROM Ort WHERE OrtID = 1"));
  EXPECT_EQ(menu.Current()->SQLWhere().simplified(), QStringLiteral("WHERE OrtID = 1"));
  // Reset takes the number for the caption, counted from 1, hence 3 for the slot at index 2.
  menu.Current()->Reset(3);
  EXPECT_EQ(menu.Current()->Caption(), QStringLiteral("Filter 3"));
  EXPECT_TRUE(menu.Current()->SQL().isEmpty());
}

class TFormFilterFile : public TDatabaseTest
{
protected:
  // Folder in which the manager keeps its files, below the user data folder. Tests use it to reach
  // a file without going through the manager.
  QString FolderPath() { return QDir(GetUserDataFolder()).filePath(QStringLiteral("Filters")); }
};

TEST_F(TFormFilterFile, TenSlotsAndTheHistoryRoundTrip)
{
  QWidget window;
  QTreeWidget favoriten;
  // The favourites list is set on the class, not on one manager, so it outlives the block below
  // and is filled by the second manager as well. It points to a local widget and is therefore set
  // back to null at the end.
  TFormFilterManager::SetFavoritenList(&favoriten);
  {
    // Lives only inside this block, so that what the second manager shows can come from the file
    // alone.
    TFormFilterManager manager(&window);
    manager.Load(QStringLiteral("Test.xml"));
    EXPECT_EQ(manager.Filename(), QDir(FolderPath()).filePath(QStringLiteral("Test.xml")));
    for (int i = 0; i < 10; ++i) {
      // The text mixes XML special characters with an umlaut and the euro sign, so it comes back
      // intact only if both escaping and UTF-8 encoding work. The ids i * 10 tell the slots apart.
      auto filter = Filter(QStringLiteral("SELECT * FROM Ort WHERE OrtID = %1 AND Ort <> '<&\"ä€>'").arg(i),
                           QStringLiteral("Slot %1").arg(i + 1), i * 10, 0);
      if (i == 4)
        filter->SetInfo(2, QStringLiteral("Info zwei"));
      manager.MenuFilters().SetItem(i, std::move(filter));
    }
    manager.HistoryFilters().Add(Filter(QStringLiteral("SELECT 1\r\nFROM Ort"), QStringLiteral("Slot 1"), 7, 0));
    manager.HistoryFilters().Add(Filter(QStringLiteral("SELECT 2"), QString(), 8, -1));
    manager.Save();
  }
  QFile file(QDir(FolderPath()).filePath(QStringLiteral("Test.xml")));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
  // Slot 5 alone has an info text, so a single info element is expected across ten slots and two
  // history entries.
  EXPECT_EQ(text.count("<info"), 1); // only the filled info is written
  file.close();

  TFormFilterManager loaded(&window);
  loaded.Load(QStringLiteral("Test.xml"));
  for (int i = 0; i < 10; ++i) {
    const TMenuFilter* slot = loaded.MenuFilters().Items(i);
    EXPECT_EQ(slot->Caption(), QStringLiteral("Slot %1").arg(i + 1));
    EXPECT_EQ(slot->SQL(), QStringLiteral("SELECT * FROM Ort WHERE OrtID = %1 AND Ort <> '<&\"ä€>'").arg(i));
    EXPECT_EQ(slot->fId, i * 10);
    EXPECT_EQ(slot->ExtID(), 0);
  }
  EXPECT_EQ(loaded.MenuFilters().Items(4)->Info(2), QStringLiteral("Info zwei"));
  EXPECT_TRUE(loaded.MenuFilters().Items(4)->Info(1).isEmpty());
  THistoryFilters& history = loaded.HistoryFilters();
  ASSERT_EQ(history.Count(), 2);
  EXPECT_EQ(history.Items(0)->SQL(), QStringLiteral("SELECT 1 FROM Ort"));
  EXPECT_EQ(history.Items(0)->ExtID(), 0);
  EXPECT_EQ(history.Items(1)->ExtID(), -1);
  // After loading, the last entry is current but the window counts as unfiltered, the same state
  // that SetCurrentNone produces.
  EXPECT_EQ(history.Current(), history.Items(1));
  EXPECT_TRUE(history.Unfiltered());

  ASSERT_EQ(favoriten.topLevelItemCount(), 10);
  EXPECT_EQ(favoriten.topLevelItem(0)->text(0), QStringLiteral("Slot 1"));
  // The second column names the shortcut. Slots 1 to 9 use their own digit, and the tenth uses 0.
  EXPECT_EQ(favoriten.topLevelItem(0)->text(1), QStringLiteral("Strg + 1"));
  EXPECT_EQ(favoriten.topLevelItem(9)->text(1), QStringLiteral("Strg + 0"));
  TFormFilterManager::SetFavoritenList(nullptr);
}

TEST_F(TFormFilterFile, LineBreaksInTheFileBecomeBlanksAndMissingInfosStayEmpty)
{
  // The file is written directly here, and QFile does not create missing folders.
  QDir().mkpath(FolderPath());
  QFile file(QDir(FolderPath()).filePath(QStringLiteral("Hand.xml")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // One slot and one history entry, with line breaks of both kinds inside the SQL and an info3
  // without info1 or info2.
  file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<filters><menu><filter><caption>Eins</caption>"
             "<sql>SELECT *\nFROM Film\r\nWHERE 1=1</sql><id>3</id><extid>0</extid></filter></menu>"
             "<history><filter><caption/><sql>SELECT\r\n2</sql><id>1</id><extid>-1</extid><info3>drei</info3>"
             "</filter></history></filters>");
  file.close();
  TFormFilterManager manager(nullptr);
  manager.Load(QStringLiteral("Hand.xml"));
  EXPECT_EQ(manager.MenuFilters().Items(0)->SQL(), QStringLiteral("SELECT * FROM Film WHERE 1=1"));
  EXPECT_EQ(manager.MenuFilters().Items(1)->Caption(), QStringLiteral("Filter 2")); // fewer slots: defaults stay
  EXPECT_EQ(manager.HistoryFilters().Items(0)->SQL(), QStringLiteral("SELECT 2"));
  EXPECT_EQ(manager.HistoryFilters().Items(0)->Info(3), QStringLiteral("drei"));
  EXPECT_TRUE(manager.HistoryFilters().Items(0)->Info(1).isEmpty());
}

TEST_F(TFormFilterFile, ADamagedFileIsReportedAndReplacedOnTheNextSave)
{
  QDir().mkpath(FolderPath());
  const QString path = QDir(FolderPath()).filePath(QStringLiteral("Kaputt.xml"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Ends in the middle of a caption, so the XML is not well formed.
  file.write("<?xml version=\"1.0\"?><filters><menu><filter><caption>Halb");
  file.close();
  TFormFilterManager manager(nullptr);
  // The manager must stay usable after the exception: the half-read caption "Halb" is not taken
  // over, the slots keep their defaults and the history is empty.
  EXPECT_THROW(manager.Load(QStringLiteral("Kaputt.xml")), ENoxError);
  EXPECT_EQ(manager.MenuFilters().Items(0)->Caption(), QStringLiteral("Filter 1"));
  EXPECT_EQ(manager.HistoryFilters().Count(), 0);
  manager.HistoryFilters().Add(Filter(QStringLiteral("SELECT 1")));
  // The file name survives the failed load, so this save goes to the same path. The second manager
  // can read it without an exception, which shows that the damaged content is gone.
  manager.Save();
  TFormFilterManager again(nullptr);
  again.Load(QStringLiteral("Kaputt.xml"));
  EXPECT_EQ(again.HistoryFilters().Count(), 1);
}

TEST_F(TFormFilterFile, WithoutAFileNameSaveWritesNothing)
{
  // Load is what sets the file name, and it is not called here. The check of the folder
  // presupposes that it did not exist before the test.
  TFormFilterManager manager(nullptr);
  EXPECT_NO_THROW(manager.Save());
  EXPECT_FALSE(QDir(FolderPath()).exists());
}

} // namespace

namespace {

TEST_F(TFormFilterFile, CtrlDigitsLoadAndCtrlShiftDigitsSaveTheSlotsOfTheFocusedWindow)
{
  QWidget main;
  QLineEdit* first = new QLineEdit(&main);
  QLineEdit* second = new QLineEdit(&main);
  auto* left = new QWidget(&main);
  auto* right = new QWidget(&main);
  // Changing the parent hides a widget, so the fields are moved before the window is shown.
  first->setParent(left);
  second->setParent(right);
  QList<QString> calls;
  TFormFilterManager a(left);
  TFormFilterManager b(right);
  // Both managers register the same keys within one window. This works only if the actions are
  // bound to their own pane; otherwise Qt would find the shortcut ambiguous and trigger neither.
  a.CreateSlotActions(
      left, [&](int slot) { calls << QStringLiteral("A laden %1").arg(slot); },
      [&](int slot) { calls << QStringLiteral("A speichern %1").arg(slot); });
  b.CreateSlotActions(
      right, [&](int slot) { calls << QStringLiteral("B laden %1").arg(slot); },
      [&](int slot) { calls << QStringLiteral("B speichern %1").arg(slot); });
  main.show();
  main.activateWindow();
  // Keyboard focus and shortcuts need an active window, so the test stops here if it does not
  // become active.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
  first->setFocus();
  // Digits map to indexes counted from 0: Ctrl+1 loads slot 0, Ctrl+0 loads slot 9, and
  // Ctrl+Shift+3 below saves slot 2 of the other pane.
  QTest::keyClick(first, Qt::Key_1, Qt::ControlModifier);
  QTest::keyClick(first, Qt::Key_0, Qt::ControlModifier);
  second->setFocus();
  QTest::keyClick(second, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(calls, QList<QString>(
                       {QStringLiteral("A laden 0"), QStringLiteral("A laden 9"), QStringLiteral("B speichern 2")}));
  // Once the actions exist, the menu item of a slot shows the slot's caption.
  EXPECT_EQ(a.MenuFilters().Items(9)->LadenMenuItem()->text(), QStringLiteral("Filter 10"));
}

} // namespace
