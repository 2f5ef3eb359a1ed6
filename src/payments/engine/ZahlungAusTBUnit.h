#pragma once
// Payments and operators taken from a receipt for one engagement, without windows:
//
// - ZahlungAusTBSchreiben writes one payment of the receipt's remainder (at most the engagement's
//   open amount) to the engagement, dated with the document date the user chose and on the
//   receipt's own bank account, which the journal books it to. The receipt row is locked before
//   its remainder is read, so two workstations on one receipt never both pay out the same
//   remainder: the later one finds nothing left and is told so.
// - BetreiberUebernehmen writes what the question decided: the engagement's operator for a receipt
//   without one and, when the user agreed, the operator's bank data completed from the receipt's
//   bank statement line.
//
// Both run in their own transaction, or as a savepoint inside the caller's when one is open, and
// raise on failure with nothing kept. The question and the window's messages are in
// payments/module/ZahlungAusTBDialoge.h.

#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>

class TnoxGlobals;

// The message when the receipt's remainder was used up (by another workstation, or before).
inline const QString kKeinRestbetragMehr = QStringLiteral("Der Zahlungseingang hat keinen Restbetrag mehr.");

// The payment's amount: the receipt's remainder, or the engagement's when that is open (above 0)
// and smaller.
TnoxBetrag ZahlungsbetragAusTB(const TnoxBetrag& zeRestbetrag, const TnoxBetrag& einsatzRestbetrag);

// Writes the payment on the session inside its transaction (own, or a savepoint in the caller's)
// and returns the new ZahlungID. Raises ENoxError (nothing written) when the receipt or the
// engagement is not there or the receipt has no remainder left (kKeinRestbetragMehr).
int ZahlungAusTBSchreiben(TnoxGlobals& session, int zahlungseingangID, int einsatzID, const QDate& buchungsdatum);

// ---- operator takeover --------------------------------------------------------------------------

// The bank data of an operator, and what a receipt's statement line says about the payer.
struct TBetreiberKonto
{
  QString Kontoinhaber;
  QString IBAN;
  QString Kontonummer;
  int BankID = 0;
};
struct TUmsatzKonto
{
  QString ZEKontoinhaber; // the receipt's, "in Importdatei nicht definiert" when the line names none
  QString Kontoinhaber;
  QString Kontonummer;
  QString Bankkennung;
};

// The operator's bank data completed from the statement line: what the operator has stays; the
// account holder, IBAN, account number and bank (looked up by bank code through `bankZuBLZ`, 0
// when no bank has it) fill what is missing.
TBetreiberKonto BetreiberKontoErgaenzen(const QString& betreiber, const TBetreiberKonto& konto,
                                        const TUmsatzKonto& zeile,
                                        const std::function<int(const QString& blz)>& bankZuBLZ);

// What the question decided, to be written by BetreiberUebernehmen.
struct TBetreiberUebernahme
{
  int ZahlungseingangID = 0;
  int BetreiberID = 0; // 0: nothing to take over
  bool Stammdaten = false;
};

// Writes the decision in its transaction (own or a savepoint in the caller's): the receipt's
// operator, unless another workstation gave it one meanwhile, and, when asked, the operator's bank
// data. Raises ENoxError; nothing is kept then.
void BetreiberUebernehmen(TnoxGlobals& session, const TBetreiberUebernahme& uebernahme);
