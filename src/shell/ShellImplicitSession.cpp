/*
 * Passes each call on to the overload of the same name that takes a session, with `*noxGlobals` as
 * its first argument, and returns that overload's result unchanged. The booking, invoice-number,
 * print-queue and interest calls dereference the pointer untested, so a process session must exist
 * before they are used. The two play-week calls that take a date test the pointer first and work
 * with offset 0 when it is null.
 */
#include "shell/ShellImplicitSession.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"

bool SaveBuchung(const TBuchungWerte& werte)
{
  // The session argument alone selects the other overload; without it this function, like its
  // neighbours here, would call itself without end.
  return SaveBuchung(*noxGlobals, werte);
}

int GetNextRechnungsnummer(int verleihID, const QDate& belegdatum)
{
  return GetNextRechnungsnummer(*noxGlobals, verleihID, belegdatum);
}

void LockRechnungsnummerRanges(const QList<int>& verleihIDs, const QDate& belegdatum)
{
  LockRechnungsnummerRanges(*noxGlobals, verleihIDs, belegdatum);
}

bool SetRechnungsnummer(noxDruckart art, int einsatzID, int rechnungsnummer, const QDate& belegdatum, QString* refusal)
{
  return SetRechnungsnummer(*noxGlobals, art, einsatzID, rechnungsnummer, belegdatum, refusal);
}

TTBDruckResult InsertTBDruck(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                             const QString& drucktext)
{
  return InsertTBDruck(*noxGlobals, einsatzID, verrechnungID, tbEmpfaenger, art, drucktext);
}

TTBDruckResult InsertTBDruckInScope(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art,
                                    const QString& drucktext)
{
  return InsertTBDruckInScope(*noxGlobals, einsatzID, verrechnungID, tbEmpfaenger, art, drucktext);
}

void QueueTBDruck(int einsatzID, int verrechnungID, int tbEmpfaenger, noxDruckart art, const QString& drucktext)
{
  QueueTBDruck(*noxGlobals, einsatzID, verrechnungID, tbEmpfaenger, art, drucktext);
}

TnoxDezimal CalcVerzugszins(const QDate& due, const QDate& paid, const TnoxBetrag& amount)
{
  return CalcVerzugszins(*noxGlobals, due, paid, amount);
}

int SpielwochenOffset(int VerleihlandID, const QDateTime& datum)
{
  return noxGlobals ? SpielwochenOffset(*noxGlobals, VerleihlandID, datum) : 0;
}

QDateTime Spielwochenbeginn(int VerleihlandID, const QDateTime& datum)
{
  // Without a session the week is still computed from the date alone, so the caller gets a usable
  // start day.
  return noxGlobals ? Spielwochenbeginn(*noxGlobals, VerleihlandID, datum) : SpielwochenbeginnMitOffset(datum, 0);
}

QDateTime AktuellerSpielwochenbeginn(int VerleihlandID)
{
  // Goes through the two-argument form above and so shares its test for a null session. The
  // server's date is cut to the start of the day, so the result carries no time of day.
  return Spielwochenbeginn(VerleihlandID, GetServerDate().startOfDay());
}
