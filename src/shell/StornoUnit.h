#pragma once
// Cancellation of an engagement: the row stays with its booking number, gets status 0 and a
// cancellation date, and everything derived from it goes in one transaction. The user is asked
// before the transaction begins (through the form services' questions; in silent mode the answer
// is no); the film depot is told after it committed.

#include <QtCore/QString>

class TnoxGlobals;

// Cancels the engagement after the user confirmed it. False without change when it is cancelled
// or licence-settled already, when a payment was booked directly on it, when the user says no or
// when the transaction fails (shown through the form services' error display).
bool StornoEinsatz(TnoxGlobals& session, int einsatzID);
bool StornoEinsatz(int einsatzID);

// Mails the cancellation dispatch list to the engagement's film depot through the query engine's
// stored definition named as the depot (folder 800001). Reports by message when that is not
// possible. It runs on the program's session: the query engine builds the dispatch list there.
void SendVersandlisteToFilmlager(int einsatzID);
