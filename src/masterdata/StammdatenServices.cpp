/*
 * Shares one services object program-wide and words the unavailable message.
 */
#include "masterdata/StammdatenServices.h"

TStammdatenServices& StammdatenServices()
{
  // Built on first call, so areas may register during static initialisation.
  static TStammdatenServices services;
  return services;
}

QString NochNichtVerfuegbar(const QString& funktion)
{
  return funktion + QStringLiteral(" ist noch nicht verfügbar.");
}
