// The film-rent computation of a settlement, to the cent: the country's deductions, the rule of
// the guarantee, side costs, VAT, surcharges and deductions, RZ and discount, with rounding half
// away from zero at every amount the invoice shows; and the proposals of the German deductions.

#include "engagements/EinsatzRecordTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "settlement/engine/AbrechnungBerechnenUnit.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>
#include <QtCore/QStringList>

#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kDrittland = 3;

TnoxBetrag B(const char* text)
{
  return TnoxBetrag::FromText(QString::fromLatin1(text));
}

TnoxSatz S(const char* text)
{
  return TnoxSatz::FromText(QString::fromLatin1(text));
}

// The VAT keys the cases use, with the rates the installation gives them (the database test reads
// its own).
TnoxSatz MwStSatz(int mwStID)
{
  static const std::map<int, const char*> saetze = {{-1, "0"},   {0, "0"},    {1, "0.07"}, {4, "0.16"},
                                                    {5, "0.19"}, {6, "0.20"}, {7, "0.05"}};
  return S(saetze.at(mwStID));
}

// A surcharge or deduction as typed: amount, net or gross, its VAT key, for the distributor
// ("Verleih", sign reversed) or the cinema ("Theater"); its kind decides whether it is interest on
// arrears (3) or a discount (15).
struct TPosten
{
  const char* Betrag;
  bool Netto = false;
  int MwStID = 0;
  bool Verleih = false;
  int ArtID = 13;
};

struct TFall
{
  const char* Name;
  int Land = 1;
  const char* Satz = "0.5";
  const char* Garantie = "0";
  const char* Kasse = "0";
  const char* MwStEnthalten = "0";
  const char* FFA = "0";
  bool FFAausNetto = false;
  const char* VgnSt = "0";
  const char* AKM = "0";
  const char* Investschilling = "0";
  const char* Theaterabgaben = "0";
  const char* Theaterzuschlag = "0";
  const char* SPIO = "0";
  const char* Reklame = "0";
  const char* Fracht = "0";
  int LMMwStID = 0;
  std::vector<TPosten> Posten = {};
  const char* Zahlung = "0";
  const char* RZHaus = "0";
  const char* RZProzentHaus = "0";
  int RZBerechnungArt = 0;
  const char* Skontoprozent = "0";
  // Theater netto, basis, film rent, side costs, net, VAT, gross, items, invoice amount, remainder
  const char* Erwartet;
  const char* RZ = "0.00";
  const char* Skonto = "0.00";
};

