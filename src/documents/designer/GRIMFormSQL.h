#pragma once
// The statement the definition browser shows for a definition, and the colours of its key words.
//
// A definition over a context shows its parts one per line under their key words ("SELECT", the
// select list, "FROM", the context's view, then WHERE, GROUP BY and ORDER BY only where given); a
// definition without context (0 or 100) shows its free statement. Key words are coloured only where
// they stand alone: both neighbours a comma, blank or line break (the text's ends count as blanks),
// so "SELECTED" and "FROM(" stay plain.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

class QSqlRecord;
class QTextEdit;

// The display text of a row of qryRADOQuery; line breaks are "\n".
QString RADOSQLAnzeigeText(const QSqlRecord& definition);

struct TRADOSQLFarbe
{
  int Start = 0;
  int Length = 0;
  QColor Farbe;
};

// The coloured places of `text`, ordered by key word list (blue, fuchsia, grey) and position.
QList<TRADOSQLFarbe> RADOSQLFarben(const QString& text);

// Shows `text` in the read-only box with its key words coloured and the caret at the start.
void RADOSQLAnzeigen(QTextEdit& box, const QString& text);
