#include "app/ProgramInstallUnit.h"

#include "app/MirandolProgramUnit.h"
#include "documents/DocumentsInstall.h"
#include "documents/engine/GRIMDataUnit.h"
#include "documents/engine/TempTableDataUnit.h"
#include "documents/printjobs/DokumentVersandFormUnit.h"
#include "documents/printjobs/SonderdruckFormUnit.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "documents/reports/PDFDataUnit.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzServices.h"
#include "engagements/EinsatzVokabularUnit.h"
#include "engagements/EngagementsInstall.h"
#include "engagements/MassenprolongationUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxAction.h"
#include "masterdata/MasterdataInstall.h"
#include "payments/PaymentsInstall.h"
#include "payments/accounting/FibuServices.h"
#include "payments/collection/LastschriftDruckenUnit.h"
#include "payments/collection/VerrechnungDatenUnit.h"
#include "payments/collection/VerzugszinsFormUnit.h"
#include "payments/collection/ZahlungDatenUnit.h"
#include "payments/module/ZahlungseingangServices.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"
#include "payments/statements/KontoauszugServices.h"
#include "settlement/BoxofficeServices.h"
#include "settlement/ETransferImportFormUnit.h"
#include "settlement/ETransferMailFormUnit.h"
#include "settlement/ETransferServices.h"
#include "settlement/RechnungServices.h"
#include "settlement/SettlementInstall.h"
#include "settlement/engine/ETransferExportUnit.h"
#include "shell/ProtokollForm.h"
#include "shell/QueryExecutorForm.h"
#include "shell/TBSuchenUnit.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>

