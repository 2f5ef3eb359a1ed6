#pragma once
// Assigning imported settlement statements (table Abrechnung) to the engagements they settle, and
// batches: several statements of one engagement combined under a master row that carries their
// totals and the assignment. The steps here ask nothing; the dialogs that lead to them are in
// ETransferZuweisenDialoge.h.

#include <QtCore/QString>

class TnoxGlobals;

// Looks up again the film and the cinema with its screen of every statement that `sqlWhere` (a
// clause on qryTheaterAbrechnung that brings its own WHERE) selects and that lacks them, and stores
// what is found.
void ETransferErneutUeberpruefen(TnoxGlobals& session, const QString& sqlWhere);

// The film a statement names: by its film number, else by its release number (of the film, also
// the analog one, else of one of its versions). 0 when none is found.
int ETransferFilmSuchen(TnoxGlobals& session, int filmNr, int ediNr);

// The cinema's four-digit film-board number at the start of a statement's FNO; 0 when those four
// characters are no number.
int ETransferTheaterFFANr(const QString& fno);

struct TeTransferHaus
{
  int TheaterID = 0;
  int HausID = 0;
};
// The cinema and screen a statement names by its six-digit film-board number `hausFFANr` (the
// cinema's four digits, the screen's two); when no screen carries it, the cinema whose number is
// the first four characters of `fno`, without a screen. Both 0 when none is found.
TeTransferHaus ETransferHausSuchen(TnoxGlobals& session, const QString& fno, int hausFFANr);

// The lock that puts the assignments to one engagement in a row; taken inside the caller's
// transaction and held until it ends. Everything that gives a statement an engagement takes it
// before it looks whether the engagement already carries one.
void ETransferEinsatzSperren(TnoxGlobals& session, int einsatzID);

// The statement assigned to the engagement (a single statement or a batch master); 0 when none.
int ETransferAbrechnungDesEinsatzes(TnoxGlobals& session, int einsatzID);

// Whether the two statements can form a batch: the same rental rate and VAT rate, and start and
// end in the same play weeks.
bool ETransferStapelMoeglich(TnoxGlobals& session, int abrechnungID, int andereAbrechnungID);

// Assigns the free statement to the engagement in a transaction of its own (a savepoint inside the
// caller's), under the engagement's lock. Returns 0 when it did; when the engagement already
// carries a statement it changes nothing and returns that statement. Raises when the statement is
// no longer free.
int ETransferZuordnen(TnoxGlobals& session, int abrechnungID, int einsatzID);

// Writes into the batch master the totals of its present members (sums of the figures, the lowest
// rates and start, the latest end; its FFA rate and second RZ rate stay). Runs inside the caller's
// transaction, which holds the lock of the master's engagement.
void ETransferStapelSummieren(TnoxGlobals& session, int masterID);

// Adds the free statement to the batch of the engagement's statement in one transaction: that
// statement's master, or a new master that then carries the engagement and has both statements as
// members. The master's figures become the totals of its members. Returns the master; raises
// when the engagement no longer carries a statement that can form a batch with this one.
int ETransferStapelMachen(TnoxGlobals& session, int abrechnungID, int einsatzID);

// "Entfernen": on a batch master dissolves the batch and returns the first former member; on any
// other statement clears its assignment and returns 0. One transaction, run again once after a
// deadlock; errors are raised.
int ETransferZuweisungEntfernen(TnoxGlobals& session, int abrechnungID);

// Why two statements of one engagement cannot form a batch, as the user is told.
QString ETransferKeinStapelText();

// ---- the demo database's test buttons ----------------------------------------------------------
// Each prepares a statement that the assignment cannot resolve, in one transaction.

// Takes the cinema and screen away from the statement under the film-board number `nummer` (its
// screen number becomes nummer * 100 + 1), clears its assignment and the cinema's own number.
void ETransferTheaterEntfernen(TnoxGlobals& session, int abrechnungID, int theaterID, int nummer);

// Takes the film away from the statement: its release number becomes filmID + 10000, its
// assignment is cleared, and the film's release number becomes 666.
void ETransferFilmEntfernen(TnoxGlobals& session, int abrechnungID, int filmID);
