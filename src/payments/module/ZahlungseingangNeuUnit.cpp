// The receipt module's actions that make receipts and payments: the quick entry, the receipt edit
// form, payments by booking or invoice number, from the operator's open items and through the
// assistant, and a new receipt that settles one engagement.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "payments/module/ZEAssistentUnit.h"
#include "payments/module/ZahlungAusTBDialoge.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/receipts/OffenePostenListeUnit.h"
#include "payments/receipts/TBSuchenZEUnit.h"
#include "payments/receipts/ZahlungseingangDatenUnit.h"
#include "payments/receipts/ZahlungseingangNeuaufnahmeUnit.h"
#include "shell/TBNumberUnit.h"
#include "shell/TBSuchenUnit.h"

#include <QtSql/QSqlQuery>
#include <QtWidgets/QTreeView>

namespace {

// The receipt's value as the detail shows it.
QVariant Feld(const QSqlRecord& r, const char* feld)
{
  // A column the record lacks gives an invalid QVariant, which the callers' toInt, toString and
  // toDate turn into 0, an empty text and a null date.
  return r.value(QString::fromLatin1(feld));
}

// The engagement and its status, by a statement on the engagement view; {0, -1} when none.
std::pair<int, int> EinsatzMitStatus(const QString& bedingung, const QVariantList& werte)
{
  // The condition is joined into the statement as text, so callers pass fixed SQL with
  // placeholders and hand the entered values over in werte.
  const QVariantList zeile = ExecSQLRow(
      *noxGlobals, QStringLiteral("SELECT EinsatzID, TBStatusNeu FROM qryEinsatz WHERE ") + bedingung, werte);
  // Callers must test the id before the status: -1 matches no case in ZahlungTrotzStatus, which
  // would answer true for it.
  if (zeile.isEmpty())
    return {0, -1};
  return {zeile.value(0).toInt(), zeile.value(1).toInt()};
}

} // namespace

bool TZahlungseingangDisplayForm::ZahlungTrotzStatus(int tbStatusNeu)
{
  QString grund;
  // Only 0, 6, 7 and 8 lead to a question, and the answer is then the result; any other status is
  // paid without asking.
  switch (tbStatusNeu) {
  case 0: grund = QStringLiteral("Der Einsatz ist storniert"); break;
  case 6: grund = QStringLiteral("Der Einsatz ist bereits bezahlt"); break;
  case 7: grund = QStringLiteral("Der Einsatz ist überbezahlt"); break;
  case 8: grund = QStringLiteral("Der Einsatz ist bereits lizenzabgerechnet"); break;
  default: return true;
  }
  return noxFormServices().AskYesNo(grund + QStringLiteral(". Wollen Sie die Zahlung trotzdem zuweisen?"),
                                    QStringLiteral("Achtung!"));
}

void TZahlungseingangDisplayForm::NachZahlung(int einsatzID)
{
  if (ActiveItem <= 0)
    return;
  // Set before the detail is read, so that the payments read with it can be searched for this
  // engagement; 0 clears an engagement located earlier.
  AktEinsatzID = einsatzID;
  RefreshDetail();
  ZeileNeuLesen();
  SetListColor(false);
}

void TZahlungseingangDisplayForm::ZeileNeuLesen()
{
  // Kept in a local because reading the list again can change ActiveItem.
  const int id = ActiveItem;
  if (id <= 0)
    return;
  // The list is read again, its rows and the sums below it from one statement: a receipt used up
  // leaves a list of open receipts, and the sums count what stays listed. The receipt stays the
  // window's receipt, its detail shown, until the user picks another.
  if (!TryRefreshList())
    return;
  // When the refresh moved the window to another receipt, the old one is put back and its detail
  // read again, even if the list no longer holds it.
  if (ActiveItem != id) {
    ActiveItem = id;
    RefreshDetail();
  }
  SelectListItem(id);
}