const TFall kFaelle[] = {
    {.Name = "Deutschland 47,5 % ohne FFA aus Netto",
     .Satz = "0.475",
     .Kasse = "1070",
     .MwStEnthalten = "70",
     .FFA = "30",
     .SPIO = "10",
     .Reklame = "20.50",
     .Fracht = "5",
     .LMMwStID = 5,
     .Erwartet = "970.00 970.00 460.75 35.50 496.25 94.29 590.54 0.00 590.54 590.54"},
    // the cinema net keeps the levy, the basis of the rent never does
    {.Name = "Deutschland 47,5 % mit FFA aus Netto",
     .Satz = "0.475",
     .Kasse = "1070",
     .MwStEnthalten = "70",
     .FFA = "30",
     .FFAausNetto = true,
     .SPIO = "10",
     .Reklame = "20.50",
     .Fracht = "5",
     .LMMwStID = 5,
     .Erwartet = "1000.00 970.00 460.75 35.50 496.25 94.29 590.54 0.00 590.54 590.54"},
    {.Name = "Land 0 rechnet wie Deutschland, ohne die Abzüge der anderen Länder",
     .Land = 0,
     .Kasse = "1070",
     .MwStEnthalten = "70",
     .FFA = "30",
     .VgnSt = "99",
     .Theaterabgaben = "99",
     .LMMwStID = 1,
     .Erwartet = "970.00 970.00 485.00 0.00 485.00 33.95 518.95 0.00 518.95 518.95"},
    {.Name = "Garantie über dem Anteil",
     .Satz = "0.4",
     .Garantie = "500",
     .Kasse = "1000",
     .Erwartet = "1000.00 1000.00 500.00 0.00 500.00 0.00 500.00 0.00 500.00 500.00"},
    {.Name = "Garantie gleich dem Anteil",
     .Satz = "0.4",
     .Garantie = "400",
     .Kasse = "1000",
     .Erwartet = "1000.00 1000.00 400.00 0.00 400.00 0.00 400.00 0.00 400.00 400.00"},
    {.Name = "Garantie unter dem Anteil",
     .Satz = "0.4",
     .Garantie = "399.99",
     .Kasse = "1000",
     .Erwartet = "1000.00 1000.00 400.00 0.00 400.00 0.00 400.00 0.00 400.00 400.00"},
    {.Name = "Festpreis: Satz 0, die Miete ist die Garantie",
     .Satz = "0",
     .Garantie = "750",
     .Kasse = "12345.67",
     .MwStEnthalten = "800",
     .FFA = "300",
     .LMMwStID = 1,
     .Erwartet = "11245.67 11245.67 750.00 0.00 750.00 52.50 802.50 0.00 802.50 802.50"},
    {.Name = "100 %",
     .Satz = "1",
     .Kasse = "1234.56",
     .FFA = "37.04",
     .LMMwStID = 5,
     .Erwartet = "1197.52 1197.52 1197.52 0.00 1197.52 227.53 1425.05 0.00 1425.05 1425.05"},
    {.Name = "Österreich übergeht FFA und enthaltene MwSt",
     .Land = 2,
     .Kasse = "1000",
     .MwStEnthalten = "70",
     .FFA = "30",
     .FFAausNetto = true,
     .VgnSt = "100",
     .AKM = "20",
     .Investschilling = "5",
     .Theaterabgaben = "40",
     .LMMwStID = 6,
     .Erwartet = "875.00 875.00 437.50 0.00 437.50 87.50 525.00 0.00 525.00 525.00"},
    {.Name = "Drittland über Abgaben und Steuern",
     .Land = kDrittland,
     .Satz = "0.4",
     .Kasse = "1000",
     .MwStEnthalten = "70",
     .FFA = "30",
     .VgnSt = "10",
     .AKM = "10",
     .Investschilling = "10",
     .Theaterabgaben = "150",
     .Erwartet = "850.00 850.00 340.00 0.00 340.00 0.00 340.00 0.00 340.00 340.00"},
    {.Name = "Theaterzuschlag erhöht Netto und Basis",
     .Kasse = "1000",
     .FFA = "30",
     .Theaterzuschlag = "50",
     .LMMwStID = 1,
     .Erwartet = "1020.00 1020.00 510.00 0.00 510.00 35.70 545.70 0.00 545.70 545.70"},
    // 10 gross and 100 net at 19 % (119.00) for the cinema; 33.33 net at 7 % (35.66) and 20 gross
    // for the distributor
    {.Name = "Zuschläge und Abzüge netto und brutto für Theater und Verleih",
     .Kasse = "2000",
     .LMMwStID = 5,
     .Posten = {{"10"}, {"100", true, 5}, {"33.33", true, 1, true}, {"20", false, 0, true}},
     .Zahlung = "500",
     .Erwartet = "2000.00 2000.00 1000.00 0.00 1000.00 190.00 1190.00 73.34 1116.66 616.66"},
    // 5.005 rent, 0.385 VAT, 0.535 item: each half rounds away from zero
    {.Name = "Halbe Cents positiv",
     .Kasse = "10.01",
     .Reklame = "0.49",
     .LMMwStID = 1,
     .Posten = {{"0.50", true, 1}},
     .Erwartet = "10.01 10.01 5.01 0.49 5.50 0.39 5.89 0.54 5.35 5.35"},
    {.Name = "Halbe Cents negativ",
     .Garantie = "-100",
     .Kasse = "-10.01",
     .Reklame = "-0.49",
     .LMMwStID = 1,
     .Posten = {{"0.50", true, 1, true}},
     .Erwartet = "-10.01 -10.01 -5.01 -0.49 -5.50 -0.39 -5.89 -0.54 -5.35 -5.35"},
    // a negative correction: the guarantee 0 is larger than the negative share
    {.Name = "Negative Kasse und negativer Posten",
     .Satz = "0.475",
     .Kasse = "-500",
     .SPIO = "5",
     .LMMwStID = 5,
     .Posten = {{"-15"}},
     .Erwartet = "-500.00 -500.00 0.00 5.00 5.00 0.95 5.95 -15.00 20.95 20.95"},
    {.Name = "Kasse 9.999.999,99",
     .Satz = "0.475",
     .Kasse = "9999999.99",
     .LMMwStID = 5,
     .Zahlung = "1000000",
     .Erwartet = "9999999.99 9999999.99 4750000.00 0.00 4750000.00 902500.00 5652500.00 0.00 5652500.00 4652500.00"},
    {.Name = "RZ fest",
     .Kasse = "1600",
     .RZHaus = "25",
     .Erwartet = "1600.00 1600.00 800.00 0.00 800.00 0.00 800.00 0.00 800.00 800.00",
     .RZ = "25.00"},
    {.Name = "RZ gedeckelt",
     .Kasse = "1600",
     .RZHaus = "50",
     .RZProzentHaus = "0.1",
     .Erwartet = "1600.00 1600.00 800.00 0.00 800.00 0.00 800.00 0.00 800.00 800.00",
     .RZ = "50.00"},
    {.Name = "RZ ohne Deckel",
     .Kasse = "1600",
     .RZProzentHaus = "0.1",
     .Erwartet = "1600.00 1600.00 800.00 0.00 800.00 0.00 800.00 0.00 800.00 800.00",
     .RZ = "80.00"},
    {.Name = "RZ vom Theater netto",
     .Kasse = "1070",
     .MwStEnthalten = "70",
     .FFA = "30",
     .RZProzentHaus = "0.1",
     .RZBerechnungArt = 1,
     .Erwartet = "970.00 970.00 485.00 0.00 485.00 0.00 485.00 0.00 485.00 485.00",
     .RZ = "97.00"},
    // Germany (1) takes the levy off a cinema net that kept it
    {.Name = "RZ vom Theater netto mit FFA aus Netto",
     .Kasse = "1070",
     .MwStEnthalten = "70",
     .FFA = "30",
     .FFAausNetto = true,
     .RZProzentHaus = "0.1",
     .RZBerechnungArt = 1,
     .Erwartet = "1000.00 970.00 485.00 0.00 485.00 0.00 485.00 0.00 485.00 485.00",
     .RZ = "97.00"},
    {.Name = "RZ vom Theater netto mit FFA aus Netto, Land 0",
     .Land = 0,
     .Kasse = "1070",
     .MwStEnthalten = "70",
     .FFA = "30",
     .FFAausNetto = true,
     .RZProzentHaus = "0.1",
     .RZBerechnungArt = 1,
     .Erwartet = "1000.00 970.00 485.00 0.00 485.00 0.00 485.00 0.00 485.00 485.00",
     .RZ = "100.00"},
    // the discount is granted on the invoice amount without the interest (stored −12) and before the
    // discount booked (stored 5): (1077 + (−12) + 5) × 2 %
    {.Name = "Skonto mit Verzugszins und gebuchtem Skonto",
     .Kasse = "2000",
     .LMMwStID = 1,
     .Posten = {{.Betrag = "-12", .ArtID = 3}, {.Betrag = "5", .ArtID = 15}},
     .Skontoprozent = "0.02",
     .Erwartet = "2000.00 2000.00 1000.00 0.00 1000.00 70.00 1070.00 -7.00 1077.00 1077.00",
     .Skonto = "21.40"},
    {.Name = "Überzahlt",
     .Kasse = "200",
     .Zahlung = "150.01",
     .Erwartet = "200.00 200.00 100.00 0.00 100.00 0.00 100.00 0.00 100.00 -50.01"},
};

