#pragma once
// Posting a receipt's allocation: what the receipt edit form and the manual allocation dialog hold
// in memory (the open items of t_OP) becomes payments, interest on arrears with their notices and
// write-offs. The posting runs inside the transaction in which its caller writes the receipt row,
// so that the receipt and everything posted from it are stored together or not at all: a failure
// leaves nothing behind, and saving again posts the same lists exactly once.
//
//   TZahlungseingangBuchung buchung;        // in the form's PostDetails, inside the save
//   buchung.ZahlungseingangID = ID(); ...   // fill the receipt and the lists
//   fBuchungsergebnis = buchung.Buchen(session);
//   // AfterPost (after the commit): show fBuchungsergebnis.Druckfehler, when there are any

#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <utility>
#include <vector>

class TnoxGlobals;
class t_OP;

class TZahlungseingangBuchung
{
public:
  // ---- the receipt -------------------------------------------------------------------------
  int ZahlungseingangID = 0; // the stored receipt (a new one's key once its row is written)
  int VerleihbankID = 0;     // its bank account
  QString Verwendungszweck;  // its reference text, the note of every new payment
  QDate Belegdatum;          // the document date now in the date frame
  QDate MerkBelegdatum;      // the document date as the receipt was opened

  // ---- the allocation (the caller owns the records) ----------------------------------------
  // The receipt's payments as it was opened, in list order; those with ZahlungID > 0 marked
  // `loeschen` are deleted; of the others, those whose amount or date changed are updated, or
  // deleted when set to 0 (unless the journal holds them).
  std::vector<const t_OP*> AltList;
  // The new allocations, in list order; each with an amount gets a payment, and its new interest
  // (VZneu > 0) an interest row and a notice. An interest of 0,00 writes neither.
  std::vector<const t_OP*> AktuellList;
  // The rows of the list view, in view order; those marked `auszubuchen` are written off, each by
  // its Ausbuchungsbetrag.
  std::vector<const t_OP*> Ausbuchungen;

  struct TErgebnis
  {
    int Geaendert = 0;  // earlier payments updated
    int Geloescht = 0;  // earlier payments deleted
    int Neu = 0;        // new payments
    int Zinsen = 0;     // interest rows
    int Ausgebucht = 0; // write-offs
    // Interest notices that could not be queued ("<TB-Nr>: <reason>"): the posting stands without
    // them; the caller shows them after the commit.
    QStringList Druckfehler;
  };

  // Writes the allocation on the session, inside the transaction the caller holds open; it never
  // commits. Bad input raises ENoxError with a German message before anything is written; a failing
  // statement raises, and the caller rolls back its whole transaction. Ends with the database's
  // check that the receipt's payments stay within its amount, so an over-allocation, or an amount
  // of the receipt lowered below what its payments assign, raises here ("Die Zahlungen übersteigen
  // den Betrag des Zahlungseingangs."). Waits for another
  // workstation's posting on the same engagements to end, then refuses (ENoxError naming the
  // engagement and its remainder now, nothing written) a payment that the other's payment has
  // turned into an overpayment the items did not show when they were loaded. An overpayment the
  // loaded remainder already showed is the user's choice and is posted.
  TErgebnis Buchen(TnoxGlobals& session) const;

  // In edit mode, inside the save's transaction and before the receipt row is written: locks the
  // receipt row and raises ENoxError with the framework's conflict message when its amount or its
  // rest is no longer what the form loaded. Every change of the receipt's payments rewrites its
  // rest, so a posting from another workstation since the form was opened is caught here.
  static void PruefeUnveraendert(TnoxGlobals& session, int zahlungseingangID, TnoxBetrag geladenerBetrag,
                                 TnoxBetrag geladenerRestbetrag);

  // The same check for a dialog that writes one payment on an engagement, inside its save's
  // transaction: locks the engagement's derived amounts and raises ENoxError (naming the
  // engagement and its remainder now) when another workstation's payment since
  // `geladenerRestbetrag` was read makes raising its payments by `zuwachs` an overpayment.
  static void PruefeEinsatz(TnoxGlobals& session, int einsatzID, TnoxBetrag geladenerRestbetrag, TnoxBetrag zuwachs);

  // What writing `op` off books: its engagement's remainder once this receipt's allocation of
  // `op` is posted, that is the stored remainder less what the allocation adds to the receipt's
  // payment on it, plus the new interest it charges (positive: still owed, negative: a credit).
  // The question before a write-off shows it, and the posting books it, so the user confirms the
  // amount that is written. Raises ENoxError when the engagement is gone.
  static TnoxBetrag Ausbuchungsbetrag(TnoxGlobals& session, const t_OP& op);

  // The names of the database's checks that a receipt's payments stay within its amount (on the
  // payments and on the receipt's amount), for SET CONSTRAINTS. A save that writes the receipt
  // row before its posting defers them first (SummenPruefungAufschieben); the posting checks them
  // at its end.
  static constexpr const char* kSummenPruefung =
      "trg_zahlung_zahlungseingang_summe, trg_zahlungseingang_zahlungen_summe";
  static void SummenPruefungAufschieben(TnoxGlobals& session);

  // The journal books a payment whose document date lies in a closed payment period on the first
  // open day. For the stored payment `zahlungID`: the German note that says so, naming the closed
  // period, the document date and the booking day its live journal line has; empty when that day
  // is its document date (or it has no live line).
  static QString BuchungsdatumVerschoben(TnoxGlobals& session, int zahlungID);

private:
  void PruefeEingaben(const TnoxGlobals& session) const;
  QHash<int, TnoxBetrag> SperreEinsaetze(TnoxGlobals& session) const;
  void PruefeRestbetraege(const QHash<int, TnoxBetrag>& restbetraege) const;
  std::vector<std::pair<const t_OP*, TnoxBetrag>> Abschreibungen(TnoxGlobals& session) const;
  void AlteZahlungen(TnoxGlobals& session, TErgebnis& ergebnis) const;
  void NeueZahlungen(TnoxGlobals& session, TErgebnis& ergebnis) const;
  void Ausbuchen(TnoxGlobals& session, const std::vector<std::pair<const t_OP*, TnoxBetrag>>& abschreibungen,
                 TErgebnis& ergebnis) const;
};
