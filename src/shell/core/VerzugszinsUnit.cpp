#include "shell/core/VerzugszinsUnit.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QDate>

TnoxDezimal CalcVerzugszins(const TnoxGlobals& session, const QDate& due, const QDate& paid, const TnoxBetrag& amount)
{
  return CalcVerzugszins(due, paid, amount, session.Verzugszinssatz());
}

TnoxDezimal CalcVerzugszins(const QDate& due, const QDate& paid, const TnoxBetrag& amount, const TnoxSatz& ratePerYear)
{
  if (!due.isValid() || !paid.isValid())
    return {};
  const qint64 days = due.daysTo(paid);
  if (days <= 0)
    return {};
  // cents × millionths × days is exact with 8 decimals. The quotient by 365 is cut after 16
  // decimals and then rounded to 12: a quotient that ends within 16 decimals is exact there, and
  // any other one lies at least 1/365 × 10^-12 away from a half at the 12th decimal, far more than
  // the cut loses, so the rounding is that of the exact quotient.
  __int128 product = 0;
  if (__builtin_mul_overflow(__int128(amount.Cents()) * ratePerYear.Millionths(), __int128(days), &product))
    throw ENoxError(QStringLiteral("Zahlenüberlauf bei der Betragsberechnung."));
  const TnoxDezimal cut = TnoxDezimal{product, 8}.AtStellen(16);
  return RoundDecimals(12, TnoxDezimal{cut.Wert / 365, 16});
}
