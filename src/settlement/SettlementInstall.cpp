#include "settlement/SettlementInstall.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/StammdatenServices.h"
#include "settlement/AbrechnungDatenUnit.h"
#include "settlement/BoxofficeFilterFormV2Unit.h"
#include "settlement/BoxofficeFormUnit.h"
#include "settlement/BoxofficeImportFormUnit.h"
#include "settlement/BoxofficeServices.h"
#include "settlement/ETransferFormUnit.h"
#include "settlement/ETransferMailFormUnit.h"
#include "settlement/FFADruckenUnit.h"
#include "settlement/LizenzAgenturDruckenFormUnit.h"
#include "settlement/LizenzabrechnungDienste.h"
#include "settlement/LizenzabrechnungFilterFormUnit.h"
#include "settlement/QuibrantAbschlussDruckenUnit.h"
#include "settlement/RechnungFormUnit.h"
#include "settlement/engine/ETransferExportUnit.h"
#include "shell/ProgramRegistry.h"
#include "shell/SilentModeServices.h"

#include <QtCore/QPointer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace {

// The box-office reports: query-engine definitions of the context "Boxoffice" filter through the
// box-office criteria; "FFA-Meldung" prints the film-board report, the info panels hidden meanwhile.
void RegisterBoxofficeBerichte(TProgramRegistry& registry)
{
  registry.RegisterFilterDialog<TBoxofficeFilterFormV2>(QStringLiteral("Boxoffice"));
  registry.RegisterDialog(QStringLiteral("FFAMeldungAction"), ShowFFAFilterForm, true);
}

// The box-office window: the program module's "Boxoffice" and the engagement window's "In Boxoffice
// öffnen" (the window filtered to that engagement). What it opens of the engagement and print
// areas (the prolongation dialog, the mass prolongation, the module print dialog over folder
// 800014, the play-week picker of its filter, the version colours) reaches it through its
// services.
void RegisterBoxoffice(TProgramRegistry& registry)
{
  TProgramRegistry::TModuleWindow window;
  window.Window = QStringLiteral("Boxoffice");
  window.Factory = [](QWidget* parent) -> QWidget* { return new TBoxofficeForm(parent); };
  // while the window is open the engagement window's "Filterung wie Boxoffice" lists its rows
  window.BeforeShow = [](QWidget* made) {
    if (!BoxofficeServices().FilterWeitergeben)
      return;
    BoxofficeServices().FilterWeitergeben(
        [fenster = QPointer<TBoxofficeForm>(qobject_cast<TBoxofficeForm*>(made))](QString& where, int& einsatzID) {
          if (!fenster)
            return false;
          where = fenster->fSQLWhere;
          einsatzID = fenster->EinsatzID();
          return true;
        });
  };
  registry.RegisterModuleWindow(QStringLiteral("BoxofficeModuleAction"), window);
}

// The licence settlement: the film browser's licence dialogs, the undo's recalculation and the
// licensor dialog's script check; query-engine definitions over licence settlements filter through
// "Lizenzabrechnung". "Lizenz/Agentur" prints the licence and agency report; customer 7's menu entry
// "Quibrant - Abschlüsse (ab Jahr 2018)" its closing reports.
void RegisterLizenzabrechnung(TProgramRegistry& registry)
{
  InstallLizenzabrechnungDienste(StammdatenServices());
  registry.RegisterFilterDialog<TLizenzabrechnungFilterFormV2>(QStringLiteral("Lizenzabrechnung"));
  registry.RegisterDialog(QStringLiteral("LizAgenturAction"), ShowLizDorvasseForm);
  registry.RegisterDialog(QStringLiteral("QuibrantAbschluesseMenu"), ShowQuibrantAbschlussReportForm);
}

} // namespace

void InstallSettlement(TProgramRegistry& registry)
{
  // the unattended box-office run imports its file through this area's import
  SilentModeServices().BoxofficeImport = BoxofficeImportStill;
  RegisterBoxofficeBerichte(registry);
  RegisterBoxoffice(registry);
  // the eTransfer window: what it needs of the engagement window reaches it through its services
  registry.RegisterModuleWindow(QStringLiteral("eTransferModulAction"),
                                [](QWidget* parent) -> QWidget* { return new TeTransferForm(parent); });
  RegisterLizenzabrechnung(registry);
  // the invoice register: what it reaches of the documents area and of the engagement window goes
  // through its services
  registry.RegisterModuleWindow(QStringLiteral("RechnungModulAction"),
                                [](QWidget* parent) -> QWidget* { return new TRechnungForm(parent); });
}

bool AbrechnungBearbeiten(int einsatzID, QWidget* parent)
{
  TAbrechnungDatenFormV2 form(parent);
  int id = einsatzID;
  const bool ok = form.ShowMe(id, bmBearbeitung, QString(), -1);
  QApplication::processEvents();
  return ok;
}

void BoxofficeAufEinsatz(TProgramRegistry& registry, int einsatzID)
{
  registry.Execute(QStringLiteral("BoxofficeModuleAction"));
  if (auto* boxoffice = qobject_cast<TBoxofficeForm*>(registry.ModuleWindow(QStringLiteral("Boxoffice"))))
    boxoffice->FilterausEinsatz(einsatzID);
}

void ETransferExportieren(const QString& condition, QWidget* parent)
{
  QFileDialog dialog(parent, QStringLiteral("Im eTransfer Format exportieren"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("XML - Files (*.xml)"));
  dialog.setDefaultSuffix(QStringLiteral("xml"));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
    return;
  const QString datei = dialog.selectedFiles().constFirst();
  bool geschrieben = false;
  if (!RunStep([&] {
        QString liste;
        geschrieben = CreateETransfer(*noxGlobals, condition, datei, liste);
      }))
    return;
  if (!geschrieben)
    noxFormServices().ShowMessage(
        QStringLiteral("Die Filterauswahl enthält keine Einsätze. Es wurde keine Datei geschrieben."));
}

void ETransferMailZeigen(QWidget* parent)
{
  TeTransferMailForm form(parent);
  form.exec();
}
