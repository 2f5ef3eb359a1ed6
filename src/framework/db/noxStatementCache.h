#pragma once
// The statements a session sends again and again (an invoice number, a lookup per row, a change
// check) cost the server a parse and a plan each time they come unnamed, often more than running
// them. From its third use a statement text is prepared once on the connection under a name of its
// own and afterwards run by that name. Statements built anew each time never reach that count and
// stay unnamed. The server keeps the names for the connection's life: a new connection starts an
// empty cache.

#include <QtCore/QByteArray>
#include <QtCore/QHash>

struct pg_conn;

class TnoxStatementCache
{
public:
  // The name to run the statement by on the connection, preparing it when it has been sent often
  // enough; empty when it is to be sent unnamed.
  QByteArray NameFor(pg_conn* conn, const QByteArray& statement);
  // The server no longer accepts the name (its result type changed under it): the statement is
  // sent unnamed from now on.
  void Forget(const QByteArray& statement);
  int PreparedCount() const { return static_cast<int>(fNames.size()); }

  // How often a text is sent before it is prepared, and how many a connection keeps.
  static constexpr int kUsesBeforePrepare = 3;
  static constexpr int kMaxPrepared = 256;

private:
  void Reset(pg_conn* conn);
  bool Prepare(pg_conn* conn, const QByteArray& statement, const QByteArray& name);

  pg_conn* fConn = nullptr;
  int fBackendPid = 0;
  int fCounter = 0;
  QHash<QByteArray, int> fUses;         // texts on their way to being prepared
  QHash<QByteArray, QByteArray> fNames; // prepared texts and their names
};
