// The calculated fields of the engagement list.

#include "engagements/EinsatzListeUnit.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace {

// Hour and minute default to midnight, so cases that care only about the day can leave them out.
QDateTime Moment(int y, int m, int d, int h = 0, int min = 0)
{
  return QDateTime(QDate(y, m, d), QTime(h, min));
}

TEST(EinsatzListe, TerminanzeigeLangShowsTheEndOnlyWhenItDiffers)
{
  // Equal start and end collapse to one date; an end six days later adds the second date with its
  // own weekday.
  EXPECT_EQ(TerminanzeigeLang(Moment(2024, 5, 2), Moment(2024, 5, 2)), QStringLiteral("Do 02.05.2024"));
  EXPECT_EQ(TerminanzeigeLang(Moment(2024, 5, 2), Moment(2024, 5, 8)), QStringLiteral("Do 02.05.2024 - Mi 08.05.2024"));
}

TEST(EinsatzListe, DatumAnzeigeByStatus)
{
  const QDateTime erstellt = Moment(2024, 4, 1, 9, 30);
  const QDateTime storno = Moment(2024, 4, 3);
  const QDateTime lizenz = Moment(2024, 4, 5, 14, 7);
  const QDateTime geaendert = Moment(2024, 4, 2);
  // Each row passes the same cancellation and licence moments, so the status has to choose which
  // one follows the creation date: 0 takes the cancellation, 8 the licence with its time, 1 the
  // last edit. In the last row the edit moment equals the creation, and the second date drops out.
  // The creation's 09:30 is not shown in any row.
  struct TFall
  {
    int Status;
    QDateTime Bearbeitet;
    const char* Text;
  } faelle[] = {
      {0, geaendert, "Mo 01.04.2024 / Mi 03.04.2024"},
      {8, geaendert, "Mo 01.04.2024 / Fr 05.04.2024 14:07"},
      {1, geaendert, "Mo 01.04.2024 / Di 02.04.2024"},
      {4, erstellt, "Mo 01.04.2024"},
  };
  for (const TFall& fall : faelle)
    EXPECT_EQ(DatumAnzeige(fall.Status, erstellt, storno, lizenz, fall.Bearbeitet), QString::fromUtf8(fall.Text))
        << "Status " << fall.Status;
}

TEST(EinsatzListe, InvoiceLineByItsState)
{
  EXPECT_EQ(ReAnzeigeText(1, QStringLiteral("815/24")), QStringLiteral("RN 815/24 - ungedruckt"));
  EXPECT_EQ(ReAnzeigeText(2, QStringLiteral("815/24")), QStringLiteral("RN 815/24 - gedruckt"));
  EXPECT_EQ(ReAnzeigeText(3, QStringLiteral("815/24")), QStringLiteral("RN 815/24 - Storno ungedruckt"));
  // State 0 gives an empty text even though an invoice number is passed.
  EXPECT_EQ(ReAnzeigeText(0, QStringLiteral("815/24")), QString());
}

TEST(EinsatzListe, FiguresInGermanFormat)
{
  EXPECT_EQ(EinsatzBetragText(TnoxBetrag::FromCents(123456789)), QStringLiteral("1.234.567,89"));
  EXPECT_EQ(EinsatzBetragText(TnoxBetrag::FromCents(0)), QStringLiteral("0,00"));
  EXPECT_EQ(EinsatzAnzahlText(12345), QStringLiteral("12.345"));
  // Rates are held in millionths and shown as percent: 500000 is 0.5 and reads 50,0, while 472500
  // needs its second decimal and reads 47,25.
  EXPECT_EQ(LMSatzText(TnoxSatz::FromMillionths(500000)), QStringLiteral("50,0"));
  EXPECT_EQ(LMSatzText(TnoxSatz::FromMillionths(472500)), QStringLiteral("47,25"));
  EXPECT_EQ(OrtTheaterHausAnzeige(QStringLiteral("Kiel"), QStringLiteral("Studio"), QStringLiteral("1")),
            QStringLiteral("Kiel / Studio / 1"));
}

