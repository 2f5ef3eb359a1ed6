#pragma once
// Turning the selections of filter criteria into PostgreSQL conditions.
//
// Every value typed by a user reaches the SQL either re-formatted (numbers with ".", dates and time
// stamps as ISO literals, ids as integers) or through QuotedStr; operator tokens are checked against
// the known ones. A value that cannot be read (possible only for selections that did not come from
// the dialog's own checks, such as stored presets) gives a piece that matches nothing. Text
// criteria compare without regard to case (ILIKE); "%" and "_" stay the user's wildcards, a
// backslash is an ordinary character.

#include "framework/filter/FilterTypes.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

class TFilterAuswahl;
class TFilterKriterium;

// Rebuilds FilterSQL, FilterIDs, NotFilterIDs, Value and fDisplay of the criterion from its
// selections (in tree order). FilterSQL is the condition without surrounding parentheses, empty
// when the kind builds none.
void BuildKriteriumSQL(TFilterKriterium& kriterium, const QList<const TFilterAuswahl*>& auswahl);

// " WHERE (1=1 " + " AND (<condition>) " per criterion with AutoGetSQLWhere and a condition + ")".
QString ComposeSQLWhere(const QList<const TFilterKriterium*>& kriterien);

// The first day and the day after the last day of a specific period ("Woche(spez.)" with "ww/yyyy"
// and so on); false when the text cannot be read. A missing year is the current year of `today`.
bool SpezPeriodRange(const QString& periode, const QString& text, const QDate& today, QDate& first, QDate& after);

// Reads a number input of a number criterion the way the condition will use it: the number with "."
// as decimal separator; false when the text is no number.
bool FilterNumberSQL(TFilterArt kind, const QString& text, QString& sqlNumber);
// Reads a time-stamp input ("dd.mm.yyyy hh:nn:ss.zzz", shorter forms accepted).
bool ReadFilterTimeStamp(const QString& text, QDateTime& stamp);
