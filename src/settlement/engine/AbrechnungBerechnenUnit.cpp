#include "settlement/engine/AbrechnungBerechnenUnit.h"

#include "framework/util/noxUtilFunctions.h"
#include "shell/core/FilmmieteUnit.h"

#include <QtCore/QDate>

namespace {

bool IstDeutschland(int verleihlandID)
{
  return verleihlandID == 0 || verleihlandID == 1;
}

// The deductions the cinema subtracts from its takings, all but the levy.
TnoxBetrag AbzuegeOhneFFA(const TAbrechnungEingabe& e)
{
  return e.MwStEnthalten + e.VgnSt + e.AKM + e.Investschilling + e.Theaterabgaben;
}

TnoxBetrag RZBerechnen(const TAbrechnungEingabe& e, const TAbrechnungErgebnis& r)
{
  if (e.RZProzentHaus == TnoxSatz())
    return e.RZHaus;
  TnoxBetrag basis = r.Filmmiete;
  if (e.RZBerechnungArt == 1) {
    basis = r.TheaterNetto;
    if (e.VerleihlandID == 1 && e.FFAausNetto)
      basis -= e.FFA;
  }
  const TnoxBetrag rz = basis * e.RZProzentHaus;
  return e.RZHaus > TnoxBetrag() && rz > e.RZHaus ? e.RZHaus : rz;
}

} // namespace

void LaenderfremdeAbzuegeNullen(TAbrechnungEingabe& e)
{
  if (IstDeutschland(e.VerleihlandID)) {
    e.VgnSt = e.AKM = e.Investschilling = e.Theaterabgaben = TnoxBetrag();
  } else if (e.VerleihlandID == 2) {
    e.MwStEnthalten = e.FFA = e.Theaterabgaben = TnoxBetrag();
    e.FFAausNetto = false;
  } else {
    e.MwStEnthalten = e.FFA = e.VgnSt = e.AKM = e.Investschilling = TnoxBetrag();
    e.FFAausNetto = false;
  }
}

TAbrechnungErgebnis Berechnen(const TAbrechnungEingabe& eingabe)
{
  TAbrechnungEingabe e = eingabe;
  LaenderfremdeAbzuegeNullen(e);
  TAbrechnungErgebnis r;
  const TnoxBetrag ohneFFA = e.Kasse - AbzuegeOhneFFA(e) + e.Theaterzuschlag;
  r.TheaterNetto = e.FFAausNetto ? ohneFFA : ohneFFA - e.FFA;
  // The levy is always deducted from the basis of the rent, whatever the cinema net shows.
  r.BasisFilmmiete = ohneFFA - e.FFA;
  r.Filmmiete = FilmmieteAusBasis(r.BasisFilmmiete, e.Leihmiete, e.Garantie);
  r.Nebenkosten = e.Reklame + e.Fracht + e.SPIO;
  r.Netto = r.Filmmiete + r.Nebenkosten;
  r.MwSt = r.Netto * e.LMMwStSatz;
  r.Brutto = r.Netto + r.MwSt;
  r.Verrechnung = e.Verrechnung + e.NeueVerrechnung + e.RZ + e.RZ2 + e.IKZ;
  r.Rechnungsbetrag = r.Brutto - r.Verrechnung;
  // The discount is granted on the invoice amount without interest and before the discount already
  // booked. Both sit in the items with their stored signs (interest negative, discount positive),
  // which the invoice amount subtracts: adding them back takes the interest out and the discount in.
  r.SkontoBerechnet = (r.Rechnungsbetrag + e.Verzugszins + e.Skonto) * e.Skontoprozent;
  r.Restbetrag = r.Rechnungsbetrag - e.Zahlung;
  r.RZBerechnet = RZBerechnen(e, r);
  return r;
}

TnoxBetrag VerrechnungBrutto(const TnoxBetrag& betrag, bool istNetto, const TnoxSatz& mwStSatz, bool verleih)
{
  // The gross item is rounded to cents as the database rounds a net item it stores.
  const TnoxBetrag brutto = istNetto ? betrag * TnoxSatz::FromMillionths(1000000 + mwStSatz.Millionths()) : betrag;
  return verleih ? -brutto : brutto;
}

TnoxBetrag FFAVorschlag(const TAbrechnungEingabe& eingabe)
{
  TAbrechnungEingabe e = eingabe;
  LaenderfremdeAbzuegeNullen(e);
  const TnoxBetrag basis = e.FFAausNetto ? e.Kasse - AbzuegeOhneFFA(e) + e.Theaterzuschlag : e.Kasse;
  return basis * e.FFAProzent;
}

TnoxSatz KinoMwStSatz(const QDate& terminVon)
{
  const bool gesenkt = terminVon >= QDate(2020, 7, 1) && terminVon <= QDate(2020, 12, 31);
  return TnoxSatz::FromMillionths(gesenkt ? 50000 : 70000);
}

TnoxBetrag MwStEnthaltenVorschlag(const TnoxBetrag& kasse, const TnoxSatz& satz)
{
  // the VAT a gross holds: gross × rate / (1 + rate), rounded as the exact quotient; cents ×
  // millionths is exact in the decimal's 128 bits
  const TnoxDezimal zaehler{kasse.ToDezimal().Wert * satz.Millionths(), 8};
  const TnoxDezimal nenner{1000000 + satz.Millionths(), 6};
  return TnoxBetrag::FromDezimal(Quotient(zaehler, nenner, 2));
}
