#pragma once
// Closing and reopening booking periods on the installation row DB, whose two dates mark the first
// open day: MinBuchungsdatum for settlements, takings, admissions, film rents and surcharges,
// MinBuchungsdatumZahlung for payments. Each change runs in a transaction of its own, run again once
// after a deadlock; the dialogs that lead to them are in payments/accounting/BuchungszeitraumUnit.h.
// The database lets only administrators move a date back.

#include <QtCore/QDate>
#include <QtCore/QStringList>

class TnoxGlobals;

// The first day of the month `monate` months before the month of `datum`.
QDate BuchungszeitraumZurueck(const QDate& datum, int monate);

// What a closing did.
struct TBuchungsperiodenAbschluss
{
  // dates moved forward
  int Geaendert = 0;
  // the kinds ("Buchungen", "Zahlungen") whose date another workstation had meanwhile moved to the
  // chosen day or beyond: they stay as they are
  QStringList Unveraendert;
};

// Closes the bookings up to the month end `buchungenBis` and the payments up to `zahlungenBis`
// (an invalid date keeps its kind as it is): the first open day becomes the day after. Only
// forward: a date already at that day or beyond stays.
TBuchungsperiodenAbschluss BuchungsperiodenAbschliessen(TnoxGlobals& session, const QDate& buchungenBis,
                                                        const QDate& zahlungenBis);

// Moves the first open day of the bookings (`buchungen`) and of the payments (`zahlungen`) back by
// `monate` whole months, counted from the date as it is under the row's lock, so that a closing
// committed meanwhile is counted from. A kind with nothing closed stays. Returns the dates moved.
int BuchungsperiodenWiederoeffnen(TnoxGlobals& session, bool buchungen, bool zahlungen, int monate);
