#include "documents/designer/XMLExportDatenForm.h"

#include "framework/forms/noxFormServices.h"

// The dunning-letter host and its designer come with the dunning run.
bool XMLExportDatenDesignMahnung(const QString& reportFile, const QString& statement)
{
  Q_UNUSED(reportFile);
  Q_UNUSED(statement);
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  return false;
}
