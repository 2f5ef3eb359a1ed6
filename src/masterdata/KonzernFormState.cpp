/*
 * Turns the shown level, one active key per level and the users' filters into a WHERE clause,
 * caption and colour for four nested lists. Levels count from 1, and Index maps them to array
 * slots from 0. SetDisplayMode marks a restriction and composes at once, while SetFilter,
 * SetActive, SetParameter and SelectKey change just the inputs, so ComposeListFilters must run
 * before FilterAll, Caption or ListColor reflect them. SelectKey resets the levels below a new
 * choice, and FollowParents corrects the levels above it.
 */
#include "masterdata/KonzernFormState.h"

namespace {

struct TLevelSQL
{
  // Both statements of a level give the same columns, so a list can be filled from either source.
  // Bezeichnung must stay an alias in each, because ListSQL sorts by it.
  const char* Virtual;
  const char* Database;
};

// PostgreSQL joins texts with "||" on both sides; the copy's SQLite does the same.
const TLevelSQL kListSQL[TKonzernFormState::LevelCount] = {
    {"SELECT KonzernID ID, Konzern Bezeichnung, Konzern, Ort FROM VirtualKonzern ",
     "SELECT KonzernID ID, Konzern Bezeichnung, Konzern, Ort FROM qryKonzern "},
    {"SELECT BetreiberID ID, Betreiber || ' ¦ ' || Ort Bezeichnung, Betreiber, KonzernID, Ort FROM VirtualBetreiber ",
     "SELECT BetreiberID ID, Betreiber || ' ¦ ' || Ort Bezeichnung, Betreiber, KonzernID, Ort FROM qryBetreiber "},
    {"SELECT TheaterID ID, Theater || ' ¦ ' || Ort Bezeichnung, BetreiberID, KonzernID, Ort, Theater FROM "
     "VirtualTheater ",
     "SELECT TheaterID ID, Theater || ' ¦ ' || Ort Bezeichnung, BetreiberID, KonzernID, Ort, Theater FROM "
     "qryTheater "},
    {"SELECT HausID ID, Haus Bezeichnung, TheaterID , BetreiberID, KonzernID, Haus FROM VirtualHaus ",
     "SELECT HausID ID, Haus Bezeichnung, TheaterID , BetreiberID, KonzernID, Haus FROM qryHaus "},
};

const char* const kEmptyList[TKonzernFormState::LevelCount] = {
    "Kein Konzern in dieser Auswahl", "Kein Betreiber in dieser Auswahl", "Kein Theater in dieser Auswahl",
    "Kein Haus in dieser Auswahl"};

const char* const kCaption[TKonzernFormState::LevelCount] = {"Konzerne", "Betreiber", "Theater", "Häuser"};

} // namespace

QString TKonzernFormState::AddCondition(const QString& clause, const QString& condition)
{
  if (clause.isEmpty())
    return QStringLiteral(" WHERE ") + condition;
  return clause + QStringLiteral(" AND ") + condition;
}

QString TKonzernFormState::ListSQL(int level, bool virtualQuery, const QString& where)
{
  // The level must be 1 to 4 here: this plain array has no bounds check, unlike the members read
  // through at().
  const TLevelSQL& sql = kListSQL[Index(level)];
  QString statement = QString::fromUtf8(virtualQuery ? sql.Virtual : sql.Database);
  // the placeholder cinema 0 of engagements without a cinema is no entry of the unfiltered list
  statement += where.isEmpty() && level == kfdmTheater ? QStringLiteral(" WHERE TheaterID > 0") : where;
  statement += virtualQuery ? QStringLiteral(" ORDER BY Bezeichnung COLLATE noxCOLLATION ")
                            : QStringLiteral(" ORDER BY Bezeichnung ");
  return statement;
}

QString TKonzernFormState::EmptyListText(int level)
{
  return QString::fromUtf8(kEmptyList[Index(level)]);
}

QString TKonzernFormState::PageCaption(int level)
{
  return QString::fromUtf8(kCaption[Index(level)]);
}

void TKonzernFormState::SetParameter(int konzernID, int betreiberID, int theaterID, int hausID)
{
  ClearFilters();
  ClearRestrictions();
  fActive = {konzernID, betreiberID, theaterID, hausID};
}

void TKonzernFormState::SetDisplayMode(int level)
{
  // Coming from kfdmNone starts without restrictions, so a window opened straight at level 3 is
  // not tied to a parent. A later step from 1 to 3 marks level 3 but not the skipped level 2, and
  // the marks stay when moving up.
  if (FDisplayMode == kfdmNone)
    ClearRestrictions();
  else if (level > FDisplayMode && level <= LevelCount)
    fEingeschraenkt.at(Index(level)) = true;
  FDisplayMode = static_cast<noxKonzernFormDisplayMode>(level);
  ComposeListFilters();
}

