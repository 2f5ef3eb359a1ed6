// The open-item lists of a receipt without widgets: what each search finds and where, the booking
// numbers of the reference text, the amount search, the status sets, the order, the sums, the
// actions the marks allow and what a complete allocation needs.

#include "payments/receipts/ZahlungseingangOPListeUnit.h"
#include "support/TestAmounts.h"

#include "ZahlungseingangOPListeFixture.h"

#include <gtest/gtest.h>

#include <QtCore/QSet>

#include <string>

namespace {

// Googletest builds a new fixture object for each test, so sort state and loaded rows from one
// test cannot reach the next. Posten, Zahlung, Zahlungseingang and the two operators Eigener and
// Anderer come from the base fixture.
class TZahlungseingangOPListeTest : public TZahlungseingangFixture
{
protected:
  void SetUp() override
  {
    // The base fixture goes first because the list object is constructed on its Session().
    TZahlungseingangFixture::SetUp();
    fListe = std::make_unique<TZahlungseingangOPListe>(Session());
  }

  // Keeps the order of the list, so an EXPECT_EQ on the result checks sorting and duplicates as
  // well as membership.
  QList<int> IDs(const TZahlungseingangOPListe::TListe& liste) const
  {
    QList<int> ids;
    for (const auto& op : liste)
      ids.append(op->EinsatzID);
    return ids;
  }

  std::unique_ptr<TZahlungseingangOPListe> fListe;
};

// A free-standing item: invoiced `rechnung`, interest `zins`, paid by others `andere`, by this
// receipt `diese`.
t_OP Item(int id, qint64 rechnung, qint64 zins = 0, qint64 andere = 0, qint64 diese = 0)
{
  // Amounts are whole cents: Item(1, 10000, 250) is 100.00 invoiced plus 2.50 interest. Flags such
  // as selektiert keep the defaults of t_OP and are set by the test that needs them.
  t_OP op;
  op.EinsatzID = id;
  op.Rechnungsbetrag = Cents(rechnung);
  op.Verzugszinsbetrag = Cents(zins);
  op.andereZahlung = Cents(andere);
  op.dieseZahlung = Cents(diese);
  op.alteZahlung = Cents(0);
  op.VZneu = Cents(0);
  return op;
}

} // namespace

TEST_F(TZahlungseingangOPListeTest, EachSearchFillsItsOwnListAndAnEngagementAppearsOnce)
{
  const int bezahlt = Posten(Eigener, 1200, 10, 2026, "300.00");
  const int offen = Posten(Eigener, 1201, 10, 2026, "150.00");
  // Belongs to the other operator, so finding it shows that the reference search is not limited to
  // the chosen operator.
  const int imZweck = Posten(Anderer, 1234, 12, 2024, "80.00");
  const int imZweckUndEigen = Posten(Eigener, 1300, 1, 2026, "90.00");
  const int gleicherBetrag = Posten(Anderer, 1400, 2, 2026, "275.50");
  // Qualifies for two lists, by its amount and by its operator. The expectations below place it in
  // the amount list and keep it out of the operator's list.
  const int gleicherBetragEigen = Posten(Eigener, 1401, 2, 2026, "275.50");
  // the receipt paid 100,00 on `bezahlt`; the purpose names one number twice (two- and four-digit
  // year) and an item of the own operator
  const int ze =
      Zahlungseingang(Eigener, "375.50", "275.50", QStringLiteral("TB 1234-12-24, 1234-12-2024 und 1300-1-26"));
  // The receipt of 375.50 less this 100.00 leaves the 275.50 that serves as stored remainder for
  // the amount search.
  Zahlung(bezahlt, ze, "100.00");

  TZELadeParameter p;
  p.ZahlungseingangID = ze;
  p.Verwendungszweck = QStringLiteral("TB 1234-12-24, 1234-12-2024 und 1300-1-26");
  p.GespeicherterRestbetrag = Cents(27550);
  p.BetreiberID = Eigener.BetreiberID;
  fListe->LoadOPList(p);

  // This item still owes 200.00 to the own operator, yet it appears among the earlier payments and
  // not a second time in OPList.
  EXPECT_EQ(IDs(fListe->AltList()), QList<int>{bezahlt});
  EXPECT_EQ(IDs(fListe->ZweckList()), (QList<int>{imZweck, imZweckUndEigen}));
  EXPECT_EQ(IDs(fListe->BetragList()), (QList<int>{gleicherBetrag, gleicherBetragEigen}));
  EXPECT_EQ(IDs(fListe->OPList()), QList<int>{offen});
  EXPECT_TRUE(fListe->AktuellList().empty());

  const t_OP& alt = *fListe->AltList().front();
  EXPECT_TRUE(alt.alt);
  EXPECT_EQ(alt.alteZahlung, Cents(10000));
  // A loaded earlier payment starts with the same 100.00 as old and as current amount.
  // andereZahlung leaves this receipt's own payment out; otherwise the 100.00 would count twice
  // and the remainder would be 100.00 instead of 200.00.
  EXPECT_EQ(alt.dieseZahlung, Cents(10000));
  EXPECT_EQ(alt.andereZahlung, Cents(0));
  EXPECT_EQ(alt.Restbetrag(), Cents(20000));
  EXPECT_GT(alt.ZahlungID, 0);
  EXPECT_TRUE(fListe->ZweckList().front()->ZweckFound);
  EXPECT_TRUE(fListe->BetragList().front()->BetragFound);

  // the view: earlier payments, then reference, amount and the operator's list
  const std::vector<t_OP*> ansicht = fListe->Ansicht(0);
  // One earlier payment, two reference hits, two amount hits and one item of the operator make six
  // rows.
  ASSERT_EQ(ansicht.size(), 6u);
  EXPECT_EQ(ansicht.front()->EinsatzID, bezahlt);
  EXPECT_EQ(ansicht.back()->EinsatzID, offen);
  // a distributor filters only the operator's list
  EXPECT_EQ(fListe->Ansicht(1).size(), 6u);
  // An unknown distributor removes just `offen`; the five rows of the other lists stay, 6 - 1 = 5.
  EXPECT_EQ(fListe->Ansicht(999).size(), 5u);
}

