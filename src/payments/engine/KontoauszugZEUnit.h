#pragma once
// Payment receipts made from bank-statement lines, and taken back. A line carries the receipt made
// from it in Umsatz.ZahlungseingangID (0: none); every routine here locks the line (or the receipt)
// before it looks, so two workstations working on the same line make one receipt between them. The
// steps (UmsatzSperren, ZEAusUmsatz) run inside the caller's transaction; the runs of the
// bank-statement window (ZEErzeugen, AlleZEsErzeugen, ZELoeschen, DemoZahlungenZuruecksetzen) in a
// transaction of their own, a savepoint inside a caller's.

#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <vector>

class QSqlRecord;
class TnoxGlobals;

// What a receipt takes from its line.
struct TUmsatzZeile
{
  int UmsatzID = 0;
  int VerleihbankID = 0;
  QDate ValutaDatum;
  TnoxBetrag Betrag;
  QString Verwendungszweck;
  QString Kontonummer;  // the counterparty's IBAN, or its old account number
  QString Bankkennung;  // its BIC, or its bank code
  QString Kontoinhaber; // the counterparty's name, as the bank wrote it
};
TUmsatzZeile UmsatzZeile(const QSqlRecord& zeile);

// The operator who paid: looked up in qryBetreiber by the old account number and bank code when
// the line's account begins with two digits, otherwise by IBAN. 0 when no operator or more than
// one matches, and for an account or bank code that is not a number.
int ZahlerSuchen(TnoxGlobals& session, const QString& kontonummer, const QString& bankkennung);

// What a line is when it is looked at again under its lock.
enum class TUmsatzStand {
  Offen,       // no receipt, and its value date is no locked day: it may become a receipt
  Uebernommen, // it has a receipt, or no longer exists
  Gesperrt     // its value date is a locked day (fnKontoauszugSperrtage)
};

// Locks the line and reads again what the bank-statement window showed of it: whether it has a
// receipt meanwhile and whether its day has become locked. The locked days are asked after the
// lock, so a look that waited for another workstation sees what that one committed.
TUmsatzStand UmsatzSperren(TnoxGlobals& session, int umsatzID);

// Makes the receipt of the line and links the line to it: payer, bank account, value date as
// document date, amount (also as remainder, sign as the line has it) and purpose. Locks the line
// first; returns the new receipt's key, or 0 when the line has a receipt already (or no longer
// exists) and nothing was written. Whether the line's day is locked is the caller's to ask
// (UmsatzSperren) in the same transaction.
int ZEAusUmsatz(TnoxGlobals& session, const TUmsatzZeile& zeile);

// "Einzelnen ZE erzeugen": the line looked at again under its lock (UmsatzSperren) and, when it is
// open, its receipt made (ZEAusUmsatz), in one transaction. Returns what the line was: Offen when
// its receipt was made, otherwise why nothing was written.
TUmsatzStand ZEErzeugen(TnoxGlobals& session, const TUmsatzZeile& zeile);

// "Alle ZEs erzeugen": a line left without receipt, and why (Gesperrt or Uebernommen).
struct TUmsatzUebersprungen
{
  TUmsatzZeile Zeile;
  TUmsatzStand Stand = TUmsatzStand::Gesperrt;
};
struct TAlleZEsErgebnis
{
  int Erzeugt = 0;
  std::vector<TUmsatzUebersprungen> Uebersprungen; // in the order of the lines given
};

// Makes the receipts of the lines without one, in the order given, in one transaction, run again
// once after a deadlock. Every line given is locked first (ascending key) and looked at again under
// its lock; a line whose day is locked, or that has a receipt meanwhile, is skipped and named in the
// result, also one that was locked already when the caller read it.
TAlleZEsErgebnis AlleZEsErzeugen(TnoxGlobals& session, const std::vector<TUmsatzZeile>& zeilen);

// Why the value date `tag` is locked: one German line per payment typed without receipt and per
// receipt without statement line on that day. Empty when the day is not locked.
QStringList Sperrgruende(TnoxGlobals& session, const QDate& tag);

// The German message of a run: how many receipts were made; every skipped line with its day,
// amount and payer, why it was skipped (for a locked day the payments and receipts that lock it)
// and what frees a locked day. Empty when receipts were made and no line was skipped.
QString AlleZEsMeldung(TnoxGlobals& session, const TAlleZEsErgebnis& ergebnis);

// Takes the receipt of the line back in one transaction: the line is unlinked and the receipt
// deleted. False, with nothing changed, when payments have been taken from the receipt; checked
// with the receipt locked, so no payment can be added meanwhile.
bool ZELoeschen(TnoxGlobals& session, int umsatzID, int zahlungseingangID);

// The demo database's reset of its sample payments, in one transaction: every line unlinked, every
// payment of a receipt and every receipt deleted.
void DemoZahlungenZuruecksetzen(TnoxGlobals& session);
