#pragma once
// The state of the network browser without its widgets: the level shown, the active record of each
// level, the users' filters and the restriction of a level to the active record above it. From
// these it composes each level's WHERE clause, page caption and list colour, and it decides which
// keys follow when a record is selected. The window keeps one and draws from it.

#include "framework/controls/noxControlTypes.h"

#include <QtCore/QString>
#include <QtGui/QColor>

#include <array>
#include <functional>

class TKonzernFormState
{
public:
  static constexpr int LevelCount = 4;
  // The parent's key of a record of a level (the chain of an operator, the operator of a cinema,
  // the cinema of a screen), as the level's detail query reads it; -1 when it is not found.
  using TParentLookup = std::function<int(int level, int key)>;

  // The list colours: a user's filter, a restriction to the parent, neither.
  static QColor FilterColor() { return {224, 224, 255}; }
  static QColor RestrictionColor() { return {255, 255, 224}; }
  static QColor WindowColor() { return {255, 255, 255}; }

  // " WHERE " + condition for an empty clause, else clause + " AND " + condition.
  static QString AddCondition(const QString& clause, const QString& condition);
  // The statement that fills the level's list: over the in-memory copy or over the database.
  static QString ListSQL(int level, bool virtualQuery, const QString& where);
  // The text of the single entry of an empty list.
  static QString EmptyListText(int level);
  // The plain caption of the level's page.
  static QString PageCaption(int level);

  noxKonzernFormDisplayMode DisplayMode() const { return FDisplayMode; }
  int Active(int level) const { return fActive.at(Index(level)); }
  void SetActive(int level, int key) { fActive.at(Index(level)) = key; }
  const QString& Filter(int level) const { return fFilter.at(Index(level)); }
  void SetFilter(int level, const QString& where) { fFilter.at(Index(level)) = where; }
  bool IsEingeschraenkt(int level) const { return fEingeschraenkt.at(Index(level)); }
  // The clause the level's list uses, its caption and background after the last ComposeListFilters.
  const QString& FilterAll(int level) const { return fFilterAll.at(Index(level)); }
  const QString& Caption(int level) const { return fCaption.at(Index(level)); }
  QColor ListColor(int level) const { return fColor.at(Index(level)); }
  // The level's list is read from the database (a user's filter is set), else from the copy.
  bool UsesDatabase(int level) const { return !Filter(level).isEmpty(); }
  // The level's list statement as it stands now.
  QString ListSQL(int level, bool virtualQuery) const { return ListSQL(level, virtualQuery, FilterAll(level)); }

  // Filters, active keys and restrictions cleared; then the keys given.
  void SetParameter(int konzernID, int betreiberID, int theaterID, int hausID);
  // Moving down restricts the new level to the active record above; moving up clears nothing.
  void SetDisplayMode(int level);
  void ComposeListFilters();
  void ClearFilters();
  void ClearActive();
  void ClearRestrictions();
  // A list entry chosen on `level`: a record's key, or -1 for none (the placeholder of an empty
  // list). A changed key clears the levels below; none clears this level and those below.
  void SelectKey(int level, int key);
  // The parents of the level's active record follow it; true when a parent changed.
  bool FollowParents(int level, const TParentLookup& parentOf);
  // Some user filter is set or some level has an active record ("Ausw. aufheben" applies).
  bool HasSelection() const;

private:
  static std::size_t Index(int level) { return std::size_t(level - 1); }

  noxKonzernFormDisplayMode FDisplayMode = kfdmNone;
  std::array<int, LevelCount> fActive{-1, -1, -1, -1};
  std::array<QString, LevelCount> fFilter;
  std::array<bool, LevelCount> fEingeschraenkt{};
  std::array<QString, LevelCount> fFilterAll;
  std::array<QString, LevelCount> fCaption;
  std::array<QColor, LevelCount> fColor;
};
