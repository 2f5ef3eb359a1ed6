#pragma once
// The rules by which an available amount is spread over open items: the allocation modes, the sum
// and balance, the cap on a typed amount, "Ausgleichen" of one item and the check before OK. They
// work on the caller's items (t_OP) and change only their `dieseZahlung`; the window "Zahlungen
// zuweisen" shows them, and the receipt edit form and the manual allocation apply a mode without
// a window:
//
//   TZuweisung zuweisung;
//   zuweisung.SetOPList(items);                    // the caller's items, in processing order
//   zuweisung.SetBetrag(available);
//   zuweisung.SetZuweisungsmodus(noxZuweisungsmodus::zmAlteZuerst);
//   zuweisung.SetMVZ(false);
//   zuweisung.Zuweisen();                          // then read dieseZahlung of every item
//
// All amounts are exact cents. The items are neither created nor freed here.

#include "payments/engine/OPUnit.h"

#include "framework/util/noxBetrag.h"

#include <QtCore/QString>

#include <optional>
#include <vector>

class TZuweisung
{
public:
  // The message of an allocation that exceeds the amount available.
  static const QString kSummeZuHoch;
  // The messages of a typed amount that is refused.
  static const QString kKeineZahl;
  static const QString kNegativ;

  // What became of a typed amount: the amount the item holds now, or the message why the text was
  // refused (and the item kept its amount).
  struct TEingabe
  {
    std::optional<TnoxBetrag> Betrag;
    QString Fehler;
  };

  void SetOPList(std::vector<t_OP*> items) { fOPList = std::move(items); }
  const std::vector<t_OP*>& OPList() const { return fOPList; }
  void SetBetrag(const TnoxBetrag& betrag) { fBetrag = betrag; }
  const TnoxBetrag& Betrag() const { return fBetrag; }
  void SetZuweisungsmodus(noxZuweisungsmodus modus) { fZuweisungsmodus = modus; }
  noxZuweisungsmodus Zuweisungsmodus() const { return fZuweisungsmodus; }
  // Whether the targets include the interest charged so far.
  void SetMVZ(bool mvz) { fMVZ = mvz; }
  bool MVZ() const { return fMVZ; }

  // What item `index` still needs from this receipt to be settled.
  TnoxBetrag Zielbetrag(std::size_t index) const;

  // Applies the mode to the items, then recalculates. Modes 1 and 2 give every item its target;
  // mode 3 ("Alte zuerst") gives the items in list order their target while the amount lasts, the
  // item where it runs out what is left of it and the items after that nothing; the other modes
  // leave the amounts as they are.
  void Zuweisen();
  // Sum and balance after the items' amounts changed.
  void Neuberechnen();

  // What is allocated in all, and what of the amount is still free (negative when over-allocated),
  // as of the last recalculation.
  const TnoxBetrag& Zugewiesen() const { return fZugewiesen; }
  const TnoxBetrag& Saldo() const { return fSaldo; }

  // A typed amount for item `index`, capped at what is free together with the item's current
  // amount and at the item's target, rounded to cents, and never below 0; it becomes the item's
  // amount. Refused, and nothing changes, when the text is no number or a negative one: a payment
  // on an open item is never negative.
  TEingabe BetragEingeben(std::size_t index, const QString& text);
  // Gives item `index` what is free together with its current amount, but no more than its
  // target.
  void Ausgleichen(std::size_t index);
  // Whether OK may close: the allocation does not exceed the amount.
  bool OKErlaubt();

private:
  std::vector<t_OP*> fOPList;
  TnoxBetrag fBetrag;
  noxZuweisungsmodus fZuweisungsmodus = noxZuweisungsmodus::zmNone;
  bool fMVZ = false;
  TnoxBetrag fZugewiesen;
  TnoxBetrag fSaldo;
};
