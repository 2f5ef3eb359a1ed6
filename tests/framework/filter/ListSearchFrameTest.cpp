// The list search frame (timer, hits, wrap-around, no hits) and the document-date frame (pinned
// date for new documents, edit mode, locked date).

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/filter/TListSearchFrame.h"
#include "support/TestDatabase.h"

#include <QtTest/QTest>
#include <QtWidgets/QDateEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace {

// Fixture with a frame bound to a four-row list. Each row keeps its id in the user role of column
// 0, and the callback given to Init appends what the frame reports to Found, so a test can check
// the order of the reports.
class TListSearch : public ::testing::Test
{
protected:
  void SetUp() override
  {
    const char* rows[][3] = {{"Kino Nord", "Berlin", "11"},
                             {"Capitol", "Nordhausen", "12"},
                             {"Apollo", "Köln", "13"},
                             {"Nordlicht", "Bonn", "14"}};
    for (const auto& row : rows) {
      auto* item = new QTreeWidgetItem(&List, QStringList{QString::fromUtf8(row[0]), QString::fromUtf8(row[1])});
      item->setData(0, Qt::UserRole, QString::fromLatin1(row[2]).toInt());
    }
    Frame.Init(&List, nullptr, [this](int id) { Found << id; });
  }

  void Type(const QString& text) { Frame.findChild<QLineEdit*>(QStringLiteral("SucheEdit"))->setText(text); }

  QTreeWidget List;
  TListSearchFrame Frame;
  QList<int> Found;
};

TEST_F(TListSearch, SearchRunsOnTheSecondTickAndTypingAgainPostponesIt)
{
  Type(QStringLiteral("nord"));
  Frame.TimerTick();
  EXPECT_TRUE(Found.isEmpty());
  Type(QStringLiteral("nord")); // unchanged text: no new search start
  Type(QStringLiteral("nor"));
  // The change to "nor" starts the count again: this is the second tick of the test but the first
  // since the last change, so nothing is searched yet.
  Frame.TimerTick();
  EXPECT_TRUE(Found.isEmpty());
  Frame.TimerTick();
  // Rows 11 and 14 match in the caption, row 12 through "Nordhausen" in the second column. The
  // search reports just the first hit, 11.
  EXPECT_EQ(Found, QList<int>({11}));
  EXPECT_EQ(Frame.ResultList(), QVariantList({11, 12, 14})); // caption or any sub-item, any case
  EXPECT_EQ(Frame.PosText(), QStringLiteral("1/\n3"));
}

TEST_F(TListSearch, NextAndPreviousWrapAroundAndNoHitsClearTheSelection)
{
  Type(QStringLiteral("nord"));
  Frame.TimerTick();
  Frame.TimerTick();
  Frame.PrevHit();
  EXPECT_EQ(Found.last(), 14); // "<" on the first hit goes to the last
  Frame.NextHit();
  EXPECT_EQ(Found.last(), 11); // ">" on the last goes to the first
  Frame.NextHit();
  EXPECT_EQ(Found.last(), 12);
  // A text without a hit reports -1 instead of staying silent. The position text then has an empty
  // first line, and its 4 equals the number of rows in the list.
  Type(QStringLiteral("xyz"));
  Frame.TimerTick();
  Frame.TimerTick();
  EXPECT_EQ(Found.last(), -1);
  EXPECT_EQ(Frame.PosText(), QStringLiteral("\n4"));
}

TEST_F(TListSearch, TheRealTimerFiresAfterTypingStops)
{
  // Nothing calls TimerTick here. A search run too early, after "a" or "ap", would report Capitol
  // (12) first, so the single 13 shows that the key strokes led to one search.
  QTest::keyClicks(Frame.findChild<QLineEdit*>(QStringLiteral("SucheEdit")), QStringLiteral("apo"));
  EXPECT_TRUE(QTest::qWaitFor([this] { return !Found.isEmpty(); }, 3000));
  EXPECT_EQ(Found, QList<int>({13}));
}

class TDatumFrame : public TDatabaseTest
{
protected:
  template <typename T>
  static T* Child(TDatumFrameV2& frame, const char* name)
  {
    return frame.findChild<T*>(QString::fromLatin1(name));
  }
};

TEST_F(TDatumFrame, APinnedDateCarriesOverToNewDocumentsButNotToEditMode)
{
  const QDate today = GetServerDate();
  const QDate day = today.addDays(-3);
  {
    // The inner scope destroys the first frame before the next one is built; the date carries over
    // because the session holds it.
    TDatumFrameV2 first;
    // An invalid date makes the frame start with the server's date.
    first.Init(TDatumFrameV2::ModusNeuaufnahme, QDate(), Qt::white, true);
    EXPECT_TRUE(first.BelegdatumGepinnt());
    EXPECT_EQ(first.Belegdatum(), today);
    Child<QDateEdit>(first, "BelegdatumDateTimePicker")->setDate(day);
    Child<QToolButton>(first, "BelegdatumSpeedButton")->setChecked(true);
    EXPECT_EQ(Session().Belegdatum(), day);
  }
  TDatumFrameV2 next;
  // Today is passed in, but the pinned day takes precedence over it.
  next.Init(TDatumFrameV2::ModusNeuaufnahme, today, Qt::white, true);
  EXPECT_EQ(next.Belegdatum(), day);
  EXPECT_TRUE(Child<QToolButton>(next, "BelegdatumSpeedButton")->isChecked());
  // The frame is never shown, so isVisible would be false for its children in any state; isHidden
  // tells whether the picker itself was hidden.
  EXPECT_TRUE(Child<QDateEdit>(next, "BelegdatumDateTimePicker")->isHidden());
  EXPECT_EQ(Child<QLabel>(next, "BelegdatumLabel")->text(), day.toString(QStringLiteral("dd.MM.yyyy")));

  TDatumFrameV2 edit;
  // The pin is still set in the session at this point, yet in mode 2 the date passed in stays.
  edit.Init(2, today.addDays(-10), Qt::white, true);
  EXPECT_FALSE(edit.BelegdatumGepinnt());
  EXPECT_EQ(edit.Belegdatum(), today.addDays(-10));

  // Releasing the button clears the date in the session too, so later frames find no pinned day.
  Child<QToolButton>(next, "BelegdatumSpeedButton")->setChecked(false);
  EXPECT_FALSE(Session().Belegdatum().isValid());
}

TEST_F(TDatumFrame, ALockedFrameShowsTheLockAndTheDateAsText)
{
  const QDate day = GetServerDate().addDays(-1);
  TDatumFrameV2 frame;
  frame.Init(TDatumFrameV2::ModusNeuaufnahme, day, Qt::white, false);
  frame.SetBelegdatumGesperrt(true);
  EXPECT_FALSE(Child<QLabel>(frame, "BelegLockImage")->isHidden());
  EXPECT_TRUE(Child<QDateEdit>(frame, "BelegdatumDateTimePicker")->isHidden());
  EXPECT_FALSE(frame.BelegdatumGepinnt());
  EXPECT_EQ(Child<QLabel>(frame, "BelegdatumLabel")->text(), day.toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_FALSE(Child<QLabel>(frame, "BelegdatumLabel")->isHidden());
}

} // namespace