// The inputs of a case as the dialog holds them. The first item is the one typed in the dialog,
// the others are stored; interest and discount items are also the dialog's Verzugszins and Skonto.
TAbrechnungEingabe Eingabe(const TFall& f)
{
  TAbrechnungEingabe e;
  e.VerleihlandID = f.Land;
  e.Leihmiete = S(f.Satz);
  e.Garantie = B(f.Garantie);
  e.Kasse = B(f.Kasse);
  e.MwStEnthalten = B(f.MwStEnthalten);
  e.FFA = B(f.FFA);
  e.FFAausNetto = f.FFAausNetto;
  e.VgnSt = B(f.VgnSt);
  e.AKM = B(f.AKM);
  e.Investschilling = B(f.Investschilling);
  e.Theaterabgaben = B(f.Theaterabgaben);
  e.Theaterzuschlag = B(f.Theaterzuschlag);
  e.SPIO = B(f.SPIO);
  e.Reklame = B(f.Reklame);
  e.Fracht = B(f.Fracht);
  e.LMMwStSatz = MwStSatz(f.LMMwStID);
  for (std::size_t i = 0; i < f.Posten.size(); ++i) {
    const TPosten& p = f.Posten[i];
    const TnoxBetrag brutto = VerrechnungBrutto(B(p.Betrag), p.Netto, MwStSatz(p.MwStID), p.Verleih);
    (i == 0 ? e.NeueVerrechnung : e.Verrechnung) += brutto;
    if (p.ArtID == 3)
      e.Verzugszins += brutto;
    if (p.ArtID == 15)
      e.Skonto += brutto;
  }
  e.Zahlung = B(f.Zahlung);
  e.RZHaus = B(f.RZHaus);
  e.RZProzentHaus = S(f.RZProzentHaus);
  e.RZBerechnungArt = f.RZBerechnungArt;
  e.Skontoprozent = S(f.Skontoprozent);
  return e;
}

