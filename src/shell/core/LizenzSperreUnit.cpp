#include "shell/core/LizenzSperreUnit.h"

#include "framework/db/noxFunctions.h"

namespace {

// The key space of the advisory lock; the film is the second key.
constexpr int kLizenzLock = 5105;

} // namespace

void LockLizenzlaufFilm(const TnoxGlobals& session, int filmID)
{
  ExecSQLStatement(session, QStringLiteral("SELECT pg_advisory_xact_lock(?, ?)"), {kLizenzLock, filmID});
}