TEST_F(TZahlungseingangOPListeTest, AmountSearchByStoredRemainderAndTolerance)
{
  const int genau = Posten(Anderer, 1500, 1, 2026, "200.00");
  // With a tolerance of 1.00 around 200.00 the search spans 199.00 to 201.00: 199.01 and 201.00
  // fall inside, 205.00 outside.
  const int knappDarunter = Posten(Eigener, 1501, 1, 2026, "199.01");
  const int knappDarueber = Posten(Anderer, 1502, 1, 2026, "201.00");
  const int weitWeg = Posten(Anderer, 1503, 1, 2026, "205.00");
  (void)weitWeg;
  const struct
  {
    std::string Fall;
    qint64 Rest;
    qint64 Toleranz;
    QList<int> Erwartet;
  } faelle[] = {
      {"tolerance 0 finds the equal remainder over all operators", 20000, 0, {genau}},
      {"tolerance 1,00 takes both bounds", 20000, 100, {genau, knappDarunter, knappDarueber}},
      {"a remainder of 0 runs no search, whatever the tolerance", 0, 100000, {}},
      {"a negative remainder runs no search", -20000, 0, {}},
  };
  for (const auto& f : faelle) {
    TZELadeParameter p;
    p.GespeicherterRestbetrag = Cents(f.Rest);
    p.Betragstoleranz = Cents(f.Toleranz);
    // Without an operator the general list stays empty, so the items of both operators can come
    // from the amount search alone.
    p.BetreiberID = -1;
    // The same list object is loaded again for each case, so a load has to replace the previous
    // result. The third case would still show the three rows of the second if it did not.
    fListe->LoadOPList(p);
    EXPECT_EQ(IDs(fListe->BetragList()), f.Erwartet) << f.Fall;
    EXPECT_TRUE(fListe->OPList().empty()) << f.Fall; // no operator chosen
  }
}

