// The engagement record's words: the status label with its rules, the legacy status, the captions
// of print jobs in the document list and the version colours.

#include "engagements/EinsatzVokabularUnit.h"

#include <gtest/gtest.h>

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

namespace {

TTBStatusWerte Werte(int status, int schaetzrechnung = 0, int archiv = 0, int fibuexportiert = 0,
                     bool lizBearbeiten = false)
{
  TTBStatusWerte werte;
  werte.TBStatusNeu = status;
  werte.Schaetzrechnung = schaetzrechnung;
  werte.Archiv = archiv;
  werte.Fibuexportiert = fibuexportiert;
  werte.LizBearbeiten = lizBearbeiten;
  return werte;
}

TEST(EinsatzVokabular, StatusLabelFollowsItsRulesInOrder)
{
  struct TCase
  {
    TTBStatusWerte Werte;
    int Kunde;
    const char* Label;
  };
  const TCase cases[] = {
      {Werte(0), 1, "STO"},
      {Werte(1), 1, "TB"},
      {Werte(2), 1, "FIX"},
      {Werte(3), 1, "ABR-F"},
      {Werte(4), 1, "ABG"},
      {Werte(5), 1, "OP"},
      {Werte(6), 1, "BEZ"},
      {Werte(7), 1, "ÜBZ"},
      {Werte(8), 1, "LIZ"},
      {Werte(9), 1, "FEHLER!"},
      {Werte(10), 1, "RE-STO"},
      {Werte(11), 1, "FEHLER!"},
      {Werte(-1), 1, "FEHLER!"},
      // an estimate invoice says only that, whatever else holds
      {Werte(4, 1, 1, 2, true), 7, "SR"},
      // archived rows are told apart for customer 7 alone
      {Werte(4, 0, 1, 0, false), 7, "ARCHIV"},
      {Werte(4, 0, 1, 0, false), 1, "ABG"},
      {Werte(4, 0, 1, 1, true), 7, "ARCHIV-EXT(+)"},
      // exported to accounting, then licence settlement to redo
      {Werte(4, 0, 0, 2, true), 1, "ABG-EXT(+)"},
      {Werte(4, 0, 0, 2, false), 1, "ABG-EXT"},
      {Werte(8, 0, 0, 0, true), 1, "LIZ(+)"},
      {Werte(9, 0, 0, 1, false), 1, "FEHLER!-EXT"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(TBStatusNeuLabel(c.Werte, c.Kunde), QString::fromUtf8(c.Label))
        << c.Werte.TBStatusNeu << " Kunde " << c.Kunde;
}

TEST(EinsatzVokabular, LegacyStatusSharesNumbersWithOtherMeanings)
{
  const std::pair<int, const char*> cases[] = {{0, "STO"}, {3, "TB"},  {4, "ABG"}, {5, "BEZ"}, {6, "LIZ"},
                                               {7, "ÜBZ"}, {8, "FIX"}, {1, "?"},   {2, "?"},   {9, "?"}};
  for (const auto& [status, label] : cases)
    EXPECT_EQ(TBStatusLabel(status), QString::fromUtf8(label)) << status;
  // the same number reads differently in the two statuses
  EXPECT_EQ(TBStatusNeuText(8), QStringLiteral("LIZ"));
  EXPECT_EQ(TBStatusLabel(8), QStringLiteral("FIX"));
}

TEST(EinsatzVokabular, PrintJobCaptions)
{
  struct TCase
  {
    noxDruckart Art;
    int Empfaenger;
    QDate Gedruckt;
    const char* Caption;
  };
  const QDate gedruckt(2026, 1, 9);
  const TCase cases[] = {
      {noxDruckart::TBgross, 0, {}, "Termin (Gross) - Theater"},
      {noxDruckart::TBklein, 1, {}, "Termin - Betreiber"},
      {noxDruckart::Abrechnungskorrektur, 0, {}, "Abr.korr. - Theater"},
      {noxDruckart::Terminaenderung, 0, gedruckt, "Terminänderung - Theater\r\n09.01.2026"},
      {noxDruckart::Storno, 0, {}, "Storno - Theater"},
      {noxDruckart::Unbelegt5, 0, {}, "??? - Theater"},
      {noxDruckart::Festpreis, 1, gedruckt, "Festpreis - Betreiber\r\n09.01.2026"},
      {noxDruckart::Verzugszinsen, 1, {}, "Verzugszins - Betreiber"},
      {noxDruckart::Rechnung, 1, {}, "Rechnung \r\n812-2/26 - Betreiber"},
      {noxDruckart::Schaetzrechnung, 1, gedruckt, "Schätzrechnung \r\n812-2/26 - Betreiber\r\n09.01.2026"},
      {noxDruckart::Mahnung, 1, {}, "Mahnung - Betreiber"},
      {noxDruckart::Stornorechnung, 0, {}, "Stornorechnung \r\n812-2/26 - Theater"},
      // a recipient other than cinema or operator gets no suffix
      {noxDruckart::TBklein, 2, {}, "Termin"},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(DruckartCaption(c.Art, c.Empfaenger, QStringLiteral("812-2/26"), c.Gedruckt),
              QString::fromUtf8(c.Caption))
        << static_cast<int>(c.Art);
}

TEST(EinsatzVokabular, VersionColoursBy16FromWindowsValues)
{
  // 0x00BBGGRR: 0xFF7F00 is blue with some green, no red
  EXPECT_EQ(FassungFarbe(3), QColor(0x00, 0x7F, 0xFF));
  EXPECT_EQ(FassungFarbe(4), QColor(0x58, 0xD0, 0xFE));
  EXPECT_EQ(FassungFarbe(1), QColor(0xC0, 0xC0, 0xC0));
  EXPECT_EQ(FassungFarbe(15), QColor(0x23, 0x6B, 0x8E));
  EXPECT_EQ(FassungFarbe(19), FassungFarbe(3));
  EXPECT_EQ(FassungFarbe(-3), FassungFarbe(3));
  // entries 6 and 14 share a value
  EXPECT_EQ(FassungFarbe(6), FassungFarbe(14));
  EXPECT_EQ(FassungFarbe(16), QGuiApplication::palette().color(QPalette::Button));
  EXPECT_EQ(FassungFarbe(0), QGuiApplication::palette().color(QPalette::Button));
}

} // namespace
