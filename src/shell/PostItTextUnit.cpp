/*
 * Turns single values for the info panels into display text. The functions don't call each other
 * and share no state; the only static data is a constant month table. Values that can't be shown
 * come back as empty text or "n.v.", so callers can put the results into a template without
 * testing them first. Numbers go through TnoxValueText::FormatNumber, where the mask sets the
 * decimals.
 */
#include "shell/PostItTextUnit.h"

#include "framework/controls/TnoxValueText.h"

#include <QtCore/QStringList>

#include <array>
#include <cstdlib>

QString TheaterZuBeachten(bool vorkasse, bool liefersperre, bool geschlossen)
{
  if (geschlossen)
    return QStringLiteral(" Geschlossen");
  QString text;
  if (vorkasse)
    text += QStringLiteral(" Vorkasse");
  if (liefersperre)
    text += QStringLiteral(" Liefersperre");
  return text;
}

QString HausFeatures(bool dreiD, bool digital, bool f35mm, bool dvd, bool bluray)
{
  QString text;
  if (dreiD)
    text += QStringLiteral("3D");
  if (digital)
    text += QStringLiteral(" Digital");
  if (f35mm)
    text += QStringLiteral(" 35mm");
  if (dvd)
    text += QStringLiteral(" DVD");
  if (bluray)
    text += QStringLiteral(" Blu-ray");
  // The names after "3D" bring their own leading blank. With only digital and dvd set the text is
  // " Digital DVD", and trimming removes the blank in front.
  return text.trimmed();
}

QString HausRZText(const TnoxDezimal& rzProzent, const TnoxDezimal& rz)
{
  return TnoxValueText::FormatNumber(QStringLiteral("0.0"), rzProzent.Shifted(2)) + QStringLiteral("% (")
         + TnoxValueText::FormatNumber(QStringLiteral("0.00"), rz) + QStringLiteral("€ max)");
}

QString PostItAdresse(const QString& anschriftzusatz, const QString& strasse, const QString& plz, const QString& ort,
                      const QString& land)
{
  const QString crlf = QStringLiteral("\r\n");
  QString text;
  if (!anschriftzusatz.isEmpty())
    text += anschriftzusatz + crlf;
  return text + strasse + crlf + plz + QLatin1Char(' ') + ort + crlf + land;
}

QString PostItStandText(const QDateTime& stand, const QDateTime& now)
{
  if (!stand.isValid())
    return QString();
  const QString time = stand.toString(QStringLiteral("HH:mm"));
  // Calendar days are compared, not elapsed time: 23:59 of yesterday is not "Heute" even at 00:05.
  if (stand.date() == now.date())
    return QStringLiteral("Heute - ") + time;
  // the short month names of the German regional settings, independent of Qt's own
  static const std::array<const char*, 12> months = {"Jan", "Feb", "Mrz", "Apr", "Mai", "Jun",
                                                     "Jul", "Aug", "Sep", "Okt", "Nov", "Dez"};
  // The validity test above guarantees a month from 1 to 12, so the index stays within 0 to 11.
  return stand.toString(QStringLiteral("dd.")) + QString::fromLatin1(months[size_t(stand.date().month() - 1)])
         + QLatin1Char(' ') + time;
}

QString PostItZahl(const QVariant& value, const QString& mask)
{
  if (!value.isValid() || value.isNull())
    return QString();
  return TnoxValueText::FormatNumber(mask, TnoxDezimal::FromVariant(value));
}

QString PostItDatum(const QVariant& value)
{
  if (!value.isValid() || value.isNull())
    return QString();
  QDate date;
  if (value.metaType().id() == QMetaType::QString) {
    const QString text = value.toString();
    // Ten characters hold the date of an ISO text, so "2024-03-05T10:30:00" gives 05.03.2024. Text
    // that doesn't start with such a date is returned unchanged.
    date = QDate::fromString(text.left(10), Qt::ISODate);
    if (!date.isValid())
      return text;
  } else {
    date = value.toDate();
  }
  return date.toString(QStringLiteral("dd.MM.yyyy"));
}

bool PostItJa(const QVariant& value)
{
  if (!value.isValid() || value.isNull())
    return false;
  if (value.metaType().id() == QMetaType::Bool)
    return value.toBool();
  return value.toInt() != 0;
}

QString DurchschnittJeBesucher(bool abgerechnet, int besucher, const TnoxBetrag& betrag)
{
  if (!abgerechnet || besucher <= 0)
    return QStringLiteral("n.v.");
  // cents per admission, rounded half away from zero as the amounts are
  const qint64 cents = betrag.Cents();
  // Adding the divisor to the doubled amount rounds the half up: 5 cents for 2 admissions give (10
  // + 2) / 4 = 3. The sign is put back afterwards, so -5 cents give -3.
  const qint64 rounded = (2 * std::llabs(cents) + besucher) / (2 * qint64(besucher));
  return TnoxValueText::FormatNumber(QStringLiteral("0.00"),
                                     TnoxBetrag::FromCents(cents < 0 ? -rounded : rounded).ToDezimal());
}
