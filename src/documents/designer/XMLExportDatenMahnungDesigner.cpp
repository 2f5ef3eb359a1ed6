#include "documents/designer/XMLExportDatenForm.h"

#include "documents/engine/GRIMDataUnit.h"
#include "framework/forms/noxFormServices.h"

// Dunning letters are designed over the dunning report host's datasets, which the payments area
// registers with the query engine.
bool XMLExportDatenDesignMahnung(const QString& reportFile, const QString& statement)
{
  const auto& design = TGRIMData::Instance().Steps.DesignMahnung;
  if (!design) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  return design(reportFile, statement);
}
