// The allocation rules without a window: the modes, the cap on typed amounts, "Ausgleichen" and the
// check before OK. Items are given as invoice amount, paid by others, interest so far and what this
// receipt pays now.

#include "payments/engine/ZuweisungUnit.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

TnoxBetrag B(const char* text)
{
  return TnoxBetrag::FromText(QString::fromLatin1(text));
}

struct TPosten
{
  const char* Rechnungsbetrag;
  const char* andereZahlung = "0";
  const char* Verzugszinsbetrag = "0";
  const char* dieseZahlung = "0";
};

// Items owned by the test, handed to the rules as the callers do: clones in processing order.
class TPostenListe
{
public:
  explicit TPostenListe(const std::vector<TPosten>& posten)
  {
    for (const TPosten& p : posten) {
      t_OP& op = fOPs.emplace_back();
      op.TBAnzeige = QStringLiteral("%1-1-31").arg(fOPs.size());
      op.Rechnungsbetrag = B(p.Rechnungsbetrag);
      op.andereZahlung = B(p.andereZahlung);
      op.alteZahlung = TnoxBetrag();
      op.Verzugszinsbetrag = B(p.Verzugszinsbetrag);
      op.dieseZahlung = B(p.dieseZahlung);
    }
  }
  std::vector<t_OP*> Zeiger()
  {
    std::vector<t_OP*> result;
    for (t_OP& op : fOPs)
      result.push_back(&op);
    return result;
  }
  std::vector<TnoxBetrag> Zahlungen() const
  {
    std::vector<TnoxBetrag> result;
    for (const t_OP& op : fOPs)
      result.push_back(op.dieseZahlung);
    return result;
  }

private:
  std::deque<t_OP> fOPs; // stable addresses
};

std::vector<TnoxBetrag> Betraege(const std::vector<const char*>& texte)
{
  std::vector<TnoxBetrag> result;
  for (const char* text : texte)
    result.push_back(B(text));
  return result;
}

} // namespace

TEST(TZuweisungTest, ModesSpreadTheAmount)
{
  using enum noxZuweisungsmodus;
  const struct
  {
    std::string Fall;
    noxZuweisungsmodus Modus;
    bool MVZ;
    const char* Betrag;
    std::vector<TPosten> Posten;
    std::vector<const char*> Erwartet;
    const char* Saldo;
  } faelle[] = {
      {"komplett ohne VZ", zmKomplettOVZ, false, "500", {{"100", "20", "5"}, {"50"}}, {"80", "50"}, "370"},
      {"komplett MVZ", zmKomplettMVZ, true, "500", {{"100", "20", "5"}, {"50"}}, {"85", "50"}, "365"},
      // the interest follows the MVZ flag, not the mode
      {"komplett with MVZ flag", zmKomplettOVZ, true, "500", {{"100", "20", "5"}}, {"85"}, "415"},
      {"komplett MVZ without flag", zmKomplettMVZ, false, "500", {{"100", "20", "5"}}, {"80"}, "420"},
      {"komplett beyond the amount", zmKomplettOVZ, false, "100", {{"80"}, {"50"}}, {"80", "50"}, "-30"},
      {"alte zuerst 40/40/40 of 100", zmAlteZuerst, false, "100", {{"40"}, {"40"}, {"40"}}, {"40", "40", "20"}, "0"},
      {"alte zuerst exact fit", zmAlteZuerst, false, "100", {{"50"}, {"50"}}, {"50", "50"}, "0"},
      // interest lifts the first item's remainder above the amount: it still takes no more than
      // its target, and the rest goes on to the next item
      {"alte zuerst interest above target", zmAlteZuerst, false, "100", {{"80", "0", "30"}, {"50"}}, {"80", "20"}, "0"},
      {"alte zuerst MVZ", zmAlteZuerst, true, "100", {{"80", "0", "30"}, {"50"}}, {"100", "0"}, "0"},
      {"alte zuerst runs out", zmAlteZuerst, false, "30", {{"40"}, {"40"}}, {"30", "0"}, "0"},
      {"alte zuerst leaves a rest", zmAlteZuerst, false, "100", {{"40"}, {"30"}}, {"40", "30"}, "30"},
      // amounts allocated before are replaced, not counted twice
      {"alte zuerst again",
       zmAlteZuerst,
       false,
       "100",
       {{"40", "0", "0", "40"}, {"40", "0", "0", "40"}, {"40", "0", "0", "20"}},
       {"40", "40", "20"},
       "0"},
      // an item paid by others already needs nothing and takes nothing
      {"alte zuerst overpaid item", zmAlteZuerst, false, "100", {{"40", "50"}, {"40"}}, {"0", "40"}, "60"},
      {"individuell keeps amounts",
       zmNone,
       false,
       "100",
       {{"40", "0", "0", "12"}, {"40", "0", "0", "7"}},
       {"12", "7"},
       "81"},
      {"neue zuerst keeps amounts", zmNeueZuerst, false, "100", {{"40", "0", "0", "12"}}, {"12"}, "88"},
      {"50 Prozent keeps amounts", zm50Prozent, false, "100", {{"40", "0", "0", "12"}}, {"12"}, "88"},
      {"empty list", zmAlteZuerst, false, "100", {}, {}, "100"},
  };
  for (const auto& f : faelle) {
    TPostenListe liste(f.Posten);
    TZuweisung zuweisung;
    zuweisung.SetOPList(liste.Zeiger());
    zuweisung.SetBetrag(B(f.Betrag));
    zuweisung.SetZuweisungsmodus(f.Modus);
    zuweisung.SetMVZ(f.MVZ);
    zuweisung.Zuweisen();
    EXPECT_EQ(liste.Zahlungen(), Betraege(f.Erwartet)) << f.Fall;
    EXPECT_EQ(zuweisung.Saldo(), B(f.Saldo)) << f.Fall;
  }
}

