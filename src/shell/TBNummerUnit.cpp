#include "shell/TBNummerUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlQuery>

namespace {

// First keys of the two-key advisory locks: one class per kind of range. The invoice numbers use
// class 2125; classes 2401 and 2402 belong to the booking numbers alone.
constexpr int LockKlasseJahr = 2401;
constexpr int LockKlasseSerie = 2402;

void CheckTransaction(const TnoxGlobals& session)
{
  // a lock outside a transaction would end with its statement and reserve nothing
  if (!session.InTransaction())
    throw ENoxError(QStringLiteral("Die Buchungsnummer kann nur innerhalb einer Transaktion vergeben werden."));
}

} // namespace

int NaechsteTBNr(TnoxGlobals& session, int tbJahr)
{
  CheckTransaction(session);
  session.Run(QStringLiteral("SELECT pg_advisory_xact_lock(?::integer, ?::integer)"), {LockKlasseJahr, tbJahr});
  return ExecSQL(session, QStringLiteral("SELECT COALESCE(MAX(TBNr), 0) + 1 FROM Einsatz WHERE TBJahr = ?"), {tbJahr});
}

int NaechsteTBWoche(TnoxGlobals& session, int tbNr, int tbJahr)
{
  CheckTransaction(session);
  // one key per series; two series that share a hash only wait for each other
  session.Run(QStringLiteral("SELECT pg_advisory_xact_lock(?::integer, hashtext(?::text || '/' || ?::text))"),
              {LockKlasseSerie, tbJahr, tbNr});
  return ExecSQL(session,
                 QStringLiteral("SELECT COALESCE(MAX(TBWoche), 0) + 1 FROM Einsatz WHERE TBNr = ? AND TBJahr = ?"),
                 {tbNr, tbJahr});
}
