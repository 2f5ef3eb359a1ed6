#pragma once
// The booking number of a new engagement row. A new booking (new or cloned engagement) takes the
// next number of the year of its start in week 1; a prolongation takes the week after the highest
// week of its series, whichever week it was started from. Both are computed inside the caller's
// transaction under a transaction lock (per year for a number, per series for a week), so two
// workstations saving at the same moment get different numbers: the second one waits until the
// first commits and then sees its row. The locks live in a key space of their own and never meet
// the locks of the invoice numbers.

class TnoxGlobals;

// MAX(TBNr) + 1 of the year (cancelled rows count; the first booking of a year gets 1). Raises
// ENoxError outside a transaction, ENoxDatabaseError when the lock or the read fails.
int NaechsteTBNr(TnoxGlobals& session, int tbJahr);

// MAX(TBWoche) + 1 of the series TBNr/TBJahr (1 for a series without rows). Raises as NaechsteTBNr.
int NaechsteTBWoche(TnoxGlobals& session, int tbNr, int tbJahr);
