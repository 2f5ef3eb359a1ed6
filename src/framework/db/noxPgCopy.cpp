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

} // namespace

void CopyFromStdin(const TnoxGlobals& session, const QString& copyStatement, const QByteArray& data)
{
  PGconn* conn = session.PgConnection();
  if (!conn)
    throw ENoxError(QStringLiteral("Es besteht keine Verbindung zur Datenbank."));
  if (noxSqlTraceHook)
    noxSqlTraceHook(copyStatement, {});
  PGresult* start = PQexec(conn, copyStatement.toUtf8().constData());
  if (PQresultStatus(start) != PGRES_COPY_IN) {
    // not a COPY FROM STDIN at all, or refused before any data
    while (PGresult* rest = PQgetResult(conn))
      PQclear(rest);
    Raise(conn, start, copyStatement);
  }
  PQclear(start);
  // Sent in pieces, so that a large import needs no second copy of its data inside libpq.
  constexpr qsizetype kStueck = 1 << 20;
  bool sent = true;
  for (qsizetype offset = 0; offset < data.size() && sent; offset += kStueck) {
    const qsizetype length = std::min(kStueck, data.size() - offset);
    sent = PQputCopyData(conn, data.constData() + offset, static_cast<int>(length)) == 1;
  }
  if (!sent) {
    PQputCopyEnd(conn, "abgebrochen");
    Finish(conn, copyStatement);
    throw ENoxDatabaseError(QString::fromUtf8(PQerrorMessage(conn)).trimmed(), QString(),
                            QString::fromUtf8(PQerrorMessage(conn)).trimmed(), copyStatement);
  }
  if (PQputCopyEnd(conn, nullptr) != 1) {
    const QString text = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
    Finish(conn, copyStatement);
    throw ENoxDatabaseError(text, QString(), text, copyStatement);
  }
  Finish(conn, copyStatement);
}

QByteArray CopyText(const QString& text)
{
  QByteArray utf8 = text.toUtf8();
  // sized once: a job log of an import runs to megabytes with two escapes on every line
  const auto besonders = [](char c) { return c == '\\' || c == '\t' || c == '\n' || c == '\r'; };
  const qsizetype escapes = std::count_if(utf8.cbegin(), utf8.cend(), besonders);
  if (escapes == 0)
    return utf8;
  QByteArray escaped(utf8.size() + escapes, Qt::Uninitialized);
  char* out = escaped.data();
  for (const char c : utf8) {
    if (!besonders(c)) {
      *out++ = c;
      continue;
    }
    *out++ = '\\';
    switch (c) {
    case '\t': *out++ = 't'; break;
    case '\n': *out++ = 'n'; break;
    case '\r': *out++ = 'r'; break;
    default: *out++ = '\\';
    }
  }
  return escaped;
}
