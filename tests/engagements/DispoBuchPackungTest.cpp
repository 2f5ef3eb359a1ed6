// The dispo book's copy rows: district groups, booking rows, the three packing passes and the sort,
// over plain entries; the week counts around the key window's reference week; the defaults file.

#include "engagements/DispoBuchUnit.h"

#include <gtest/gtest.h>

#include <QtCore/QTemporaryDir>

namespace {

// Thursday, the first day of a play week of the home country.
const QDate kWoche1(2026, 1, 1);

struct TE
{
  int TBNr;
  int TBWoche;
  int FassungID;
  int BezirkID;
  int OrtID;
  int TheaterID;
  int VonTag; // days after kWoche1
  int BisTag;
};

Einsatz Mache(const TE& t)
{
  Einsatz e;
  e.EinsatzID = t.TBNr * 10 + t.TBWoche;
  e.TBNr = t.TBNr;
  e.TBWoche = t.TBWoche;
  e.TBJahr = 2026;
  e.FassungID = t.FassungID;
  e.BezirkID = t.BezirkID;
  e.OrtID = t.OrtID;
  e.Ort = QStringLiteral("Ort %1").arg(t.OrtID);
  e.TheaterID = t.TheaterID;
  e.Theater = QStringLiteral("Theater %1").arg(t.TheaterID);
  e.TerminVon = kWoche1.addDays(t.VonTag);
  e.TerminBis = kWoche1.addDays(t.BisTag);
  e.KopieNummer = 7; // the stored number is never used
  return e;
}

// A booking of whole play weeks `von` to `bis` (1-based) in one cinema.
QList<Einsatz> Buchung(int tbNr, int fassung, int bezirk, int ort, int theater, int von, int bis)
{
  QList<Einsatz> el;
  for (int w = von; w <= bis; ++w)
    el.append(Mache({tbNr, w - von + 1, fassung, bezirk, ort, theater, 7 * (w - 1), 7 * (w - 1) + 6}));
  return el;
}

// The rows as lists of "TBNr/TBWoche".
QList<QStringList> Bild(const TDispoPackung& p)
{
  QList<QStringList> rows;
  for (const TDispoZeile& z : p.DLL) {
    QStringList row;
    for (const Einsatz& e : z)
      row << QStringLiteral("%1/%2").arg(e.TBNr).arg(e.TBWoche);
    rows << row;
  }
  return rows;
}

struct TPackFall
{
  const char* Name;
  QList<Einsatz> Eintraege;
  QList<QStringList> Zeilen;
};

class TDispoPackungFall : public ::testing::TestWithParam<TPackFall>
{};

TEST_P(TDispoPackungFall, PacksIntoTheExpectedCopyRows)
{
  const TPackFall& fall = GetParam();
  const TDispoPackung p = DispoBuchPacken(fall.Eintraege);
  EXPECT_EQ(Bild(p), fall.Zeilen) << fall.Name;
  for (const TDispoZeile& z : p.DLL)
    for (const Einsatz& e : z)
      EXPECT_EQ(e.KopieNummer, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Faelle, TDispoPackungFall,
    ::testing::Values(
        // weeks 1-2 and 4-5 of one version in one cinema travel on one print; another version in
        // that cinema needs its own
        TPackFall{"Wochen 1-2 und 4-5",
                  Buchung(1, 1, 1, 1, 1, 1, 2) + Buchung(2, 1, 1, 1, 1, 4, 5),
                  {{"1/1", "1/2", "2/1", "2/2"}}},
        TPackFall{"andere Fassung",
                  Buchung(1, 1, 1, 1, 1, 1, 2) + Buchung(2, 1, 1, 1, 1, 4, 5) + Buchung(3, 2, 1, 1, 1, 3, 3),
                  {{"1/1", "1/2", "2/1", "2/2"}, {"3/1"}}},
        // same town: ends on a Wednesday, the next starts that Wednesday -> one print
        TPackFall{"Termine berühren sich",
                  {Mache({1, 1, 1, 1, 1, 1, 0, 6}), Mache({2, 1, 1, 1, 1, 2, 6, 12})},
                  {{"1/1", "2/1"}}},
        // ... starts the day before -> two prints
        TPackFall{"Termine überlappen",
                  {Mache({1, 1, 1, 1, 1, 1, 0, 6}), Mache({2, 1, 1, 1, 1, 2, 5, 12})},
                  {{"1/1"}, {"2/1"}}},
        // the same first day never shares a print, not even for a one-day show
        TPackFall{
            "gleicher Beginn", {Mache({1, 1, 1, 1, 1, 1, 0, 0}), Mache({2, 1, 1, 1, 1, 2, 0, 0})}, {{"1/1"}, {"2/1"}}},
        // the print moves to another town of the district in the third pass only
        TPackFall{"Bezirk im dritten Durchgang",
                  Buchung(1, 1, 1, 1, 1, 1, 2) + Buchung(2, 1, 1, 2, 2, 3, 4),
                  {{"1/1", "1/2", "2/1", "2/2"}}},
        // never across districts
        TPackFall{"anderer Bezirk",
                  Buchung(1, 1, 1, 1, 1, 1, 2) + Buchung(2, 1, 2, 2, 2, 3, 4),
                  {{"1/1", "1/2"}, {"2/1", "2/2"}}},
        // a booking that changes into another district's cinema is cut at the district
        TPackFall{"Theaterwechsel über Bezirke",
                  Buchung(1, 1, 1, 1, 1, 1, 2) + QList<Einsatz>{Mache({1, 3, 1, 2, 2, 2, 14, 20})},
                  {{"1/1", "1/2"}, {"1/3"}}},
        // the same cinema is preferred over the town: 3 joins 1 (same cinema), 2 stays alone
        TPackFall{"Theater vor Ort",
                  Buchung(1, 1, 1, 1, 1, 1, 1) + Buchung(2, 1, 1, 1, 2, 2, 2) + Buchung(3, 1, 1, 1, 1, 2, 2),
                  {{"1/1", "3/1"}, {"2/1"}}}),
    [](const ::testing::TestParamInfo<TPackFall>& fall) { return std::to_string(fall.index); });

TEST(DispoBuchPackung, GroupsByDistrictAndSortsRows)
{
  // district 0 leads a group that takes everyone after it; rows sort by district, then version
  QList<Einsatz> el = Buchung(5, 2, 3, 3, 3, 1, 1) + Buchung(6, 1, 3, 4, 4, 1, 1) + Buchung(7, 1, 1, 1, 1, 1, 1);
  TDispoPackung p = DispoBuchPacken(el);
  ASSERT_EQ(p.ELL.size(), 2);
  EXPECT_EQ(p.ELL[0].size(), 2);
  EXPECT_EQ(Bild(p), (QList<QStringList>{{"7/1"}, {"6/1"}, {"5/1"}}));

  QList<Einsatz> mitNull = Buchung(8, 1, 0, 9, 9, 1, 1) + Buchung(9, 2, 4, 4, 4, 1, 1);
  p = DispoBuchPacken(mitNull);
  ASSERT_EQ(p.ELL.size(), 1);
  EXPECT_EQ(p.ELL[0].size(), 2);
  EXPECT_EQ(p.ErsterTerminVon, kWoche1);
  EXPECT_EQ(p.LetzterTerminBis, kWoche1.addDays(6));
}

TEST(DispoBuchPackung, EqualDistrictAndBookingSortByWeek)
{
  // two rows of one booking (weeks 2 and 1 of it in different versions cannot share a print)
  QList<Einsatz> el{Mache({4, 2, 2, 1, 1, 1, 7, 13}), Mache({3, 1, 1, 1, 1, 1, 0, 6}), Mache({4, 1, 1, 1, 1, 1, 0, 6})};
  EXPECT_EQ(Bild(DispoBuchPacken(el)), (QList<QStringList>{{"3/1"}, {"4/1"}, {"4/2"}}));
}

TEST(DispoBuchPackung, ReferenceWeekOfTheKeyWindow)
{
  // a booking of weeks 1-6 shown around week 3: two weeks before it, three after
  const TDispoWochen w = DispoWochenUmReferenz(kWoche1, kWoche1.addDays(41), kWoche1.addDays(14));
  EXPECT_EQ(w.WochenVorher, 2);
  EXPECT_EQ(w.WochenNachher, 3);
  EXPECT_EQ(w.Tageoffset, kWoche1);
  // a first day in mid-week counts from the start of its play week
  const TDispoWochen mitte = DispoWochenUmReferenz(kWoche1.addDays(3), kWoche1.addDays(17), kWoche1.addDays(7));
  EXPECT_EQ(mitte.WochenVorher, 1);
  EXPECT_EQ(mitte.WochenNachher, 1);
  EXPECT_EQ(mitte.Tageoffset, kWoche1);
}

TEST(DispoBuchPackung, DefaultsFileRoundTrip)
{
  QTemporaryDir dir;
  const QString datei = dir.filePath(QStringLiteral("dispobuchdefaults.txt"));
  EXPECT_TRUE(LoadDispoDefaults(datei).isEmpty());
  const TDispoDefaults werte{{QStringLiteral("DispoBuchWochenVorher"), QStringLiteral("3")},
                             {QStringLiteral("DispoBuchBezirk"), QStringLiteral("-1")},
                             {QStringLiteral("DispoBuchFassung"), QString()}};
  ASSERT_TRUE(SaveDispoDefaults(datei, werte));
  EXPECT_EQ(LoadDispoDefaults(datei), werte);
}

} // namespace
