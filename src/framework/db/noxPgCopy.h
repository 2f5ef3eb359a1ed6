#pragma once
// Many rows into a table in one round of the COPY protocol on the session's connection, inside
// whatever transaction the caller has open: for imports of thousands of rows, where one INSERT per
// row would cost a round trip each.

#include <QtCore/QByteArray>
#include <QtCore/QString>

class TnoxGlobals;
struct pg_conn;

// Runs `copyStatement` ("COPY t (a, b) FROM STDIN") and sends `data` in COPY's text format: one
// line per row, values separated by TAB, "\N" for NULL (see CopyText for the escaping). Raises
// ENoxDatabaseError with the server's message when the statement or the data is refused; the
// connection is left ready for the next statement.
void CopyFromStdin(const TnoxGlobals& session, const QString& copyStatement, const QByteArray& data);

// A COPY FROM STDIN whose data the caller sends in pieces as it produces them, for data too large
// to be held whole (a job log of megabytes): the constructor starts the statement, Send passes a
// piece on, Finish ends it. Each raises ENoxDatabaseError with the server's message; after a
// failure the connection is left ready for the next statement. Destroyed unfinished (an
// exception on the caller's side), it aborts the COPY, which the server refuses as a whole.
class TCopyIn
{
public:
  TCopyIn(const TnoxGlobals& session, const QString& copyStatement);
  ~TCopyIn();
  TCopyIn(const TCopyIn&) = delete;
  TCopyIn& operator=(const TCopyIn&) = delete;

  void Send(const QByteArray& data);
  void Finish();

private:
  pg_conn* fConn = nullptr;
  QString fStatement;
  bool fOffen = false;
};

// A text value escaped for COPY's text format: backslash, TAB, CR and LF written as escapes.
QByteArray CopyText(const QString& text);
// The same appended to `out`: a value written piece by piece into a COPY's data.
void AppendCopyText(QByteArray& out, QStringView text);
