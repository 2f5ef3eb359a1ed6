#pragma once
// Payments and operators taken from a receipt for one engagement, as the receipt module and its
// assistant make them; the writing is the engine's (payments/engine/ZahlungAusTBUnit.h):
//
// - ZahlungAusTBerzeugen writes one payment of the receipt's remainder on the process's session.
// - BetreiberFuerZEermitteln offers the engagement's operator for a receipt without one and, when
//   the user agrees, completes the operator's bank data from the receipt's bank statement line.
//   The question is asked before any transaction begins; the writing is one short transaction.
//
// Neither passes an error on: what the engine started is rolled back and "Fehler: " + the reason
// shown.

#include "payments/engine/ZahlungAusTBUnit.h"

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>

class QWidget;
class TnoxGlobals;

// The window's operation on the process's session: the new ZahlungID, or 0 after a failure. The
// failure's text ("Fehler: …", or kKeinRestbetragMehr) goes to `fehler` when the caller gives one
// (a caller holding a transaction shows it after its end), otherwise it is shown.
int ZahlungAusTBerzeugen(int zahlungseingangID, int einsatzID, const QDate& buchungsdatum, QString* fehler = nullptr);

// ---- operator takeover --------------------------------------------------------------------------

// The answer to "Betreiber übernehmen" within one run (a single action, or the assistant's walk
// over its engagements): "OK für Alle" answers the questions still to come the same way.
struct TBetreiberUebernahmeLauf
{
  // More engagements follow in this run: the question offers "OK für Alle".
  bool WeitereFolgen = false;
  bool FuerAlle = false;
  bool StammdatenFuerAlle = true;
  // Stand-in for the question window (tests); empty, TZEBetreiberUebernehmenForm is shown. Returns
  // the window's result (QDialog::Accepted, Rejected or kZEOKFuerAlle) and the check box.
  std::function<int(const QString& betreiber, const QString& kontoinhaber, bool weitere, bool& stammdaten)> Frage;
};

// Reads the receipt and the engagement's operator and asks the question, outside any transaction
// (inside one it raises ENoxError rather than ask; an answer "OK für Alle" of the run needs no
// question); BetreiberID stays 0 when the receipt has an operator, the engagement none, or the user
// declined. BetreiberUebernehmen writes what it decided.
TBetreiberUebernahme BetreiberUebernahmeFragen(TnoxGlobals& session, int zahlungseingangID, int einsatzID,
                                               TBetreiberUebernahmeLauf& lauf, QWidget* parent);

// Both on the process's session, the failure shown as "Fehler: " + its text. True when an operator
// was taken over.
bool BetreiberFuerZEermitteln(int zahlungseingangID, int einsatzID, TBetreiberUebernahmeLauf& lauf,
                              QWidget* parent = nullptr);
