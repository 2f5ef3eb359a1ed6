#include "payments/PaymentsInstall.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxReportServices.h"
#include "framework/script/noxScriptServices.h"
#include "framework/script/noxScripterClass.h"
#include "masterdata/StammdatenServices.h"
#include "payments/accounting/AbrechnungenBuHFormUnit.h"
#include "payments/accounting/BelegartDatenUnit.h"
#include "payments/accounting/FibuExportBuHFormUnit.h"
#include "payments/accounting/FibuFilterFormUnit.h"
#include "payments/accounting/FibuFormUnit.h"
#include "payments/accounting/OffenePostenBuHFormUnit.h"
#include "payments/accounting/OffenePostenFilterDialogUnit.h"
#include "payments/collection/LastschriftDruckenUnit.h"
#include "payments/collection/MahnungFilterDialogV3Unit.h"
#include "payments/collection/VerrechnungDatenUnit.h"
#include "payments/engine/AbrechnungenBuHTempTable.h"
#include "payments/engine/MahnungLaufUnit.h"
#include "payments/module/ZahlungFilterFormUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/module/ZahlungseingangFilterFormUnit.h"
#include "payments/module/ZahlungseingangServices.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"
#include "payments/receipts/ZahlungseingangDatenUnit.h"
#include "shell/ProgramRegistry.h"

