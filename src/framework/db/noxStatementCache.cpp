#include "framework/db/noxStatementCache.h"

#include <libpq-fe.h>

#include <memory>

namespace {

// Texts built with their values in them would fill the counts without ever coming back: past this
// many the counting starts again (the prepared names stay).
constexpr int kMaxCounted = 4096;
// A text the server refused to prepare is counted no further.
constexpr int kRefused = -1;

} // namespace

QByteArray TnoxStatementCache::NameFor(pg_conn* conn, const QByteArray& statement)
{
  // a new connection (or a new server process behind the same handle) knows none of the names
  if (conn != fConn || PQbackendPID(conn) != fBackendPid)
    Reset(conn);
  const auto prepared = fNames.constFind(statement);
  if (prepared != fNames.constEnd())
    return prepared.value();
  // a failed transaction refuses every statement, a prepare too
  const PGTransactionStatusType status = PQtransactionStatus(conn);
  if (status != PQTRANS_IDLE && status != PQTRANS_INTRANS)
    return {};
  if (fNames.size() >= kMaxPrepared)
    return {};
  if (fUses.size() >= kMaxCounted)
    fUses.clear();
  int& uses = fUses[statement];
  if (uses == kRefused || ++uses < kUsesBeforePrepare)
    return {};
  const QByteArray name = "nox_stmt_" + QByteArray::number(++fCounter);
  if (!Prepare(conn, statement, name)) {
    uses = kRefused;
    return {};
  }
  fUses.remove(statement);
  fNames.insert(statement, name);
  return name;
}

void TnoxStatementCache::Forget(const QByteArray& statement)
{
  // The name stays taken on the server until the connection ends; the next one is another.
  fNames.remove(statement);
  fUses.insert(statement, kRefused);
}

void TnoxStatementCache::Reset(pg_conn* conn)
{
  fConn = conn;
  fBackendPid = PQbackendPID(conn);
  fUses.clear();
  fNames.clear();
}

bool TnoxStatementCache::Prepare(pg_conn* conn, const QByteArray& statement, const QByteArray& name)
{
  // Preparing parses and analyses the statement and nothing more: a text the server refuses here it
  // refuses when run unnamed as well, which then reports the error the caller expects. Inside a
  // transaction that refusal would abort it, so only texts that ran before get here.
  const std::unique_ptr<PGresult, decltype(&PQclear)> result(
      PQprepare(conn, name.constData(), statement.constData(), 0, nullptr), &PQclear);
  return PQresultStatus(result.get()) == PGRES_COMMAND_OK;
}
