/*
 * Creates the single shared set of service callbacks on first call and shows the message for
 * unavailable functions.
 */
#include "settlement/RechnungServices.h"

#include "framework/forms/noxFormServices.h"

TRechnungServices& RechnungServices()
{
  static TRechnungServices services;
  return services;
}

void RechnungFunktionNichtVerfuegbar()
{
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
}