// The dialog yields a booking number or an invoice number, and either is resolved to one
// engagement with its status. Once the dialog is accepted, the window is refreshed through
// NachZahlung however the search ends; without an engagement it gets 0.
void TZahlungseingangDisplayForm::ZahlungNeuTBActionExecute()
{
  if (ActiveItem <= 0 || !DetailActive() || DetailRecord().isEmpty())
    return;
  // Record and id are copied before the dialogs open, so every later step works on the receipt the
  // action began with.
  const QSqlRecord ze = DetailRecord();
  const int zeID = ActiveItem;
  // The dialog is made once and then found again as a child of the window, so it keeps its old
  // values; all inputs taken from the receipt are therefore set on each call.
  auto* dialog = findChild<TTBSuchenZEDialog*>();
  if (!dialog)
    dialog = new TTBSuchenZEDialog(this);
  dialog->SetTBNrText(TBNumberToList(Feld(ze, "Verwendungszweck").toString()));
  dialog->Belegdatum = Feld(ze, "Belegdatum").toDate();
  dialog->BetreiberID = Feld(ze, "BetreiberID").toInt();
  if (dialog->exec() != QDialog::Accepted)
    return;

  // Filled by the step through the reference capture. A return inside the lambda leaves only the
  // step, so with {0, -1} still in place no payment is made.
  std::pair<int, int> einsatz{0, -1};
  const bool ok = RunStep([&] {
    // An invoice number below 1 means that the booking number was entered.
    if (dialog->ReNr < 1) {
      einsatz = EinsatzMitStatus(QStringLiteral("TBNr = ? AND TBWoche = ? AND TBJahr = ?"),
                                 {dialog->TBNr, dialog->TBWoche, dialog->TBJahr});
      if (einsatz.first <= 0)
        noxFormServices().ShowMessage(
            QStringLiteral("%1-%2/%3 nicht vorhanden").arg(dialog->TBNr).arg(dialog->TBWoche).arg(dialog->TBJahr));
      return;
    }
    // invoice numbers start again every year: without a year it is this one's
    const int jahr = dialog->ReJahr > 0 ? dialog->ReJahr : QDate::currentDate().year();
    // DISTINCT lists an engagement once even when several rows carry the invoice number and year,
    // so two ids really are two engagements and the user has to choose.
    QList<int> ids;
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT DISTINCT qryRechnung.EinsatzID FROM qryRechnung WHERE "
                                       "qryRechnung.Rechnungsnummer = ? AND qryRechnung.Rechnungsjahr = ? "
                                       "ORDER BY 1"),
                        {dialog->ReNr, jahr});
    while (query.next())
      ids.append(query.value(0).toInt());
    int einsatzID = 0;
    if (ids.isEmpty()) {
      noxFormServices().ShowMessage(
          QStringLiteral("Es ist kein Einsatz für Rechnungsnummer %1 auffindbar.").arg(dialog->ReNr));
      return;
    }
    if (ids.size() == 1) {
      einsatzID = ids.first();
    } else {
      auto* liste = findChild<TOffenePostenListeForm*>();
      if (!liste)
        liste = new TOffenePostenListeForm(this);
      // ZahlungNeuOPActionExecute finds this same list form and leaves it in mBetreiber, so the
      // mode has to be set before each use.
      liste->Modus = TOffenePostenListeForm::mRechnung;
      liste->ReNr = dialog->ReNr;
      liste->ReJahr = jahr;
      liste->Belegdatum = Feld(ze, "Belegdatum").toDate();
      liste->BetreiberID = Feld(ze, "BetreiberID").toInt();
      liste->VerwendungsZweck = Feld(ze, "Verwendungszweck").toString();
      if (liste->exec() != QDialog::Accepted)
        return;
      einsatzID = liste->EinsatzID;
    }
    // The invoice search gives only the id; the status for the question before paying is read
    // here.
    if (einsatzID > 0)
      einsatz = EinsatzMitStatus(QStringLiteral("EinsatzID = ?"), {einsatzID});
  });
  if (ok && einsatz.first > 0) {
    // A no skips only the payment; the operator step below runs for the engagement found in either
    // case.
    if (ZahlungTrotzStatus(einsatz.second))
      ZahlungAusTBerzeugen(zeID, einsatz.first, dialog->Buchungsdatum());
    TBetreiberUebernahmeLauf lauf;
    BetreiberFuerZEermitteln(zeID, einsatz.first, lauf, this);
  }
  NachZahlung(einsatz.first);
}

void TZahlungseingangDisplayForm::ZahlungNeuOPActionExecute()
{
  if (ActiveItem <= 0 || !DetailActive() || DetailRecord().isEmpty())
    return;
  const QSqlRecord ze = DetailRecord();
  const int zeID = ActiveItem;
  auto* liste = findChild<TOffenePostenListeForm*>();
  if (!liste)
    liste = new TOffenePostenListeForm(this);
  // The form may still be in mRechnung from an invoice search, so the mode is set again here.
  liste->Modus = TOffenePostenListeForm::mBetreiber;
  liste->Belegdatum = Feld(ze, "Belegdatum").toDate();
  liste->BetreiberID = Feld(ze, "BetreiberID").toInt();
  liste->VerwendungsZweck = Feld(ze, "Verwendungszweck").toString();
  if (liste->exec() != QDialog::Accepted || liste->EinsatzID <= 0)
    return;
  std::pair<int, int> einsatz{0, -1};
  if (!RunStep([&] { einsatz = EinsatzMitStatus(QStringLiteral("EinsatzID = ?"), {liste->EinsatzID}); }))
    return;
  // The id is tested first: for {0, -1} the status check alone would answer true and a payment for
  // engagement 0 would be started.
  if (einsatz.first > 0 && ZahlungTrotzStatus(einsatz.second))
    ZahlungAusTBerzeugen(zeID, einsatz.first, liste->Buchungsdatum());
  NachZahlung(einsatz.first);
}

