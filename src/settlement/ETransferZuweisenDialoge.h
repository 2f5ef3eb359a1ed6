#pragma once
// The dialogs that lead to assigning an imported settlement statement: the assignment dialog and
// the batch offer of the engagement window's "Zuweisen". The steps they run are in
// ETransferZuweisungUnit.h.

#include <QtCore/QString>

class QWidget;
class TnoxGlobals;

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