TEST_F(TZahlungseingangOPListeTest, StatusSetsAndOperatorChoice)
{
  const int offen = Posten(Eigener, 1600, 1, 2026, "50.00");
  const int bezahlt = Posten(Eigener, 1601, 1, 2026, "60.00");
  const int fremd = Posten(Anderer, 1602, 1, 2026, "70.00");
  // The receipt of 60.00 is used up by the payment below, which settles `bezahlt` in full and
  // takes it out of status set "5".
  const int ze = Zahlungseingang(Eigener, "60.00", "0");
  Zahlung(bezahlt, ze, "60.00");
  const struct
  {
    std::string Fall;
    QString Set;
    int Betreiber;
    QList<int> Erwartet;
  } faelle[] = {
      {"open items of the operator", QStringLiteral("5"), Eigener.BetreiberID, {offen}},
      {"paid ones on request", QStringLiteral("1,2,3,4,5,6,7"), Eigener.BetreiberID, {offen, bezahlt}},
      {"no operator: nothing", QStringLiteral("1,2,3,4,5,6,7"), -1, {}},
      {"the other operator", QStringLiteral("5"), Anderer.BetreiberID, {fremd}},
  };
  for (const auto& f : faelle) {
    // No receipt is named in these loads, so the paid item has no AltList to go to and can appear
    // in the general list.
    TZELadeParameter p;
    p.AnzeigeFilter = f.Set;
    p.BetreiberID = f.Betreiber;
    fListe->LoadOPList(p);
    EXPECT_EQ(IDs(fListe->OPList()), f.Erwartet) << f.Fall;
  }
  // what the receipt paid is no open item of its own general list
  TZELadeParameter p;
  // Same status set and operator as the second case, which listed both items. Naming the receipt
  // is the one difference, and it moves `bezahlt` to the earlier payments.
  p.ZahlungseingangID = ze;
  p.AnzeigeFilter = QStringLiteral("1,2,3,4,5,6,7");
  p.BetreiberID = Eigener.BetreiberID;
  fListe->LoadOPList(p);
  EXPECT_EQ(IDs(fListe->AltList()), QList<int>{bezahlt});
  EXPECT_EQ(IDs(fListe->OPList()), QList<int>{offen});
}

TEST_F(TZahlungseingangOPListeTest, InterestSoFarAndTheCustomerWhoIgnoresSmallInterest)
{
  // The two items lie on either side of the limit: 4.99 is one cent below 5.00, and 5.00 itself is
  // not small any more.
  const int klein = Posten(Eigener, 1700, 1, 2026, "100.00", "4.99");
  const int grenze = Posten(Eigener, 1701, 1, 2026, "100.00", "5.00");
  // Makes sure the interest has reached the database: 100.00 + 4.99. Without it the reduced value
  // 0 for customer 7 would prove nothing.
  ASSERT_EQ(Restbetrag(klein), QStringLiteral("104.99"));
  const struct
  {
    std::string Fall;
    int Kunde;
    qint64 Klein;
    qint64 Grenze;
  } faelle[] = {
      {"any customer", 0, 499, 500},
      {"customer 7 drops interest below 5,00", 7, 0, 500},
  };
  for (const auto& f : faelle) {
    // Set before the load, because the interest is checked as a stored field of the loaded items.
    Session().SetNoxKundennummer(f.Kunde);
    TZELadeParameter p;
    p.BetreiberID = Eigener.BetreiberID;
    fListe->LoadOPList(p);
    // Looked up again after each load instead of being kept from one case to the next; the ASSERT
    // below guards the dereferences.
    const t_OP* a = fListe->Finden(klein);
    const t_OP* b = fListe->Finden(grenze);
    ASSERT_TRUE(a && b) << f.Fall;
    EXPECT_EQ(a->Verzugszinsbetrag, Cents(f.Klein)) << f.Fall;
    EXPECT_EQ(b->Verzugszinsbetrag, Cents(f.Grenze)) << f.Fall;
    // the invoice stays the film rent; with its interest the item owes what the engagement owes
    EXPECT_EQ(a->Rechnungsbetrag, Cents(10000)) << f.Fall;
    // 100.00 + 5.00 = 105.00 for both customers, since interest at the limit is kept.
    EXPECT_EQ(b->Restbetrag(), Cents(10500)) << f.Fall;
  }
}

