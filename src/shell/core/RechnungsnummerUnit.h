#pragma once
// Invoice numbers, unique within a numbering range: one calendar year of the document date, or
// one calendar year per distributor record (session's RechnungsnummerModus). Proposal and storing
// are serialised per range by a transaction lock in the database; a caller that holds a
// transaction around both keeps the range to itself until it commits.

#include "shell/core/TBDruckUnit.h"

#include <QtCore/QList>

class QDate;
class TnoxGlobals;

// The next free number of the range of the document date (and of the distributor record in the
// mode per distributor): the highest number among the invoice documents that no cancellation
// invoice cancels, plus the smallest step that reaches a number no document of the range carries.
int GetNextRechnungsnummer(const TnoxGlobals& session, int verleihID, const QDate& belegdatum);

// Takes, in the caller's transaction, the locks of the ranges of the document date for all the
// distributor records at once (one range in the mode per year), in the one order every run keeps:
// a run that numbers invoices of several ranges calls it before its first number, so that two runs
// never wait for each other's ranges.
void LockRechnungsnummerRanges(const TnoxGlobals& session, const QList<int>& verleihIDs, const QDate& belegdatum);

// Takes, in the caller's transaction, the lock of the range that the engagement's invoice number
// of the document date falls in. A routine that then locks the engagement's row takes this lock
// first: the numbering routines lock ranges before engagements, and one order keeps two
// workstations from waiting for each other.
void LockRechnungsnummerRange(const TnoxGlobals& session, int einsatzID, const QDate& belegdatum);

// In the caller's transaction, under the lock of the range: raises ENoxError with the refusal
// text when an invoice document of another engagement in the range of the document date carries
// the number. Number 0 stands for the booking number and is never taken.
void CheckRechnungsnummerFrei(const TnoxGlobals& session, int einsatzID, int rechnungsnummer, const QDate& belegdatum);

// In the caller's transaction, under the lock of the range: gives the engagement the number and
// document date through the database's numbering routine, the only writer of the engagement's
// number. A number new to the engagement (or moved into another year) that an invoice document of
// another engagement in the range carries is refused with ENoxError, and nothing is written; a
// number to be checked needs a valid document date.
void RechnungsnummerEintragen(const TnoxGlobals& session, int einsatzID, int rechnungsnummer, const QDate& belegdatum);

// Gives the engagement the number and document date and queues the document of the kind (8
// invoice, 9 estimate invoice, 11 cancellation invoice) for the operator; an invoice gets its
// number before the job is queued, a cancellation invoice after. All of it in one transaction.
// False without change while an invoice document of the engagement is still open, when another
// engagement's document of the range already carries the number, or when queuing fails (for an
// invoice or estimate invoice, any database error of the one call that stores number and job).
// Other database errors, and a missing document date, are raised.
// `refusal`, when given, receives the message of a refusal under the lock (number taken, queuing
// failed) and is empty otherwise. The routine shows that message itself only when it held the
// transaction; inside a caller's transaction it shows nothing, and the caller shows `refusal`
// after its rollback.
bool SetRechnungsnummer(TnoxGlobals& session, noxDruckart art, int einsatzID, int rechnungsnummer,
                        const QDate& belegdatum, QString* refusal = nullptr);
