// The enabling of the engagement actions from the current row: the rows of the rule in their order
// (an archived row first, the accounting export before the status), the settlement of a status-1
// row by its end date, the receipt rule and the mail addresses.

#include "engagements/EinsatzAktionenUnit.h"

#include <gtest/gtest.h>

namespace {

const QDate kHeute{2031, 3, 13};

// The states in the columns of the rule: Stornieren, Storno aufheben, Prolongation, Bearbeiten,
// Abrechnung, Verrechnung neu, Verrechnung bearbeiten, Zahlung neu, Zahlung bearbeiten, Z.E.
// bearbeiten, Ausgleich, Ausbuchen, Z.E. Ausgleich, as a string of 0 and 1.
QString Spalten(const TEinsatzAktionenZustand& z)
{
  QString s;
  for (bool b : {z.Stornieren, z.StornoAufheben, z.Prolongation, z.Bearbeiten, z.Abrechnung, z.VerrechnungNeu,
                 z.VerrechnungBearbeiten, z.ZahlungNeu, z.ZahlungBearbeiten, z.ZEbearbeiten, z.Ausgleich, z.Ausbuchen,
                 z.ZEKomplett})
    s += b ? QLatin1Char('1') : QLatin1Char('0');
  return s;
}

struct TFall
{
  const char* Name;
  TEinsatzZeile Zeile;
  TEinsatzListenZahlen Zahlen;
  const char* Erwartet;
  const char* Caption;
};

TEinsatzZeile Zeile(int status, bool liz = false, int fibu = 0, int archiv = 0)
{
  TEinsatzZeile z;
  z.EinsatzID = 10;
  z.TBStatusNeu = status;
  z.LizBearbeiten = liz;
  z.Fibuexportiert = fibu;
  z.Archiv = archiv;
  z.TerminBis = kHeute;
  return z;
}

TEinsatzZeile Mit(TEinsatzZeile z, const std::function<void(TEinsatzZeile&)>& aendern)
{
  aendern(z);
  return z;
}

// A surcharge, two payments without receipt, an open rest.
TEinsatzListenZahlen Listen(int verrechnungen = 1, int zahlungen = 2, int zahlungseingang = 0)
{
  TEinsatzListenZahlen l;
  l.Verrechnungen = verrechnungen;
  l.Zahlungen = zahlungen;
  l.ZahlungseingangID = zahlungseingang;
  return l;
}

TEST(EinsatzAktionenZustand, FollowsTheRowStateInTheOrderOfTheRule)
{
  const auto offen = [](TEinsatzZeile& z) { z.Restbetrag = TnoxBetrag::FromCents(1); };
  const auto abgeschlossen = [](TEinsatzZeile& z) { z.Abgeschlossen = true; };
  const auto rechnung = [](TEinsatzZeile& z) { z.ReStatus = 1; };
  const TFall faelle[] = {
      // an archived row disables all, whatever its status or export
      {"archived LIZ", Zeile(8, true, 1, 1), Listen(), "0000000000000", "Bearbeiten"},
      {"archived TB", Zeile(1, false, 0, 1), Listen(), "0000000000000", "Bearbeiten"},
      // the export decides before the status: payments stay, write-off goes
      {"exported, licence editing", Zeile(4, true, 1), Listen(), "1011111111101", "Bearbeiten"},
      {"exported, licence editing, no surcharge", Zeile(4, true, 1), Listen(0), "1011110111101", "Bearbeiten"},
      {"exported without licence editing", Zeile(4, false, 1), Listen(), "0010100111101", "Bearbeiten"},
      {"exported and cancelled", Zeile(0, false, 1), Listen(), "0010100111101", "Bearbeiten"},
      {"exported and closed", Mit(Zeile(4, true, 1), abgeschlossen), Listen(), "1001111111101", "Bearbeiten"},
      {"cancelled", Zeile(0), Listen(), "0100000000000", "Neu eingeben"},
      // status 1 is settled once it has ended; status 3 at any time
      {"TB ending today", Zeile(1), Listen(), "1011111110110", "Neu eingeben"},
      {"TB ending tomorrow", Mit(Zeile(1), [](TEinsatzZeile& z) { z.TerminBis = kHeute.addDays(1); }), Listen(),
       "1011011110110", "Neu eingeben"},
      {"settlement missing, ending tomorrow", Mit(Zeile(3), [](TEinsatzZeile& z) { z.TerminBis = kHeute.addDays(1); }),
       Listen(), "1011111110110", "Neu eingeben"},
      {"TB with an open rest", Mit(Zeile(1), offen), Listen(), "1011111110111", "Neu eingeben"},
      {"TB closed", Mit(Zeile(1), abgeschlossen), Listen(), "1001111110110", "Neu eingeben"},
      {"TB without surcharges and payments", Zeile(1), Listen(0, 0), "1011110100110", "Neu eingeben"},
      // the receipt rule: a payment that came with a receipt is edited there
      {"TB, payment from a receipt", Zeile(1), Listen(1, 2, 77), "1011111101110", "Neu eingeben"},
      {"LIZ with licence editing", Zeile(8, true), Listen(0), "1111111110110", "Bearbeiten"},
      {"LIZ with licence editing, invoiced", Mit(Zeile(8, true), rechnung), Listen(0), "0111111110110", "Bearbeiten"},
      {"LIZ with licence editing and an open rest", Mit(Zeile(8, true), offen), Listen(0), "1111111110110",
       "Bearbeiten"},
      {"LIZ without licence editing", Zeile(8, false), Listen(), "0010000110110", "Bearbeiten"},
      {"LIZ without licence editing, receipt", Zeile(8, false), Listen(1, 1, 5), "0010000101110", "Bearbeiten"},
      {"settled", Zeile(4), Listen(), "1011111110110", "Bearbeiten"},
      {"settled, invoiced", Mit(Zeile(4), rechnung), Listen(0, 0), "0011110100110", "Bearbeiten"},
      {"paid with an open rest", Mit(Zeile(6), offen), Listen(), "1011111110111", "Bearbeiten"},
      {"flat price", Zeile(2), Listen(), "1011111110110", "Bearbeiten"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const TEinsatzAktionenZustand z = EinsatzAktionenZustand(fall.Zeile, fall.Zahlen, kHeute);
    EXPECT_EQ(Spalten(z), QString::fromLatin1(fall.Erwartet));
    EXPECT_EQ(z.AbrechnungCaption, QString::fromUtf8(fall.Caption));
  }
}

TEST(EinsatzAktionenZustand, MailsNeedANonBlankAddress)
{
  TEinsatzListenZahlen l;
  l.BetreiberMail = QStringLiteral("kasse@kino.example");
  l.TheaterMail = QStringLiteral("   ");
  const TEinsatzAktionenZustand z = EinsatzAktionenZustand(Zeile(0, false, 0, 1), l, kHeute);
  EXPECT_TRUE(z.MailBetreiber);
  EXPECT_FALSE(z.MailTheater);
  EXPECT_FALSE(z.MailDispo);
}

} // namespace
