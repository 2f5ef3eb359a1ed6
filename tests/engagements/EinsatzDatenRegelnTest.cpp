// The field rules of the engagement dialog without widgets: the start-date list, the end of a typed
// start, the printed state and what it locks, the automatic-prolongation notice, customer 7's charges.

#include "engagements/EinsatzDatenRegeln.h"
#include "framework/forms/noxDatenBasisForm.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"

#include <gtest/gtest.h>

namespace einsatz_daten_regeln_test {

// The rules are named unqualified throughout; the directive inside a namespace of this file's own
// keeps them from the files compiled after it in one unity batch.
using namespace EinsatzDaten;

// TerminVonListe gets the beginning of the play week containing the given day, not the day itself.
// The Monday, 8 December 2025, lies in the week that began on Thursday the 4th, so the preselected
// entry is the Thursday after that beginning.
TEST(EinsatzDatenRegeln, StartListOpenedOnAMondayPreselectsTheNextPlayWeek)
{
  const QDate montag(2025, 12, 8);
  const QDate beginn = Spielwochenbeginn(1, montag.startOfDay()).date();
  ASSERT_EQ(beginn, QDate(2025, 12, 4));
  const QList<QDate> liste = TerminVonListe(beginn);
  // Fatal on purpose: the checks below index into the list, which must have its full length first.
  ASSERT_EQ(liste.size(), TerminVonAnzahl);
  // Four weeks before the running play week, so a start that has already passed can still be
  // picked.
  EXPECT_EQ(liste.first(), QDate(2025, 11, 6));
  EXPECT_EQ(liste[ThisThursdayIndex], QDate(2025, 12, 11)); // three days after the Monday
  // 168 days, or 24 weekly steps, after the first entry; together with the step check below this
  // fixes the list at 25 dates.
  EXPECT_EQ(liste.last(), QDate(2026, 4, 23));
  for (qsizetype i = 1; i < liste.size(); ++i)
    EXPECT_EQ(liste[i - 1].daysTo(liste[i]), 7);
}

TEST(EinsatzDatenRegeln, TypedStartGivesTheEndBeforeTheNextPlayWeek)
{
  // A fixed "today" late in the year shows that the year is taken from it unchanged: 1 May is long
  // past, yet it is not moved on to 2027.
  const QDate heute(2026, 12, 12);
  const QDate start = GetippterTermin(QStringLiteral("1.5."), heute);
  EXPECT_EQ(start, QDate(2026, 5, 1));
  // Commas count as dots between day and month.
  EXPECT_EQ(GetippterTermin(QStringLiteral("1,5,"), heute), QDate(2026, 5, 1));
  // An impossible day gives an invalid date and does not roll over into March.
  EXPECT_FALSE(GetippterTermin(QStringLiteral("31.2."), heute).isValid());
  struct
  {
    // Days by which the play week's first day is moved from Thursday: -1 is Wednesday, 1 is
    // Friday. The end is the day before the next such first day, so one Friday start ends on the
    // 5th, 6th or 7th of May.
    int Offset;
    QDate Start, Ende;
  } const cases[] = {
      {0, start, QDate(2026, 5, 6)},              // Friday → the Wednesday after
      {0, QDate(2026, 5, 6), QDate(2026, 5, 6)},  // a Wednesday is its own end
      {0, QDate(2026, 5, 7), QDate(2026, 5, 13)}, // a Thursday runs a whole week
      {-1, start, QDate(2026, 5, 5)},             // play weeks from Wednesday end on Tuesday
      {1, start, QDate(2026, 5, 7)},              // from Friday: Thursday
  };
  for (const auto& c : cases)
    EXPECT_EQ(EndeZumStart(c.Start, c.Offset), c.Ende) << c.Offset << " " << c.Start.toString().toStdString();
}

TEST(EinsatzDatenRegeln, PrintedStateFromJobsAndInvoiceState)
{
  struct
  {
    const char* Name;
    int ReStatus;
    // The rate as a fraction in millionths: 500000 is 0.5, that is 50 %. Zero means a flat price.
    qint64 LMSatzMillionstel;
    // Newest job first, each with its kind and whether it has been printed. The first entry
    // decides, except that kind 3 is passed over: {3, false}, {0, true} still counts as printed
    // because of the second entry, while a waiting job of kind 1 in front of the same entry does
    // not.
    QList<TDruckJob> Jobs;
    // Festpreis here is the expected FestpreisGedruckt; the flat price itself has no column and is
    // derived from the rate below.
    bool Gedruckt, Rechnung, Festpreis;
  } const cases[] = {
      {"keine Jobs", 0, 500000, {}, false, false, false},
      {"Bestätigung gedruckt", 0, 500000, {{0, true}}, true, false, false},
      {"neueste wartet", 0, 500000, {{1, false}, {0, true}}, false, false, false},
      {"Storno zuletzt", 0, 500000, {{4, true}, {0, true}}, false, false, false},
      {"Terminänderung zählt nicht", 0, 500000, {{3, false}, {0, true}}, true, false, false},
      {"Festpreis gedruckt", 0, 0, {{6, true}}, true, false, true},
      {"Rechnung", 2, 500000, {}, true, true, false},
  };
  for (const auto& c : cases) {
    const TDruckZustand z = DruckZustand(c.ReStatus, TnoxSatz::FromMillionths(c.LMSatzMillionstel), c.Jobs);
    EXPECT_EQ(z.Gedruckt, c.Gedruckt) << c.Name;
    EXPECT_EQ(z.RechnungGedruckt, c.Rechnung) << c.Name;
    EXPECT_EQ(z.FestpreisGedruckt, c.Festpreis) << c.Name;
    // Depends on the rate alone, whatever the jobs or the invoice state say.
    EXPECT_EQ(z.Festpreis, c.LMSatzMillionstel == 0) << c.Name;
  }
}

// TBStatusNeu × printed × flat price → what an edit leaves enabled.
TEST(EinsatzDatenRegeln, LockingMatrix)
{
  constexpr unsigned betraege = spGarantie | spLMSatz | spMwSt | spSPIO | spReklame | spFracht;
  constexpr unsigned termine = spTerminVon | spTerminBis;
  // Four bools in a row that the compiler cannot tell apart: keep the order printed, invoice
  // printed, flat price, flat-price invoice printed.
  const auto zustand = [](bool gedruckt, bool rechnung, bool festpreis, bool festpreisGedruckt) {
    TDruckZustand z;
    z.Gedruckt = gedruckt;
    z.RechnungGedruckt = rechnung;
    z.Festpreis = festpreis;
    z.FestpreisGedruckt = festpreisGedruckt;
    return z;
  };
  struct
  {
    const char* Name;
    TDruckZustand Druck;
    int TBStatusNeu;
    // Compared as a whole mask, so a field locked too many fails just like one missing. With
    // status 2, a printed percentage engagement locks its amounts, but a flat price with only its
    // confirmation printed does not; once its invoice is printed, the guarantee alone stays open
    // among the amounts.
    unsigned Gesperrt;
    bool Label;
    // Follows the locks in these rows: Abbrechen when nothing is locked, Theater while that field
    // is still free, Haus once it is locked.
    TSperrFokus Fokus;
  } const cases[] = {
      {"nicht gedruckt", zustand(false, false, false, false), 1, 0, false, TSperrFokus::Abbrechen},
      {"gedruckt, offen", zustand(true, false, false, false), 1, spFilm | spOrt, false, TSperrFokus::Theater},
      {"abgerechnet, nicht gedruckt", zustand(false, false, false, false), 4, spFilm | spTheater | termine | betraege,
       false, TSperrFokus::Haus},
      {"gedruckt und abgerechnet", zustand(true, false, false, false), 4,
       spFilm | spOrt | spTheater | termine | betraege, false, TSperrFokus::Haus},
      {"Rechnung gedruckt", zustand(true, true, false, false), 4, spFilm | spOrt | spTheater | betraege, true,
       TSperrFokus::Haus},
      {"Festpreisrechnung gedruckt", zustand(true, false, true, true), 2,
       spFilm | spOrt | spTheater | termine | (betraege & ~spGarantie), true, TSperrFokus::Haus},
      {"Festpreis, Bestätigung gedruckt", zustand(true, false, true, false), 2, spFilm | spOrt, false,
       TSperrFokus::Theater},
      {"gedruckt, Status 2", zustand(true, false, false, false), 2, spFilm | spOrt | spTheater | betraege, true,
       TSperrFokus::Haus},
  };
  for (const auto& c : cases) {
    const TSperre sperre = SperreBearbeitung(c.Druck, c.TBStatusNeu);
    EXPECT_EQ(sperre.Gesperrt, c.Gesperrt) << c.Name;
    EXPECT_EQ(sperre.GedrucktLabel, c.Label) << c.Name;
    EXPECT_EQ(sperre.Fokus, c.Fokus) << c.Name;
  }
}

// The notice gets the start before the end, so a seven-day run announces its weeks.
TEST(EinsatzDatenRegeln, AutomaticProlongationNotice)
{
  const QDate von(2031, 3, 6);
  struct
  {
    // 21 days are three weeks. A new engagement or a clone already covers the first, leaving 2; a
    // prolongation counts the week being entered, so week 2 gives 3 - 2 + 1 = 2 and week 3 gives
    // 1. Twenty days are no whole number of weeks and give no notice.
    int Modus, TBWoche, Tage;
    QDate Bis;
    const char* Text;
  } const cases[] = {
      {bmNeuaufnahme, 1, 21, von.addDays(6), "Einsatz wird automatisch 2 Wochen prolongiert"},
      {bmKlonung, 1, 14, von.addDays(6), "Einsatz wird automatisch 1 Woche prolongiert"},
      {bmProlongation, 2, 21, von.addDays(6), "Einsatz wird automatisch 2 Wochen prolongiert"},
      {bmProlongation, 3, 21, von.addDays(6), "Einsatz wird 1 Woche prolongiert"},
      {bmNeuaufnahme, 1, 20, von.addDays(6), ""},
      {bmNeuaufnahme, 1, 21, von.addDays(5), ""},
      {bmBearbeitung, 1, 21, von.addDays(6), ""},
  };
  // The mode goes into both calls: it affects the count and also the wording, since a single
  // prolonged week is announced without "automatisch" but a single week after a clone keeps it.
  for (const auto& c : cases)
    EXPECT_EQ(AutoProlongationHinweis(AutoProlongationAnzahl(c.Modus, c.TBWoche, c.Tage, von, c.Bis), c.Modus),
              QString::fromUtf8(c.Text))
        << c.Modus << " " << c.Tage;
}

TEST(EinsatzDatenRegeln, Customer7ChargesByMinimumPlayingTime)
{
  struct
  {
    const char* Tage;
    int Modus;
    // An empty value means no charge is supplied, which differs from a charge of 0: "0" days gives
    // 0 cents for Reklame, "x" gives nothing for either. The amount steps up from 5.00 to 7.50
    // between 7 and 8 days.
    std::optional<qint64> ReklameCent, SpioCent;
  } const cases[] = {
      {"0", bmNeuaufnahme, 0, 75},
      {"7", bmNeuaufnahme, 500, 75},
      {"8", bmKlonung, 750, 75},
      {"14", bmBearbeitung, std::nullopt, 75},
      {"x", bmNeuaufnahme, std::nullopt, std::nullopt},
  };
  // Keeps an empty amount empty, so it can be compared with the expected column without reading a
  // value that is not there.
  const auto cent = [](const std::optional<TnoxBetrag>& betrag) {
    return betrag ? std::optional<qint64>(betrag->Cents()) : std::nullopt;
  };
  for (const auto& c : cases) {
    const TAbgaben a = Kunde7Abgaben(QString::fromLatin1(c.Tage), c.Modus);
    EXPECT_EQ(cent(a.Reklame), c.ReklameCent) << c.Tage;
    EXPECT_EQ(cent(a.Spio), c.SpioCent) << c.Tage;
  }
}

TEST(EinsatzDatenRegeln, GermanNumbers)
{
  // A refused entry becomes "keine", so it shows up as a readable mismatch instead of reading an
  // empty optional.
  const auto text = [](const char* zahl) {
    const std::optional<TnoxDezimal> wert = DeutscheZahl(QString::fromUtf8(zahl));
    return wert ? wert->ToText() : QStringLiteral("keine");
  };
  EXPECT_EQ(text("100,5"), QStringLiteral("100.5"));
  EXPECT_EQ(text(" 1.234,56 "), QStringLiteral("1234.56"));
  EXPECT_EQ(text("0"), QStringLiteral("0"));
  EXPECT_EQ(text("-0,005"), QStringLiteral("-0.005"));
  // digits a double does not hold: read as typed
  EXPECT_EQ(text("12.345.678.901.234,565"), QStringLiteral("12345678901234.565"));
  // Words and a null string are refused, not read as 0, which is a valid entry of its own.
  EXPECT_FALSE(DeutscheZahl(QStringLiteral("zehn")).has_value());
  EXPECT_FALSE(DeutscheZahl(QString()).has_value());
  const auto zahl = [](const char* wert) { return TnoxDezimal::FromText(QString::fromLatin1(wert)); };
  // In this pattern the first decimal is always shown and the second only when needed; "0.00"
  // below always shows both.
  EXPECT_EQ(ZahlText(zahl("45"), QStringLiteral("0.0#")), QStringLiteral("45,0"));
  EXPECT_EQ(ZahlText(zahl("42.5"), QStringLiteral("0.0#")), QStringLiteral("42,5"));
  EXPECT_EQ(ZahlText(zahl("42.75"), QStringLiteral("0.0#")), QStringLiteral("42,75"));
  EXPECT_EQ(ZahlText(zahl("0.75"), QStringLiteral("0.00")), QStringLiteral("0,75"));
  EXPECT_EQ(ZahlText(zahl("1234.5"), QStringLiteral("0.00")), QStringLiteral("1.234,50"));
  // a half at the last place shown rounds away from zero, also where a double lies below it
  EXPECT_EQ(ZahlText(zahl("1.005"), QStringLiteral("0.00")), QStringLiteral("1,01"));
  EXPECT_EQ(ZahlText(zahl("-1.005"), QStringLiteral("0.00")), QStringLiteral("-1,01"));
  // Rounded once from the exact digits: going through 12.35 first would end at 12,4.
  EXPECT_EQ(ZahlText(zahl("12.345"), QStringLiteral("0.0")), QStringLiteral("12,3"));
}

} // namespace einsatz_daten_regeln_test
