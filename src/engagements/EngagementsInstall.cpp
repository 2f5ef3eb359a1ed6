#include "engagements/EngagementsInstall.h"

#include "engagements/DispoBuchUnit.h"
#include "engagements/DispochefFormUnit.h"
#include "engagements/EDeliveryDatenUnit.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzDatenUnitV2.h"
#include "engagements/EinsatzFilterFormUnit.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzServices.h"
#include "engagements/EinsatzlisteDruckenUnit.h"
#include "engagements/EtikettenFilterDialogUnit.h"
#include "engagements/FassungenDialogUnit.h"
#include "engagements/KDMFormUnit.h"
#include "engagements/ReklamelisteFilterDialogUnit.h"
#include "engagements/ReklameversandDatenUnit.h"
#include "engagements/ReklameversandDisplayUnit.h"
#include "engagements/ReklameversandFilterFormUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "engagements/TrailerlisteDruckenUnit.h"
#include "engagements/VPFListeFilterDialog.h"
#include "engagements/VersandlisteDruckenUnit.h"
#include "engagements/VersandlisteFilterFormUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "masterdata/StammdatenServices.h"
#include "shell/PostItListUnit.h"
#include "shell/PostItUnit.h"
#include "shell/ProgramRegistry.h"
#include "shell/TBSuchenUnit.h"

#include <QtCore/QPointer>
#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

