#include "masterdata/NetzwechselUnit.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxDatenBasisForm.h"
#include "shell/ShellFunctionsUnit.h"


std::unique_ptr<TnoxDatenBasisForm> CreateNetzwechselDatenForm(noxDatenForm kind, QWidget* parent)
{
  // The chain and operator editors come with the master data's editor factory; until it is
  // connected here, no kind has an editor of its own in these dialogs.
  Q_UNUSED(kind);
  Q_UNUSED(parent);
  return nullptr;
}

void SyncNetzKopien(const QString& callerText)
{
  // One forced sync asks which followed tables changed and reloads the changed rows of every copy:
  // the screens stamped by the move come along with the operators and cinemas.
  if (noxGlobals && noxGlobals->VTHaus)
    noxGlobals->VTHaus->Sync(callerText, true);
}