// A typed amount is capped at what is free and at the item's target and never becomes negative;
// unreadable text and a negative amount are refused with their messages and change nothing.
TEST(TZuweisungTest, TypedAmountIsCappedByFreeAmountAndTarget)
{
  const struct
  {
    std::string Fall;
    const char* Betrag; // the receipt's amount
    TPosten Posten;     // the item typed into
    const char* Eingabe;
    const char* Erwartet; // nullptr: refused
    const QString Fehler = QString();
  } faelle[] = {
      {"free amount caps", "80", {"120"}, "999", "80,00"},
      {"fits", "80", {"120"}, "50", "50,00"},
      {"target caps", "200", {"120"}, "150", "120,00"},
      {"own amount counts as free", "100", {"120", "0", "0", "30"}, "200", "100,00"},
      {"rounded to cents", "80", {"120"}, "12,345", "12,35"},
      {"German thousands", "5000", {"3000"}, "1.234,5", "1234,50"},
      {"interest in target only with MVZ", "500", {"120", "0", "10"}, "130", "120,00"},
      {"zero", "80", {"120", "0", "0", "30"}, "0", "0,00"},
      {"an overpaid item takes nothing", "80", {"100", "120"}, "10", "0,00"},
      {"a receipt paid back gives nothing", "-50", {"120"}, "10", "0,00"},
      {"no number", "80", {"120", "0", "0", "30"}, "zwölf", nullptr, TZuweisung::kKeineZahl},
      {"empty", "80", {"120", "0", "0", "30"}, "", nullptr, TZuweisung::kKeineZahl},
      {"beyond any amount", "80", {"120", "0", "0", "30"}, "99999999999999999999999", nullptr, TZuweisung::kKeineZahl},
      {"negative", "80", {"120", "0", "0", "30"}, "-10", nullptr, TZuweisung::kNegativ},
      {"a negative cent", "80", {"120", "0", "0", "30"}, "-0,01", nullptr, TZuweisung::kNegativ},
  };
  for (const auto& f : faelle) {
    TPostenListe liste({f.Posten});
    TZuweisung zuweisung;
    zuweisung.SetOPList(liste.Zeiger());
    zuweisung.SetBetrag(B(f.Betrag));
    zuweisung.Neuberechnen();
    const TnoxBetrag vorher = liste.Zahlungen().at(0);
    const TZuweisung::TEingabe ergebnis = zuweisung.BetragEingeben(0, QString::fromUtf8(f.Eingabe));
    if (!f.Erwartet) {
      EXPECT_FALSE(ergebnis.Betrag) << f.Fall;
      EXPECT_EQ(ergebnis.Fehler, f.Fehler) << f.Fall;
      EXPECT_EQ(liste.Zahlungen().at(0), vorher) << f.Fall;
      EXPECT_EQ(zuweisung.Saldo(), B(f.Betrag) - vorher) << f.Fall;
      continue;
    }
    const TnoxBetrag erwartet = TnoxBetrag::FromText(QString::fromLatin1(f.Erwartet).replace(',', '.'));
    ASSERT_TRUE(ergebnis.Betrag) << f.Fall;
    EXPECT_TRUE(ergebnis.Fehler.isEmpty()) << f.Fall;
    EXPECT_EQ(*ergebnis.Betrag, erwartet) << f.Fall;
    EXPECT_EQ(liste.Zahlungen().at(0), erwartet) << f.Fall;
    EXPECT_EQ(zuweisung.Saldo(), B(f.Betrag) - erwartet) << f.Fall;
  }
}