QString Betraege(const TAbrechnungErgebnis& r)
{
  QStringList texte;
  for (const TnoxBetrag& b : {r.TheaterNetto, r.BasisFilmmiete, r.Filmmiete, r.Nebenkosten, r.Netto, r.MwSt, r.Brutto,
                              r.Verrechnung, r.Rechnungsbetrag, r.Restbetrag})
    texte << b.ToText();
  return texte.join(QLatin1Char(' '));
}

// What the engagement list shows of a settlement, in the order of the view's columns.
QString ListenBetraege(const TAbrechnungErgebnis& r)
{
  QStringList texte;
  for (const TnoxBetrag& b : {r.TheaterNetto, r.Filmmiete, r.Nebenkosten, r.Netto, r.MwSt, r.Brutto, r.Verrechnung,
                              r.Rechnungsbetrag, r.Restbetrag, r.SkontoBerechnet})
    texte << b.ToText();
  return texte.join(QLatin1Char(' '));
}

// The same settlements written as engagements: the rental terms in Einsatz, the takings in a
// Buchung, every item a Verrechnung row (a net one gets its gross from the database), the payment
// a Zahlung; the cinema in a district of the case's country, its operator with the discount rate.
class TAbrechnungDatenbankTest : public TEinsatzRecordTest
{
protected:
  int Land(int land)
  {
    if (land != kDrittland)
      return land;
    if (fDrittland == 0)
      fDrittland = NewLand(0);
    return fDrittland;
  }

  const TKino& Kino(int land)
  {
    auto it = fKinos.find(land);
    if (it == fKinos.end())
      it = fKinos.emplace(land, NewKino(Land(land))).first;
    return it->second;
  }