namespace {

// The query engine's dunning steps as the documents install them; a run stops before it builds
// anything while either is missing.
const TnoxReportServices& MahnungBerichtsdienste()
{
  const TnoxReportServices& services = noxReportServices();
  if (!services.CreateMahnungTempTable || !services.ExecuteMahnung)
    throw ENoxError(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
  return services;
}

// The dunning run: the program module's "Mahnungen" and the account statement of the chain window
// and of the receipt module (for their operator).
void RegisterMahnung(TProgramRegistry& registry)
{
  InstallMahnungDienste();
  registry.RegisterDialog(
      QStringLiteral("MahnungDruckenAction"), [](QWidget* parent) { MahnungFilterDialogZeigen(0, parent); }, true);
  StammdatenServices().MahnungFilterDialog = MahnungFilterDialogZeigen;
  ZahlungseingangServices().BetreiberKontoauszug = MahnungFilterDialogZeigen;
}

// The direct-debit run and the older list of direct debits; the run's pre-notifications are shown
// in the program's mail dialog (set by the install list).
void RegisterLastschrift(TProgramRegistry& registry)
{
  registry.RegisterDialog(QStringLiteral("LastschriftV2DruckenAction"), [](QWidget* parent) {
    TLastschriftDruckenFormV2 dialog(parent);
    dialog.exec();
  });
  registry.RegisterDialog(QStringLiteral("LastschriftDruckenAction"), [](QWidget* parent) {
    TLastschriftDruckenForm dialog(parent);
    dialog.exec();
  });
}

// The bookkeeping lists: the collection list, the open items and settlements from the journal, and
// the settlement builder behind the script functions (payments count when their group is asked for).
void RegisterBuchhaltungslisten(TProgramRegistry& registry)
{
  registry.RegisterDialog(QStringLiteral("OffenePostenDruckenAction"), [](QWidget* parent) {
    TOffenePostenFilterDialog dialog(parent);
    dialog.exec();
  });
  registry.RegisterDialog(
      QStringLiteral("OffenePostenBuHAction"),
      [](QWidget* parent) {
        TOffenePostenBuHForm dialog(parent);
        dialog.exec();
      },
      true);
  registry.RegisterDialog(QStringLiteral("AbrechnungenBuHAction"), ShowAbrechnungenBuHForm);
  TnoxScriptServices builders;
  builders.AbrechnungenBuH = [](const QString& table, int firma, int monat, int quartal, int halbjahr, int jahr,
                                int modus, int rechenmodus, const QList<int>& gruppen, bool diff) {
    CreateAbrechnungenBuHTempTable(*noxGlobals, {.Tabelle = table,
                                                 .FirmaID = firma,
                                                 .Monat = monat,
                                                 .Quartal = quartal,
                                                 .Halbjahr = halbjahr,
                                                 .Jahr = jahr,
                                                 .Modus = modus,
                                                 .Rechenmodus = rechenmodus,
                                                 .MitZahlungen = gruppen.contains(4),
                                                 .Diff = diff});
  };
  TnoxScripterClass::SetTempTableBuilders(builders);
}

// The receipt module: the program module's "Zahlungseingang", its "Verzugszins", and the criteria
// forms of the query engine's contexts "Zahlungseingang" and "Zahlung".
void RegisterZahlungseingangModul(TProgramRegistry& registry)
{
  TProgramRegistry::TModuleWindow window;
  window.Window = QStringLiteral("Zahlungseingang");
  window.Factory = [](QWidget* parent) -> QWidget* { return new TZahlungseingangDisplayForm(parent); };
  registry.RegisterModuleWindow(QStringLiteral("ZahlungseingangModulAction"), window);
  ZahlungseingangServices().Verzugszins = [](int zahlungID, QWidget* parent) { ZahlungVerzugszins(zahlungID, parent); };
  registry.RegisterFilterDialog<TZahlungseingangFilterForm>(QStringLiteral("Zahlungseingang"));
  registry.RegisterFilterDialog<TZahlungFilterForm>(QStringLiteral("Zahlung"));
}

// The accounting journal: the program module's "Buchhaltung" (the payment-entry list out of its
// way), the export "Export (BuH)", the document types' accounts of the master data, and the
// criteria form of the query engine's context "Buchhaltung".
void RegisterFibuModul(TProgramRegistry& registry)
{
  TProgramRegistry::TModuleWindow window;
  window.Window = QStringLiteral("Fibu");
  window.Factory = [](QWidget* parent) -> QWidget* { return new TFibuForm(parent); };
  window.BeforeShow = [](QWidget*) {
    if (QWidget* liste = ZahlungenEingabeListeForm())
      liste->hide();
  };
  registry.RegisterModuleWindow(QStringLiteral("FibuModulAction"), window);
  registry.RegisterDialog(QStringLiteral("FibuExportBuHAction"), FibuExportBuHAusfuehren);
  StammdatenServices().BelegartDaten = BelegartDatenBearbeiten;
  registry.RegisterFilterDialog<TFibuFilterForm>(QStringLiteral("Buchhaltung"));
}

} // namespace

void InstallPayments(TProgramRegistry& registry)
{
  RegisterMahnung(registry);
  RegisterLastschrift(registry);
  RegisterBuchhaltungslisten(registry);
  RegisterZahlungseingangModul(registry);
  RegisterFibuModul(registry);
}

void InstallMahnungDienste()
{
  TMahnungDienste& dienste = MahnungDienste();
  dienste.TabelleErstellen = [](TnoxGlobals& session, const QString& where, const QDate& zahlungenBis,
                                bool nurGuthaben) {
    MahnungBerichtsdienste().CreateMahnungTempTable(session, where, zahlungenBis, nurGuthaben);
  };
  dienste.BriefeErstellen = [](TnoxGlobals& session, int radoQueryID, const QString& outfile, const QString& where,
                               int firmaID, int verleihID, bool downloadTemplate) {
    MahnungBerichtsdienste().ExecuteMahnung(session, radoQueryID, outfile, where, firmaID, verleihID, downloadTemplate);
  };
}

void FibuAufEinsatz(TProgramRegistry& registry, int einsatzID)
{
  registry.Execute(QStringLiteral("FibuModulAction"));
  if (auto* fibu = qobject_cast<TFibuForm*>(registry.ModuleWindow(QStringLiteral("Fibu"))))
    fibu->DoFilter(QStringLiteral("WHERE EinsatzID = ") + QString::number(einsatzID));
}

void ZahlungseingangEinsatzZeigen(QWidget* fenster, int einsatzID)
{
  if (auto* form = qobject_cast<TZahlungseingangDisplayForm*>(fenster))
    form->ShowEinsatzV2(einsatzID);
}

bool ZahlungseingangNeuMitTBNr(QWidget* parent, const QString& tbNummer)
{
  TZahlungseingangDatenForm form(parent);
  form.SetTBNr(tbNummer);
  int id = 0;
  return form.ShowMe(id, bmNeuaufnahme, QString(), -1);
}
