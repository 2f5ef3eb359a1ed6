/*
 * Keeps one process-wide table of print callbacks and builds two ready-made print calls on it.
 * Both first test ExecRADO, whose absence ends the call with a notice to the user. After that,
 * ModulDrucken prefers an installed dialog to the framework's own, while ListeDrucken fills an
 * order itself and runs it without a dialog of its own.
 */
#include "framework/forms/noxReportServices.h"

#include "framework/forms/noxBasisReportForm.h"
#include "framework/forms/noxFormServices.h"
#include "framework/util/noxUtilFunctions.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

TnoxReportServices& noxReportServices()
{
  static TnoxReportServices services;
  return services;
}

// Assigning a fresh value keeps the object in place, so references taken earlier stay valid and
// see the emptied members.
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

bool ListeDrucken(int radoQueryID, const QString& title, const QString& subtitle, const QString& where)
{
  if (!noxReportServices().ExecRADO) {
    noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
    return false;
  }
  // Folder and base name come from the temporary name and the last extension is swapped: x.tmp
  // becomes x.pdf.
  const QFileInfo temp(NewTempFileName());
  TRADOAuftrag auftrag;
  auftrag.RADOQueryID = radoQueryID;
  auftrag.Title = title;
  auftrag.Subtitle = subtitle;
  auftrag.SQLWhere = where;
  auftrag.Filepath = temp.dir().filePath(temp.completeBaseName() + QStringLiteral(".pdf"));
  auftrag.Open = true;
  auftrag.DownloadTemplateFiles = true;
  auftrag.ReportForm = noxReportForm::None;
  // The returned path is dropped; an error passes through to the caller, so true means the run
  // raised none.
  noxReportServices().ExecRADO(auftrag);
  return true;
}
