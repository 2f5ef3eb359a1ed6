// The browser's level state without widgets: the clauses, captions and colours of the four lists,
// the restriction when moving down, and the keys that follow a selection.

#include "masterdata/KonzernFormState.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// One row of the table-driven test: the inputs StateFor turns into a state, and the clause,
// caption and colour that state must then report for Level. A new rule for a list is covered by
// adding a row; the test body stays as it is.
struct TComposeCase
{
  const char* Name;
  int Level;
  const char* UserFilter; // for the level of the case
  // True when the level is reached from the one above it, which is what sets the restriction. The
  // level 1 rows keep it false, since StateFor would otherwise start from level 0.
  bool Restricted;
  // -1 stands for no key at that level. 0 is handled differently: with chain 5, operator -1 falls
  // back to the chain's clause, while operator 0 gives an empty clause.
  int Konzern, Betreiber, Theater;
  const char* Clause;
  const char* Caption;
  QColor Color;
};

// A user filter's colour takes precedence over the restriction's: OperatorsUserFilterWins is
// restricted and still expects kFilter.
const QColor kFilter(224, 224, 255);
const QColor kRestriction(255, 255, 224);
const QColor kWindow(255, 255, 255);

// Clauses are compared character by character, so the two blanks after WHERE count, as does the
// spacing around the equals sign: level 2 gives "KonzernID=5", but the chain fallback of levels 3
// and 4 gives "KonzernID = 5".
const TComposeCase kComposeCases[] = {
    {"ChainsUnfiltered", 1, "", false, 5, -1, -1, "", "Konzerne", kWindow},
    {"ChainsFiltered", 1, " WHERE Ort = 'Kiel'", false, 5, -1, -1, " WHERE Ort = 'Kiel'", "Konzerne(gefiltert)",
     kFilter},
    {"OperatorsRestrictedToChain", 2, "", true, 5, -1, -1, " WHERE  KonzernID=5", "Betreiber", kRestriction},
    {"OperatorsRestrictedWithoutChain", 2, "", true, -1, -1, -1, "", "Betreiber", kRestriction},
    {"OperatorsNotRestricted", 2, "", false, 5, -1, -1, "", "Betreiber", kWindow},
    {"OperatorsUserFilterWins", 2, " WHERE Betreiber LIKE 'A%'", true, 5, -1, -1, " WHERE Betreiber LIKE 'A%'",
     "Betreiber(gefiltert)", kFilter},
    {"CinemasOfOperator", 3, "", true, 5, 7, -1, " WHERE  BetreiberID=7", "Theater", kRestriction},
    {"CinemasOfChainWithoutOperator", 3, "", true, 5, -1, -1, " WHERE  KonzernID = 5", "Theater", kRestriction},
    {"CinemasOperatorZeroIsNone", 3, "", true, 5, 0, -1, "", "Theater", kRestriction},
    {"CinemasFiltered", 3, " WHERE Theater = 'X'", false, 5, 7, -1, " WHERE Theater = 'X'", "Theater(gefiltert)",
     kFilter},
    {"ScreensOfCinemaUnrestricted", 4, "", false, -1, -1, 9, " WHERE  TheaterID=9", "Häuser", kWindow},
    {"ScreensOfCinemaRestricted", 4, "", true, 5, 7, 9, " WHERE  TheaterID=9", "Häuser", kRestriction},
    {"ScreensOfChain", 4, "", true, 5, -1, -1, " WHERE  KonzernID = 5", "Häuser", kRestriction},
    {"ScreensOfOperator", 4, "", true, 5, 7, -1, " WHERE  BetreiberID = 7", "Häuser", kRestriction},
    {"ScreensUnrestrictedWithoutCinema", 4, "", false, 5, 7, -1, "", "Häuser", kWindow},
    // the screens level has no user filter of its own: a clause set there is ignored
    {"ScreensIgnoreUserFilter", 4, " WHERE Haus = 'A'", false, -1, -1, 9, " WHERE  TheaterID=9", "Häuser", kWindow},
};

