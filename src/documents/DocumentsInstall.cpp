#include "documents/DocumentsInstall.h"

#include "documents/designer/DB2XMLFormUnit.h"
#include "documents/designer/GRIMFavoritenFormUnit.h"
#include "documents/designer/GRIMFormUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "documents/reports/MahnungFormUnit.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/script/noxScriptServices.h"
#include "framework/script/noxScripterClass.h"
#include "shell/ProgramRegistry.h"

#include <QtCore/QPointer>

namespace {

// The query engine's definition browser ("RADO", one window in the work area) and the favourites
// window beside the main window: made after login with the windows of the session, shown then when
// it was visible at the last end, and by "Fav"; the browser's "Hinzufügen" reaches it as well.
void RegisterRADOBrowser(TProgramRegistry& registry)
{
  registry.RegisterModuleWindow(QStringLiteral("RADOModulAction"),
                                [](QWidget* parent) -> QWidget* { return new TGRIMForm(parent); });
  TProgramRegistry::TModuleWindow favoriten;
  favoriten.Window = QStringLiteral("Favoriten");
  favoriten.Factory = [](QWidget* parent) -> QWidget* {
    auto* form = new TGRIMFavoritenForm(parent);
    if (form->SollSichtbarSein())
      form->show();
    return form;
  };
  favoriten.CreatedAtStart = true;
  favoriten.ShownAtStart = false;
  favoriten.InWorkArea = false;
  registry.RegisterModuleWindow(QStringLiteral("FavoritenModulAction"), favoriten);
  GRIMFavoritenFenster() = [programm = QPointer<TProgramRegistry>(&registry)]() -> TGRIMFavoritenForm* {
    if (!programm)
      return nullptr;
    programm->Execute(QStringLiteral("FavoritenModulAction"));
    return qobject_cast<TGRIMFavoritenForm*>(programm->ModuleWindow(QStringLiteral("Favoriten")));
  };
}

// "Datenbank nach XML exportieren": the main window lets only administrators and the database
// role's members reach it.
void RegisterDB2XMLExport(TProgramRegistry& registry)
{
  registry.RegisterDialog(QStringLiteral("DB2XMLExportMenu"), [](QWidget* parent) {
    TDB2XMLForm form(parent);
    form.exec();
  });
}

// The licence and agency settlement tables behind the script function CreateLizAgenturTempTable and
// the licence report dialog.
void InstallLizTempTables()
{
  TnoxScriptServices builders;
  builders.LizTempTable = [](int firma, int verleih, int land, int jahr, int monat, int quartal, int halbjahr) {
    TTempTableData::Instance().CreateLizTempTable(firma, verleih, land, jahr, monat, quartal, halbjahr);
  };
  TnoxScripterClass::SetTempTableBuilders(builders);
}

} // namespace

void InstallDocuments(TProgramRegistry& registry)
{
  RegisterRADOBrowser(registry);
  // the report host that renders the dunning letters
  InstallMahnungForm();
  RegisterDB2XMLExport(registry);
  InstallLizTempTables();
}

void BoxofficeDrucken(const QString& where, const QString& beschreibung, QWidget* parent)
{
  TModulReportForm dialog(parent);
  dialog.RADOFolderID = ModulReportFolderID(TModulReportAufrufer::Boxoffice);
  dialog.SetSQLWhere(where);
  dialog.BeschreibungEdit->setText(beschreibung);
  dialog.exec();
}
