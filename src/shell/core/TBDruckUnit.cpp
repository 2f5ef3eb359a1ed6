#include "shell/core/TBDruckUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/core/DatabaseErrorText.h"
#include "shell/core/ShellCoreServices.h"

#include <QtCore/QList>

namespace {

bool IsQueuedKind(noxDruckart art)
{
  const int kind = static_cast<int>(art);
  return kind >= 0 && kind <= 11 && art != noxDruckart::Unbelegt5 && art != noxDruckart::Mahnung;
}

QList<int> Recipients(int tbEmpfaenger)
{
  if (tbEmpfaenger == TBEmpfaengerBeide)
    return {TBEmpfaengerTheater, TBEmpfaengerBetreiber};
  return {tbEmpfaenger};
}

// One row; the dispatch kind is the cinema's at this moment, read by the insert itself (two key
// look-ups rather than a join: the insert is planned each time it runs).
void InsertRow(TnoxGlobals& session, int einsatzID, int verrechnungID, int empfaenger, noxDruckart art,
               const QString& drucktext)
{
  ExecSQLCommand(
      session,
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, TBVersandart, "
                     "Drucktext, Old) VALUES (?, ?, ?, ?, COALESCE((SELECT TBVersandart FROM Theater WHERE TheaterID = "
                     "(SELECT TheaterID FROM Einsatz WHERE EinsatzID = ?)), 0), ?, 0)"),
      {einsatzID, verrechnungID, empfaenger, static_cast<int>(art), einsatzID, drucktext});
}

// One row under a savepoint when the caller holds a transaction.
void InsertGuarded(TnoxGlobals& session, int einsatzID, int verrechnungID, int empfaenger, noxDruckart art,
                   const QString& drucktext)
{
  if (!session.InTransaction()) {
    InsertRow(session, einsatzID, verrechnungID, empfaenger, art, drucktext);
    return;
  }
  TTransactionScope savepoint(session);
  InsertRow(session, einsatzID, verrechnungID, empfaenger, art, drucktext);
  savepoint.Commit();
}

// The rows of all recipients; the first failing one ends the run with its translated message.
TTBDruckResult InsertRows(TnoxGlobals& session, int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                          const QString& drucktext, bool guarded)
{
  if (!IsQueuedKind(art))
    return {};
  for (const int empfaenger : Recipients(tbEmpfaenger)) {
    try {
      if (guarded)
        InsertGuarded(session, einsatzID, verrechnungID, empfaenger, art, drucktext);
      else
        InsertRow(session, einsatzID, verrechnungID, empfaenger, art, drucktext);
    } catch (const ENoxError& e) {
      const QString text = DatabaseErrorText(e);
      // inside the caller's transaction the caller shows the reason once it has closed
      if (!session.InTransaction())
        ShowShellError(text);
      return {false, text};
    }
  }
  return {};
}

} // namespace

void QueueTBDruck(TnoxGlobals& session, int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                  const QString& drucktext)
{
  if (!IsQueuedKind(art))
    return;
  for (const int empfaenger : Recipients(tbEmpfaenger))
    InsertGuarded(session, einsatzID, verrechnungID, empfaenger, art, drucktext);
}

TTBDruckResult InsertTBDruck(TnoxGlobals& session, int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                             const QString& drucktext)
{
  return InsertRows(session, einsatzID, verrechnungID, tbEmpfaenger, art, drucktext, true);
}

TTBDruckResult InsertTBDruckInScope(TnoxGlobals& session, int einsatzID, int verrechnungID, int tbEmpfaenger,
                                    noxDruckart art, const QString& drucktext)
{
  return InsertRows(session, einsatzID, verrechnungID, tbEmpfaenger, art, drucktext, false);
}
