/*
 * The import methods raise ENoxError before doing any work, while Instance gives every caller the
 * same TKontoauszugImportData, built at the first call and kept until the program ends.
 */
#include "payments/statements/KontoauszugUnit.h"

#include "framework/util/noxTypes.h"

TKontoauszug::TKontoauszug() : fLog(noxProtokollTyp::tptKontoauszugImport, QString()) {}

int TKontoauszug::ImportFromFile(const QString&)
{
  throw ENoxError(QStringLiteral("Der Import von Kontoauszügen ist noch nicht verfügbar."));
}

TKontoauszugImportData& TKontoauszugImportData::Instance()
{
  static TKontoauszugImportData module;
  return module;
}

int TKontoauszugImportData::ImportKontoauszug(const QString&)
{
  throw ENoxError(QStringLiteral("Der Import von Kontoauszügen ist noch nicht verfügbar."));
}
