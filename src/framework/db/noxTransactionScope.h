#pragma once
// A transaction on the session connection for the lifetime of a block: the outermost scope begins
// and ends the transaction, a nested one a savepoint. Leaving the block without Commit rolls back
// exactly this level, also when an error unwinds it.
//
// A read-only scope makes its own level read-only: the transaction it begins, or, inside a
// caller's transaction, its savepoint. The server restores the caller's access mode when that
// savepoint ends, so the caller's transaction stays writable after the scope, and a failing
// statement of the scope leaves the caller's transaction usable.

#include "framework/db/noxGlobalsUnit.h"

#include <QtSql/QSqlQuery>

class TTransactionScope
{
public:
  enum TMode { ReadWrite, ReadOnly };

  explicit TTransactionScope(TMode mode = ReadWrite) : fExternal(noxGlobals->StartTransaction())
  {
    if (mode != ReadOnly)
      return;
    try {
      noxGlobals->Run(QStringLiteral("SET TRANSACTION READ ONLY"));
    } catch (...) {
      noxGlobals->Rollback(fExternal);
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
    noxGlobals->Commit(fExternal);
  }
  // Never raises; a second call, or one after Commit, does nothing.
  void Rollback()
  {
    if (fDone)
      return;
    fDone = true;
    noxGlobals->Rollback(fExternal);
  }

private:
  bool fExternal;
  bool fDone = false;
};