// A row of large figures on lines from wide to narrow: the line never runs over, a narrower line
// draws its captions smaller before it shortens one, and shortens one only at the smallest size.
TEST(EinsatzListe, CaptionsGetSmallerBeforeTheyAreShortened)
{
  TEinsatzListenZeile zeile;
  zeile.LMSatz = TnoxSatz::FromMillionths(450000);
  zeile.LMGarantie = TnoxBetrag::FromCents(10000);
  zeile.Nebenkosten = TnoxBetrag::FromCents(4000);
  zeile.Kasse = TnoxBetrag::FromCents(1830000);
  zeile.Besucher = 1830;
  zeile.Filmmiete = TnoxBetrag::FromCents(744921);
  zeile.Rechnungsbetrag = TnoxBetrag::FromCents(893056);
  zeile.Zahlung = TnoxBetrag::FromCents(450000);
  zeile.Restbetrag = TnoxBetrag::FromCents(443056);
  zeile.Mindestspielzeit = 7;
  zeile.VorstellungenTag = 4;
  const QFont font = QApplication::font();
  // Starts at full size, so the first width is bound as well: no scale may exceed 1.0. Afterwards
  // it holds the scale of the next wider line, which is why the widths must run downwards.
  double vorher = 1.0;
  bool kleinerUndGanz = false;
  for (int breite = 1600; breite >= 500; breite -= 10) {
    SCOPED_TRACE(breite);
    const std::vector<TEinsatzZahl> zahlen = EinsatzZahlen(zeile, true, breite, font);
    int summe = 0;
    bool gekuerzt = false;
    for (const TEinsatzZahl& zahl : zahlen) {
      summe += zahl.Breite;
      gekuerzt = gekuerzt || zahl.Gekuerzt;
      // All figures of a line share one caption scale; this lets the first figure stand for the
      // whole line below.
      EXPECT_EQ(zahl.CaptionSkala, zahlen.front().CaptionSkala);
    }
    const double skala = zahlen.front().CaptionSkala;
    EXPECT_LE(summe, breite - 13);
    EXPECT_LE(skala, vorher);
    if (gekuerzt) {
      // The comparison is exact. A scale reached by taking 0.1 from 1.0 three times ends slightly
      // above 0.7 in floating point and would fail here.
      EXPECT_EQ(skala, 0.7);
    }
    // Captions that stayed at full size and whole would meet the checks above as long as the line
    // fits. This flag demands at least one width where they are clearly smaller and still
    // complete.
    kleinerUndGanz = kleinerUndGanz || (skala < 0.85 && !gekuerzt);
    vorher = skala;
  }
  EXPECT_TRUE(kleinerUndGanz);
}

// The captions' widths are measured once per font: a larger list font gives every caption more room,
// and the first font's widths stay as they were.
TEST(EinsatzListe, CaptionsAreMeasuredInTheListsFont)
{
  TEinsatzListenZeile zeile;
  zeile.Kasse = TnoxBetrag::FromCents(1830000);
  const QFont normal = QApplication::font();
  QFont gross = normal;
  // Doubling works for a font sized in points; pointSizeF() returns -1 for one sized in pixels.
  gross.setPointSizeF(normal.pointSizeF() * 2);
  const std::vector<TEinsatzZahl> vorher = EinsatzZahlen(zeile, false, 4000, normal);
  const std::vector<TEinsatzZahl> groesser = EinsatzZahlen(zeile, false, 4000, gross);
  // The first font is asked again after the larger one, so widths remembered without regard to the
  // font would show up as a difference.
  const std::vector<TEinsatzZahl> nachher = EinsatzZahlen(zeile, false, 4000, normal);
  // The loop indexes all three lists by the first one's size, so a mismatch has to stop the test
  // here.
  ASSERT_EQ(vorher.size(), groesser.size());
  ASSERT_EQ(vorher.size(), nachher.size());
  for (size_t i = 0; i < vorher.size(); ++i) {
    SCOPED_TRACE(vorher[i].Caption.toStdString());
    EXPECT_GT(groesser[i].CaptionBreite, vorher[i].CaptionBreite);
    EXPECT_EQ(nachher[i].CaptionBreite, vorher[i].CaptionBreite);
    EXPECT_FALSE(vorher[i].Gekuerzt);
  }
}

} // namespace