namespace {

// The shell's windows: the protocol, the query window, and the one booking-number search dialog,
// kept with its last entry beside the work area; the main window's "Suchen" shows it, and what it
// found is shown by the engagement window through TBSuchenServices().EinsatzAnzeigen.
void RegisterShellFenster(TMirandolProgram& program)
{
  program.RegisterModuleWindow(QStringLiteral("ProtokollModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TProtokollForm(parent); });
  program.RegisterModuleWindow(QStringLiteral("QueryExecutorModulAction"),
                               [](QWidget* parent) -> QWidget* { return new TQueryExecutorForm(parent); });
  TMirandolProgram::TModuleWindow suchen;
  suchen.Factory = [](QWidget* parent) -> QWidget* { return new TTBSuchenDialog(parent); };
  suchen.InWorkArea = false;
  program.RegisterModuleWindow(QStringLiteral("TBSuchenDialog"), suchen);
  TBSuchenServices().Dialog = [&program] {
    return qobject_cast<TTBSuchenDialog*>(program.Window(QStringLiteral("TBSuchenDialog")));
  };
  program.RegisterDialog(QStringLiteral("SuchenMenu"), [](QWidget* parent) { TBSuchenAusfuehren(parent); });
}

// The program's mail dialog for one mail of the direct-debit run or of the booking-file dispatch:
// the sender line and attachment given, the recipients, subject and body of `mail`, which keeps
// them as the user edited them. Returns the dialog's answer.
template <class TMail>
int MailDialogZeigen(TMail& mail, const QString& versender, const QString& anhang, QWidget* parent)
{
  TTBEMailForm dialog(parent);
  dialog.SetVersender(versender);
  dialog.SetTo(mail.To);
  dialog.SetCC(mail.CC);
  dialog.SetBCC(mail.BCC);
  dialog.SetSubject(mail.Subject);
  dialog.SetBody(mail.Body);
  dialog.SetAnhang(anhang);
  const int antwort = dialog.exec();
  mail.To = dialog.To();
  mail.CC = dialog.CC();
  mail.BCC = dialog.BCC();
  mail.Subject = dialog.Subject();
  mail.Body = dialog.Body();
  return antwort;
}

// What the engagement window reaches of the documents, settlement and payments areas, and the
// payment callbacks of the program module.
void ConnectEinsatzServices(TMirandolProgram& program)
{
  TEinsatzServices& services = EinsatzServices();
  // "Drucken" (its current engagement, 0 for an empty list), "Sonderdruck" (its current engagement
  // and the condition of its list) and "Dokumente zusammenfassen..." (the documents of its list's
  // condition)
  services.Drucken = ShowTBDruckenForm;
  services.Sonderdruck = ShowSonderdruckForm;
  services.DokumenteZusammenfassen = ShowDokumentVersandForm;
  // the settlement dialog on its current engagement; after OK the window reads the row again and
  // warns for a licence-settled one
  services.Abrechnung = AbrechnungBearbeiten;
  services.InBoxofficeOeffnen = [&program](int einsatzID) { BoxofficeAufEinsatz(program, einsatzID); };
  // the booking file: the export of its condition to a file the user chooses, the import, and the
  // mail of booking files to the external dispatch offices
  services.ETransferExport = ETransferExportieren;
  services.ETransferImport = ETransferImportStarten;
  services.ETransferMail = ETransferMailZeigen;
  // "Diesen Einsatz im BuH Modul anzeigen"
  services.BuHAnzeigen = [&program](int einsatzID) { FibuAufEinsatz(program, einsatzID); };
  // "Z.E. bearbeiten" on the receipts that paid its engagement; "Ausgleich": a new receipt for the
  // engagement's booking number, allocated at once, then the receipt module on the engagement
  services.ZEBearbeiten = [&program](int einsatzID, QWidget*) {
    program.ExternalZEbearbeitenActionExecute(nullptr, einsatzID);
  };
  services.ZEKomplett = [&program](int einsatzID, int tbJahr, int tbWoche, int tbNr, QWidget*) {
    program.ExternalZEKomplettActionExecute(nullptr, einsatzID, QString::number(tbNr), QString::number(tbWoche),
                                            QString::number(tbJahr));
  };
  program.PaymentCallbacks().ShowEinsatz = ZahlungseingangEinsatzZeigen;
  program.PaymentCallbacks().NeuerZahlungseingang = ZahlungseingangNeuMitTBNr;
  // the payment protocol of its menu: the one protocol window of the program, shown, emptied and
  // given its expected total from there
  services.ProtokollEinblenden = ZahlungsprotokollEinblenden;
  services.ProtokollZuruecksetzen = ZahlungsprotokollZuruecksetzen;
  services.SummeFestlegen = ZahlungsprotokollSummeFestlegen;
  // the payment, surcharge and interest actions
  services.Zahlung = [](const TZahlungAufruf& a, QWidget* parent) {
    const TZahlungGespeichert z = ZahlungBearbeiten({.EinsatzID = a.EinsatzID,
                                                     .ID = a.ID,
                                                     .ZEBankID = a.ZEBankID,
                                                     .Ausgleich = a.Ausgleich,
                                                     .NurLesen = a.ReadOnly},
                                                    parent);
    QApplication::processEvents();
    return TZahlungErgebnis{z.ZahlungID, z.Belegdatum, z.BruttoBetrag};
  };
  services.Verrechnung = [](const TVerrechnungAufruf& a, QWidget* parent) {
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
  services.Verzugszins = VerzugszinsUebernehmen;
}

// What the box-office window reaches of the engagement window and of the engagement and print
// areas: the prolongation dialog, the mass prolongation, the module print dialog over folder
// 800014, the play-week picker of its filter and the version colours. While it is open the
// engagement window's "Filterung wie Boxoffice" lists its rows.
void ConnectBoxoffice(TMirandolProgram& program)
{
  TBoxofficeServices& services = BoxofficeServices();
  services.FilterWeitergeben = [&program](std::function<bool(QString & where, int& einsatzID)> filter) {
    if (TEinsatzForm* einsatz = EinsatzModulFenster(program))
      einsatz->BoxofficeFilter = std::move(filter);
  };
  services.Prolongation = ProlongationBearbeiten;
  services.Massenprolongation = MassenprolongationOeffnen;
  services.Drucken = BoxofficeDrucken;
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

// The booking file: the query engine's writer of print runs that go by eTransfer, and the mail of
// booking files with the play-week picker and the mail dialog. The eTransfer window reaches the
// engagement window (opened through its action, its filter for a statement, its current engagement
// and condition, the statement on its box-office page) through its services.
void ConnectETransfer(TMirandolProgram& program)
{
  TGRIMData::Instance().Steps.CreateETransfer = [](const QString& where, const QString& xmlFile) {
    QString liste;
    return CreateETransfer(*noxGlobals, where, xmlFile, liste);
  };
  ETransferMailServices().Spielwoche = SpielwochenWahlEinsetzen;
  ETransferMailServices().EMailDialog = [](TeTransferMail& mail, QWidget* parent) {
    switch (MailDialogZeigen(mail, mail.Versender, mail.Anhang, parent)) {
    case mrEMailOK: return TeTransferMailAntwort::Senden;
    case mrEMailOKFuerAlle: return TeTransferMailAntwort::AlleSenden;
    case mrEMailAbbrechenFuerAlle: return TeTransferMailAntwort::AlleAbbrechen;
    default: return TeTransferMailAntwort::Abbruch;
    }
  };
  TeTransferServices& services = ETransferServices();
  services.EinsatzFenster = [&program](bool oeffnen) -> QWidget* {
    if (oeffnen)
      program.Execute(QStringLiteral("EinsatzModulAction"));
    return EinsatzModulFenster(program);
  };
  services.FilterAusETransferModul = [&program](int einsatzID, int filmID, int theaterID, const QDate& spielwoche) {
    TEinsatzForm* fenster = EinsatzModulFenster(program);
    return fenster && fenster->FilterAusETransferModul(einsatzID, filmID, theaterID, spielwoche);
  };
  services.EinsatzID = [&program] {
    TEinsatzForm* fenster = EinsatzModulFenster(program);
    return fenster ? fenster->EinsatzID() : 0;
  };
  services.EinsatzSQLWhere = [&program] {
    TEinsatzForm* fenster = EinsatzModulFenster(program);
    return fenster ? fenster->GetSQLWhere() : QString();
  };
  services.AbrechnungAktualisieren = [&program] {
    TEinsatzForm* fenster = EinsatzModulFenster(program);
    if (fenster && fenster->PageControl()->currentWidget() == fenster->Page("BoxofficePage"))
      fenster->ReRead();
  };
}

// What the invoice register reaches of the documents area (the session table of its list, the
// template and renderer of a draft, the joining of the exported invoices, the print-job window)
// and of the engagement window (opened through its action, its filter for an invoice).
void ConnectRechnung(TMirandolProgram& program)
{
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
  services.Drucken = ShowTBDruckenForm;
  services.EinsatzAnzeigen = [&program](int einsatzID) {
    program.Execute(QStringLiteral("EinsatzModulAction"));
    TEinsatzForm* fenster = EinsatzModulFenster(program);
    if (!fenster || !fenster->FilterAusRechnungModul(einsatzID))
      return false;
    program.Execute(QStringLiteral("EinsatzModulAction"));
    return true;
  };
}

// What the payments windows reach of the engagement window and of the documents area: the engagement
// window on a payment's booking ("TB anzeigen" of the receipt module, with the payment protocol
// shown and its menu entry ticked where there is one) and on a journal line's booking, the bank
// statement window's locked days built by the report temp-table module, and the mail dialog of the
// direct-debit run's pre-notifications.
void ConnectPayments(TMirandolProgram& program)
{
  ZahlungseingangServices().EinsatzAnzeigen = [&program](int tbNr, int tbWoche, int tbJahr, QWidget*) {
    EinsatzAufBuchungZeigen(program, tbNr, tbWoche, tbJahr, [](TEinsatzForm& einsatz) {
      if (ZahlungenEingabeListeForm()) {
        ZahlungsprotokollEinblenden(true, &einsatz);
        einsatz.Aktionen().ProtokollEinblendenAction->setChecked(true);
      }
    });
  };
  FibuServices().EinsatzAnzeigen = [&program](int tbNr, int tbWoche, int tbJahr, QWidget*) {
    EinsatzAufBuchungZeigen(program, tbNr, tbWoche, tbJahr);
  };
  KontoauszugServices().TempTabelleErstellen = [](const QString& tableName, const QDate& von, const QDate& bis) {
    TTempTableData::Instance().CreateKontoauszugTempTable(tableName, von, bis);
  };
  LastschriftServices().EMailDialog = [](TLastschriftMail& mail, QWidget* parent) {
    return MailDialogZeigen(mail, QString(), QString(), parent);
  };
}

} // namespace

void InstallProgramModules(TMirandolProgram& program)
{
  InstallMasterdata(program);
  InstallEngagements(program);
  InstallDocuments(program);
  InstallSettlement(program);
  InstallPayments(program);
  RegisterShellFenster(program);
  // what the areas beside each other offer one another
  ConnectEinsatzServices(program);
  ConnectBoxoffice(program);
  ConnectETransfer(program);
  ConnectRechnung(program);
  ConnectPayments(program);
}
