/*
 * Refuses each settlement save by throwing ENoxError, so callers never receive a result.
 */
#include "settlement/AbrechnungSpeichernUnit.h"

#include "framework/util/noxTypes.h"

TAbrechnungSpeicherErgebnis AbrechnungSpeichern(TnoxGlobals&, const TAbrechnungSpeicherWerte&)
{
  throw ENoxError(QStringLiteral("Das Speichern der Abrechnung ist noch nicht verfügbar."));
}
