#pragma once
// Cancelling, restoring, deleting and writing off payment receipts, and deleting a payment, in the
// receipt module "Zahlungseingänge". Cancelling and deleting run through the database procedure
// dbo.StorniereZahlungseingang, which locks the receipt and refuses with a German message (an
// already cancelled receipt, a payment journalled in a closed period, deleting a receipt that is not
// cancelled); the window shows a refusal like any database error and changes nothing.
//
// The database operations take the session and raise on failure; the window actions ask their
// question first (never inside a transaction), run the operation and refresh the window.

#include "framework/util/noxBetrag.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class TnoxGlobals;
class TZahlungseingangDisplayForm;

// The remainders up to which "Ausbuchen..." writes receipts off, in euro: bound to the statement as
// a number and shown in the messages as it stands.
inline const QString kAusbuchenToleranz = QStringLiteral("0.02");

// The receipt cancelled with all its payments (its rest 0) and the interest they charged. The
// interest notices already printed for that interest stay; one German line for each ("TB-Nr
// <booking number>: Verzugszinsmitteilung gedruckt am <date>"), to be corrected by hand.
QStringList ZahlungseingangStornieren(TnoxGlobals& session, int zahlungseingangID);
// The cancelled receipt deleted, its statement line free again.
void ZahlungseingangLoeschen(TnoxGlobals& session, int zahlungseingangID);
// The cancellation undone: the receipt valid again with its full amount open. A receipt that is not
// cancelled (any more) stays as it is.
void ZahlungseingangStornoAufheben(TnoxGlobals& session, int zahlungseingangID);

// The sum of the remainders of the operator's receipts within the tolerance (kinds above 0, also
// those with remainder 0); none when no such receipt has a remainder other than 0, so that there is
// nothing to write off.
std::optional<TnoxBetrag> AusbuchbareRestbetraege(TnoxGlobals& session, int betreiberID);
// Every receipt of the operator within the tolerance gets kind 0 ("Ausgebu."), in one transaction;
// the number of receipts written off.
int RestbetraegeAusbuchen(TnoxGlobals& session, int betreiberID);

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
