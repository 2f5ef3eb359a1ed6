#include "masterdata/NetzwechselUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxGlobalsUnit.h"
#include "shell/ShellFunctionsUnit.h"

void SyncNetzKopien(const QString& callerText)
{
  // One forced sync asks which followed tables changed and reloads the changed rows of every copy:
  // the screens stamped by the move come along with the operators and cinemas.
  if (noxGlobals && noxGlobals->VTHaus)
    noxGlobals->VTHaus->Sync(callerText, true);
}