TEST(TZahlungseingangTBTeile, BookingNumberTextParts)
{
  const struct
  {
    const char* Text;
    // Two-digit years turn at 80: 79 becomes 2079, 80 becomes 1980. A one-digit year is ignored in
    // favour of the default, and 124 reads as 2024. A one-digit week at the end of the text gives
    // week 0, while the 3 in "77-3-124" counts because a year follows.
    int Nr, Woche, Jahr;
  } faelle[] = {
      {"1234/12/2024", 1234, 12, 2024}, {"1234-12-24", 1234, 12, 2024}, {"1234-12-79", 1234, 12, 2079},
      {"1234-12-80", 1234, 12, 1980},   {"1234-12-5", 1234, 12, 2026},  {"1234-12", 1234, 12, 2026},
      {"1234-1", 1234, 0, 2026},        {"1234", 1234, 0, 2026},        {"77-3-124", 77, 3, 2024},
  };
  for (const auto& f : faelle) {
    // The default year is passed in, so the expectations do not depend on the day the test runs.
    const TZETBTeile t = ZETBTeileLesen(QString::fromLatin1(f.Text), 2026);
    EXPECT_EQ(t.TBNr, f.Nr) << f.Text;
    EXPECT_EQ(t.TBWoche, f.Woche) << f.Text;
    EXPECT_EQ(t.TBJahr, f.Jahr) << f.Text;
  }
}

TEST_F(TZahlungseingangOPListeTest, ColumnClickSortsEachListAndReversesOnTheSecondClick)
{
  // The items are created in the order 1801, 1800, 1802, which matches neither the booking number
  // order nor an amount order, so an unsorted list would fail every comparison below.
  const int mittel = Posten(Eigener, 1801, 1, 2026, "200.00");
  const int gross = Posten(Eigener, 1800, 1, 2026, "300.00");
  const int klein = Posten(Eigener, 1802, 1, 2026, "100.00");
  TZELadeParameter p;
  p.BetreiberID = Eigener.BetreiberID;
  fListe->LoadOPList(p);
  EXPECT_EQ(IDs(fListe->OPList()), (QList<int>{gross, mittel, klein})); // booking number first
  fListe->SpalteGeklickt(TZESpalte::Rechnungsbetrag);
  EXPECT_EQ(IDs(fListe->OPList()), (QList<int>{klein, mittel, gross}));
  EXPECT_FALSE(fListe->Absteigend());
  fListe->SpalteGeklickt(TZESpalte::Rechnungsbetrag);
  EXPECT_EQ(IDs(fListe->OPList()), (QList<int>{gross, mittel, klein}));
  // The list is descending at this point, so a false from Absteigend() shows that the direction
  // was reset and not merely kept.
  fListe->SpalteGeklickt(TZESpalte::Film); // another column starts ascending
  EXPECT_FALSE(fListe->Absteigend());
}

