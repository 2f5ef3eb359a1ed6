#include "engagements/EinsatzVokabularUnit.h"
#include "framework/util/noxKunden.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <array>
#include <cstdlib>

namespace {

// Windows colour values, 0x00BBGGRR; entry 0 stands for the system's button face.
constexpr std::array<unsigned, 16> FassungFarbwerte = {
    0,        0xC0C0C0, 0x808080, 0xFF7F00, 0xFED058, 0x505050, 0xDEB038, 0xBF5F00,
    0x8F3F00, 0x5F1F00, 0xEAEAAD, 0x9F5F9F, 0x781F87, 0xCD3299, 0xDEB038, 0x8E6B23,
};

// The lowest byte is red: 0xFF7F00 becomes red 0x00, green 0x7F, blue 0xFF, a blue and not an
// orange.
QColor FromBGR(unsigned bgr)
{
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

bool MitBelegnummer(noxDruckart art)
{
  return art == noxDruckart::Rechnung || art == noxDruckart::Schaetzrechnung || art == noxDruckart::Stornorechnung;
}

QString DruckartName(noxDruckart art)
{
  switch (art) {
  case noxDruckart::TBgross: return QStringLiteral("Termin (Gross)");
  case noxDruckart::TBklein: return QStringLiteral("Termin");
  case noxDruckart::Abrechnungskorrektur: return QStringLiteral("Abr.korr.");
  case noxDruckart::Terminaenderung: return QStringLiteral("Terminänderung");
  case noxDruckart::Storno: return QStringLiteral("Storno");
  case noxDruckart::Unbelegt5: break;
  case noxDruckart::Festpreis: return QStringLiteral("Festpreis");
  case noxDruckart::Verzugszinsen: return QStringLiteral("Verzugszins");
  case noxDruckart::Rechnung: return QStringLiteral("Rechnung");
  case noxDruckart::Schaetzrechnung: return QStringLiteral("Schätzrechnung");
  case noxDruckart::Mahnung: return QStringLiteral("Mahnung");
  case noxDruckart::Stornorechnung: return QStringLiteral("Stornorechnung");
  }
  // Reached by Unbelegt5 and by values that match no case.
  return QStringLiteral("???");
}

} // namespace

QString TBStatusNeuText(int tbStatusNeu)
{
  const QString kuerzel = TBStatusNeuKuerzel(tbStatusNeu);
  return kuerzel.isEmpty() ? QStringLiteral("FEHLER!") : kuerzel;
}

// An estimate returns "SR" at once, without suffixes. Otherwise the suffixes add up in a fixed
// order: for kKundeRheinfilm an archived, exported row with LizBearbeiten set reads
// "ARCHIV-EXT(+)".
QString TBStatusNeuLabel(const TTBStatusWerte& werte, int kundennummer)
{
  if (werte.Schaetzrechnung == 1)
    return QStringLiteral("SR");
  QString label = kundennummer == kKundeRheinfilm && werte.Archiv == 1 ? QStringLiteral("ARCHIV")
                                                                       : TBStatusNeuText(werte.TBStatusNeu);
  if (werte.Fibuexportiert > 0)
    label += QStringLiteral("-EXT");
  if (werte.LizBearbeiten)
    label += QStringLiteral("(+)");
  return label;
}

// The codes have gaps: 1 and 2, like negative values, give "?".
QString TBStatusLabel(int tbStatus)
{
  switch (tbStatus) {
  case 0: return QStringLiteral("STO");
  case 3: return QStringLiteral("TB");
  case 4: return QStringLiteral("ABG");
  case 5: return QStringLiteral("BEZ");
  case 6: return QStringLiteral("LIZ");
  case 7: return QStringLiteral("ÜBZ");
  case 8: return QStringLiteral("FIX");
  default: return QStringLiteral("?");
  }
}

// Builds up to three lines: name, document number for the invoice types, print date if valid. The
// recipient is appended to whichever line is last by then, so an invoice shows it behind the
// number; other recipient codes add nothing.
QString DruckartCaption(noxDruckart art, int tbEmpfaenger, const QString& reTBAnzeige, const QDate& gedruckt)
{
  QString caption = DruckartName(art);
  if (MitBelegnummer(art))
    caption += QStringLiteral(" \r\n") + reTBAnzeige;
  if (tbEmpfaenger == TBEmpfaengerTheater)
    caption += QStringLiteral(" - Theater");
  else if (tbEmpfaenger == TBEmpfaengerBetreiber)
    caption += QStringLiteral(" - Betreiber");
  if (gedruckt.isValid())
    caption += QStringLiteral("\r\n") + gedruckt.toString(QStringLiteral("dd.MM.yyyy"));
  return caption;
}

QColor FassungFarbe(int fassungID)
{
  // Maps each key to 0..15, so versions 4 and 20 share a colour. The remainder of a negative key
  // is negative, -17 giving -1, hence abs; taking it after the remainder also avoids overflow for
  // the smallest int.
  const unsigned index = static_cast<unsigned>(std::abs(fassungID % 16));
  if (index == 0)
    return QGuiApplication::palette().color(QPalette::Button);
  // Entry 0 never gets here; its table value would come out as black.
  return FromBGR(FassungFarbwerte[index]);
}