// Balancing gives the item what is free together with its own amount, never more than its target:
// also where the item already holds part of the amount, or its interest is not included.
TEST(TZuweisungTest, AusgleichenFillsUpToFreeAmountAndTarget)
{
  const struct
  {
    std::string Fall;
    const char* Betrag;
    std::vector<TPosten> Posten; // balancing the first item
    const char* Erwartet;
  } faelle[] = {
      {"free amount", "50", {{"100"}}, "50"},
      {"target", "150", {{"100"}}, "100"},
      {"own amount plus free", "90", {{"100", "0", "0", "60"}}, "90"},
      {"others hold the rest", "100", {{"100", "0", "0", "10"}, {"100", "0", "0", "70"}}, "30"},
      {"interest not included", "100", {{"80", "0", "30"}}, "80"},
      {"nothing free", "100", {{"100", "0", "0", "0"}, {"100", "0", "0", "100"}}, "0"},
  };
  for (const auto& f : faelle) {
    TPostenListe liste(f.Posten);
    TZuweisung zuweisung;
    zuweisung.SetOPList(liste.Zeiger());
    zuweisung.SetBetrag(B(f.Betrag));
    zuweisung.Neuberechnen();
    zuweisung.Ausgleichen(0);
    EXPECT_EQ(liste.Zahlungen().at(0), B(f.Erwartet)) << f.Fall;
    EXPECT_TRUE(zuweisung.OKErlaubt()) << f.Fall;
  }
}

TEST(TZuweisungTest, OKRefusesAnAllocationAboveTheAmount)
{
  const struct
  {
    const char* Betrag;
    std::vector<TPosten> Posten;
    bool Erlaubt;
  } faelle[] = {
      {"100", {{"200", "0", "0", "60"}, {"200", "0", "0", "40.01"}}, false},
      {"100", {{"200", "0", "0", "60"}, {"200", "0", "0", "40"}}, true},
      {"100", {}, true},
      // a receipt paid back is exceeded below zero
      {"-50", {{"0", "0", "0", "-50"}}, true},
      {"-50", {{"0", "0", "0", "-50.01"}}, false},
      {"-50", {{"0", "0", "0", "0"}}, true},
  };
  for (const auto& f : faelle) {
    TPostenListe liste(f.Posten);
    TZuweisung zuweisung;
    zuweisung.SetOPList(liste.Zeiger());
    zuweisung.SetBetrag(B(f.Betrag));
    EXPECT_EQ(zuweisung.OKErlaubt(), f.Erlaubt) << f.Betrag << " " << f.Posten.size();
  }
}
