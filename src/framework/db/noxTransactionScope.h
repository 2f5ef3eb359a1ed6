#pragma once
// A transaction on the session connection for the lifetime of a block: the outermost scope begins
// and ends the transaction, a nested one a savepoint. Leaving the block without Commit rolls back
// exactly this level, also when an error unwinds it.

#include "framework/db/noxGlobalsUnit.h"

class TTransactionScope
{
public:
  TTransactionScope() : fExternal(noxGlobals->StartTransaction()) {}
  ~TTransactionScope()
  {
    if (!fDone)
      noxGlobals->Rollback(fExternal);
  }
  TTransactionScope(const TTransactionScope&) = delete;
  TTransactionScope& operator=(const TTransactionScope&) = delete;

  // Raises when the transaction failed; it is rolled back then.
  void Commit()
  {
    fDone = true;
    noxGlobals->Commit(fExternal);
  }
  void Rollback()
  {
    fDone = true;
    noxGlobals->Rollback(fExternal);
  }

private:
  bool fExternal;
  bool fDone = false;
};
