#pragma once
// The film-rent computation of a settlement: from the takings, the country's deductions, the rental
// terms, the side costs and the surcharge and deduction items to the invoice amount, the remainder
// and the RZ and discount the dialog proposes. Exact in whole cents (rates in millionths); every
// intermediate value that the invoice shows is rounded to cents half away from zero where it
// arises, so the database's own computation (fnEinsatzBerechnen) gives the same cents.
//
// The settlement dialog runs it after every input; it is free of widgets so that the amounts can be
// checked against the database row by row.

#include "framework/util/noxBetrag.h"

class QDate;

// The inputs as the dialog holds them.
struct TAbrechnungEingabe
{
  // 0 or 1 Germany, 2 Austria, anything else another country; decides which deductions count.
  int VerleihlandID = 0;
  TnoxSatz Leihmiete; // rental rate, a fraction
  TnoxBetrag Garantie;
  int Besucher = 0;
  TnoxBetrag Kasse;
  // Germany
  TnoxBetrag MwStEnthalten;
  TnoxBetrag FFA;
  bool FFAausNetto = false;
  // Austria
  TnoxBetrag VgnSt;
  TnoxBetrag AKM;
  TnoxBetrag Investschilling;
  // other countries
  TnoxBetrag Theaterabgaben;
  TnoxBetrag Theaterzuschlag;
  // side costs
  TnoxBetrag SPIO;
  TnoxBetrag Reklame;
  TnoxBetrag Fracht;
  // the rate of the film rent's VAT key (MwSt.MwStSatz), a fraction
  TnoxSatz LMMwStSatz;
  // the stored surcharge and deduction items (signed gross sum), the new item typed in the dialog
  // and the gross items taken over from the cinema's statement
  TnoxBetrag Verrechnung;
  TnoxBetrag NeueVerrechnung;
  TnoxBetrag RZ;
  TnoxBetrag RZ2;
  TnoxBetrag IKZ;
  TnoxBetrag Zahlung;
  // RZ terms of the screen: a fixed amount (rate 0) or a cap, the rate, the basis (1 = cinema net)
  TnoxBetrag RZHaus;
  TnoxSatz RZProzentHaus;
  int RZBerechnungArt = 0;
  // discount already booked (stored positive), interest on arrears (stored negative), the operator's
  // discount rate (fraction)
  TnoxBetrag Skonto;
  TnoxBetrag Verzugszins;
  TnoxSatz Skontoprozent;
  // levy rate for the levy proposal
  TnoxSatz FFAProzent = TnoxSatz::FromMillionths(30000);
};

struct TAbrechnungErgebnis
{
  TnoxBetrag TheaterNetto;
  TnoxBetrag BasisFilmmiete;
  TnoxBetrag Filmmiete;
  TnoxBetrag Nebenkosten;
  TnoxBetrag Netto;
  TnoxBetrag MwSt;
  TnoxBetrag Brutto;
  // all surcharges and deductions; the invoice shows them with the sign reversed
  TnoxBetrag Verrechnung;
  TnoxBetrag Rechnungsbetrag;
  TnoxBetrag SkontoBerechnet;
  TnoxBetrag Restbetrag;
  TnoxBetrag RZBerechnet;
};

// Sets to zero the deductions the engagement's country does not use, as the dialog does before
// it computes (they are then neither shown nor saved).
void LaenderfremdeAbzuegeNullen(TAbrechnungEingabe& eingabe);

// The computation; the country's unused deductions are ignored as LaenderfremdeAbzuegeNullen
// would set them.
TAbrechnungErgebnis Berechnen(const TAbrechnungEingabe& eingabe);

// The signed gross amount of a surcharge or deduction typed in the dialog: a net amount gets the VAT
// of its rate (a fraction) and is rounded to cents; an item for the distributor ("Verleih") has
// its sign reversed, one for the cinema ("Theater") keeps it.
TnoxBetrag VerrechnungBrutto(const TnoxBetrag& betrag, bool istNetto, const TnoxSatz& mwStSatz, bool verleih);

// The dialog's proposals for the German deductions when the takings are confirmed.
// The levy: FFAProzent × the cinema net before the levy with "FFA aus Netto", else × the takings.
TnoxBetrag FFAVorschlag(const TAbrechnungEingabe& eingabe);
// The VAT rate of cinema tickets in the engagement's first week: 5 % from 1.7.2020 to 31.12.2020,
// 7 % otherwise.
TnoxSatz KinoMwStSatz(const QDate& terminVon);
// The VAT contained in the takings at that rate, takings × rate / (1 + rate), rounded to cents.
TnoxBetrag MwStEnthaltenVorschlag(const TnoxBetrag& kasse, const TnoxSatz& satz);
