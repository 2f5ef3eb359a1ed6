#pragma once
// The session's master-data copies for a window under test: loaded and handed to the session as the
// program's start-up does, so that the window's pick lists read them.

#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxGlobalsUnit.h"

#include <memory>

// The copies of `session`, loaded and filled into the session; they serve it while they live.
inline std::unique_ptr<TVirtualTableData> LoadSessionCaches(TnoxGlobals& session)
{
  auto caches = std::make_unique<TVirtualTableData>(session);
  caches->SetConnection(&session);
  caches->Preload(nullptr);
  caches->FillGlobals();
  return caches;
}
