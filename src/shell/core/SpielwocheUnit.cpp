/*
 * Finds the start of a play week by fetching the country's offset for the year and stepping back
 * from the date to the shifted Thursday. The lookup needs the session, while the date arithmetic
 * works without it. Failures of the lookup end as offset 0, so the week then starts on Thursday.
 */
#include "shell/core/SpielwocheUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"

namespace {

bool IsHomeOrNoCountry(int VerleihlandID)
{
  return VerleihlandID == 0 || VerleihlandID == 1;
}

bool IsDayZero(const QDateTime& datum)
{
  return !datum.isValid() || DateTimeToFloat(datum) == 0.0;
}

int QueryOffset(const TnoxGlobals& session, int jahr, int VerleihlandID)
{
  const QString sql = QStringLiteral("select dbo.fnSpielwocheOffset(%1,%2) as result").arg(jahr).arg(VerleihlandID);
  return ExecSQL(session, sql);
}

// The offset query may fail (missing function, lost connection); inside an open transaction it
// then runs under a savepoint so that the caller's transaction stays usable.
int TolerantOffset(TnoxGlobals& session, int jahr, int VerleihlandID)
{
  // In a failed transaction the server refuses further queries, so none is sent.
  if (!session.Connected() || session.TransactionFailed())
    return 0;
  if (!session.InTransaction()) {
    try {
      return QueryOffset(session, jahr, VerleihlandID);
    } catch (const std::exception&) {
      return 0;
    }
  }
  try {
    // If the query throws, the scope is left without Commit, which undoes only the savepoint
    // before the handler returns 0.
    TTransactionScope savepoint(session);
    const int offset = QueryOffset(session, jahr, VerleihlandID);
    savepoint.Commit();
    return offset;
  } catch (const std::exception&) {
    return 0;
  }
}

QDateTime ServerToday(const TnoxGlobals& session)
{
  return GetServerDate(session).startOfDay();
}

} // namespace

int SpielwochenOffset(TnoxGlobals& session, int VerleihlandID, const QDateTime& datum)
{
  if (IsHomeOrNoCountry(VerleihlandID))
    return 0;
  try {
    // The year is that of the date itself, not of the week's first day: 1 January uses the new
    // year's offset even when its week began in December.
    const QDateTime tag = IsDayZero(datum) ? ServerToday(session) : datum;
    return TolerantOffset(session, tag.date().year(), VerleihlandID);
  } catch (const std::exception&) {
    return 0;
  }
}

QDateTime SpielwochenbeginnMitOffset(const QDateTime& datum, int offset)
{
  // The 3 makes n a multiple of 7 on the starting day: Thursday with offset 0 gives 4 + 3 = 7, so
  // r is 0. Wednesday gives 6 and goes back six days; with offset -1 it gives 7 and stays.
  const int n = datum.date().dayOfWeek() + 3 - offset; // Monday = 1 ... Sunday = 7
  const int r = n % 7;                                 // truncating: the sign follows n
  return datum.addDays(-r);
}

QDateTime Spielwochenbeginn(TnoxGlobals& session, int VerleihlandID, const QDateTime& datum)
{
  const int offset = IsHomeOrNoCountry(VerleihlandID) ? 0 : SpielwochenOffset(session, VerleihlandID, datum);
  return SpielwochenbeginnMitOffset(datum, offset);
}

QDateTime AktuellerSpielwochenbeginn(TnoxGlobals& session, int VerleihlandID)
{
  return Spielwochenbeginn(session, VerleihlandID, ServerToday(session));
}
