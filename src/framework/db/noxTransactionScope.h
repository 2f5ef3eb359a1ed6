#pragma once
// A transaction on a session's connection for the lifetime of a block: the outermost scope begins
// and ends the transaction, a nested one a savepoint. The scope runs on the session it is given,
// which it always names: a window's is `*noxGlobals`. Leaving the block without Commit rolls back
// exactly this level, also when an error unwinds it.
//
// A read-only scope makes its own level read-only: the transaction it begins, or, inside a
// caller's transaction, its savepoint. The server restores the caller's access mode when that
// savepoint ends, so the caller's transaction stays writable after the scope, and a failing
// statement of the scope leaves the caller's transaction usable.

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QThread>
#include <QtSql/QSqlQuery>

class TTransactionScope
{
public:
  enum TMode { ReadWrite, ReadOnly };

  explicit TTransactionScope(TnoxGlobals& session, TMode mode = ReadWrite)
      : fSession(session), fExternal(session.StartTransaction())
  {
    if (mode != ReadOnly)
      return;
    try {
      fSession.Run(QStringLiteral("SET TRANSACTION READ ONLY"));
    } catch (...) {
      fSession.Rollback(fExternal);
      throw;
    }
  }
  ~TTransactionScope() { Rollback(); }
  TTransactionScope(const TTransactionScope&) = delete;
  TTransactionScope& operator=(const TTransactionScope&) = delete;

  // Raises when the transaction failed; it is rolled back then.
  void Commit()
  {
    if (fDone)
      return;
    fDone = true;
    fSession.Commit(fExternal);
  }
  // Never raises; a second call, or one after Commit, does nothing.
  void Rollback()
  {
    if (fDone)
      return;
    fDone = true;
    fSession.Rollback(fExternal);
  }

private:
  TnoxGlobals& fSession;
  bool fExternal;
  bool fDone = false;
};

// Whether the error is a deadlock (40P01) or a serialization failure (40001): the transaction met
// another workstation's and lost, through no fault of its own; run again it may well succeed.
inline bool IsConcurrencyConflict(const ENoxError& error)
{
  const auto* database = dynamic_cast<const ENoxDatabaseError*>(&error);
  return database && (database->SqlState() == QLatin1String("40P01") || database->SqlState() == QLatin1String("40001"));
}

// The message of a save that finds its record changed by another workstation since it was read.
inline QString RecordConflictText()
{
  return QStringLiteral("Der Datensatz wurde in der Zwischenzeit von einem anderen Anwender geändert. "
                        "Bitte versuchen Sie es noch einmal.");
}

// The message of a transaction that lost to another workstation twice; nothing of it was kept.
inline QString ConcurrencyConflictText()
{
  return QStringLiteral("Der Vorgang ist zweimal mit der gleichzeitigen Arbeit einer anderen Arbeitsstation "
                        "zusammengetroffen und wurde abgebrochen. Es wurde nichts gespeichert. Bitte versuchen Sie "
                        "es noch einmal.");
}

// How long a transaction that lost to another workstation waits before it runs again: the winner,
// whose lock the server granted as the loser rolled back, must get to run first, or the second run
// takes the freed rows back before it and the two meet again. Only a lost conflict waits.
inline constexpr unsigned long kConflictRetryPauseMs = 250;

// Runs `work` (returning true to commit, false to roll back) in a transaction of its own. A
// deadlock or serialization failure rolls all of it back and runs it once more, after a short pause
// (kConflictRetryPauseMs); a second one raises ENoxError with ConcurrencyConflictText(), and nothing
// remains. Inside a caller's
// transaction nothing can be run again: `work` runs once in a savepoint and a conflict reaches the
// caller, whose transaction it ended. `work` must be free to run twice: no dialog, no mail, and
// nothing kept from the first run but what it reads again. The form on the process's session is
// window code's, in framework/db/noxImplicitSession.h.
template <typename Work>
bool RunTransactionRetryingOnce(TnoxGlobals& session, Work&& work)
{
  const bool outermost = !session.InTransaction();
  for (int attempt = 1;; ++attempt) {
    try {
      TTransactionScope scope(session);
      if (!work()) {
        scope.Rollback();
        return false;
      }
      scope.Commit();
      return true;
    } catch (const ENoxError& error) {
      if (!outermost || !IsConcurrencyConflict(error))
        throw;
      if (attempt >= 2)
        throw ENoxError(ConcurrencyConflictText());
    }
    QThread::msleep(kConflictRetryPauseMs);
  }
}
