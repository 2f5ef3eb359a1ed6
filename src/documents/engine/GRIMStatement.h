#pragma once
// The statement of a query-engine definition and the text routines that complete it before a run:
// merging a print dialog's own statement parts, and putting a filter dialog's condition or single
// criterion values at the places a free statement marks with "[filter]" and "[filter.<name>]".
// The routines work on plain texts, so the definition object and the filter step share them.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

// `SQL` and its parts as the split leaves them: each clause with its keyword and leading blank
// (" WHERE ...", " GROUP BY ...", " ORDER BY ..."), `SQLSelect` through the FROM list.
struct TGRIMStatement
{
  QString SQL;
  QString SQLSelect;
  QString SQLWhere;
  QString SQLGroupBy;
  QString SQLOrderBy;

  // Fills the four parts from `SQL`.
  void Split();
};

// The statement `aSQL` with the caller's parts merged in: a non-empty `aSQLSelect` replaces the
// select list and FROM, `aSQLWhere` is joined to the stored condition (with AND when it begins with
// "WHERE", else appended as it stands), a non-empty `aSQLOrderBy` (with its keyword) replaces the
// stored ORDER BY, the stored GROUP BY always stays.
QString MergeSQL(const QString& aSQL, const QString& aSQLSelect, const QString& aSQLWhere, const QString& aSQLOrderBy);

// The condition of a clause without its leading WHERE keyword (any case), trimmed; a WHERE further
// inside (a subquery's) stays.
QString WithoutLeadingWhere(const QString& condition);

// True when the statement carries the "[filter]" marker (any case).
bool HasFilterMarker(const QString& sql);

// Every "[filter]" (any case) replaced by a blank and the dialog's condition without its leading
// WHERE, joined with AND when the marker follows a complete condition ("WHERE 1=1 [filter]"); the
// rest of the text, literals included, stays as it is.
QString ReplaceFilterMarker(const QString& sql, const QString& dialogWhere);

// The names of the "[filter.<name>]" placeholders in order of first appearance, without
// duplicates (compared without regard to case).
QStringList FilterParamNames(const QString& sql);

// Every "[filter.<name>]" placeholder (any case) whose criterion value `valueOf(name)` is not empty
// replaced by that value: outside a quoted literal as a quoted literal of its own, inside one with
// its quotes (and, in an E'' literal, its backslashes) doubled, so a value never ends the literal;
// in a dollar-quoted literal as it is, and a value holding that literal's closing tag raises
// ENoxError. A placeholder without value, or in a comment, stays in the text.
QString ReplaceFilterParams(const QString& sql, const std::function<QString(const QString& name)>& valueOf);
