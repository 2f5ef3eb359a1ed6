/*
 * Both methods raise ENoxError unconditionally, so no file is read and a caller must expect an
 * exception.
 */
#include "payments/statements/KontoauszugUnit.h"

#include "framework/util/noxTypes.h"

bool TKontoauszug::ImportMT940File(const QString&)
{
  throw ENoxError(QStringLiteral("Der Import von MT940-Dateien ist noch nicht verfügbar."));
}

bool TKontoauszug::ParseMT940()
{
  throw ENoxError(QStringLiteral("Der Import von MT940-Dateien ist noch nicht verfügbar."));
}
