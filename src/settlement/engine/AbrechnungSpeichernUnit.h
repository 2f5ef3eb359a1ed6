#pragma once
// Saving a settlement: the booking, the engagement's settlement columns, the print job of a
// settlement error, the invoice action the user chose and the new surcharge and deduction items, in
// the caller's one transaction. The settlement dialog asks all its questions before; this routine
// asks nothing, so that it can hold the engagement's row lock from its first statement to the
// commit.

#include "framework/util/noxBetrag.h"
#include "shell/core/BuchungUnit.h"
#include "shell/core/TBDruckUnit.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtSql/QSqlRecord>

class TnoxGlobals;

// What the user chose for the invoice in the dialog's radio groups.
enum class TRechnungAktion {
  Keine,
  Rechnung,             // queue an invoice (state 0 → 1)
  Schaetzrechnung,      // queue an estimate invoice (0 → 1)
  RechnungLoeschen,     // delete the unprinted invoice job (1 → 0)
  Stornorechnung,       // queue a cancellation invoice (2 → 3), which ends the invoice's claim
  BearbeitungFreigeben, // turn the printed invoice job back into an unprinted one (2 → 1)
};

// The engagement's settlement columns that the save writes; the save compares them with the row it
// locks to know whether the engagement changed at all.
struct TAbrechnungEinsatzSpalten
{
  TnoxSatz Leihmiete;
  TnoxBetrag Garantie;
  TnoxBetrag SPIO;
  TnoxBetrag Reklame;
  TnoxBetrag Fracht;
  bool Zweifelhaft = false;
  int LMMwStID = 0;
  int HausID = 0;
  int VorstellungenTag = 0;
  int Mahnstufe = 0;
  QString AbrechnungNotiz;
  int Rechnungsnummer = 0;

  bool operator==(const TAbrechnungEinsatzSpalten&) const = default;
};

// What the save writes: the engagement's settlement columns and the following.
struct TAbrechnungSpeicherWerte : TAbrechnungEinsatzSpalten
{
  // The booking; its Belegdatum is the document date of the dialog's date frame.
  TBuchungWerte Buchung;
  TRechnungAktion Aktion = TRechnungAktion::Keine;
  // What the dialog showed at opening: the invoice state and its job, the settlement error. The
  // save compares them with the row it locks and refuses when another workstation changed them.
  int ReStatusBeimOeffnen = 0;
  int ReTBDruckIDBeimOeffnen = 0;
  int AbrechnungFehlerIDBeimOeffnen = 0;
  // The new surcharge or deduction typed in the dialog (signed gross amount; 0 for none).
  TnoxBetrag NeueVerrechnung;
  int NeueVerrechnungMwStID = 0;
  int NeueVerrechnungartID = 0;
  // The gross items taken over from the cinema's statement (0 for none) and the second RZ's rate.
  TnoxBetrag RZ;
  TnoxBetrag RZ2;
  TnoxSatz RZ2Prozent;
  TnoxBetrag IKZ;
};

// What the user is told after the commit (empty for nothing): a cancellation invoice not queued,
// or the invoice a queued one cancels, with the claim gone and the payments kept as credit.
struct TAbrechnungSpeicherErgebnis
{
  QString Hinweis;
};

// Queues the engagement's invoice document of the kind (8 invoice, 9 estimate invoice, 11
// cancellation invoice) for the operator under the number and document date, in the caller's
// transaction and under the lock of the number's range. An invoice or estimate invoice gives the
// engagement the number first, a cancellation invoice after it was queued. False, with nothing
// written, while an invoice document of the engagement waits unprinted in the queue. A number
// that another engagement's invoice document carries and a job that cannot be queued raise
// ENoxError with the German message.
bool RechnungsDruckjobErzeugen(TnoxGlobals& session, int einsatzID, noxDruckart art, int rechnungsnummer,
                               const QDate& belegdatum);

// Takes, in the caller's transaction, the lock of the invoice-number range of the save's document
// date: the save gives the engagement its number and document date and may queue an invoice
// document, all of which belongs to that range. The numbering runs lock a range before the
// engagement's row; so does the save, which calls this first, and so must a caller that locks the
// row before the save (the dialog's compare). Without a valid document date there is no range.
void RechnungsnummernbereichSperren(TnoxGlobals& session, const TAbrechnungSpeicherWerte& werte);

// The values the save writes over the engagement and its newest booking, under the column names
// of the engagement's view (qryEinsatz), for a caller that compares them with the row it loaded.
QSqlRecord AbrechnungGeschriebeneWerte(const TAbrechnungSpeicherWerte& werte);

// Saves in the caller's transaction. A refusal (the invoice state changed meanwhile, the invoice
// number belongs to another engagement, no invoice left for a cancellation invoice to cancel, the
// invoice job could not be queued) raises ENoxError with
// the German message for the user; the caller rolls back whole and keeps the dialog open. Database
// errors are raised as well.
TAbrechnungSpeicherErgebnis AbrechnungSpeichern(TnoxGlobals& session, const TAbrechnungSpeicherWerte& werte);
