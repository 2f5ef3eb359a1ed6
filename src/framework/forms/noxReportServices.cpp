#include "framework/forms/noxReportServices.h"

#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"

TnoxReportServices& noxReportServices()
{
  static TnoxReportServices services;
  return services;
}

void ResetReportServices()
{
  noxReportServices() = TnoxReportServices();
}

void ModulDrucken(int radoFolderID, const QString& listWhere, const QString& currentWhere, QWidget* parent)
{
  const TnoxReportServices& services = noxReportServices();
  if (!services.ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Das Drucken von Reports ist noch nicht verfügbar."));
    return;
  }
  if (services.ModulDrucken) {
    services.ModulDrucken(radoFolderID, listWhere, currentWhere, parent);
    return;
  }
  // without the documents' own dialog the framework's report dialog serves
  TnoxBasisReportForm dialog(parent);
  dialog.RADOFolderID = radoFolderID;
  dialog.SetSQLWhere(listWhere);
  dialog.SetSQLWhereCurrent(currentWhere);
  dialog.exec();
}
