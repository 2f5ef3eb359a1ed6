#pragma once
// What the engagement window reaches of dialogs that later areas build: the settlement dialog, the
// surcharge and payment dialogs, the payment receipts and the payment protocol, the print-job
// window and the special print, the eTransfer import, export and mail, the accounting journal,
// the advertising dispatch, the box-office module and the joining of documents. The area that
// builds such a dialog sets its member at start; until then the window says "Diese Funktion ist
// noch nicht verfügbar." and changes nothing.
//
// Members that return bool answer whether the user confirmed (OK), after which the window reads
// the row again; the surcharge and payment dialogs answer with the saved row (0: cancelled).

#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>
#include <utility>

class QWidget;

// What the surcharge dialog opens for.
struct TVerrechnungAufruf
{
  int EinsatzID = 0;
  // The surcharge to edit; 0 for a new one.
  int ID = 0;
  // 0 an ordinary surcharge or deduction; 2 interest on arrears (kind 3, gross, no VAT); 3 the
  // write-off of the rest amount (kind 10, no VAT, the engagement's document date).
  int InitModus = 0;
  // The preset amount of interest and write-off (the dialog shows its absolute value), and the
  // preset document date of the interest on a late payment (none: the dialog's own).
  TnoxBetrag Betrag{};
  QDate Belegdatum{};
  // The late payment whose interest a new interest row is: the dialog points the payment at the
  // row in the transaction that saves it (0: none).
  int ZahlungID = 0;
};

// What the payment dialog opens for.
struct TZahlungAufruf
{
  int EinsatzID = 0;
  // The payment to edit; 0 for a new one.
  int ID = 0;
  // The bank-account preset of a new payment.
  int ZEBankID = 0;
  // Initial mode 1: the new payment settles the engagement's remainder.
  bool Ausgleich = false;
  // The payment is only shown (the engagement's licence settlement has closed it).
  bool ReadOnly = false;
};

// A saved payment; ZahlungID 0 when the dialog was cancelled.
struct TZahlungErgebnis
{
  int ZahlungID = 0;
  QDate Belegdatum{};
  TnoxBetrag BruttoBetrag{};
};

struct TEinsatzServices
{
  // The settlement dialog of the engagement, mode edit.
  std::function<bool(int einsatzID, QWidget* parent)> Abrechnung;
  // The surcharge and deduction dialog (table Verrechnung), modal: the saved row's ID, 0 when
  // cancelled.
  std::function<int(const TVerrechnungAufruf& aufruf, QWidget* parent)> Verrechnung;
  // The payment dialog (table Zahlung), modal: the saved payment, ZahlungID 0 when cancelled.
  std::function<TZahlungErgebnis(const TZahlungAufruf& aufruf, QWidget* parent)> Zahlung;
  // The interest window of a late payment, modal: shows the interest and the rate per year; true
  // when the user confirms it.
  std::function<bool(const TnoxDezimal& verzugszins, const TnoxSatz& satz, QWidget* parent)> Verzugszins;
  // The payment-receipt module on the receipts that paid the engagement, and a new receipt for it.
  std::function<void(int einsatzID, QWidget* parent)> ZEBearbeiten;
  std::function<void(int einsatzID, int tbJahr, int tbWoche, int tbNr, QWidget* parent)> ZEKomplett;
  // The payment protocol: shown or hidden, emptied, its expected total set.
  std::function<void(bool einblenden, QWidget* parent)> ProtokollEinblenden;
  std::function<void()> ProtokollZuruecksetzen;
  std::function<void(QWidget* parent)> SummeFestlegen;
  // The print-job window on the engagement (0 for an empty list), and the special print over the
  // engagement or all engagements of the condition.
  std::function<void(int aktEinsatzID, QWidget* parent)> Drucken;
  std::function<void(int einsatzID, const QString& condition, QWidget* parent)> Sonderdruck;
  // eTransfer: the import window, the export of all engagements of the condition, the mail window.
  std::function<void(QWidget* parent)> ETransferImport;
  std::function<void(const QString& condition, QWidget* parent)> ETransferExport;
  std::function<void(QWidget* parent)> ETransferMail;
  // The accounting journal filtered to the engagement, and the transfer of the engagement into it.
  std::function<void(int einsatzID)> BuHAnzeigen;
  std::function<void(int einsatzID)> BuHUebertragen;
  // The advertising dispatch of the engagement.
  std::function<void(int einsatzID, QWidget* parent)> Reklame;
  // The box-office module on the engagement.
  std::function<void(int einsatzID)> InBoxofficeOeffnen;
  // The joining of the printed documents of all engagements of the condition into one file.
  std::function<void(const QString& condition, QWidget* parent)> DokumenteZusammenfassen;
};

// The services in use; members are empty until their area sets them.
TEinsatzServices& EinsatzServices();

// Tells the user "Diese Funktion ist noch nicht verfügbar.".
void EinsatzFunktionNichtVerfuegbar();

// Calls the member with the arguments; an empty member tells the user that the function is not
// yet available and gives a default value (false for the dialogs).
template <class R, class... P, class... A>
R EinsatzServiceAufruf(const std::function<R(P...)>& member, A&&... args)
{
  if (!member) {
    EinsatzFunktionNichtVerfuegbar();
    return R();
  }
  return member(std::forward<A>(args)...);
}