  int Einsatz(const TFall& f)
  {
    const TKino& kino = Kino(f.Land);
    ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Skontoprozent = ? WHERE BetreiberID = ?"),
                   {QString::fromLatin1(f.Skontoprozent), kino.BetreiberID});
    const int id =
        Insert(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, "
                              "BetreiberID, TerminVon, TerminBis, LMSatz, LMGarantie, Spio, Reklame, Fracht, "
                              "LMMwStID) VALUES (?, 1, 2026, ?, ?, ?, ?, DATE '2026-03-05', "
                              "DATE '2026-03-11', ?, ?, ?, ?, ?, ?) RETURNING EinsatzID"),
               {++fTBNr, FilmID, kino.TheaterID, kino.HausID, kino.BetreiberID, QString::fromLatin1(f.Satz),
                QString::fromLatin1(f.Garantie), QString::fromLatin1(f.SPIO), QString::fromLatin1(f.Reklame),
                QString::fromLatin1(f.Fracht), f.LMMwStID});
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Belegdatum, Kasse, MwStEnthalten, FFA, FFAausNetto, "
                                  "VgnSt, AKM, Investschilling, Theaterabgaben, Theaterzuschlag) "
                                  "VALUES (?, DATE '2026-03-12', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {id, QString::fromLatin1(f.Kasse), QString::fromLatin1(f.MwStEnthalten), QString::fromLatin1(f.FFA),
                    int(f.FFAausNetto), QString::fromLatin1(f.VgnSt), QString::fromLatin1(f.AKM),
                    QString::fromLatin1(f.Investschilling), QString::fromLatin1(f.Theaterabgaben),
                    QString::fromLatin1(f.Theaterzuschlag)});
    for (const TPosten& p : f.Posten) {
      const TnoxBetrag betrag = p.Verleih ? -B(p.Betrag) : B(p.Betrag);
      ExecSQLCommand(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, IsNetto, NettoBetrag, BruttoBetrag, MwStID, "
                                    "VerrechnungartID) VALUES (?, ?, ?, ?, ?, ?)"),
                     {id, int(p.Netto), betrag.ToVariant(), betrag.ToVariant(), p.MwStID, p.ArtID});
    }
    if (B(f.Zahlung) != TnoxBetrag())
      ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) VALUES (?, DATE "
                                    "'2026-03-20', ?)"),
                     {id, QString::fromLatin1(f.Zahlung)});
    return id;
  }

  static QString ViewBetraege(int einsatzID)
  {
    return ExecSQLString(
        QStringLiteral(
            "SELECT concat_ws(' ', TheaterNetto, Filmmiete, Nebenkosten, SummeNetto, MwSt, SummeBrutto, "
            "Verrechnung, Rechnungsbetrag, Restbetrag, SkontoBerechnet) FROM qryEinsatz WHERE EinsatzID = ?"),
        {einsatzID});
  }

  std::map<int, TKino> fKinos;
  int fDrittland = 0;
  int fTBNr = 95000;
};

TEST_F(TAbrechnungDatenbankTest, TableOfSettlementsToTheCentInTheProgramAndTheDatabase)
{
  for (const TFall& f : kFaelle) {
    SCOPED_TRACE(f.Name);
    const TAbrechnungErgebnis r = Berechnen(Eingabe(f));
    EXPECT_EQ(Betraege(r), QString::fromLatin1(f.Erwartet));
    EXPECT_EQ(r.RZBerechnet.ToText(), QString::fromLatin1(f.RZ));
    EXPECT_EQ(r.SkontoBerechnet.ToText(), QString::fromLatin1(f.Skonto));
    EXPECT_EQ(ViewBetraege(Einsatz(f)), ListenBetraege(r));
  }
}