void TKonzernFormState::ComposeListFilters()
{
  const int konzern = Active(kfdmKonzern);
  const int betreiber = Active(kfdmBetreiber);
  const int theater = Active(kfdmTheater);
  for (int level = kfdmKonzern; level <= kfdmHaus; ++level) {
    const std::size_t i = Index(level);
    // A user's filter replaces the restriction instead of being joined to it. Level 4 ignores a
    // stored filter and goes on to the conditions below.
    if (level != kfdmHaus && !fFilter.at(i).isEmpty()) {
      fFilterAll.at(i) = fFilter.at(i);
      fCaption.at(i) = PageCaption(level) + QStringLiteral("(gefiltert)");
      fColor.at(i) = FilterColor();
      continue;
    }
    const bool restricted = level != kfdmKonzern && fEingeschraenkt.at(i);
    QString condition;
    // The nearest active parent wins, and a higher one counts while those between are -1. With
    // konzern 7 and betreiber -1 a restricted level 3 gets KonzernID = 7; with betreiber 5 it gets
    // BetreiberID=5. Level 4 follows an active cinema even without a restriction mark.
    if (level == kfdmBetreiber && restricted && konzern > 0)
      condition = QStringLiteral(" KonzernID=%1").arg(konzern);
    else if (level == kfdmTheater && restricted && betreiber > 0)
      condition = QStringLiteral(" BetreiberID=%1").arg(betreiber);
    else if (level == kfdmTheater && restricted && konzern > 0 && betreiber == -1)
      condition = QStringLiteral(" KonzernID = %1").arg(konzern);
    else if (level == kfdmHaus && theater > 0)
      condition = QStringLiteral(" TheaterID=%1").arg(theater);
    else if (level == kfdmHaus && restricted && konzern > 0 && betreiber == -1 && theater == -1)
      condition = QStringLiteral(" KonzernID = %1").arg(konzern);
    else if (level == kfdmHaus && restricted && betreiber > 0 && theater == -1)
      condition = QStringLiteral(" BetreiberID = %1").arg(betreiber);
    fFilterAll.at(i) = condition.isEmpty() ? QString() : AddCondition(QString(), condition);
    fCaption.at(i) = PageCaption(level);
    fColor.at(i) = restricted ? RestrictionColor() : WindowColor();
  }
}

void TKonzernFormState::ClearFilters()
{
  fFilter = {};
}

void TKonzernFormState::ClearActive()
{
  fActive = {-1, -1, -1, -1};
}

void TKonzernFormState::ClearRestrictions()
{
  fEingeschraenkt = {};
}

void TKonzernFormState::SelectKey(int level, int key)
{
  const std::size_t i = Index(level);
  // Choosing the same key again keeps the levels below: with keys 2, 5, 9 a repeated 5 on level 2
  // keeps the 9, while a 6 gives 2, 6, -1.
  const bool changed = fActive.at(i) != key;
  fActive.at(i) = key;
  if (key < 0 || changed)
    for (std::size_t below = i + 1; below < fActive.size(); ++below)
      fActive.at(below) = -1;
}

bool TKonzernFormState::FollowParents(int level, const TParentLookup& parentOf)
{
  if (level <= kfdmKonzern || level > kfdmHaus || Active(level) < 0)
    return false;
  const int parentLevel = level - 1;
  const int parent = parentOf(level, Active(level));
  // An unchanged parent ends the work, and the levels above are not looked up. If the active
  // cinema 9 turns out to belong to 6 instead of 5, level 2 becomes 6 and the loop below asks for
  // the parent of 6. A parent of -1 passes -1 upwards without a lookup.
  if (parent == Active(parentLevel))
    return false;
  SetActive(parentLevel, parent);
  // the parent's own parents come from its detail, read again for the new key
  for (int upper = parentLevel; upper > kfdmKonzern; --upper)
    SetActive(upper - 1, Active(upper) >= 0 ? parentOf(upper, Active(upper)) : -1);
  return true;
}

bool TKonzernFormState::HasSelection() const
{
  // Key 0 counts as a selection here, since -1 stands for none.
  for (int level = kfdmKonzern; level <= kfdmHaus; ++level)
    if (!Filter(level).isEmpty() || Active(level) >= 0)
      return true;
  return false;
}
