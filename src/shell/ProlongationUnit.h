#pragma once
// Prolongation: a booking (TBNr of TBJahr) is a run of engagement weeks numbered by TBWoche.
// Prolonging creates the next week with the film's rental rate of that run week, new dates and
// due dates, a booking-confirmation job and, at a fixed price, an empty settlement booking; the
// week and all its dependent rows are written in one transaction.

#include "framework/forms/noxBearbeitungsModus.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QString>

class TnoxGlobals;

// The rental rate of run week `woche` from the film's rate scale: the scale row of that week, or
// of the nearest week before it, when it is lower than the rate so far; otherwise the rate so far.
// A rate of 0 (fixed price) stays 0.
TnoxSatz GetFilmLeihmietsatz(TnoxGlobals& session, int filmID, int woche, const TnoxSatz& lmSatz);
TnoxSatz GetFilmLeihmietsatz(int filmID, int woche, const TnoxSatz& lmSatz);

struct TProlongation
{
  int EinsatzID = 0; // the week to prolong
  int TheaterID = 0;
  int HausID = 0;
  TnoxSatz LMSatz; // fraction; 0 is a fixed price, LMGarantie then is that price
  TnoxBetrag LMGarantie;
  QDate TerminVon;
  QDate TerminBis;
  QString Notiz;
  QString Versandnotiz;
  QString Ruecknotiz;
  int VorstellungsartID = 1;
};

// Creates the next week of the engagement's booking, numbered by the booking-number service under
// the series lock that every path creating a week takes; the new EinsatzID, or 0 when nothing was
// created: the run is closed or a later week exists (silently), the rate is above 100 % or a step
// failed (shown through the form services' error display once the transaction is rolled back;
// inside a caller's transaction only logged). The source week is locked before it is checked, so
// that a week another workstation closes or prolongs meanwhile is waited for and then skipped
// silently.
int ProlongEinsatz(TnoxGlobals& session, const TProlongation& prolongation);
int ProlongEinsatz(const TProlongation& prolongation);

// Prolongs the engagement by `wochen` weeks, each from the week before, with the weekly rate of
// the film's scale and the dates moved by a week. One transaction: when any week cannot be
// created, none of them remains. True when all weeks were created (also for none).
bool ProlongEinsatzWeeks(TnoxGlobals& session, int einsatzID, int wochen);
bool ProlongEinsatzWeeks(int einsatzID, int wochen);

// The edit modes that may add automatic weeks are those of the edit dialogs (bmNeuaufnahme,
// bmProlongation, bmKlonung).

// The number of weeks to add for a minimum playing time of whole weeks (in days), or -1 for none:
// only for an engagement of exactly one play week (TerminBis 6 days after TerminVon); a new or
// cloned engagement adds all but its own week, a prolongation the weeks not yet counted.
int GetAutoProlongationWeeks(int wochen, int mindestspielzeit, int modus, const QDate& terminVon,
                             const QDate& terminBis);

// Both dates one week later.
void ShiftTerminOneWeek(QDate& terminVon, QDate& terminBis);

// True when a not cancelled row of the next week of the booking exists.
bool ExistsProlongation(const TnoxGlobals& session, int tbNr, int tbWoche, int tbJahr);
bool ExistsProlongation(int tbNr, int tbWoche, int tbJahr);