void TZahlungseingangDisplayForm::AssistentActionExecute()
{
  if (ActiveItem <= 0 || !DetailActive() || DetailRecord().isEmpty())
    return;
  const QSqlRecord ze = DetailRecord();
  TZEAssistentForm assistent(this);
  assistent.ZahlungseingangID = ActiveItem;
  assistent.Kontoinhaber = Feld(ze, "Kontoinhaber").toString();
  assistent.Belegdatum = Feld(ze, "Belegdatum").toDate();
  assistent.Verwendungszweck = Feld(ze, "Verwendungszweck").toString();
  assistent.Restbetrag = TnoxBetrag::FromVariant(Feld(ze, "Restbetrag"));
  assistent.IBAN = Feld(ze, "IBAN").toString();
  // The result is not looked at: however the assistant is closed, the receipt is read again, and
  // the engagement located before stays the one to locate.
  assistent.exec();
  NachZahlung(AktEinsatzID);
}

void TZahlungseingangDisplayForm::NeuaufnahmeActionExecute()
{
  TZahlungseingangDatenNeuaufnahmeForm form(this);
  // ShowMe hands the new receipt's id back through this variable; if it is still 0, there is
  // nothing to show.
  int id = 0;
  if (!form.ShowMe(id, bmNeuaufnahme, QString(), -1) || id <= 0)
    return;
  // The list is switched to today's receipts first, so that the new one can be selected in it
  // whatever selection was shown before.
  Auswahl(kWhereHeute);
  SelectListItem(id);
  ListViewClick();
  ListView->setFocus();
  // ZahlungNeuTBActionExecute works on ActiveItem. Without the comparison, a receipt that could
  // not be selected would lead to a payment dialog for a different one.
  if (form.EinsatzID() > 0 && ActiveItem == id)
    ZahlungNeuTBActionExecute();
}

void TZahlungseingangDisplayForm::BearbeitenActionExecute()
{
  if (ActiveItem <= 0 || !DetailActive() || DetailRecord().isEmpty())
    return;
  // Checked before the form opens, so a cancelled receipt is never offered for editing.
  if (Storniert()) {
    noxFormServices().ShowMessage(QStringLiteral("Ein stornierter Zahlungseingang kann nicht bearbeitet werden."));
    return;
  }
  int id = ActiveItem;
  TZahlungseingangDatenForm form(this);
  if (!form.ShowMe(id, bmBearbeitung, QString(), -1))
    return;
  SelectListItem(id);
  NachZahlung(AktEinsatzID);
}

void TZahlungseingangDisplayForm::EinsatzAusgleichenActionExecute()
{
  TBNummerSuchen([this](const TTBNrEingabe& eingabe) { EinsatzAusgleichen(eingabe); });
}

void TZahlungseingangDisplayForm::EinsatzAusgleichen(const TTBNrEingabe& eingabe)
{
  const int nr = eingabe.TBNr;
  // An entry of 123 with week 0 and year 0 is looked up as 123/1 of the current year.
  const int woche = eingabe.TBWoche == 0 ? 1 : eingabe.TBWoche;
  const int jahr = eingabe.TBJahr == 0 ? QDate::currentDate().year() : eingabe.TBJahr;
  int einsatzID = 0;
  if (!RunStep([&] {
        // The condition on Restbetrag is part of the search, so an unknown booking and one with
        // nothing open both find no row and share one message. A negative remainder counts as open
        // too.
        einsatzID = ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE TBNr = ? AND TBWoche = ? AND "
                                              "TBJahr = ? AND Restbetrag <> 0.0"),
                               {nr, woche, jahr});
      }))
    return;
  const QString tb = QStringLiteral("%1/%2/%3").arg(nr).arg(woche).arg(jahr);
  if (einsatzID <= 0) {
    noxFormServices().ShowMessage(QStringLiteral("TBNr ") + tb
                                  + QStringLiteral(" konnte nicht gefunden werden oder hat keine offenen Beträge."));
    return;
  }
  TZahlungseingangDatenForm form(this);
  // The booking, written like 123/1/2024, has to be in the form before ShowMe opens it.
  form.SetTBNr(tb);
  int id = 0;
  if (!form.ShowMe(id, bmNeuaufnahme, QString(), -1) || id <= 0)
    return;
  ShowRecordAlone(QStringLiteral("ZahlungseingangID"), id);
}
