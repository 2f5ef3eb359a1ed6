#pragma once
// Many rows into a table in one round of the COPY protocol on the session's connection, inside
// whatever transaction the caller has open: for imports of thousands of rows, where one INSERT per
// row would cost a round trip each.

#include <QtCore/QByteArray>
#include <QtCore/QString>

class TnoxGlobals;

// Runs `copyStatement` ("COPY t (a, b) FROM STDIN") and sends `data` in COPY's text format: one
// line per row, values separated by TAB, "\N" for NULL (see CopyText for the escaping). Raises
// ENoxDatabaseError with the server's message when the statement or the data is refused; the
// connection is left ready for the next statement.
void CopyFromStdin(const TnoxGlobals& session, const QString& copyStatement, const QByteArray& data);

// A text value escaped for COPY's text format: backslash, TAB, CR and LF written as escapes.
QByteArray CopyText(const QString& text);
