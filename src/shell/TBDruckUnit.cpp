/*
 * Writes rows into the table TBDruck, one per recipient, for the print kinds that IsQueuedKind
 * lets through. QueueTBDruck and InsertTBDruck read the dispatch kind once per call and insert
 * through InsertGuarded; the first lets a database error travel to its caller, the second turns an
 * insert error into a failed result. InsertTBDruckInScope leaves the dispatch kind to the insert
 * itself and sets no savepoint of its own.
 */
#include "shell/TBDruckUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/DatabaseErrorUnit.h"

#include <QtCore/QList>

namespace {

bool IsQueuedKind(noxDruckart art)
{
  // Kinds outside 0 to 11 and the two named exceptions make the public functions return before any
  // database access. InsertTBDruck then answers with the same default result as after a successful
  // insert.
  const int kind = static_cast<int>(art);
  return kind >= 0 && kind <= 11 && art != noxDruckart::Unbelegt5 && art != noxDruckart::Mahnung;
}

QList<int> Recipients(int tbEmpfaenger)
{
  // "Both" becomes two rows, theatre first; any other value is passed on unchecked as the single
  // recipient.
  if (tbEmpfaenger == TBEmpfaengerBeide)
    return {TBEmpfaengerTheater, TBEmpfaengerBetreiber};
  return {tbEmpfaenger};
}

int Versandart(int einsatzID)
{
  return ExecSQL(QStringLiteral("SELECT TBVersandart Result FROM Einsatz INNER JOIN Theater ON "
                                "Einsatz.TheaterID = Theater.TheaterID WHERE EinsatzID = ?"),
                 {einsatzID});
}

void InsertRow(int einsatzID, int verrechnungID, int empfaenger, noxDruckart art, int versandart,
               const QString& drucktext)
{
  ExecSQLCommand(QStringLiteral(" INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, "
                                "Drucktext, Old) VALUES (?, ?, ?, ?, ?, ?, 0) "),
                 {einsatzID, verrechnungID, empfaenger, static_cast<int>(art), versandart, drucktext});
}

// One row with the engagement's dispatch kind read by the insert itself (two key look-ups rather
// than a join: the insert is planned each time it runs).
void InsertRowReadingVersandart(int einsatzID, int verrechnungID, int empfaenger, noxDruckart art,
                                const QString& drucktext)
{
  // einsatzID is bound twice, as the column value and again for the subselect, so the value list
  // has to keep the order of the question marks. COALESCE stores 0 when no theatre is found or its
  // dispatch kind is NULL.
  ExecSQLCommand(
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, "
                     "Drucktext, Old) VALUES (?, ?, ?, ?, COALESCE((SELECT TBVersandart FROM Theater WHERE TheaterID = "
                     "(SELECT TheaterID FROM Einsatz WHERE EinsatzID = ?)), 0), ?, 0)"),
      {einsatzID, verrechnungID, empfaenger, static_cast<int>(art), einsatzID, drucktext});
}

// One row under a savepoint when the caller holds a transaction.
void InsertGuarded(int einsatzID, int verrechnungID, int empfaenger, noxDruckart art, int versandart,
                   const QString& drucktext)
{
  if (!noxGlobals->InTransaction()) {
    InsertRow(einsatzID, verrechnungID, empfaenger, art, versandart, drucktext);
    return;
  }
  // After an error PostgreSQL refuses further statements until a rollback, so the insert gets a
  // savepoint to fall back to. When InsertRow throws, Commit is skipped.
  TTransactionScope savepoint;
  InsertRow(einsatzID, verrechnungID, empfaenger, art, versandart, drucktext);
  savepoint.Commit();
}

} // namespace

void QueueTBDruck(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art, const QString& drucktext)
{
  if (!IsQueuedKind(art))
    return;
  const int versandart = Versandart(einsatzID);
  for (const int empfaenger : Recipients(tbEmpfaenger))
    InsertGuarded(einsatzID, verrechnungID, empfaenger, art, versandart, drucktext);
}

TTBDruckResult InsertTBDruck(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                             const QString& drucktext)
{
  if (!IsQueuedKind(art))
    return {};
  // outside the guard: a failing read of the dispatch kind reaches the caller
  const int versandart = Versandart(einsatzID);
  for (const int empfaenger : Recipients(tbEmpfaenger)) {
    try {
      // The first failure ends the loop: a second recipient is not tried, and a row already
      // inserted for the first is not taken back here.
      InsertGuarded(einsatzID, verrechnungID, empfaenger, art, versandart, drucktext);
    } catch (const ENoxError& e) {
      return {false, ShowDatabaseError(e, !noxGlobals->InTransaction())};
    }
  }
  return {};
}

TTBDruckResult InsertTBDruckInScope(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                                    const QString& drucktext)
{
  if (!IsQueuedKind(art))
    return {};
  for (const int empfaenger : Recipients(tbEmpfaenger)) {
    try {
      // Without a savepoint, a failed insert leaves the caller's open transaction in the error
      // state; the caller has to roll back its own scope after a failed result.
      InsertRowReadingVersandart(einsatzID, verrechnungID, empfaenger, art, drucktext);
    } catch (const ENoxError& e) {
      return {false, ShowDatabaseError(e, !noxGlobals->InTransaction())};
    }
  }
  return {};
}
