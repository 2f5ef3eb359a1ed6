/*
 * Gives the column names of a settlement row and turns one value of such a row into its shown
 * text. TheaterAbrechnungText first settles missing and NULL values, then tries the three rates,
 * the plain texts and the two counts, and formats whatever is left as an amount. A column added to
 * the list therefore appears as an amount unless it gets a branch of its own.
 */
#include "shell/TheaterAbrechnungAnzeige.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QVariant>
#include <QtSql/QSqlRecord>

const QStringList& TheaterAbrechnungFelder()
{
  static const QStringList felder{QStringLiteral("TB"),
                                  QStringLiteral("TitelAnzeige"),
                                  QStringLiteral("Rechnungsnummer"),
                                  QStringLiteral("TerminAnzeigeKurz"),
                                  QStringLiteral("TheaterAnzeige"),
                                  QStringLiteral("LMSatz"),
                                  QStringLiteral("Garantie"),
                                  QStringLiteral("SPIO"),
                                  QStringLiteral("Reklame"),
                                  QStringLiteral("Fracht"),
                                  QStringLiteral("Trailer"),
                                  QStringLiteral("Besucher"),
                                  QStringLiteral("Kasse"),
                                  QStringLiteral("MwStEnthalten"),
                                  QStringLiteral("FFA"),
                                  QStringLiteral("TheaterNetto"),
                                  QStringLiteral("Filmmiete"),
                                  QStringLiteral("Nebenkosten"),
                                  QStringLiteral("Netto"),
                                  QStringLiteral("MwStSatz"),
                                  QStringLiteral("MwSt"),
                                  QStringLiteral("Brutto"),
                                  QStringLiteral("Rechnungsbetrag"),
                                  QStringLiteral("RZ"),
                                  QStringLiteral("RZ2"),
                                  QStringLiteral("RZ2P"),
                                  QStringLiteral("IKZ"),
                                  QStringLiteral("Freikarten")};
  return felder;
}

QString TheaterAbrechnungText(const QSqlRecord& zeile, const QString& feld)
{
  // QSqlRecord looks names up without regard to case, and the comparisons below do the same, so a
  // differently spelled feld still gets its own format.
  const int index = zeile.indexOf(feld);
  if (index < 0 || zeile.isNull(index))
    return QString();
  const QVariant wert = zeile.value(index);
  // Rates are stored as fractions: 0.07 is shifted two places to 7 before the mask applies, so the
  // mask's decimals are those of the percentage. The sign is appended afterwards and is no part of
  // the mask.
  const auto prozent = [&](const char* maske, const char* zeichen) -> QString {
    const TnoxDezimal satz = TnoxDezimal::FromVariant(wert).Shifted(2);
    return TnoxValueText::FormatNumber(QString::fromLatin1(maske), satz) + QString::fromLatin1(zeichen);
  };
  if (feld.compare(QLatin1String("LMSatz"), Qt::CaseInsensitive) == 0)
    return prozent("0.00", "%");
  if (feld.compare(QLatin1String("MwStSatz"), Qt::CaseInsensitive) == 0)
    return prozent("0.0", "%");
  if (feld.compare(QLatin1String("RZ2P"), Qt::CaseInsensitive) == 0)
    return prozent("0.0", " %");
  for (const char* text : {"TB", "TitelAnzeige", "Rechnungsnummer", "TerminAnzeigeKurz", "TheaterAnzeige"})
    if (feld.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
      return wert.toString();
  // Counts go through a 64-bit integer and carry neither grouping nor decimals: 1250 stays 1250,
  // where the amount mask below would group it.
  if (feld.compare(QLatin1String("Besucher"), Qt::CaseInsensitive) == 0
      || feld.compare(QLatin1String("Freikarten"), Qt::CaseInsensitive) == 0)
    return QString::number(wert.toLongLong());
  return TnoxValueText::FormatNumber(QStringLiteral("#,##0.00"), TnoxDezimal::FromVariant(wert));
}
