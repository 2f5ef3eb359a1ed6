#pragma once
// What the criteria filter dialogs of the engagement, dispatch-list and advertising-dispatch lists
// share: the tree is built from one table of criterion definitions, each criterion reading its value
// list from a master-data cache where one is named, and each form then assembles its WHERE text from
// the criteria in its own fixed order, so it reads a criterion's condition by id.
//
// Usage in a form's constructor (a form derived from TFilterForm):
//   static const TKriteriumDefinition definitionen[] = {{"Film", "Titel", 10005, TFilterArt::IDListe,
//       "FilmID", "SELECT FilmID ID,Titel Bezeichnung FROM VirtualFilm ...", &TnoxGlobals::VTFilm}, ...};
//   fBaum = KriterienBaumAufbauen(*this, nullptr, definitionen);
//   ... in GetSQLWhere: where += fBaum.Teil(10005);

#include "framework/db/noxGlobalsUnit.h"
#include "framework/filter/FilterTypes.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <span>
#include <utility>

class QTreeWidgetItem;
class TFilterForm;
class TFilterTreeItem;

// One criterion of a form's table. The group node is created under the parent when its caption
// first appears and reused for every following criterion of the same caption; no group puts the
// criterion straight under the parent.
struct TKriteriumDefinition
{
  TKriteriumDefinition(const char* gruppe, const char* caption, int gid, TFilterArt typ, const char* feldname,
                       QString listSQL = {}, TnoxVirtualTable* TnoxGlobals::*cache = nullptr, bool singleData = false)
      : Gruppe(gruppe), Caption(caption), GID(gid), Typ(typ), Feldname(feldname), ListSQL(std::move(listSQL)),
        Cache(cache), SingleData(singleData)
  {}

  const char* Gruppe = nullptr;
  const char* Caption = "";
  int GID = 0;
  TFilterArt Typ = TFilterArt::IDListe;
  const char* Feldname = "";
  // The value list (columns ID and Bezeichnung); read on the cache's in-memory table when a cache
  // is named, otherwise on the server. Empty for kinds without list.
  QString ListSQL;
  TnoxVirtualTable* TnoxGlobals::*Cache = nullptr;
  bool SingleData = false;
};

// The criterion nodes of a built tree, by id.
class TKriterienBaum
{
public:
  // The node of the criterion; none when the form has no such criterion (e.g. "Firma" with one
  // own company).
  TFilterTreeItem* Node(int gid) const { return fNodes.value(gid); }
  // The condition the framework built from the user's selections; empty when nothing is chosen or
  // the criterion is absent.
  QString SQL(int gid) const;
  // `vor` + condition + `nach`, or the empty text when the criterion contributes nothing.
  QString Teil(int gid, const QString& vor = QStringLiteral(" AND ("),
               const QString& nach = QStringLiteral(") ")) const;

  void Merken(int gid, TFilterTreeItem* node) { fNodes.insert(gid, node); }

private:
  QHash<int, TFilterTreeItem*> fNodes;
};

// Empties the form's tree when `parent` is none and hangs the definitions in table order under
// `parent` (none: at top level), with one group node per group caption.
TKriterienBaum KriterienBaumAufbauen(TFilterForm& form, QTreeWidgetItem* parent,
                                     std::span<const TKriteriumDefinition> definitionen);

// Only a session with more than one own company offers the company criterion.
bool MehrereFirmen();
// The permitted distributors of a restricted user as a comma list; empty for an unrestricted user.
QString ErlaubteVerleihIDs();
// " AND VerleihID IN(<ids>)" for a restricted user, otherwise empty.
QString VerleihEinschraenkung();