namespace {

// The engagement window lives for the whole session: the start-up makes it, closing destroys it and
// the action makes a new one. While it lives, the master-data windows filter it and the main
// window's advertising button opens the dispatch of its current engagement.
void RegisterEinsatzForm(TProgramRegistry& registry)
{
  TProgramRegistry::TModuleWindow window;
  window.Window = QStringLiteral("Einsatz");
  window.CreatedAtStart = true;
  window.Factory = [programm = QPointer<TProgramRegistry>(&registry)](QWidget* parent) -> QWidget* {
    auto* made = new TEinsatzForm(parent);
    StammdatenServices().EinsatzFilterAusSQLWhere = [made](const QString& where, int einsatzID,
                                                           const QString& orderBy) {
      return made->FilterAusSQLWhere(where, einsatzID, orderBy);
    };
    // the dispo book opens on the film and play date of the engagement shown here
    DispoBuchServices().AktuellerFilm = [made] { return made->FilmID(); };
    DispoBuchServices().AktuellesSpieldatum = [made] { return made->Spieldatum().date(); };
    QObject::connect(made, &QObject::destroyed, [] {
      StammdatenServices().EinsatzFilterAusSQLWhere = nullptr;
      DispoBuchServices().AktuellerFilm = nullptr;
      DispoBuchServices().AktuellesSpieldatum = nullptr;
    });
    if (QToolButton* reklame = noxMainWindowServices().ReklameButton()) {
      reklame->setEnabled(true);
      reklame->setToolTip(QString());
      QObject::connect(reklame, &QToolButton::clicked, made, [programm] {
        if (programm)
          programm->Execute(QStringLiteral("TEinsatzForm.Reklame"));
      });
    }
    return made;
  };
  registry.RegisterModuleWindow(QStringLiteral("EinsatzModulAction"), window);
  // the film, town and network browsers open on the engagement shown here
  StammdatenServices().AktuellerEinsatz = [&registry] {
    const TEinsatzForm* einsatz = EinsatzModulFenster(registry);
    if (!einsatz || einsatz->EinsatzID() <= 0)
      return TAktuellerEinsatz();
    return TAktuellerEinsatz{.FilmID = einsatz->FilmID(),
                             .OrtID = einsatz->OrtID(),
                             .KonzernID = einsatz->KonzernID(),
                             .BetreiberID = einsatz->BetreiberID(),
                             .TheaterID = einsatz->TheaterID(),
                             .HausID = einsatz->HausID()};
  };
  // what the main window's booking-number search found is shown here
  TBSuchenServices().EinsatzAnzeigen = [&registry](QWidget*, TTBSuchenDialog& dialog, int modalResult) {
    registry.Execute(QStringLiteral("EinsatzModulAction"));
    if (TEinsatzForm* einsatz = EinsatzModulFenster(registry))
      einsatz->SucheAusDialog(dialog, modalResult);
  };
  registry.RegisterDialog(QStringLiteral("TEinsatzForm.Reklame"), [&registry](QWidget*) {
    if (TEinsatzForm* einsatz = EinsatzModulFenster(registry))
      einsatz->Reklame();
    else
      noxFormServices().ShowMessage(QStringLiteral("EinsatzModul muss geöffnet sein"));
  });
  // "Dispochef...": the program module checks role and engagement window before it runs this
  registry.RegisterDialog(QStringLiteral("DispochefAction"), [&registry](QWidget* parent) {
    if (TEinsatzForm* einsatz = EinsatzModulFenster(registry))
      DispochefAusfuehren(*einsatz, parent);
    else
      noxFormServices().ShowMessage(QStringLiteral("EinsatzModul muss geöffnet sein"));
  });
}

// The payment protocol's menu entry of the engagement window, as the main window reads and sets
// it: closing the protocol window unchecks "&Protokoll einblenden" and disables the two entries
// that need a protocol, as unchecking by hand would.
void InstallProtokollEintrag(TProgramRegistry& registry)
{
  const auto aktionen = [programm = QPointer<TProgramRegistry>(&registry)]() -> TEinsatzAktionen* {
    TEinsatzForm* einsatz = programm ? EinsatzModulFenster(*programm) : nullptr;
    return einsatz ? &einsatz->Aktionen() : nullptr;
  };
  noxMainWindowServices().ProtokollEinblendenChecked = [aktionen] {
    const TEinsatzAktionen* a = aktionen();
    return a && a->ProtokollEinblendenAction->isChecked();
  };
  noxMainWindowServices().SetProtokollEinblendenChecked = [aktionen](bool checked) {
    if (TEinsatzAktionen* a = aktionen()) {
      a->ProtokollEinblendenAction->setChecked(checked);
      a->ProtokollZuruecksetzenAction->SetEnabled(checked);
      a->SummeFestlegenAction->SetEnabled(checked);
    }
  };
}

// The advertising-material dispatches: the module window, the advertising list, the dispatch of the
// engagement window's current engagement (new when it has none, else its only one) and the criteria
// form of the query engine's context "Reklameversand".
void RegisterReklameversand(TProgramRegistry& registry)
{
  registry.RegisterModuleWindow(QStringLiteral("ReklameversandModulAction"),
                                [](QWidget* parent) -> QWidget* { return new TReklameversandForm(parent); });
  registry.RegisterDialog(
      QStringLiteral("ReklamelisteDruckenAction"),
      [](QWidget* parent) {
        TReklamelisteFilterDialog dialog(parent);
        dialog.exec();
      },
      true);
  EinsatzServices().Reklame = [](int einsatzID, QWidget* parent) {
    int id = 0;
    if (!RunStep([&] {
          id = ExecSQL(QStringLiteral("SELECT min(ReklameversandID) FROM Reklameversand WHERE EinsatzID = ?"),
                       {einsatzID});
        }))
      return;
    TReklameversandDatenForm dialog(parent);
    dialog.EinsatzID = einsatzID;
    dialog.ShowMe(id, id > 0 ? bmBearbeitung : bmNeuaufnahme, QString(), -1);
  };
  registry.RegisterFilterDialog<TReklameversandFilterForm>(QStringLiteral("Reklameversand"));
}

// The dispatch and return lists per film depot and the VPF export: modal dialogs made per use, the
// info panels hidden meanwhile; the query engine's dispatch-list definitions filter with the
// dispatch-list criteria.
void RegisterVersandlisten(TProgramRegistry& registry)
{
  for (const auto& [action, modus] : {std::pair{QStringLiteral("VersandlisteDruckenAction"), 0},
                                      std::pair{QStringLiteral("RuecklauflisteDruckenAction"), 1}})
    registry.RegisterDialog(
        action,
        [modus](QWidget* parent) {
          TVersandlisteFilterDialogV4 dialog(parent);
          dialog.Modus = modus;
          dialog.exec();
          // the print-items panel counts the engagements not yet on a dispatch list
          if (TPostItList* panels = TPostItList::Current(); panels && modus == 0)
            if (TPostIt* druckposten = panels->Slot(TPostItSlot::Druckposten))
              druckposten->ForceResync();
        },
        true);
  registry.RegisterDialog(
      QStringLiteral("VPFListeAction"),
      [](QWidget* parent) {
        TVPFListeFilterForm dialog(parent);
        dialog.exec();
      },
      true);
  for (const QString& kontext : {QStringLiteral("Versandliste"), QStringLiteral("Rücklaufliste")})
    registry.RegisterFilterDialog<TVersandlisteFilterFormV3>(kontext);
}

// The dispo book: the program module's action with the engagement window's film and play date
// (DispoBuchServices().AktuellerFilm / AktuellesSpieldatum, set once that window exists), and the
// key window's entry, which places the same window without them.
void RegisterDispoBuch(TProgramRegistry& registry)
{
  TProgramRegistry::TModuleWindow dispoBuch;
  dispoBuch.Window = QStringLiteral("DispobuchmodulAction");
  dispoBuch.Factory = [](QWidget* parent) -> QWidget* { return new TDispoBuchForm(parent); };
  dispoBuch.BeforeShow = [](QWidget* made) {
    if (auto* form = qobject_cast<TDispoBuchForm*>(made))
      DispoBuchModulOeffnen(form);
  };
  registry.RegisterModuleWindow(QStringLiteral("DispobuchmodulAction"), dispoBuch);
  TProgramRegistry::TModuleWindow dispoBuchExtern = dispoBuch;
  dispoBuchExtern.BeforeShow = nullptr;
  registry.RegisterModuleWindow(QStringLiteral("DispoBuchFenster"), dispoBuchExtern);
  DispoBuchServices().FensterZeigen = [&registry, fenster = dispoBuch.Window] {
    registry.Execute(QStringLiteral("DispoBuchFenster"));
    return qobject_cast<TDispoBuchForm*>(registry.ModuleWindow(fenster));
  };
}

// The engagement lists and the master data's dialogs of this area: "Einsatzliste" (the engagement
// list of a play week through the templates of folder 800004) and "Trailerliste", the info panels
// out of the way while they are open; the operator browser's label export and the film browser's
// list of all versions; query-engine definitions over the engagements filter through "Einsatz -
// Filterung".
void RegisterListen(TProgramRegistry& registry)
{
  registry.RegisterFilterDialog<TEinsatzFilterFormV2>(QStringLiteral("Einsatz"));
  registry.RegisterDialog(QStringLiteral("EinsatzlisteDruckenAction"), ShowEinsatzlisteFilterForm, true);
  registry.RegisterDialog(
      QStringLiteral("TrailerlisteDruckenAction"),
      [](QWidget* parent) {
        TTrailerlisteFilterDialog dialog(parent);
        dialog.exec();
      },
      true);
  StammdatenServices().EtikettenExport = [](const QString& betreiberFilter, int betreiberID, QWidget* parent) {
    TEtikettenFilterForm dialog(parent);
    dialog.SetSQLWhereFilter(betreiberFilter);
    dialog.SetSQLWhereSingle(QStringLiteral(" WHERE BetreiberID = ") + QString::number(betreiberID));
    dialog.exec();
  };
  StammdatenServices().FassungenDialog = [](QWidget* parent) { ShowFassungenDialog(parent); };
}

// "Diesen Einsatz ins BuH Modul übertragen": the journal's writer on the engagement, in a transaction
// of its own (it books only what differs from the engagement's lines), then the pause the window waits.
void InstallBuHUebertragen()
{
  EinsatzServices().BuHUebertragen = [](int einsatzID) {
    RunTransactionRetryingOnce([einsatzID] {
      ExecSQL(QStringLiteral("SELECT procEinsatz2BuH(?)"), {einsatzID});
      return true;
    });
    QThread::msleep(100);
  };
}

} // namespace

