#pragma once
// Assigning imported settlement statements (table Abrechnung) to the engagements they settle, and
// batches: several statements of one engagement combined under a master row that carries their
// totals and the assignment.

#include <QtCore/QString>

class QWidget;
class TnoxGlobals;

// Looks up again the film and the cinema with its screen of every statement that `sqlWhere` (a
// clause on qryTheaterAbrechnung that brings its own WHERE) selects and that lacks them, and stores
// what is found.
void ETransferErneutUeberpruefen(TnoxGlobals& session, const QString& sqlWhere);

enum class TeTransferZuweisung {
  Keine,      // cancelled, incompatible or failed (the user has been told where there is something to tell)
  Zugewiesen, // the statement now carries the engagement chosen in the dialog
  Stapel      // the statement joined a batch; MasterID is its master
};

struct TeTransferZuweisenErgebnis
{
  TeTransferZuweisung Art = TeTransferZuweisung::Keine;
  int MasterID = 0;
};

// "Zuweisen" of statement `abrechnungID` to the engagement window's current engagement
// `zielEinsatzID`, whose list has the condition `einsatzWhere` (with its WHERE): shows the
// assignment dialog, or the batch offer when the engagement already carries a compatible statement,
// and on OK assigns or makes the batch. Runs the re-check after a plain assignment.
TeTransferZuweisenErgebnis ETransferZuweisen(TnoxGlobals& session, int abrechnungID, int zielEinsatzID,
                                             const QString& einsatzWhere, QWidget* parent);

// "Entfernen": on a batch master dissolves the batch and returns the first former member; on any
// other statement clears its assignment and returns 0. Errors are shown to the user.
int ETransferEntfernen(TnoxGlobals& session, int abrechnungID, QWidget* parent);
