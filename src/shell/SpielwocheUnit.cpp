/*
 * Finds the first day of the play week a date falls in. The country and the date's year give an
 * offset from the database, which then shifts the weekday on which the week begins. Countries 0
 * and 1 use offset 0 without a query, and a failed query also counts as 0, so a database error
 * does not stop the calculation.
 */
#include "shell/SpielwocheUnit.h"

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

int QueryOffset(int jahr, int VerleihlandID)
{
  const QString sql = QStringLiteral("select dbo.fnSpielwocheOffset(%1,%2) as result").arg(jahr).arg(VerleihlandID);
  return ExecSQL(sql);
}

// The offset query may fail (missing function, lost connection); inside an open transaction it
// then runs under a savepoint so that the caller's transaction stays usable.
int TolerantOffset(int jahr, int VerleihlandID)
{
  // In a transaction that has already failed, a further query could not succeed, so none is sent.
  if (!noxGlobals || !noxGlobals->Connected() || noxGlobals->TransactionFailed())
    return 0;
  if (!noxGlobals->InTransaction()) {
    try {
      return QueryOffset(jahr, VerleihlandID);
    } catch (const std::exception&) {
      return 0;
    }
  }
  try {
    TTransactionScope savepoint;
    const int offset = QueryOffset(jahr, VerleihlandID);
    // Reached only when the query succeeded; an exception skips it, and the scope is closed before
    // the catch returns 0.
    savepoint.Commit();
    return offset;
  } catch (const std::exception&) {
    return 0;
  }
}

QDateTime ServerToday()
{
  return GetServerDate().startOfDay();
}

} // namespace

int SpielwochenOffset(int VerleihlandID, const QDateTime& datum)
{
  if (IsHomeOrNoCountry(VerleihlandID))
    return 0;
  try {
    // An invalid or zero date has no usable year, so the server's current year is taken. This call
    // can fail too, hence the outer try.
    const QDateTime tag = IsDayZero(datum) ? ServerToday() : datum;
    return TolerantOffset(tag.date().year(), VerleihlandID);
  } catch (const std::exception&) {
    return 0;
  }
}

QDateTime SpielwochenbeginnMitOffset(const QDateTime& datum, int offset)
{
  // With offset 0 the week begins on Thursday: Thursday gives 4 + 3 = 7, remainder 0, and stays;
  // Monday gives 4 and goes back four days. Offset 1 moves the start to Friday, as 5 + 3 - 1 = 7.
  // The time of day is kept.
  const int n = datum.date().dayOfWeek() + 3 - offset; // Monday = 1 ... Sunday = 7
  const int r = n % 7;                                 // truncating: the sign follows n
  return datum.addDays(-r);
}

QDateTime Spielwochenbeginn(int VerleihlandID, const QDateTime& datum)
{
  const int offset = IsHomeOrNoCountry(VerleihlandID) ? 0 : SpielwochenOffset(VerleihlandID, datum);
  return SpielwochenbeginnMitOffset(datum, offset);
}

QDateTime AktuellerSpielwochenbeginn(int VerleihlandID)
{
  return Spielwochenbeginn(VerleihlandID, ServerToday());
}
