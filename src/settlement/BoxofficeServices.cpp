/*
 * Holds the program's single services object, created on first call, and shows the not-available
 * message.
 */
#include "settlement/BoxofficeServices.h"

#include "framework/forms/noxFormServices.h"

TBoxofficeServices& BoxofficeServices()
{
  static TBoxofficeServices services;
  return services;
}

void BoxofficeFunktionNichtVerfuegbar()
{
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
}
