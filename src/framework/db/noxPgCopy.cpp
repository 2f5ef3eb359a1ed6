#include "framework/db/noxPgCopy.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxSqlMonitor.h"
#include "framework/util/noxTypes.h"

#include <libpq-fe.h>

#include <algorithm>

namespace {

[[noreturn]] void Raise(PGconn* conn, PGresult* result, const QString& sql)
{
  QString text = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY)).trimmed();
  const QString serverText = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
  if (text.isEmpty())
    text = serverText;
  const QString sqlState = QString::fromUtf8(PQresultErrorField(result, PG_DIAG_SQLSTATE));
  PQclear(result);
  throw ENoxDatabaseError(text, sqlState, serverText, sql);
}

// Reads the results that are left, so that the connection takes the next statement; the first
// failure among them is raised.
void Finish(PGconn* conn, const QString& sql)
{
  PGresult* failure = nullptr;
  while (PGresult* result = PQgetResult(conn)) {
    if (PQresultStatus(result) != PGRES_COMMAND_OK && !failure) {
      failure = result;
      continue;
    }
    PQclear(result);
  }
  if (failure)
    Raise(conn, failure, sql);
}

// The session's connection, opened again first when it was lost.
PGconn* ReadyConnection(const TnoxGlobals& session)
{
  session.EnsureConnection();
  return session.PgConnection();
}

} // namespace

TCopyIn::TCopyIn(const TnoxGlobals& session, const QString& copyStatement)
    : fConn(ReadyConnection(session)), fStatement(copyStatement)
{
  if (!fConn)
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  if (noxSqlTraceHook)
    noxSqlTraceHook(copyStatement, {});
  PGresult* start = PQexec(fConn, copyStatement.toUtf8().constData());
  if (PQresultStatus(start) != PGRES_COPY_IN) {
    // not a COPY FROM STDIN at all, or refused before any data
    while (PGresult* rest = PQgetResult(fConn))
      PQclear(rest);
    Raise(fConn, start, copyStatement);
  }
  PQclear(start);
  fOffen = true;
}

TCopyIn::~TCopyIn()
{
  if (!fOffen)
    return;
  PQputCopyEnd(fConn, "abgebrochen");
  while (PGresult* result = PQgetResult(fConn))
    PQclear(result);
}

void TCopyIn::Send(const QByteArray& data)
{
  // Sent in pieces, so that a large piece needs no second copy of its data inside libpq.
  constexpr qsizetype kStueck = 1 << 20;
  bool sent = true;
  for (qsizetype offset = 0; offset < data.size() && sent; offset += kStueck) {
    const qsizetype length = std::min(kStueck, data.size() - offset);
    sent = PQputCopyData(fConn, data.constData() + offset, static_cast<int>(length)) == 1;
  }
  if (sent)
    return;
  fOffen = false;
  PQputCopyEnd(fConn, "abgebrochen");
  ::Finish(fConn, fStatement);
  const QString text = QString::fromUtf8(PQerrorMessage(fConn)).trimmed();
  throw ENoxDatabaseError(text, QString(), text, fStatement);
}

void TCopyIn::Finish()
{
  fOffen = false;
  if (PQputCopyEnd(fConn, nullptr) != 1) {
    const QString text = QString::fromUtf8(PQerrorMessage(fConn)).trimmed();
    ::Finish(fConn, fStatement);
    throw ENoxDatabaseError(text, QString(), text, fStatement);
  }
  ::Finish(fConn, fStatement);
}

void CopyFromStdin(const TnoxGlobals& session, const QString& copyStatement, const QByteArray& data)
{
  TCopyIn copy(session, copyStatement);
  copy.Send(data);
  copy.Finish();
}

QByteArray CopyText(const QString& text)
{
  QByteArray escaped;
  escaped.reserve(text.size() + text.size() / 8 + 16);
  AppendCopyText(escaped, text);
  return escaped;
}

void AppendCopyText(QByteArray& out, QStringView text)
{
  // ASCII, the bulk of every log, straight into the room made for it (an escape takes two bytes);
  // from the first other character on through UTF-8, whose longer sequences never hold one of
  // the escaped bytes.
  const auto schreiben = [&out](qsizetype anzahl, auto&& zeichen) {
    const qsizetype start = out.size();
    out.resize(start + 2 * anzahl);
    char* p = out.data() + start;
    const qsizetype gelesen = zeichen([&p](char c) {
      const char escape = c == '\\' ? '\\' : c == '\t' ? 't' : c == '\n' ? 'n' : c == '\r' ? 'r' : 0;
      if (escape) {
        *p++ = '\\';
        *p++ = escape;
      } else {
        *p++ = c;
      }
    });
    out.resize(p - out.data());
    return gelesen;
  };
  const qsizetype ascii = schreiben(text.size(), [text](auto&& put) {
    qsizetype i = 0;
    for (; i < text.size() && text[i].unicode() < 0x80; ++i)
      put(static_cast<char>(text[i].unicode()));
    return i;
  });
  if (ascii == text.size())
    return;
  const QByteArray rest = text.mid(ascii).toUtf8();
  schreiben(rest.size(), [&rest](auto&& put) {
    for (const char c : rest)
      put(c);
    return rest.size();
  });
}
