/*
 * Holds the one shared set of service callbacks and the message for unset ones.
 */
#include "engagements/EinsatzServices.h"

#include "framework/forms/noxFormServices.h"

TEinsatzServices& EinsatzServices()
{
  static TEinsatzServices services;
  return services;
}

void EinsatzFunktionNichtVerfuegbar()
{
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
}
