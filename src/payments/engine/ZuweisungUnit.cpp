#include "payments/engine/ZuweisungUnit.h"

#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include <algorithm>

const QString TZuweisung::kSummeZuHoch =
    QStringLiteral("Summe der Zahlungen übersteigt zur Verfügung stehenden Betrag. Bitte anpassen!");
const QString TZuweisung::kKeineZahl = QStringLiteral("Keine gültige Zahl!");
const QString TZuweisung::kNegativ =
    QStringLiteral("Ein negativer Betrag kann keinem offenen Posten zugewiesen werden.");

TnoxBetrag TZuweisung::Zielbetrag(std::size_t index) const
{
  return fOPList.at(index)->Zielbetrag(fMVZ);
}

void TZuweisung::Zuweisen()
{
  switch (fZuweisungsmodus) {
  case noxZuweisungsmodus::zmKomplettOVZ:
  case noxZuweisungsmodus::zmKomplettMVZ:
    for (std::size_t i = 0; i < fOPList.size(); ++i)
      fOPList[i]->dieseZahlung = Zielbetrag(i);
    break;
  case noxZuweisungsmodus::zmAlteZuerst: {
    // Each item takes its target while the amount lasts and never more: the item where the amount
    // runs out takes what is left, and what one item does not need is carried on to the next.
    // An item that needs nothing (target 0 or less) takes nothing.
    TnoxBetrag rest = fBetrag;
    for (std::size_t i = 0; i < fOPList.size(); ++i) {
      TnoxBetrag betrag;
      if (rest > TnoxBetrag())
        betrag = std::max(TnoxBetrag(), std::min(Zielbetrag(i), rest));
      fOPList[i]->dieseZahlung = betrag;
      rest -= betrag;
    }
    break;
  }
  case noxZuweisungsmodus::zmNone:
  case noxZuweisungsmodus::zmNeueZuerst:
  case noxZuweisungsmodus::zm50Prozent: break;
  }
  Neuberechnen();
}

void TZuweisung::Neuberechnen()
{
  TnoxBetrag summe;
  for (const t_OP* op : fOPList)
    summe += op->dieseZahlung;
  fZugewiesen = summe;
  fSaldo = fBetrag - summe;
}

TZuweisung::TEingabe TZuweisung::BetragEingeben(std::size_t index, const QString& text)
{
  const std::optional<TnoxDezimal> zahl = DeutscheZahl(text.trimmed());
  if (!zahl)
    return {std::nullopt, kKeineZahl};
  TnoxBetrag betrag;
  try {
    betrag = TnoxBetrag::FromDezimal(RoundDecimals(2, *zahl));
  } catch (const ENoxError&) {
    return {std::nullopt, kKeineZahl}; // beyond any amount the database holds
  }
  if (betrag < TnoxBetrag())
    return {std::nullopt, kNegativ};
  t_OP* op = fOPList.at(index);
  betrag = std::min(betrag, fSaldo + op->dieseZahlung);
  betrag = std::min(betrag, Zielbetrag(index));
  // nothing free, or an item already overpaid, gives nothing rather than taking money back
  betrag = std::max(betrag, TnoxBetrag());
  op->dieseZahlung = betrag;
  Neuberechnen();
  return {betrag, QString()};
}

void TZuweisung::Ausgleichen(std::size_t index)
{
  // What is free together with the item's own amount, up to what the item needs: the same cap as
  // for a typed amount, so that balancing never allocates more than the receipt holds.
  t_OP* op = fOPList.at(index);
  op->dieseZahlung = std::min(fSaldo + op->dieseZahlung, Zielbetrag(index));
  Neuberechnen();
}

bool TZuweisung::OKErlaubt()
{
  Neuberechnen();
  // a receipt paid back (a negative amount) is exceeded in the other direction
  return fBetrag >= TnoxBetrag() ? fSaldo >= TnoxBetrag() : fSaldo <= TnoxBetrag();
}