class TComposeListFiltersTest : public testing::TestWithParam<TComposeCase>
{};

// Moves the state to the case's level so that the restriction flag is set or not as the user would.
TKonzernFormState StateFor(const TComposeCase& c)
{
  TKonzernFormState state;
  // Has to come first, because SetParameter drops filters and restrictions and would undo the
  // steps below.
  state.SetParameter(c.Konzern, c.Betreiber, c.Theater, -1);
  // A restricted case starts one level higher, so that the second call is a move down. For level 3
  // the calls are 2, then 3.
  state.SetDisplayMode(c.Restricted ? c.Level - 1 : c.Level);
  if (c.Restricted)
    state.SetDisplayMode(c.Level);
  state.SetFilter(c.Level, QString::fromUtf8(c.UserFilter));
  // Composed last, so that the results read by the test include the filter set just before.
  state.ComposeListFilters();
  return state;
}

} // namespace

TEST_P(TComposeListFiltersTest, ClauseCaptionAndColour)
{
  const TComposeCase& c = GetParam();
  const TKonzernFormState state = StateFor(c);
  EXPECT_EQ(state.IsEingeschraenkt(c.Level), c.Restricted && c.Level > 1);
  EXPECT_EQ(state.FilterAll(c.Level), QString::fromUtf8(c.Clause));
  EXPECT_EQ(state.Caption(c.Level), QString::fromUtf8(c.Caption));
  EXPECT_EQ(state.ListColor(c.Level), c.Color);
}

// The row's Name becomes part of the test name, so it must be unique and consist of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Levels, TComposeListFiltersTest, testing::ValuesIn(kComposeCases),
                         [](const testing::TestParamInfo<TComposeCase>& param) { return param.param.Name; });

TEST(KonzernFormStateTest, AddConditionJoinsWithWhereOrAnd)
{
  // The result begins with a blank, so it can be appended directly to a statement.
  EXPECT_EQ(TKonzernFormState::AddCondition(QString(), QStringLiteral("A=1")), QStringLiteral(" WHERE A=1"));
  EXPECT_EQ(TKonzernFormState::AddCondition(QStringLiteral(" WHERE B=2"), QStringLiteral("A=1")),
            QStringLiteral(" WHERE B=2 AND A=1"));
}

TEST(KonzernFormStateTest, ListStatementsHideCinemaZeroAndSortByCollation)
{
  // The second argument adds the COLLATE part. The exact text matters here too, including the two
  // blanks before WHERE.
  EXPECT_EQ(TKonzernFormState::ListSQL(3, true, QString()),
            QStringLiteral("SELECT TheaterID ID, Theater || ' ¦ ' || Ort Bezeichnung, BetreiberID, KonzernID, Ort, "
                           "Theater FROM VirtualTheater  WHERE TheaterID > 0 ORDER BY Bezeichnung COLLATE "
                           "noxCOLLATION "));
  EXPECT_EQ(TKonzernFormState::ListSQL(2, false, QStringLiteral(" WHERE  KonzernID=5")),
            QStringLiteral("SELECT BetreiberID ID, Betreiber || ' ¦ ' || Ort Bezeichnung, Betreiber, KonzernID, Ort "
                           "FROM qryBetreiber  WHERE  KonzernID=5 ORDER BY Bezeichnung "));
  EXPECT_FALSE(TKonzernFormState::ListSQL(2, true, QString()).contains(QStringLiteral("TheaterID > 0")));
}

TEST(KonzernFormStateTest, MovingDownRestrictsMovingUpKeeps)
{
  TKonzernFormState state;
  state.SetParameter(5, -1, -1, -1);
  state.SetDisplayMode(1);
  EXPECT_FALSE(state.IsEingeschraenkt(2)) << "operators stay unrestricted while the chains are shown";
  state.SetDisplayMode(2);
  EXPECT_TRUE(state.IsEingeschraenkt(2));
  EXPECT_EQ(state.FilterAll(2), QStringLiteral(" WHERE  KonzernID=5"));
  state.SetDisplayMode(1);
  // Going back up keeps the restriction of the level just left.
  EXPECT_TRUE(state.IsEingeschraenkt(2));
  // straight from chains to cinemas: the cinemas of the chain
  state.SetDisplayMode(3);
  // Level 2 was skipped and no operator is active, so the clause falls back to chain 5.
  EXPECT_EQ(state.FilterAll(3), QStringLiteral(" WHERE  KonzernID = 5"));
}

