/*
 * SaveToUmsatz raises ENoxError at once, so no row is written.
 */
#include "payments/statements/KontoauszugUnit.h"

#include "framework/util/noxTypes.h"

int TKontoauszug::SaveToUmsatz()
{
  throw ENoxError(QStringLiteral("Das Schreiben von Kontoauszügen ist noch nicht verfügbar."));
}
