#pragma once
// A licence run of a film and the undo of its last run change the same engagements, journal lines
// and licence rows. Both take this lock of the film first, inside their transaction: the second
// waits for the first instead of holding row locks that the first needs (which ends in a deadlock).

class TnoxGlobals;

void LockLizenzlaufFilm(const TnoxGlobals& session, int filmID);
