#pragma once
// The print-job queue: every document for a cinema or its operator starts as one open row of
// TBDruck (Datum NULL), which the print-job window later renders, sends and marks printed.
// Jobs enter the queue only through InsertTBDruck.

#include "framework/util/noxCodes.h"

#include <QtCore/QString>

class TnoxGlobals;

// Recipients (TBEmpfaenger): 0 the cinema, 1 the operator, 2 both (a request; never stored).
constexpr int TBEmpfaengerTheater = 0;
constexpr int TBEmpfaengerBetreiber = 1;
constexpr int TBEmpfaengerBeide = 2;

// What one InsertTBDruck came to: true when every row was queued; otherwise the translated
// message of the database error.
struct [[nodiscard]] TTBDruckResult
{
  bool OK = true;
  QString Error;
  explicit operator bool() const { return OK; }
};

// Queues the document for the engagement with the cinema's current dispatch kind; for both
// recipients the cinema's row comes first, then the operator's. Kinds 5, 10 and above 11 are not
// queued here and succeed. Runs inside the caller's transaction, each row under its own
// savepoint, so a failing row leaves the caller's transaction usable.
// On a database error the result fails with the translated message, which is also shown when no
// transaction is open; while one is, no dialog may appear, so the caller rolls back and then shows
// the result's message.
TTBDruckResult InsertTBDruck(TnoxGlobals& session, int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                             const QString& drucktext);

// The same for a caller whose transaction scope rolls back when the result fails: the rows go in
// without savepoints of their own.
TTBDruckResult InsertTBDruckInScope(TnoxGlobals& session, int einsatzID, int verrechnungID, int tbEmpfaenger,
                                    noxDruckart art, const QString& drucktext);

// The same queuing for routines that hold their own transaction and roll it back whole: the
// database error is raised instead of shown.
void QueueTBDruck(TnoxGlobals& session, int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                  const QString& drucktext);
