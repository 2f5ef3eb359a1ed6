#pragma once
// The special print's work on the queue: the job of one engagement (found or queued, or a
// temporary one for an immediate print that only this session deletes again), and the invoice path
// that numbers invoices and cancellation invoices of a selection in one transaction.

#include <QtCore/QString>

enum class noxDruckart;

// The most engagements one special print takes.
constexpr int kSonderdruckMaxEinsaetze = 350;

// The refusal for a larger selection; empty when `anzahl` engagements may be taken.
QString SonderdruckAnzahlFehler(int anzahl);

// The unprinted job of the engagement, recipient and kind, or a new one: queued (Temp 0) with
// `spool`, else temporary (Temp 1) for an immediate print; `neu` says which. 0 after an insert
// error, which was shown.
int SonderdruckJob(int einsatzID, int tbEmpfaenger, noxDruckart art, int tbVersandart, bool spool, bool& neu);
// Deletes the temporary job this session inserted; a queued job is never touched.
void SonderdruckJobLoeschen(int tbDruckID);

// The invoice path (kinds 8 and 11) for the engagements of `aSqlwhere` over qryEinsatz: builds
// tmp_Sonderdruck, refuses or thins the selection with the user's consent, then gives every
// remaining engagement its number and queues its document, all in one transaction. True when
// numbers were assigned; false after a refusal, a "no", an empty selection or an error (shown,
// nothing assigned).
bool CreateSonderdruckRechnungenTempTable(const QString& aSqlwhere, noxDruckart aArt);