void InstallEngagements(TProgramRegistry& registry)
{
  RegisterVersandlisten(registry);
  RegisterEinsatzForm(registry);
  InstallProtokollEintrag(registry);
  RegisterReklameversand(registry);
  // the depots that deliver a film or a cinema electronically, from the film and network browsers
  StammdatenServices().EDeliveryDaten = EDeliveryDatenBearbeiten;
  registry.RegisterModuleWindow(QStringLiteral("KDMAction"),
                                [](QWidget* parent) -> QWidget* { return new TKDMForm(parent); });
  RegisterDispoBuch(registry);
  RegisterListen(registry);
  InstallBuHUebertragen();
}

TEinsatzForm* EinsatzModulFenster(const TProgramRegistry& registry)
{
  return qobject_cast<TEinsatzForm*>(registry.ModuleWindow(QStringLiteral("Einsatz")));
}

void EinsatzAufBuchungZeigen(TProgramRegistry& registry, int tbNr, int tbWoche, int tbJahr,
                             const std::function<void(TEinsatzForm& einsatz)>& vorDemFiltern)
{
  registry.Execute(QStringLiteral("EinsatzModulAction"));
  TEinsatzForm* einsatz = EinsatzModulFenster(registry);
  if (!einsatz)
    return;
  if (TPostItList* panels = TPostItList::Current())
    panels->ShowAll();
  if (vorDemFiltern)
    vorDemFiltern(*einsatz);
  TEinsatzKriterien kriterien;
  kriterien.TBNr = tbNr;
  kriterien.TBWoche = tbWoche;
  kriterien.TBJahr = tbJahr;
  if (!einsatz->DatensaetzeFiltern(kriterien))
    return;
  registry.Execute(QStringLiteral("EinsatzModulAction"));
  einsatz->PageControl()->setCurrentWidget(einsatz->Page("DetailPage"));
}

bool ProlongationBearbeiten(int einsatzID, int tbNr, int tbWoche, int tbJahr, QWidget* parent)
{
  TEinsatzDatenFormV2 form(parent);
  form.TBNr = tbNr;
  form.TBWoche = tbWoche;
  form.TBJahr = tbJahr;
  form.eDeliveryOverride = ExecSQLInt(QStringLiteral("SELECT EDeliveryOverride AS Result FROM EinsatzSerie "
                                                     "WHERE TBNr = ? AND TBJahr = ?"),
                                      {tbNr, tbJahr})
                           != 0;
  int id = einsatzID;
  const bool ok = form.ShowMe(id, bmProlongation, QString(), -1);
  QApplication::processEvents();
  return ok;
}

std::function<QDate()> SpielwochenWahlEinsetzen(QWidget* host, bool dieseWoche)
{
  auto* picker = new TSpielwocheSelectionFrame(host);
  host->layout()->addWidget(picker);
  picker->SetLandID(1);
  picker->SetStartOffset(dieseWoche ? 0 : 1);
  TnoxComboBox* combo = picker->SpielwocheComboBox();
  combo->setEditText(dieseWoche ? QStringLiteral("diese Spielwoche") : QStringLiteral("nächste Spielwoche"));
  picker->SpielwocheComboBoxExitChange(combo);
  return [picker] { return picker->NormDate(); };
}
