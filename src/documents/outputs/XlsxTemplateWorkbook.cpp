#include "documents/outputs/XlsxTemplateWorkbook.h"

#include "framework/util/noxTypes.h"

QStringList XlsxTemplateSheetNames(const QString&)
{
  throw ENoxError(QStringLiteral("Arbeitsmappen als Vorlage sind noch nicht verfügbar."));
}

void SaveXlsxFromTemplate(const TWorkbookModel&, const QString&, const QString&)
{
  throw ENoxError(QStringLiteral("Arbeitsmappen als Vorlage sind noch nicht verfügbar."));
}
