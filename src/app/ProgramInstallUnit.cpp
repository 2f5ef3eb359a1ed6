#include "app/ProgramInstallUnit.h"

#include "app/MirandolProgramUnit.h"
#include "documents/designer/DB2XMLFormUnit.h"
#include "documents/designer/GRIMFavoritenFormUnit.h"
#include "documents/designer/GRIMFormUnit.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/GRIMFilterStep.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/printjobs/DokumentVersandFormUnit.h"
#include "documents/printjobs/ModulReportFormUnit.h"
#include "documents/printjobs/SonderdruckFormUnit.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "documents/reports/MahnungFormUnit.h"
#include "documents/reports/PDFDataUnit.h"
#include "engagements/DispoBuchUnit.h"
#include "engagements/DispochefFormUnit.h"
#include "engagements/EDeliveryDatenUnit.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzDatenUnitV2.h"
#include "engagements/EinsatzFilterFormUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzServices.h"
#include "engagements/EinsatzVokabularUnit.h"
#include "engagements/EinsatzlisteDruckenUnit.h"
#include "engagements/EtikettenFilterDialogUnit.h"
#include "engagements/FassungenDialogUnit.h"
#include "engagements/KDMFormUnit.h"
#include "engagements/MassenprolongationUnit.h"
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
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxMainWindowServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/script/noxScriptServices.h"
#include "framework/script/noxScripterClass.h"
#include "masterdata/FilmFormUnit.h"
#include "masterdata/KontaktFormUnit.h"
#include "masterdata/KonzernFormUnit.h"
#include "masterdata/OrtFormUnit.h"
#include "masterdata/StammdatenDisplayForm.h"
#include "masterdata/StammdatenServices.h"
#include "payments/accounting/AbrechnungenBuHFormUnit.h"
#include "payments/accounting/AbrechnungenBuHTempTable.h"
#include "payments/accounting/BelegartDatenUnit.h"
#include "payments/accounting/FibuExportBuHFormUnit.h"
#include "payments/accounting/FibuFilterFormUnit.h"
#include "payments/accounting/FibuFormUnit.h"
#include "payments/accounting/FibuServices.h"
#include "payments/accounting/OffenePostenBuHFormUnit.h"
#include "payments/accounting/OffenePostenFilterDialogUnit.h"
#include "payments/collection/LastschriftDruckenUnit.h"
#include "payments/collection/MahnungFilterDialogV3Unit.h"
#include "payments/collection/VerrechnungDatenUnit.h"
#include "payments/collection/VerzugszinsFormUnit.h"
#include "payments/collection/ZahlungDatenUnit.h"
#include "payments/module/ZahlungFilterFormUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/module/ZahlungseingangFilterFormUnit.h"
#include "payments/module/ZahlungseingangServices.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"
#include "payments/receipts/ZahlungseingangDatenUnit.h"
#include "payments/statements/KontoauszugServices.h"
#include "settlement/AbrechnungDatenUnit.h"
#include "settlement/BoxofficeFilterFormV2Unit.h"
#include "settlement/BoxofficeFormUnit.h"
#include "settlement/BoxofficeImportFormUnit.h"
#include "settlement/BoxofficeServices.h"
#include "settlement/ETransferExportUnit.h"
#include "settlement/ETransferFormUnit.h"
#include "settlement/ETransferImportFormUnit.h"
#include "settlement/ETransferMailFormUnit.h"
#include "settlement/ETransferServices.h"
#include "settlement/FFADruckenUnit.h"
#include "settlement/LizenzAgenturDruckenFormUnit.h"
#include "settlement/LizenzabrechnungDienste.h"
#include "settlement/LizenzabrechnungFilterFormUnit.h"
#include "settlement/QuibrantAbschlussDruckenUnit.h"
#include "settlement/RechnungFormUnit.h"
#include "settlement/RechnungServices.h"
#include "shell/PostItListUnit.h"
#include "shell/PostItUnit.h"
#include "shell/ProtokollForm.h"
#include "shell/QueryExecutorForm.h"
#include "shell/SilentModeServices.h"
#include "shell/TBSuchenUnit.h"

#include <QtCore/QThread>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLayout>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QToolButton>

