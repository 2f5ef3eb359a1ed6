#pragma once
// Cancelling, restoring, deleting and writing off payment receipts, without windows. Cancelling and
// deleting run through the database procedure dbo.StorniereZahlungseingang, which locks the receipt
// and refuses with a German message (an already cancelled receipt, a payment journalled in a closed
// period, deleting a receipt that is not cancelled); nothing changes then.
//
// Each operation takes the session and raises on failure. The actions of the receipt module
// "Zahlungseingänge" that ask first and show the result are in
// payments/module/ZahlungseingangStornoAktionen.h.

#include "framework/util/noxBetrag.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

class TnoxGlobals;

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
