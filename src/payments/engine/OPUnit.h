#pragma once
// An open item while a receipt is being allocated: one engagement whose film rent is not yet fully
// paid, with what this receipt and everything else paid on it. The receipt edit form, the manual
// allocation dialog and the interest list work on these records; the posting turns them into
// payment and settlement rows. Amounts are exact cents; an amount nobody has filled in yet holds
// kNichtGesetzt, and every producer of records sets all amounts before use.

#include "framework/util/noxBetrag.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <cstdint>
#include <memory>

// The allocation modes of the receipt and manual forms, stored in one byte. Whether a target
// includes interest is the separate flag MVZ, not part of the mode.
enum class noxZuweisungsmodus : std::uint8_t {
  zmNone = 0,        // "individuell... (F7)": amounts stay, the user types them
  zmKomplettOVZ = 1, // "komplett...(F5)": every item gets its target
  zmKomplettMVZ = 2, // "komplett MVZ...(F4)": every item gets its target
  zmAlteZuerst = 3,  // "Alte zuerst... (F6)": oldest first up to the amount
  zmNeueZuerst = 4,  // no caller: amounts stay
  zm50Prozent = 5,   // no caller: amounts stay
};

class t_OP
{
public:
  // The sentinel of an amount not filled in (-880,000,000.00).
  static constexpr TnoxBetrag kNichtGesetzt = TnoxBetrag::FromCents(-88'000'000'000LL);

  int VerleihID = -1;
  int EinsatzID = -1; // the identity of the item
  int TheaterID = -1;
  int FilmID = -1;
  int HausID = -1;
  int OrtID = -1;
  QString TBAnzeige; // the booking number as displayed
  int TBNr = -1;
  int TBWoche = -1;
  int TBJahr = -1;
  QString TerminAnzeige; // the play period as displayed
  QDateTime TerminVon;
  QDateTime TerminBis;
  QDateTime Zahlungstermin; // the invoice's due date
  QString Theater;
  QString Ort;
  QString Titel;
  TnoxBetrag alteZahlung = kNichtGesetzt;       // paid on the item by this receipt when it was opened
  TnoxBetrag andereZahlung = kNichtGesetzt;     // paid on the item apart from this receipt
  TnoxBetrag dieseZahlung = kNichtGesetzt;      // what this receipt pays on the item
  bool alt = false;                             // the receipt had paid on the item when it was opened
  TnoxBetrag Rechnungsbetrag = kNichtGesetzt;   // the film rent invoiced
  TnoxBetrag Verzugszinsbetrag = kNichtGesetzt; // interest charged so far, positive
  TnoxBetrag VZneu;                             // new interest to charge with this payment
  // The engagement's stored remainder as the item was read, every receipt's payments counted (this
  // one's too). The posting compares it with the remainder under its lock: what another
  // workstation paid meanwhile is caught there. kNichtGesetzt for an item not read from the
  // engagement.
  TnoxBetrag GeladenerRestbetrag = kNichtGesetzt;
  int TBStatus = -1;        // 1 "TB", 2 "Fest", 3 "ABRF", 4 "ABG", 5 "OP", 6 "BEZ", 7 "ÜBZ", 8 "LIZ"
  int ZahlungID = -1;       // this receipt's existing payment on the item, else 0
  QDateTime Zahlungsdatum;  // that payment's document date
  bool auszubuchen = false; // write the remainder off when the receipt is saved
  bool loeschen = false;    // delete this receipt's earlier payment (ZahlungID) when the receipt is saved
  bool selektiert = false;  // marked for allocation
  bool ZweckFound = false;  // found through a booking number of the reference text
  bool BetragFound = false; // found through the amount search

  // The item's remainder after this receipt, interest included:
  // Rechnungsbetrag + Verzugszinsbetrag - dieseZahlung - andereZahlung.
  TnoxBetrag Restbetrag() const { return Rechnungsbetrag + Verzugszinsbetrag - dieseZahlung - andereZahlung; }
  // What the item still needs from this receipt to be settled: Rechnungsbetrag - andereZahlung,
  // plus the interest so far when targets include interest (MVZ).
  TnoxBetrag Zielbetrag(bool mvz) const
  {
    return Rechnungsbetrag - andereZahlung + (mvz ? Verzugszinsbetrag : TnoxBetrag());
  }

  // Marks this receipt's earlier payment on the item for deletion, or takes the mark back: marked,
  // the receipt pays nothing on the item; unmarked, what it paid when it was opened.
  void LoeschungVorsehen(bool vorsehen)
  {
    loeschen = vorsehen;
    dieseZahlung = vorsehen ? TnoxBetrag() : alteZahlung;
  }

  std::unique_ptr<t_OP> Clone() const { return std::make_unique<t_OP>(*this); }
  void CopyFrom(const t_OP& theOP) { *this = theOP; }
};