TEST(KonzernFormStateTest, SetParameterClearsFiltersAndRestrictions)
{
  TKonzernFormState state;
  state.SetDisplayMode(1);
  // This move down restricts level 2, giving SetParameter something to clear.
  state.SetDisplayMode(2);
  state.SetFilter(1, QStringLiteral(" WHERE X=1"));
  state.SetParameter(1, 2, 3, 4);
  EXPECT_TRUE(state.Filter(1).isEmpty());
  EXPECT_FALSE(state.IsEingeschraenkt(2));
  EXPECT_EQ(state.Active(1), 1);
  EXPECT_EQ(state.Active(4), 4);
}

TEST(KonzernFormStateTest, SelectingClearsTheLevelsBelow)
{
  TKonzernFormState state;
  state.SetParameter(5, 7, 9, 11);
  // Selecting the key that is already active must not clear the levels below, or cinema 9 would be
  // lost.
  state.SelectKey(2, 7); // the same operator again
  EXPECT_EQ(state.Active(3), 9);
  state.SelectKey(2, 8);
  // Levels above the selection keep their keys; bringing those into line is the job of
  // FollowParents.
  EXPECT_EQ(state.Active(1), 5);
  EXPECT_EQ(state.Active(3), -1);
  EXPECT_EQ(state.Active(4), -1);
  state.SelectKey(1, -1); // the placeholder of an empty chain list
  for (int level = 1; level <= 4; ++level)
    EXPECT_EQ(state.Active(level), -1) << level;
}

TEST(KonzernFormStateTest, ParentsFollowTheSelectedRecord)
{
  // screen 40 in cinema 30 of operator 20 of chain 10; cinema 31 of operator 21 of chain 0
  const std::map<std::pair<int, int>, int> parents = {
      {{4, 40}, 30}, {{3, 30}, 20}, {{2, 20}, 10}, {{3, 31}, 21}, {{2, 21}, 0}};
  // Takes a level and a key there and returns the key one level up, or -1 for an unknown record.
  const auto lookup = [&](int level, int key) {
    const auto found = parents.find({level, key});
    return found == parents.end() ? -1 : found->second;
  };
  TKonzernFormState state;
  state.SetParameter(-1, 21, 31, -1);
  // Operator 21 and cinema 31 are still active after this. FollowParents then climbs from screen
  // 40 to cinema 30, operator 20 and chain 10, replacing both.
  state.SelectKey(4, 40);
  EXPECT_TRUE(state.FollowParents(4, lookup));
  EXPECT_EQ(state.Active(3), 30);
  EXPECT_EQ(state.Active(2), 20);
  EXPECT_EQ(state.Active(1), 10);

  state.SelectKey(3, 31);
  EXPECT_TRUE(state.FollowParents(3, lookup));
  EXPECT_EQ(state.Active(2), 21);
  // A parent key of 0 is stored as 0 and not turned into -1.
  EXPECT_EQ(state.Active(1), 0);
  EXPECT_FALSE(state.FollowParents(3, lookup)) << "the same operator again changes nothing";
}

TEST(KonzernFormStateTest, HasSelectionWithFilterOrActiveKey)
{
  TKonzernFormState state;
  EXPECT_FALSE(state.HasSelection());
  state.SetFilter(3, QStringLiteral(" WHERE X=1"));
  EXPECT_TRUE(state.HasSelection());
  // Without this the filter alone would keep HasSelection true, and the active key would not be
  // tested.
  state.ClearFilters();
  state.SetActive(4, 3);
  EXPECT_TRUE(state.HasSelection());
}
