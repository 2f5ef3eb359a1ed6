// The dispo book's drawing: image sizes, day lines, week bands, bars with their connectors, row
// colours and legends, fonts, the 5000-pixel cap, and what lies under a double-click.

#include "engagements/DispoBuchZeichnungUnit.h"
#include "engagements/EinsatzVokabularUnit.h"

#include <gtest/gtest.h>

namespace {

const QDate kStart(2026, 1, 1); // a Thursday

Einsatz Eintrag(int tbNr, int tbWoche, int fassung, int bezirk, int vonTag, int bisTag)
{
  Einsatz e;
  e.TBNr = tbNr;
  e.TBWoche = tbWoche;
  e.TBJahr = 2026;
  e.FassungID = fassung;
  e.FassungText = QStringLiteral("F%1").arg(fassung);
  e.BezirkID = bezirk;
  e.Bezirk = QStringLiteral("Bezirk %1").arg(bezirk);
  e.Ort = QStringLiteral("Hamburg");
  e.Theater = QStringLiteral("Hansa");
  e.TerminVon = kStart.addDays(vonTag);
  e.TerminBis = kStart.addDays(bisTag);
  return e;
}

TDispoZeichenParameter DreiWochen()
{
  TDispoZeichenParameter p;
  p.Tageoffset = kStart;
  p.WochenVorher = 1;
  p.WochenNachher = 1;
  p.AnzahlDispoTage = 21;
  return p;
}

int Spalten(const QImage& bild, int y, const QColor& farbe)
{
  int n = 0;
  for (int x = 0; x < bild.width(); ++x)
    n += bild.pixelColor(x, y) == farbe ? 1 : 0;
  return n;
}

TEST(DispoBuchZeichnung, ThreeWeeksAtWidthTwenty)
{
  const TDispoZeichnung z = DrawDispoBook({}, DreiWochen());
  EXPECT_EQ(z.Body.width(), 470);
  EXPECT_EQ(z.Header.width(), 470);
  EXPECT_EQ(z.Header.height(), 20);
  EXPECT_EQ(z.Body.height(), 20 + 25);
  // 22 day lines in the body, x = 24, 44, ... 444
  EXPECT_EQ(Spalten(z.Body, 10, QColor(0xC0, 0xC0, 0xC0)), 22);
  EXPECT_EQ(z.Body.pixelColor(24, 10), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(z.Body.pixelColor(444, 10), QColor(0xC0, 0xC0, 0xC0));
  // week bands: 0xE0FFFF (BGR) and white alternate from the first week on, the reference week
  // counted but painted 0xD0FFD0
  EXPECT_EQ(z.Body.pixelColor(30, 30), QColor(0xFF, 0xFF, 0xE0));
  EXPECT_EQ(z.Body.pixelColor(25 + 140 + 5, 30), QColor(0xD0, 0xFF, 0xD0));
  EXPECT_EQ(z.Body.pixelColor(25 + 280 + 5, 30), QColor(0xFF, 0xFF, 0xE0));
  TDispoZeichenParameter vier = DreiWochen();
  vier.WochenNachher = 2;
  vier.AnzahlDispoTage = 28;
  EXPECT_EQ(DrawDispoBook({}, vier).Body.pixelColor(25 + 420 + 5, 30), QColor(Qt::white));
  EXPECT_EQ(z.Header.pixelColor(25 + 140 + 100, 12), QColor(0xE0, 0xFF, 0xE0));
  // the black line under the header
  EXPECT_EQ(z.Header.pixelColor(100, 19), QColor(Qt::black));
}

TEST(DispoBuchZeichnung, FontFollowsCellHeight)
{
  const struct
  {
    int Hoehe;
    int Punkte;
  } faelle[] = {{20, 8}, {8, 6}, {40, 12}, {24, 8}, {25, 9}};
  for (const auto& f : faelle)
    EXPECT_EQ(DispoSchriftgroesse(f.Hoehe), f.Punkte) << f.Hoehe;
  TDispoZeichenParameter p = DreiWochen();
  p.Zellhoehe = 8;
  EXPECT_EQ(DrawDispoBook({{Eintrag(1, 1, 1, 1, 0, 6)}}, p).Schriftgroesse, 6);
}

TEST(DispoBuchZeichnung, HeightCapLowersCellHeight)
{
  QList<TDispoZeile> dll;
  for (int i = 0; i < 300; ++i)
    dll.append({Eintrag(i + 1, 1, 1, 1, 0, 6)});
  TDispoZeichenParameter p = DreiWochen();
  TDispoZeichnung z = DrawDispoBook(dll, p);
  EXPECT_TRUE(z.ZellhoeheVerringert);
  EXPECT_EQ(z.Zellhoehe, (5000 - 20 - 25) / 300);
  EXPECT_EQ(z.Body.height(), 300 * z.Zellhoehe + 45);
  EXPECT_LE(z.Body.height(), 5000);
  dll.resize(200); // 200 x 20 + 45 stays below the cap
  z = DrawDispoBook(dll, p);
  EXPECT_FALSE(z.ZellhoeheVerringert);
  EXPECT_EQ(z.Zellhoehe, 20);
}

TEST(DispoBuchZeichnung, BarsConnectorsAndRowColours)
{
  TDispoZeichenParameter p = DreiWochen();
  // row 0: a booking of weeks 1 and 3 (week 2 missing); row 1: version 0 of district 2;
  // row 2: version 17
  const QList<TDispoZeile> dll{{Eintrag(1, 1, 1, 1, 0, 6), Eintrag(1, 2, 1, 1, 14, 20)},
                               {Eintrag(2, 1, 0, 2, 0, 6)},
                               {Eintrag(3, 1, 17, 1, 7, 13)}};
  const TDispoZeichnung z = DrawDispoBook(dll, p);
  const int y0 = 20 + 18; // low in row 0, below the text
  EXPECT_EQ(z.Body.pixelColor(25 + 20 * 3, y0), FassungFarbe(1));
  EXPECT_EQ(z.Body.pixelColor(25 + 20 * 10, y0), QColor(0xC0, 0xC0, 0xC0)); // connector
  EXPECT_EQ(z.Body.pixelColor(25 + 20 * 17, y0), FassungFarbe(1));
  EXPECT_EQ(z.Body.pixelColor(25 + 20 * 3, 40 + 18), QColor(0x00, 0x80, 0x00)); // district 2: 0x008000
  EXPECT_EQ(z.Body.pixelColor(25 + 20 * 10, 60 + 18), FassungFarbe(1));         // version 17 -> index 1
  // the bar leaves two pixels above it and ends before the row's last pixel
  EXPECT_NE(z.Body.pixelColor(25 + 20 * 3, 20 + 1), FassungFarbe(1));
  // legends: versions by text without duplicates, district 2 with its colour
  ASSERT_EQ(z.Fassungen.size(), 2);
  EXPECT_EQ(z.Fassungen[0].Text, QStringLiteral("F1"));
  EXPECT_EQ(z.Fassungen[1].Text, QStringLiteral("F17"));
  ASSERT_EQ(z.Bezirke.size(), 1);
  EXPECT_EQ(z.Bezirke[0].Farbe, QColor(0x00, 0x80, 0x00));
}

TEST(DispoBuchZeichnung, ColoursAreGivenAsBgr)
{
  EXPECT_EQ(DispoFarbe(0x3373B8), QColor(0xB8, 0x73, 0x33));
  EXPECT_EQ(DispoBezirkFarbe(7), QColor(0x00, 0x00, 0xFF));
  EXPECT_EQ(DispoBezirkFarbe(9), QColor(0x80, 0x00, 0x00));
}

TEST(DispoBuchZeichnung, EntryUnderAPosition)
{
  const TDispoZeichenParameter p = DreiWochen();
  const QList<TDispoZeile> dll{{Eintrag(1, 1, 1, 1, 0, 6), Eintrag(1, 2, 1, 1, 14, 20)}};
  int zeile = -1;
  const Einsatz* e = DispoEinsatzAn(dll, p, 25 + 20 * 16 + 3, 25, &zeile);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->TBWoche, 2);
  EXPECT_EQ(zeile, 0);
  EXPECT_EQ(DispoEinsatzAn(dll, p, 25 + 20 * 10, 25), nullptr);         // between the bars
  EXPECT_EQ(DispoEinsatzAn(dll, p, 25 + 20 * 3, 20 + 20 + 5), nullptr); // below the last row
}

} // namespace
