#pragma once
// The shell core's business routines on the process's session `noxGlobals`, for window code only:
// a window works on the program's one session and may leave it out. Each runs as its session form
// in shell/core does on `*noxGlobals`.
//
// The shell core and the money engines never include this header (tests/support/check-layers
// refuses it there): they take the session they work on, and without this header the compiler
// refuses a call that leaves the session out.

#include "shell/core/BuchungUnit.h"
#include "shell/core/RechnungsnummerUnit.h"
#include "shell/core/SpielwocheUnit.h"
#include "shell/core/TBDruckUnit.h"
#include "shell/core/VerzugszinsUnit.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

// ---- booking (BuchungUnit.h) ---------------------------------------------------------------
bool SaveBuchung(const TBuchungWerte& werte);

// ---- invoice numbers (RechnungsnummerUnit.h) -----------------------------------------------
int GetNextRechnungsnummer(int verleihID, const QDate& belegdatum);
void LockRechnungsnummerRanges(const QList<int>& verleihIDs, const QDate& belegdatum);
bool SetRechnungsnummer(noxDruckart art, int einsatzID, int rechnungsnummer, const QDate& belegdatum,
                        QString* refusal = nullptr);

// ---- the print-job queue (TBDruckUnit.h) ---------------------------------------------------
TTBDruckResult InsertTBDruck(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                             const QString& drucktext);
TTBDruckResult InsertTBDruckInScope(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                                    const QString& drucktext);
void QueueTBDruck(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art, const QString& drucktext);

// ---- interest on arrears (VerzugszinsUnit.h) -----------------------------------------------
// At the rate of the process's session.
TnoxDezimal CalcVerzugszins(const QDate& due, const QDate& paid, const TnoxBetrag& amount);

// ---- play weeks (SpielwocheUnit.h) ---------------------------------------------------------
// Without a process session there is no offset to read: offset 0, as when its query fails.
int SpielwochenOffset(int VerleihlandID, const QDateTime& datum);
QDateTime Spielwochenbeginn(int VerleihlandID, const QDateTime& datum);
QDateTime AktuellerSpielwochenbeginn(int VerleihlandID);
