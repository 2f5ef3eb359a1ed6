#include "payments/statements/KontoauszugServices.h"

#include "framework/forms/noxFormServices.h"

TKontoauszugServices& KontoauszugServices()
{
  static TKontoauszugServices services;
  return services;
}

void KontoauszugFunktionNichtVerfuegbar()
{
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
}
