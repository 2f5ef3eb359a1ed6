#pragma once
// Cancellation of an engagement: the row stays with its booking number, gets status 0 and a
// cancellation date, and everything derived from it goes in one transaction. The user is asked
// before the transaction begins (through the form services' questions; in silent mode the answer
// is no); the film depot is told after it committed.

#include <QtCore/QString>

// Cancels the engagement after the user confirmed it. False without change when it is cancelled
// or licence-settled already, when a payment was booked directly on it, when the user says no or
// when the transaction fails (with the translated message).
bool StornoEinsatz(int einsatzID);

// Mails the cancellation dispatch list to the engagement's film depot through the query engine's
// stored definition named as the depot (folder 800001). Reports by message when that is not
// possible.
void SendVersandlisteToFilmlager(int einsatzID);
