#include "documents/designer/PreviewFormUnit.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMDelivery.h"
#include "documents/engine/GRIMFilterStep.h"
#include "documents/engine/GRIMQueryUnit.h"
#include "documents/engine/GRIMRESTUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/outputs/FlexcellDataUnit.h"
#include "documents/outputs/JsonDataUnit.h"
#include "documents/outputs/XMLDataUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "documents/reports/PDFDataUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/cache/VirtualTableDataModule.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/DatabaseErrorUnit.h"
#include "shell/ShellFunctionsUnit.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace {

QString RunForCaller(const TRADOAuftrag& auftrag)
{
  QString path = auftrag.Filepath;
  TGRIMData& module = TGRIMData::Instance();
  if (!module.ExecRADO(auftrag.RADOQueryID, auftrag.Title, auftrag.Subtitle, auftrag.SQLSelect, auftrag.SQLWhere,
                       auftrag.SQLOrderBy, path, auftrag.EMailTo, auftrag.EMailCC, auftrag.EMailSubject, auftrag.Open,
                       auftrag.DownloadTemplateFiles, auftrag.SQLKomplett, auftrag.ReportForm, auftrag.DBLog,
                       auftrag.FilterDialog)) {
    if (module.LastErrorShown())
      throw EReportRunEnded(module.LastErrorMessage());
    throw ENoxError(module.LastErrorMessage());
  }
  return path;
}

// A definition run by hand: its filter dialog first, the outputs copied to their target at the end.
bool ExportByHand(int id)
{
  TGRIMRunGuard run;
  TGRIMQuery query;
  query.LoadFromDB(id);
  if (!query.DoFilter())
    return false;
  query.Title = ExecSQLString(QStringLiteral("SELECT RADOQueryName FROM RADOQuery WHERE RADOQueryID = ?"), {id});
  return query.DoExport(true, true);
}

// The save dialog of a definition with UseFileDialog: opens in `folder` proposing `proposal`, with
// the filter `filterIndex` (from 1) of the ";;"-separated `filter` chosen; the file or empty.
QString SaveDialog(const QString& folder, const QString& proposal, const QString& filter, int filterIndex)
{
  if (noxGlobals != nullptr && noxGlobals->SilentMode)
    return QString(); // no dialog opens in silent mode: the run ends as not done
  QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Speichern unter"), FileDialogFolder(folder));
  dialog.setObjectName(QStringLiteral("RADOSaveDialog"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  // the engine itself asks before it replaces a file, when the definition wants it to
  dialog.setOption(QFileDialog::DontConfirmOverwrite);
  const QStringList filters = filter.split(QStringLiteral(";;"));
  dialog.setNameFilters(filters);
  if (filterIndex >= 1 && filterIndex <= filters.size())
    dialog.selectNameFilter(filters.at(filterIndex - 1));
  dialog.selectFile(proposal);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return QString();
  return dialog.selectedFiles().first();
}

// The query engine reads the program's session: a step asked for on another session would build or
// read the letters of the wrong one.
void AufProgrammsitzung(const TnoxGlobals& session)
{
  if (&session != noxGlobals)
    throw ENoxError(QStringLiteral("Mahnungen lassen sich nur in der Sitzung des Programms erstellen."));
}

} // namespace

void InstallDocumentsServices()
{
  TGRIMData::Instance();
  TTempTableData::Instance();
  InstallReportForm();
  InstallJsonData();
  InstallXMLData();
  InstallGRIMREST();
  InstallGRIMDelivery();
  InstallFlexcellData();
  InstallPreviewForm();
  TnoxReportServices& services = noxReportServices();
  services.ExecRADO = RunForCaller;
  services.LastError = [] { return TGRIMData::Instance().LastErrorMessage(); };
  services.DownloadInternalReportTemplates = [] { TGRIMData::Instance().DownloadInternalReportTemplates(); };
  services.ExportDefinition = ExportByHand;
  services.DefinitionSQL = [](int id) {
    TGRIMQuery query;
    query.LoadFromDB(id);
    return query.SQL;
  };
  services.CreateVersandlisteTempTable = [](int mode, const QString& where) {
    return TTempTableData::Instance().CreateVersandlisteTempTable(mode, where);
  };
  // an e-mail leaves the engine through its registered mail step
  services.EMailVersandVerfuegbar = [] { return static_cast<bool>(TGRIMData::Instance().Steps.SendEMail); };
  services.AppendPDF = [](const QString& target, const QString& source) {
    return TPDFData::Instance().AppendPDF(target, source);
  };
  services.ShowPDF = [](const QString& path) { ShowPDF(path); };
  services.OpenFile = [](const QString& path) { OpenDocument(path); };
  services.ModulDrucken = [](int folder, const QString& listWhere, const QString& currentWhere, QWidget* parent) {
    TModulReportForm dialog(parent);
    dialog.RADOFolderID = folder;
    dialog.SetSQLWhere(listWhere);
    dialog.SetSQLWhereCurrent(currentWhere);
    dialog.exec();
  };
  services.DownloadTBDruckDokument = [](int id, const QString& target, QString& reason) {
    try {
      return TGRIMData::Instance().DownloadTBDruckDokument(id, target, reason);
    } catch (const std::exception& error) {
      reason = DatabaseErrorText(error);
      return false;
    }
  };
  // the dunning table and the letters are made on the program's session, which the query engine
  // reads: a run on another session is refused before anything is built
  services.CreateMahnungTempTable = [](TnoxGlobals& session, const QString& where, const QDate& zahlungenBis,
                                       bool nurGuthaben) {
    AufProgrammsitzung(session);
    TTempTableData::Instance().CreateMahnungTempTable(where, zahlungenBis, nurGuthaben);
  };
  services.ExecuteMahnung = [](TnoxGlobals& session, int id, const QString& outfile, const QString& where, int firma,
                               int verleih, bool download) {
    AufProgrammsitzung(session);
    TGRIMData::Instance().ExecuteMahnung(id, outfile, where, firma, verleih, download);
  };
  services.DownloadRADOFolder = [](int folder) { TGRIMData::Instance().DownloadRADOFolder(folder); };
  // the export run of folders 800010 and 800011 renders with the templates' own statements; the
  // dunning letters of the export run are those of the active company
  TGRIMSteps& steps = TGRIMData::Instance().Steps;
  steps.SaveDialog = SaveDialog;
  steps.ExecuteTB = [](int id, const QString& path, bool download) {
    TGRIMData::Instance().ExecuteTB(id, path, QString(), download);
  };
  steps.ExecuteMahnung = [](int id, const QString& path, bool download) {
    const int firma = noxGlobals != nullptr ? ActiveFirmaID(*noxGlobals) : 0;
    TGRIMData::Instance().ExecuteMahnung(id, path, QString(), firma, firma, download);
  };
}
