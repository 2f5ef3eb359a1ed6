#pragma once
// How many characters a text column takes. Text columns are citext, whose limit is a check of the
// column (`CHECK (length(Notiz) <= 255)`) or of its domain (`Notiz255`); a varchar column carries
// it in its type. The edit dialogs give their bound controls these limits, so that a text too long
// for its column is stopped at the control and never reaches the server as a raw check violation.

#include <QtCore/QString>

class TnoxGlobals;

// The most characters `column` of `table` takes; 0 when the column sets no limit, or when there is
// no such table or column. The catalogue is read once per table and session.
int TextColumnLimit(const TnoxGlobals& session, const QString& table, const QString& column);
