#include "shell/VerzugszinsUnit.h"

#include "framework/db/noxGlobalsUnit.h"

#include <QtCore/QDate>

double CalcVerzugszins(const QDate& due, const QDate& paid, double amount)
{
  return CalcVerzugszins(due, paid, amount, noxGlobals->Verzugszinssatz());
}

double CalcVerzugszins(const QDate& due, const QDate& paid, double amount, double ratePerYear)
{
  if (!due.isValid() || !paid.isValid())
    return 0;
  const qint64 days = due.daysTo(paid);
  if (days <= 0)
    return 0;
  // in this order, as the interest notes and the payment windows have always computed it
  return (ratePerYear * amount / 365.0) * static_cast<double>(days);
}
