#pragma once
// Cancelling, restoring, deleting and writing off payment receipts, and deleting a payment, in the
// receipt module "Zahlungseingänge". Each action asks its question first (never inside a
// transaction), runs the engine's operation (payments/engine/ZahlungseingangStornoUnit.h) and
// refreshes the window; a refusal of the database is shown like any database error and changes
// nothing.

#include "payments/engine/ZahlungseingangStornoUnit.h"

class TZahlungseingangDisplayForm;

// ---- the window's actions ------------------------------------------------------------------------

// "Stornieren": the active receipt after the question; the list read again with the receipt chosen
// when it is still listed. Printed interest notices of the interest taken back are named in a
// message after the cancellation.
void ZEStornierenAusfuehren(TZahlungseingangDisplayForm& form);
// "Storno aufh." of the active cancelled receipt.
void ZEStornoAufhebenAusfuehren(TZahlungseingangDisplayForm& form);
// "Löschen" of the active cancelled receipt.
void ZELoeschenAusfuehren(TZahlungseingangDisplayForm& form);
// "Ausbuchen...": the small remainders of the active receipt's operator. The list stays as it is.
void ZEAusbuchenAusfuehren(TZahlungseingangDisplayForm& form);
// "Löschen" of the payment box: the current payment after the question.
void ZEZahlungLoeschenAusfuehren(TZahlungseingangDisplayForm& form);
