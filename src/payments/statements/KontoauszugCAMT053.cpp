/*
 * The CAMT.053 entry points of the import, for a file and an archive; both throw ENoxError without
 * reading their argument.
 */
#include "payments/statements/KontoauszugUnit.h"

#include "framework/util/noxTypes.h"

void TKontoauszug::ImportCAMT053File(const QString&)
{
  throw ENoxError(QStringLiteral("Der Import von CAMT.053-Dateien ist noch nicht verfügbar."));
}

void TKontoauszug::ImportCAMT053Archive(const QString&)
{
  throw ENoxError(QStringLiteral("Der Import von CAMT.053-Archiven ist noch nicht verfügbar."));
}
