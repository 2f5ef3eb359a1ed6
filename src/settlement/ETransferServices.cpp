/*
 * Holds the program's one set of engagement-window callbacks, empty at first, and shows the shared
 * not-yet-available message.
 */
#include "settlement/ETransferServices.h"

#include "framework/forms/noxFormServices.h"

TeTransferServices& ETransferServices()
{
  static TeTransferServices services;
  return services;
}

void ETransferFunktionNichtVerfuegbar()
{
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
}