// Settlements drawn at random (a fixed seed, so that a difference can be repeated): every country,
// rates from 0 to 100 %, guarantees, negative and large amounts, items of every kind.
class TZufallsFall
{
public:
  explicit TZufallsFall(std::mt19937& zufall) : fZufall(zufall)
  {
    const int laender[] = {0, 1, 1, 2, kDrittland};
    Fall.Land = laender[Zahl(0, 4)];
    const int satz = Zahl(0, 5);
    Fall.Satz = satz == 0 ? "0" : satz == 1 ? "1" : Text(TnoxSatz::FromMillionths(Zahl(0, 1000000)).ToText());
    Fall.Garantie = Zahl(0, 1) ? "0" : Betrag(-1000, 200000);
    Fall.Kasse = Zahl(0, 9) == 0 ? "9999999.99" : Betrag(-50000, 100000000);
    Fall.MwStEnthalten = Betrag(0, 1000000);
    Fall.FFA = Betrag(0, 300000);
    Fall.FFAausNetto = Zahl(0, 1);
    Fall.VgnSt = Betrag(0, 500000);
    Fall.AKM = Betrag(0, 100000);
    Fall.Investschilling = Betrag(0, 100000);
    Fall.Theaterabgaben = Betrag(-1000, 1000000);
    Fall.Theaterzuschlag = Zahl(0, 2) ? "0" : Betrag(-5000, 50000);
    Fall.SPIO = Betrag(0, 5000);
    Fall.Reklame = Betrag(-2000, 20000);
    Fall.Fracht = Betrag(0, 5000);
    const int mwst[] = {-1, 0, 1, 4, 5, 6, 7};
    Fall.LMMwStID = mwst[Zahl(0, 6)];
    const int arten[] = {13, 3, 15, 5, 1, 11};
    for (int i = Zahl(0, 3); i > 0; --i)
      Fall.Posten.push_back(
          {Betrag(-50000, 50000), bool(Zahl(0, 1)), Zahl(0, 1) ? 5 : 1, bool(Zahl(0, 1)), arten[Zahl(0, 5)]});
    Fall.Zahlung = Zahl(0, 1) ? "0" : Betrag(-10000, 2000000);
    Fall.Skontoprozent = Zahl(0, 1) ? "0" : Text(TnoxSatz::FromMillionths(Zahl(0, 50000)).ToText());
    Fall.Name = "Zufall";
    Fall.Erwartet = "";
  }

  TFall Fall;

private:
  int Zahl(int von, int bis) { return std::uniform_int_distribution<int>(von, bis)(fZufall); }
  const char* Text(const QString& text) { return fTexte.emplace_back(text.toStdString()).c_str(); }
  const char* Betrag(int vonCent, int bisCent) { return Text(TnoxBetrag::FromCents(Zahl(vonCent, bisCent)).ToText()); }

  std::mt19937& fZufall;
  std::deque<std::string> fTexte;
};

TEST_F(TAbrechnungDatenbankTest, RandomSettlementsGiveTheSameCentsInTheProgramAndTheDatabase)
{
  std::mt19937 zufall(20261214);
  int unterschiede = 0;
  for (int i = 0; i < 300 && unterschiede < 5; ++i) {
    const TZufallsFall z(zufall);
    const QString programm = ListenBetraege(Berechnen(Eingabe(z.Fall)));
    const QString datenbank = ViewBetraege(Einsatz(z.Fall));
    if (programm != datenbank) {
      ++unterschiede;
      ADD_FAILURE() << "case " << i << ": program " << programm.toStdString() << ", database "
                    << datenbank.toStdString();
    }
  }
}

// The RZ, RZ2 and IKZ taken over from the cinema's statement count like the items.
TEST(AbrechnungBerechnen, StatementItemsCountWithTheOthers)
{
  TAbrechnungEingabe e;
  e.Leihmiete = S("0.5");
  e.Kasse = B("1000");
  e.Verrechnung = B("1.00");
  e.NeueVerrechnung = B("2.00");
  e.RZ = B("10.00");
  e.RZ2 = B("-20.00");
  e.IKZ = B("0.01");
  const TAbrechnungErgebnis r = Berechnen(e);
  EXPECT_EQ(r.Verrechnung.ToText(), QStringLiteral("-6.99"));
  EXPECT_EQ(r.Rechnungsbetrag.ToText(), QStringLiteral("506.99"));
}