TEST(TZahlungseingangBedarf, CompleteAllocationNeedsTheTargetsWithTheSameInterestFlag)
{
  // marked: 100,00 invoiced with 2,50 interest; unmarked: 30,00 already allocated
  t_OP markiert = Item(1, 10000, 250);
  // The mark makes this item a target of the complete allocation. The other item is no target, but
  // its 30.00 stays allocated and must be covered too.
  markiert.selektiert = true;
  t_OP anderes = Item(2, 5000, 0, 0, 3000);
  std::vector<t_OP*> rows{&markiert, &anderes};
  const struct
  {
    std::string Fall;
    noxZuweisungsmodus Modus;
    // This flag decides about the interest, not the name of the mode: zmKomplettMVZ with false
    // needs 30.00 + 100.00 = 130.00, zmKomplettOVZ with true needs 30.00 + 102.50 = 132.50.
    bool MVZ;
    qint64 Betrag;
    qint64 Benoetigt;
    bool Fehlbetrag;
  } faelle[] = {
      {"mode 2 with interest needs it", noxZuweisungsmodus::zmKomplettMVZ, true, 13000, 13250, true},
      {"mode 2 with interest, enough", noxZuweisungsmodus::zmKomplettMVZ, true, 13250, 13250, false},
      {"mode 2 without interest", noxZuweisungsmodus::zmKomplettMVZ, false, 13000, 13000, false},
      {"mode 1 with the interest box ticked", noxZuweisungsmodus::zmKomplettOVZ, true, 13000, 13250, true},
      {"mode 1 without", noxZuweisungsmodus::zmKomplettOVZ, false, 13000, 13000, false},
      {"individual: only what stays", noxZuweisungsmodus::zmNone, true, 3000, 3000, false},
      {"oldest first: only what stays", noxZuweisungsmodus::zmAlteZuerst, false, 2999, 3000, true},
  };
  for (const auto& f : faelle) {
    // The fifth argument is what is still free: the receipt amount less the 30.00 already
    // allocated. The shortfall compares the whole amount with the need, so 132.50 against 132.50
    // is enough and 29.99 against 30.00 is not.
    const TZEBedarf bedarf =
        TZahlungseingangOPListe::Bedarf(rows, {}, f.Modus, f.MVZ, Cents(f.Betrag - 3000), Cents(f.Betrag));
    EXPECT_EQ(bedarf.Benoetigt, Cents(f.Benoetigt)) << f.Fall;
    EXPECT_EQ(bedarf.Fehlbetrag, f.Fehlbetrag) << f.Fall;
    EXPECT_EQ(bedarf.Verfuegbar, Cents(f.Betrag - 3000)) << f.Fall;
    // The unmarked item counts in the needed sum without becoming a participant.
    ASSERT_EQ(bedarf.Beteiligte.size(), 1u) << f.Fall;
  }
  // a highlighted row takes part like a marked one, with its own amount available again
  markiert.selektiert = false;
  // The highlighted item gives back its own 10.00, so 5.00 + 10.00 = 15.00 is available. It needs
  // its full 50.00, and the other item, now unmarked and without allocation, adds nothing.
  anderes.dieseZahlung = Cents(1000);
  const TZEBedarf bedarf =
      TZahlungseingangOPListe::Bedarf(rows, {2}, noxZuweisungsmodus::zmKomplettMVZ, false, Cents(500), Cents(1500));
  EXPECT_EQ(bedarf.Benoetigt, Cents(5000));
  EXPECT_EQ(bedarf.Verfuegbar, Cents(1500));
  EXPECT_TRUE(bedarf.Fehlbetrag);
}

TEST(TZahlungseingangAktionen, WhatTheMarksAllow)
{
  t_OP a = Item(1, 10000, 250);
  t_OP b = Item(2, 5000);
  // Settled completely by others, 50.00 of 50.00, so its remainder is zero and it adds nothing to
  // either sum.
  t_OP bezahlt = Item(3, 5000, 0, 5000);
  std::vector<t_OP*> rows{&a, &b, &bezahlt};
  const struct
  {
    std::string Fall;
    QSet<int> Hervorgehoben;
    qint64 Rest;
    // KomplettMVZ does not depend on the money or on a remainder: it holds for the paid row too.
    // Komplett compares the free money with the sum without interest, so 100.00 suffices for the
    // first row although 102.50 is due with interest, and 149.99 misses 150.00 by one cent.
    bool MVZ, Komplett, Individuell, Einzeln;
    qint64 OVZ, MVZSumme;
  } faelle[] = {
      {"nothing highlighted", {}, 100000, false, false, false, false, 0, 0},
      {"one row, enough money", {1}, 10000, true, true, true, true, 10000, 10250},
      {"two rows, not enough", {1, 2}, 14999, true, false, true, false, 15000, 15250},
      {"a paid row allows no write-off and no allocation", {3}, 100000, true, false, false, false, 0, 0},
  };
  for (const auto& f : faelle) {
    const TZEAktionen x = TZahlungseingangOPListe::Aktionen(rows, f.Hervorgehoben, Cents(f.Rest));
    EXPECT_EQ(x.KomplettMVZ, f.MVZ) << f.Fall;
    EXPECT_EQ(x.Komplett, f.Komplett) << f.Fall;
    EXPECT_EQ(x.Individuell, f.Individuell) << f.Fall;
    // AlteZuerst has no column of its own because it is expected to follow Individuell in each
    // case.
    EXPECT_EQ(x.AlteZuerst, f.Individuell) << f.Fall;
    EXPECT_EQ(x.EinzelnerOP, f.Einzeln) << f.Fall;
    EXPECT_EQ(TZahlungseingangOPListe::OVZSumme(rows, f.Hervorgehoben), Cents(f.OVZ)) << f.Fall;
    EXPECT_EQ(TZahlungseingangOPListe::MVZSumme(rows, f.Hervorgehoben), Cents(f.MVZSumme)) << f.Fall;
  }
}