namespace {

// The engagement window's current engagement as the module actions pass it on: its film, town,
// chain, operator, cinema and screen, each -1 while that window is closed or lists nothing.
struct TAktuellerEinsatz
{
  int FilmID = -1;
  int OrtID = -1;
  int KonzernID = -1;
  int BetreiberID = -1;
  int TheaterID = -1;
  int HausID = -1;
};

TAktuellerEinsatz AktuellerEinsatz(const TMirandolProgram& program)
{
  TAktuellerEinsatz aktuell;
  const auto* einsatz = qobject_cast<const TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz")));
  if (!einsatz || einsatz->EinsatzID() <= 0)
    return aktuell;
  aktuell.FilmID = einsatz->FilmID();
  aktuell.OrtID = einsatz->OrtID();
  aktuell.KonzernID = einsatz->KonzernID();
  aktuell.BetreiberID = einsatz->BetreiberID();
  aktuell.TheaterID = einsatz->TheaterID();
  aktuell.HausID = einsatz->HausID();
  return aktuell;
}

// The chain, operator and cinema actions open the one network browser on their level, on the
// records of the engagement window's current engagement.
void RegisterKonzernForm(TMirandolProgram& program, const QString& name, noxKonzernFormDisplayMode modus)
{
  TMirandolProgram::TModuleWindow window;
  window.Window = QStringLiteral("KonzernForm");
  window.Factory = [](QWidget* parent) -> QWidget* { return new TKonzernForm(parent); };
  window.BeforeShow = [&program, modus](QWidget* made) {
    if (auto* browser = qobject_cast<TKonzernForm*>(made)) {
      const TAktuellerEinsatz aktuell = AktuellerEinsatz(program);
      browser->SetParameter(quint8(modus), aktuell.KonzernID, aktuell.BetreiberID, aktuell.TheaterID, aktuell.HausID);
    }
  };
  program.RegisterModuleWindow(name, window);
}

// The film and town browsers open on the film and town of the engagement window's current
// engagement.
template <class TBrowser>
void RegisterEinsatzBrowser(TMirandolProgram& program, const QString& name, int TAktuellerEinsatz::*feld)
{
  TMirandolProgram::TModuleWindow window;
  window.Factory = [](QWidget* parent) -> QWidget* { return new TBrowser(parent); };
  window.BeforeShow = [&program, feld](QWidget* made) {
    if (auto* browser = qobject_cast<TBrowser*>(made))
      browser->SetParameter(AktuellerEinsatz(program).*feld);
  };
  program.RegisterModuleWindow(name, window);
}

// The engagement window lives for the whole session: the start-up makes it, closing destroys it and
// the action makes a new one. While it lives, the master-data windows filter it and the main
// window's advertising button opens the dispatch of its current engagement.
void RegisterEinsatzForm(TMirandolProgram& program)
{
  TMirandolProgram::TModuleWindow window;
  window.Window = QStringLiteral("Einsatz");
  window.CreatedAtStart = true;
  window.Factory = [](QWidget* parent) -> QWidget* {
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
      QObject::connect(reklame, &QToolButton::clicked, made, [] {
        if (MirandolProgram)
          MirandolProgram->Execute(QStringLiteral("TEinsatzForm.Reklame"));
      });
    }
    return made;
  };
  program.RegisterModuleWindow(QStringLiteral("EinsatzModulAction"), window);
  // what the main window's booking-number search found is shown here
  TBSuchenServices().EinsatzAnzeigen = [&program](QWidget*, TTBSuchenDialog& dialog, int modalResult) {
    program.Execute(QStringLiteral("EinsatzModulAction"));
    if (auto* einsatz = qobject_cast<TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz"))))
      einsatz->SucheAusDialog(dialog, modalResult);
  };
  program.RegisterDialog(QStringLiteral("TEinsatzForm.Reklame"), [&program](QWidget*) {
    if (auto* einsatz = qobject_cast<TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz"))))
      einsatz->Reklame();
    else
      noxFormServices().ShowMessage(QStringLiteral("EinsatzModul muss geöffnet sein"));
  });
  // "Dispochef...": the program module checks role and engagement window before it runs this
  program.RegisterDialog(QStringLiteral("DispochefAction"), [&program](QWidget* parent) {
    if (auto* einsatz = qobject_cast<TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz"))))
      DispochefAusfuehren(*einsatz, parent);
    else
      noxFormServices().ShowMessage(QStringLiteral("EinsatzModul muss geöffnet sein"));
  });
}

// The advertising-material dispatches: the module window, the advertising list, the dispatch of the
// engagement window's current engagement (new when it has none, else its only one) and the criteria
// form of the query engine's context "Reklameversand".
void RegisterReklameversand(TMirandolProgram& program)
{
  program.RegisterModuleWindow(QStringLiteral("ReklameversandModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TReklameversandForm(parent); });
  program.RegisterDialog(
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
  TGRIMFilterDialogs::Instance().Register(QStringLiteral("Reklameversand"),
                                          GRIMFilterDialogOf<TReklameversandFilterForm>());
}

// The dispatch and return lists per film depot and the VPF export: modal dialogs made per use, the
// info panels hidden meanwhile; the query engine's dispatch-list definitions filter with the
// dispatch-list criteria.
void RegisterVersandlisten(TMirandolProgram& program)
{
  for (const auto& [action, modus] : {std::pair{QStringLiteral("VersandlisteDruckenAction"), 0},
                                      std::pair{QStringLiteral("RuecklauflisteDruckenAction"), 1}})
    program.RegisterDialog(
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
  program.RegisterDialog(
      QStringLiteral("VPFListeAction"),
      [](QWidget* parent) {
        TVPFListeFilterForm dialog(parent);
        dialog.exec();
      },
      true);
  for (const QString& kontext : {QStringLiteral("Versandliste"), QStringLiteral("Rücklaufliste")})
    TGRIMFilterDialogs::Instance().Register(kontext, GRIMFilterDialogOf<TVersandlisteFilterFormV3>());
}

// The box-office reports: query-engine definitions of the context "Boxoffice" filter through the
// box-office criteria; "FFA-Meldung" prints the film-board report, the info panels hidden meanwhile.
void RegisterBoxofficeBerichte(TMirandolProgram& program)
{
  TGRIMFilterDialogs::Instance().Register(QStringLiteral("Boxoffice"), GRIMFilterDialogOf<TBoxofficeFilterFormV2>());
  program.RegisterDialog(QStringLiteral("FFAMeldungAction"), ShowFFAFilterForm, true);
}

// The licence settlement: the film browser's licence dialogs, the undo's recalculation and the
// licensor dialog's script check; query-engine definitions over licence settlements filter through
// "Lizenzabrechnung".
void RegisterLizenzabrechnung()
{
  InstallLizenzabrechnungDienste(StammdatenServices());
  TGRIMFilterDialogs::Instance().Register(QStringLiteral("Lizenzabrechnung"),
                                          GRIMFilterDialogOf<TLizenzabrechnungFilterFormV2>());
}

// The unattended box-office run imports its file through the settlement area's import.
// "Lizenz/Agentur" prints the licence and agency report; customer 7's menu entry "Quibrant -
// Abschlüsse (ab Jahr 2018)" its closing reports.
void RegisterLizAgentur(TMirandolProgram& program)
{
  program.RegisterDialog(QStringLiteral("LizAgenturAction"), ShowLizDorvasseForm);
  program.RegisterDialog(QStringLiteral("QuibrantAbschluesseMenu"), ShowQuibrantAbschlussReportForm);
}

void InstallBoxofficeImport()
{
  SilentModeServices().BoxofficeImport = BoxofficeImportStill;
}

// The box-office window: the program module's "Boxoffice" and the engagement window's "In Boxoffice
// öffnen" (the window filtered to that engagement). What it opens of the engagement and print
// areas (the prolongation dialog, the mass prolongation, the module print dialog over folder
// 800014, the play-week picker of its filter, the version colours) reaches it through its
// services.
void RegisterBoxoffice(TMirandolProgram& program)
{
  TMirandolProgram::TModuleWindow window;
  window.Window = QStringLiteral("Boxoffice");
  window.Factory = [](QWidget* parent) -> QWidget* { return new TBoxofficeForm(parent); };
  // while the window is open the engagement window's "Filterung wie Boxoffice" lists its rows
  window.BeforeShow = [&program](QWidget* made) {
    auto* einsatz = qobject_cast<TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz")));
    if (!einsatz)
      return;
    einsatz->BoxofficeFilter =
        [fenster = QPointer<TBoxofficeForm>(qobject_cast<TBoxofficeForm*>(made))](QString& where, int& einsatzID) {
          if (!fenster)
            return false;
          where = fenster->fSQLWhere;
          einsatzID = fenster->EinsatzID();
          return true;
        };
  };
  program.RegisterModuleWindow(QStringLiteral("BoxofficeModuleAction"), window);
  EinsatzServices().InBoxofficeOeffnen = [&program](int einsatzID) {
    program.Execute(QStringLiteral("BoxofficeModuleAction"));
    if (auto* boxoffice = qobject_cast<TBoxofficeForm*>(program.ModuleWindow(QStringLiteral("Boxoffice"))))
      boxoffice->FilterausEinsatz(einsatzID);
  };
  TBoxofficeServices& services = BoxofficeServices();
  services.Prolongation = [](int einsatzID, int tbNr, int tbWoche, int tbJahr, QWidget* parent) {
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
  };
  services.Massenprolongation = MassenprolongationOeffnen;
  services.Drucken = [](const QString& where, const QString& beschreibung, QWidget* parent) {
    TModulReportForm dialog(parent);
    dialog.RADOFolderID = ModulReportFolderID(TModulReportAufrufer::Boxoffice);
    dialog.SetSQLWhere(where);
    dialog.BeschreibungEdit->setText(beschreibung);
    dialog.exec();
  };
  services.SpielwocheWahl = [](QWidget* parent) {
    auto* frame = new TSpielwocheSelectionFrame(parent);
    TBoxofficeSpielwocheWahl wahl;
    wahl.Widget = frame;
    wahl.SetLandID = [frame](int land) { frame->SetLandID(land); };
    wahl.SetStartOffset = [frame](int offset) { frame->SetStartOffset(offset); };
    wahl.SQLWhere = [frame] { return frame->SQLWhere(); };
    wahl.Text = [frame] { return frame->Text(); };
    wahl.Fehler = [frame] { return frame->Fehler(); };
    wahl.FocusWidget = [frame]() -> QWidget* { return frame->SpielwocheComboBox(); };
    return wahl;
  };
  services.FassungFarbe = FassungFarbe;
}

// The booking file: the writer of print runs that go by eTransfer, the engagement window's export of
// its condition to a file the user chooses, and its mail of booking files to the external dispatch
// offices with the play-week picker and the mail dialog.
void RegisterETransfer()
{
  TGRIMData::Instance().Steps.CreateETransfer = [](const QString& where, const QString& xmlFile) {
    QString liste;
    return CreateETransfer(*noxGlobals, where, xmlFile, liste);
  };
  EinsatzServices().ETransferExport = [](const QString& condition, QWidget* parent) {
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
  };
  EinsatzServices().ETransferImport = [](QWidget* parent) { ETransferImportStarten(parent); };
  EinsatzServices().ETransferMail = [](QWidget* parent) {
    TeTransferMailForm form(parent);
    form.exec();
  };
  ETransferMailServices().Spielwoche = [](QWidget* host, bool dieseWoche) -> std::function<QDate()> {
    auto* picker = new TSpielwocheSelectionFrame(host);
    host->layout()->addWidget(picker);
    picker->SetLandID(1);
    picker->SetStartOffset(dieseWoche ? 0 : 1);
    TnoxComboBox* combo = picker->SpielwocheComboBox();
    combo->setEditText(dieseWoche ? QStringLiteral("diese Spielwoche") : QStringLiteral("nächste Spielwoche"));
    picker->SpielwocheComboBoxExitChange(combo);
    return [picker] { return picker->NormDate(); };
  };
  ETransferMailServices().EMailDialog = [](TeTransferMail& mail, QWidget* parent) {
    TTBEMailForm dialog(parent);
    dialog.SetVersender(mail.Versender);
    dialog.SetTo(mail.To);
    dialog.SetCC(mail.CC);
    dialog.SetBCC(mail.BCC);
    dialog.SetSubject(mail.Subject);
    dialog.SetBody(mail.Body);
    dialog.SetAnhang(mail.Anhang);
    const int antwort = dialog.exec();
    mail.To = dialog.To();
    mail.CC = dialog.CC();
    mail.BCC = dialog.BCC();
    mail.Subject = dialog.Subject();
    mail.Body = dialog.Body();
    switch (antwort) {
    case mrEMailOK: return TeTransferMailAntwort::Senden;
    case mrEMailOKFuerAlle: return TeTransferMailAntwort::AlleSenden;
    case mrEMailAbbrechenFuerAlle: return TeTransferMailAntwort::AlleAbbrechen;
    default: return TeTransferMailAntwort::Abbruch;
    }
  };
}

// The eTransfer window: the program module's "e-Transfer". What it needs of the engagement window
// (opened through its action, its filter for a statement, its current engagement and condition,
// the statement on its box-office page) reaches it through its services.
void RegisterETransferModul(TMirandolProgram& program)
{
  program.RegisterModuleWindow(QStringLiteral("eTransferModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TeTransferForm(parent); });
  const auto einsatz = [&program] {
    return qobject_cast<TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz")));
  };
  TeTransferServices& services = ETransferServices();
  services.EinsatzFenster = [&program, einsatz](bool oeffnen) -> QWidget* {
    if (oeffnen)
      program.Execute(QStringLiteral("EinsatzModulAction"));
    return einsatz();
  };
  services.FilterAusETransferModul = [einsatz](int einsatzID, int filmID, int theaterID, const QDate& spielwoche) {
    TEinsatzForm* fenster = einsatz();
    return fenster && fenster->FilterAusETransferModul(einsatzID, filmID, theaterID, spielwoche);
  };
  services.EinsatzID = [einsatz] {
    TEinsatzForm* fenster = einsatz();
    return fenster ? fenster->EinsatzID() : 0;
  };
  services.EinsatzSQLWhere = [einsatz] {
    TEinsatzForm* fenster = einsatz();
    return fenster ? fenster->GetSQLWhere() : QString();
  };
  services.AbrechnungAktualisieren = [einsatz] {
    TEinsatzForm* fenster = einsatz();
    if (fenster && fenster->PageControl()->currentWidget() == fenster->Page("BoxofficePage"))
      fenster->ReRead();
  };
}

// The invoice register: the program module's "Rechnungen". What it reaches of the documents area
// (the session table of its list, the template and renderer of a draft, the joining of the
// exported invoices, the print-job window) and of the engagement window (opened through its action,
// its filter for an invoice) goes through its services.
void RegisterRechnungModul(TMirandolProgram& program)
{
  program.RegisterModuleWindow(QStringLiteral("RechnungModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TRechnungForm(parent); });
  TRechnungServices& services = RechnungServices();
  services.TempTabelleErstellen = [](const QString& where) {
    TTempTableData::Instance().CreateRechnungTempTable(where);
  };
  services.Vorlage = [](int art, int verleihlandID) {
    return TGRIMData::Instance().GetRADOQueryIDAusDruckart(static_cast<noxDruckart>(art), verleihlandID);
  };
  services.Rendern = [](int vorlageID, const QString& datei, const QString& sql) {
    TGRIMData::Instance().ExecuteTB(vorlageID, datei, sql, true);
  };
  services.PDFsZusammenfuegen = [](const QString& ziel, const QStringList& dateien) {
    TPDFData::Instance().MergePDFs(ziel, QString(), dateien.join(QLatin1Char(',')));
  };
  services.Drucken = [](int einsatzID, QWidget* parent) { ShowTBDruckenForm(einsatzID, parent); };
  services.EinsatzAnzeigen = [&program](int einsatzID) {
    program.Execute(QStringLiteral("EinsatzModulAction"));
    auto* fenster = qobject_cast<TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz")));
    if (!fenster || !fenster->FilterAusRechnungModul(einsatzID))
      return false;
    program.Execute(QStringLiteral("EinsatzModulAction"));
    return true;
  };
}

// The payment protocol of the engagement window's menu: the one protocol window of the program,
// shown, emptied and given its expected total from there. Closing the window unchecks the menu's
// "&Protokoll einblenden" and disables the two entries that need a protocol, as unchecking by hand
// would.
void RegisterZahlungsprotokoll()
{
  EinsatzServices().ProtokollEinblenden = ZahlungsprotokollEinblenden;
  EinsatzServices().ProtokollZuruecksetzen = ZahlungsprotokollZuruecksetzen;
  EinsatzServices().SummeFestlegen = ZahlungsprotokollSummeFestlegen;
  const auto aktionen = []() -> TEinsatzAktionen* {
    auto* einsatz = MirandolProgram
                        ? qobject_cast<TEinsatzForm*>(MirandolProgram->ModuleWindow(QStringLiteral("Einsatz")))
                        : nullptr;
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

// The receipt module: the program module's "Zahlungseingang", the engagement window's "Z.E.
// bearbeiten" on the receipts that paid its engagement, the engagement window showing a payment's
// booking ("TB anzeigen"), and the criteria forms of the query engine's contexts "Zahlungseingang"
// and "Zahlung".
void RegisterZahlungseingangModul(TMirandolProgram& program)
{
  TMirandolProgram::TModuleWindow window;
  window.Window = QStringLiteral("Zahlungseingang");
  window.Factory = [](QWidget* parent) -> QWidget* { return new TZahlungseingangDisplayForm(parent); };
  program.RegisterModuleWindow(QStringLiteral("ZahlungseingangModulAction"), window);
  program.PaymentCallbacks().ShowEinsatz = [](QWidget* fenster, int einsatzID) {
    if (auto* form = qobject_cast<TZahlungseingangDisplayForm*>(fenster))
      form->ShowEinsatzV2(einsatzID);
  };
  EinsatzServices().ZEBearbeiten = [&program](int einsatzID, QWidget*) {
    program.ExternalZEbearbeitenActionExecute(nullptr, einsatzID);
  };
  ZahlungseingangServices().EinsatzAnzeigen = [&program](int tbNr, int tbWoche, int tbJahr, QWidget*) {
    program.Execute(QStringLiteral("EinsatzModulAction"));
    auto* einsatz = qobject_cast<TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz")));
    if (!einsatz)
      return;
    if (TPostItList* panels = TPostItList::Current())
      panels->ShowAll();
    // the payment protocol, where there is one, is shown and its menu entry ticked
    if (ZahlungenEingabeListeForm()) {
      ZahlungsprotokollEinblenden(true, einsatz);
      einsatz->Aktionen().ProtokollEinblendenAction->setChecked(true);
    }
    TEinsatzKriterien kriterien;
    kriterien.TBNr = tbNr;
    kriterien.TBWoche = tbWoche;
    kriterien.TBJahr = tbJahr;
    if (!einsatz->DatensaetzeFiltern(kriterien))
      return;
    program.Execute(QStringLiteral("EinsatzModulAction"));
    einsatz->PageControl()->setCurrentWidget(einsatz->Page("DetailPage"));
  };
  TGRIMFilterDialogs::Instance().Register(QStringLiteral("Zahlungseingang"),
                                          GRIMFilterDialogOf<TZahlungseingangFilterForm>());
  TGRIMFilterDialogs::Instance().Register(QStringLiteral("Zahlung"), GRIMFilterDialogOf<TZahlungFilterForm>());
}

// The payment and surcharge dialogs of an engagement and the interest window: the engagement
// window's payment, surcharge and interest actions, and the receipt module's "Verzugszins".
void RegisterZahlungVerrechnung()
{
  EinsatzServices().Zahlung = [](const TZahlungAufruf& a, QWidget* parent) {
    const TZahlungGespeichert z = ZahlungBearbeiten({.EinsatzID = a.EinsatzID,
                                                     .ID = a.ID,
                                                     .ZEBankID = a.ZEBankID,
                                                     .Ausgleich = a.Ausgleich,
                                                     .NurLesen = a.ReadOnly},
                                                    parent);
    QApplication::processEvents();
    return TZahlungErgebnis{z.ZahlungID, z.Belegdatum, z.BruttoBetrag};
  };
  EinsatzServices().Verrechnung = [](const TVerrechnungAufruf& a, QWidget* parent) {
    const int id = VerrechnungBearbeiten({.EinsatzID = a.EinsatzID,
                                          .ID = a.ID,
                                          .Modus = static_cast<TVerrechnungModus>(a.InitModus),
                                          .Betrag = a.Betrag,
                                          .Belegdatum = a.Belegdatum,
                                          .ZahlungID = a.ZahlungID},
                                         parent);
    QApplication::processEvents();
    return id;
  };
  EinsatzServices().Verzugszins = VerzugszinsUebernehmen;
  ZahlungseingangServices().Verzugszins = [](int zahlungID, QWidget* parent) { ZahlungVerzugszins(zahlungID, parent); };
}

// The accounting journal: the program module's "Buchhaltung" (the payment-entry list out of its
// way), the engagement window's "Diesen Einsatz im BuH Modul anzeigen" and, from the journal, the
// engagement window on a line's booking; the export "Export (BuH)", the document types' accounts of
// the master data, and the criteria form of the query engine's context "Buchhaltung".
void RegisterFibuModul(TMirandolProgram& program)
{
  TMirandolProgram::TModuleWindow window;
  window.Window = QStringLiteral("Fibu");
  window.Factory = [](QWidget* parent) -> QWidget* { return new TFibuForm(parent); };
  window.BeforeShow = [](QWidget*) {
    if (QWidget* liste = ZahlungenEingabeListeForm())
      liste->hide();
  };
  program.RegisterModuleWindow(QStringLiteral("FibuModulAction"), window);
  EinsatzServices().BuHAnzeigen = [&program](int einsatzID) {
    program.Execute(QStringLiteral("FibuModulAction"));
    if (auto* fibu = qobject_cast<TFibuForm*>(program.ModuleWindow(QStringLiteral("Fibu"))))
      fibu->DoFilter(QStringLiteral("WHERE EinsatzID = ") + QString::number(einsatzID));
  };
  FibuServices().EinsatzAnzeigen = [&program](int tbNr, int tbWoche, int tbJahr, QWidget*) {
    program.Execute(QStringLiteral("EinsatzModulAction"));
    auto* einsatz = qobject_cast<TEinsatzForm*>(program.ModuleWindow(QStringLiteral("Einsatz")));
    if (!einsatz)
      return;
    if (TPostItList* panels = TPostItList::Current())
      panels->ShowAll();
    TEinsatzKriterien kriterien;
    kriterien.TBNr = tbNr;
    kriterien.TBWoche = tbWoche;
    kriterien.TBJahr = tbJahr;
    if (!einsatz->DatensaetzeFiltern(kriterien))
      return;
    program.Execute(QStringLiteral("EinsatzModulAction"));
    einsatz->PageControl()->setCurrentWidget(einsatz->Page("DetailPage"));
  };
  program.RegisterDialog(QStringLiteral("FibuExportBuHAction"), FibuExportBuHAusfuehren);
  StammdatenServices().BelegartDaten = BelegartDatenBearbeiten;
  TGRIMFilterDialogs::Instance().Register(QStringLiteral("Buchhaltung"), GRIMFilterDialogOf<TFibuFilterForm>());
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

// The bank-statement window's locked days, built by the report temp-table module.
void InstallKontoauszug()
{
  KontoauszugServices().TempTabelleErstellen = [](const QString& tableName, const QDate& von, const QDate& bis) {
    TTempTableData::Instance().CreateKontoauszugTempTable(tableName, von, bis);
  };
}

// The engagement window's "Ausgleich": a new receipt for the engagement's booking number, allocated
// at once, then the receipt module on the engagement.
void InstallZahlungseingangNeu(TMirandolProgram& program)
{
  program.PaymentCallbacks().NeuerZahlungseingang = [](QWidget* parent, const QString& tbNummer) {
    TZahlungseingangDatenForm form(parent);
    form.SetTBNr(tbNummer);
    int id = 0;
    return form.ShowMe(id, bmNeuaufnahme, QString(), -1);
  };
  EinsatzServices().ZEKomplett = [&program](int einsatzID, int tbJahr, int tbWoche, int tbNr, QWidget*) {
    program.ExternalZEKomplettActionExecute(nullptr, einsatzID, QString::number(tbNr), QString::number(tbWoche),
                                            QString::number(tbJahr));
  };
}

// The bookkeeping lists: the collection list, the open items and settlements from the journal, and
// the settlement builder behind the script functions (payments count when their group is asked for).
static void RegisterBuchhaltungslisten(TMirandolProgram& program)
{
  program.RegisterDialog(QStringLiteral("OffenePostenDruckenAction"), [](QWidget* parent) {
    TOffenePostenFilterDialog dialog(parent);
    dialog.exec();
  });
  program.RegisterDialog(
      QStringLiteral("OffenePostenBuHAction"),
      [](QWidget* parent) {
        TOffenePostenBuHForm dialog(parent);
        dialog.exec();
      },
      true);
  program.RegisterDialog(QStringLiteral("AbrechnungenBuHAction"), ShowAbrechnungenBuHForm);
  TnoxScriptServices builders;
  builders.AbrechnungenBuH = [](const QString& table, int firma, int monat, int quartal, int halbjahr, int jahr,
                                int modus, int rechenmodus, const QList<int>& gruppen, bool diff) {
    int von = 0;
    int bis = 0;
    CreateAbrechnungenBuHTempTable(table, firma, monat, quartal, halbjahr, jahr, von, bis, modus, rechenmodus,
                                   gruppen.contains(4), diff);
  };
  TnoxScripterClass::SetTempTableBuilders(builders);
}

// The query engine's definition browser ("RADO", one window in the work area) and the favourites
// window beside the main window: made after login with the windows of the session, shown then when
// it was visible at the last end, and by "Fav"; the browser's "Hinzufügen" reaches it as well.
static void RegisterRADOBrowser(TMirandolProgram& program)
{
  program.RegisterModuleWindow(QStringLiteral("RADOModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TGRIMForm(parent); });
  TMirandolProgram::TModuleWindow favoriten;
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
  program.RegisterModuleWindow(QStringLiteral("FavoritenModulAction"), favoriten);
  GRIMFavoritenFenster() = [programm = QPointer<TMirandolProgram>(&program)]() -> TGRIMFavoritenForm* {
    if (!programm)
      return nullptr;
    programm->Execute(QStringLiteral("FavoritenModulAction"));
    return qobject_cast<TGRIMFavoritenForm*>(programm->ModuleWindow(QStringLiteral("Favoriten")));
  };
}

// The licence and agency settlement tables behind the script function CreateLizAgenturTempTable and
// the licence report dialog.
static void InstallLizTempTables()
{
  TnoxScriptServices builders;
  builders.LizTempTable = [](int firma, int verleih, int land, int jahr, int monat, int quartal, int halbjahr) {
    TTempTableData::Instance().CreateLizTempTable(firma, verleih, land, jahr, monat, quartal, halbjahr);
  };
  TnoxScripterClass::SetTempTableBuilders(builders);
}

// The dunning run: the program module's "Mahnungen", the account statement of the chain window and of
// the receipt module (for their operator), and the report host that renders the letters.
static void RegisterMahnung(TMirandolProgram& program)
{
  InstallMahnungForm();
  program.RegisterDialog(
      QStringLiteral("MahnungDruckenAction"), [](QWidget* parent) { MahnungFilterDialogZeigen(0, parent); }, true);
  StammdatenServices().MahnungFilterDialog = MahnungFilterDialogZeigen;
  ZahlungseingangServices().BetreiberKontoauszug = MahnungFilterDialogZeigen;
}

// The direct-debit run and the older list of direct debits; the run's pre-notifications are shown
// in the program's mail dialog.
static void RegisterLastschrift(TMirandolProgram& program)
{
  program.RegisterDialog(QStringLiteral("LastschriftV2DruckenAction"), [](QWidget* parent) {
    TLastschriftDruckenFormV2 dialog(parent);
    dialog.exec();
  });
  program.RegisterDialog(QStringLiteral("LastschriftDruckenAction"), [](QWidget* parent) {
    TLastschriftDruckenForm dialog(parent);
    dialog.exec();
  });
  LastschriftServices().EMailDialog = [](TLastschriftMail& mail, QWidget* parent) {
    TTBEMailForm dialog(parent);
    dialog.SetVersender(QString());
    dialog.SetTo(mail.To);
    dialog.SetCC(mail.CC);
    dialog.SetBCC(mail.BCC);
    dialog.SetSubject(mail.Subject);
    dialog.SetBody(mail.Body);
    dialog.SetAnhang(QString());
    const int antwort = dialog.exec();
    mail.To = dialog.To();
    mail.CC = dialog.CC();
    mail.BCC = dialog.BCC();
    mail.Subject = dialog.Subject();
    mail.Body = dialog.Body();
    return antwort;
  };
}

// "Datenbank nach XML exportieren": the main window lets only administrators and the database
// role's members reach it.
static void RegisterDB2XMLExport(TMirandolProgram& program)
{
  program.RegisterDialog(QStringLiteral("DB2XMLExportMenu"), [](QWidget* parent) {
    TDB2XMLForm form(parent);
    form.exec();
  });
}

void InstallProgramModules(TMirandolProgram& program)
{
  RegisterRADOBrowser(program);
  RegisterMahnung(program);
  RegisterLastschrift(program);
  RegisterDB2XMLExport(program);
  RegisterBuchhaltungslisten(program);
  InstallLizTempTables();
  InstallBuHUebertragen();
  InstallKontoauszug();
  InstallZahlungseingangNeu(program);
  InstallBoxofficeImport();
  RegisterETransfer();
  RegisterVersandlisten(program);
  program.RegisterModuleWindow(QStringLiteral("KontaktModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TKontaktForm(parent); });
  RegisterEinsatzBrowser<TFilmForm>(program, QStringLiteral("FilmModulAction"), &TAktuellerEinsatz::FilmID);
  RegisterEinsatzForm(program);
  RegisterReklameversand(program);
  RegisterKonzernForm(program, QStringLiteral("KonzernModulAction"), kfdmKonzern);
  RegisterKonzernForm(program, QStringLiteral("BetreiberModulAction"), kfdmBetreiber);
  RegisterKonzernForm(program, QStringLiteral("TheaterModulAction"), kfdmTheater);
  RegisterEinsatzBrowser<TOrtForm>(program, QStringLiteral("OrtModulAction"), &TAktuellerEinsatz::OrtID);
  program.RegisterModuleWindow(QStringLiteral("ProtokollModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TProtokollForm(parent); });
  program.RegisterModuleWindow(QStringLiteral("QueryExecutorModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TQueryExecutorForm(parent); });
  program.RegisterModuleWindow(QStringLiteral("StammdatenModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TStammdatenDisplayForm(parent); });
  // the depots that deliver a film or a cinema electronically, from the film and network browsers
  StammdatenServices().EDeliveryDaten = EDeliveryDatenBearbeiten;
  program.RegisterModuleWindow(QStringLiteral("KDMAction"),
                               [](QWidget* parent) -> QWidget* { return new TKDMForm(parent); });
  // The dispo book: the program module's action with the engagement window's film and play date
  // (DispoBuchServices().AktuellerFilm / AktuellesSpieldatum, set once that window exists), and
  // the key window's entry, which places the same window without them.
  TMirandolProgram::TModuleWindow dispoBuch;
  dispoBuch.Window = QStringLiteral("DispobuchmodulAction");
  dispoBuch.Factory = [](QWidget* parent) -> QWidget* { return new TDispoBuchForm(parent); };
  dispoBuch.BeforeShow = [](QWidget* made) {
    if (auto* form = qobject_cast<TDispoBuchForm*>(made))
      DispoBuchModulOeffnen(form);
  };
  program.RegisterModuleWindow(QStringLiteral("DispobuchmodulAction"), dispoBuch);
  TMirandolProgram::TModuleWindow dispoBuchExtern = dispoBuch;
  dispoBuchExtern.BeforeShow = nullptr;
  program.RegisterModuleWindow(QStringLiteral("DispoBuchFenster"), dispoBuchExtern);
  DispoBuchServices().FensterZeigen = [&program, fenster = dispoBuch.Window] {
    program.Execute(QStringLiteral("DispoBuchFenster"));
    return qobject_cast<TDispoBuchForm*>(program.ModuleWindow(fenster));
  };
  // query-engine definitions over the engagements filter through "Einsatz - Filterung"
  TGRIMFilterDialogs::Instance().Register(QStringLiteral("Einsatz"), GRIMFilterDialogOf<TEinsatzFilterFormV2>());
  // "Einsatzliste": the engagement list of a play week through the templates of folder 800004, with
  // the info panels out of the way while the dialog is open
  program.RegisterDialog(QStringLiteral("EinsatzlisteDruckenAction"), ShowEinsatzlisteFilterForm, true);
  // "Trailerliste": modal, the info panels hidden meanwhile
  program.RegisterDialog(
      QStringLiteral("TrailerlisteDruckenAction"),
      [](QWidget* parent) {
        TTrailerlisteFilterDialog dialog(parent);
        dialog.exec();
      },
      true);
  // the operator browser's label export
  StammdatenServices().EtikettenExport = [](const QString& betreiberFilter, int betreiberID, QWidget* parent) {
    TEtikettenFilterForm dialog(parent);
    dialog.SetSQLWhereFilter(betreiberFilter);
    dialog.SetSQLWhereSingle(QStringLiteral(" WHERE BetreiberID = ") + QString::number(betreiberID));
    dialog.exec();
  };
  // the film browser's list of all versions
  StammdatenServices().FassungenDialog = [](QWidget* parent) { ShowFassungenDialog(parent); };
  // the one booking-number search dialog, kept with its last entry beside the work area; the main
  // window's "Suchen" shows it, and what it found is shown by the engagement window through
  // TBSuchenServices().EinsatzAnzeigen
  TMirandolProgram::TModuleWindow suchen;
  suchen.Factory = [](QWidget* parent) -> QWidget* { return new TTBSuchenDialog(parent); };
  suchen.InWorkArea = false;
  program.RegisterModuleWindow(QStringLiteral("TBSuchenDialog"), suchen);
  TBSuchenServices().Dialog = [&program] {
    return qobject_cast<TTBSuchenDialog*>(program.Window(QStringLiteral("TBSuchenDialog")));
  };
  program.RegisterDialog(QStringLiteral("SuchenMenu"), [](QWidget* parent) { TBSuchenAusfuehren(parent); });
  // the engagement window's "Drucken" (its current engagement, 0 for an empty list) and
  // "Sonderdruck" (its current engagement and the condition of its list)
  EinsatzServices().Drucken = [](int aktEinsatzID, QWidget* parent) { ShowTBDruckenForm(aktEinsatzID, parent); };
  EinsatzServices().Sonderdruck = [](int einsatzID, const QString& condition, QWidget* parent) {
    ShowSonderdruckForm(einsatzID, condition, parent);
  };
  // the engagement window's settlement: the dialog on its current engagement; after OK the window
  // reads the row again and warns for a licence-settled one
  EinsatzServices().Abrechnung = [](int einsatzID, QWidget* parent) {
    TAbrechnungDatenFormV2 form(parent);
    int id = einsatzID;
    const bool ok = form.ShowMe(id, bmBearbeitung, QString(), -1);
    QApplication::processEvents();
    return ok;
  };
  // the engagement window's "Dokumente zusammenfassen...": the documents of its list's condition
  EinsatzServices().DokumenteZusammenfassen = [](const QString& condition, QWidget* parent) {
    ShowDokumentVersandForm(condition, parent);
  };
  RegisterBoxofficeBerichte(program);
  RegisterBoxoffice(program);
  RegisterETransferModul(program);
  RegisterLizenzabrechnung();
  RegisterLizAgentur(program);
  RegisterRechnungModul(program);
  RegisterZahlungsprotokoll();
  RegisterZahlungseingangModul(program);
  RegisterZahlungVerrechnung();
  RegisterFibuModul(program);
}