TEST(AbrechnungBerechnen, UnusedDeductionsOfTheCountryAreZeroed)
{
  TAbrechnungEingabe voll;
  voll.MwStEnthalten = voll.FFA = voll.VgnSt = voll.AKM = voll.Investschilling = voll.Theaterabgaben = B("1");
  voll.FFAausNetto = true;
  struct TLand
  {
    int Land;
    const char* Bleibt; // MwStEnthalten FFA FFAausNetto VgnSt AKM Investschilling Theaterabgaben
  } laender[] = {{0, "1 1 1 0 0 0 0"}, {1, "1 1 1 0 0 0 0"}, {2, "0 0 0 1 1 1 0"}, {7, "0 0 0 0 0 0 1"}};
  for (const TLand& l : laender) {
    TAbrechnungEingabe e = voll;
    e.VerleihlandID = l.Land;
    LaenderfremdeAbzuegeNullen(e);
    const QString bleibt = QStringList{QString::number(e.MwStEnthalten.Cents() / 100),
                                       QString::number(e.FFA.Cents() / 100),
                                       QString::number(int(e.FFAausNetto)),
                                       QString::number(e.VgnSt.Cents() / 100),
                                       QString::number(e.AKM.Cents() / 100),
                                       QString::number(e.Investschilling.Cents() / 100),
                                       QString::number(e.Theaterabgaben.Cents() / 100)}
                               .join(QLatin1Char(' '));
    EXPECT_EQ(bleibt, QString::fromLatin1(l.Bleibt)) << "Land " << l.Land;
  }
}

TEST(AbrechnungBerechnen, ProposalsOfLevyAndVatContained)
{
  // the ticket VAT of the first week: 5 % from 1.7.2020 to 31.12.2020, 7 % otherwise
  const struct
  {
    QDate Von;
    qint64 Millionstel;
  } saetze[] = {{QDate(2020, 11, 15), 50000},
                {QDate(2020, 7, 1), 50000},
                {QDate(2020, 12, 31), 50000},
                {QDate(2021, 1, 1), 70000},
                {QDate(2020, 6, 30), 70000}};
  for (const auto& s : saetze)
    EXPECT_EQ(KinoMwStSatz(s.Von).Millionths(), s.Millionstel) << s.Von.toString(Qt::ISODate).toStdString();

  // takings × rate / (1 + rate), the exact quotient rounded to cents: 0.35 at 7 % is 0.0228…,
  // 9,999,999.99 at 7 % is 654,205.6068…
  const struct
  {
    const char *Kasse, *Satz, *Erwartet;
  } enthalten[] = {{"1070", "0.07", "70.00"}, {"10.70", "0.07", "0.70"}, {"0.35", "0.07", "0.02"},
                   {"10.50", "0.05", "0.50"}, {"0.21", "0.05", "0.01"},  {"-0.21", "0.05", "-0.01"},
                   {"12.60", "0.05", "0.60"}, {"0", "0.07", "0.00"},     {"9999999.99", "0.07", "654205.61"}};
  for (const auto& c : enthalten)
    EXPECT_EQ(MwStEnthaltenVorschlag(B(c.Kasse), S(c.Satz)).ToText(), QString::fromLatin1(c.Erwartet))
        << c.Kasse << " at " << c.Satz;

  // the levy: 3 % of the takings, or of the cinema net before the levy with "FFA aus Netto"
  TAbrechnungEingabe e;
  e.VerleihlandID = 1;
  e.Kasse = B("1070");
  e.MwStEnthalten = B("70");
  e.Theaterzuschlag = B("10");
  EXPECT_EQ(FFAVorschlag(e).ToText(), QStringLiteral("32.10"));
  e.FFAausNetto = true;
  EXPECT_EQ(FFAVorschlag(e).ToText(), QStringLiteral("30.30"));
  e.FFAProzent = S("0.025");
  e.Kasse = B("1070.20");
  EXPECT_EQ(FFAVorschlag(e).ToText(), QStringLiteral("25.26")); // 25.255
}

} // namespace
