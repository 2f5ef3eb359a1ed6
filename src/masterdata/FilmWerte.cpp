/*
 * Converts film values between their stored form and the text of the dialogs, without keeping any
 * state. ProzentText and AnteilAusProzent are counterparts that move the decimal point by two
 * places in opposite directions. Text that cannot be read gives 0 or nothing instead of an
 * exception.
 */
#include "masterdata/FilmWerte.h"

#include "framework/util/noxTypes.h"

#include <QtCore/QLocale>
#include <QtCore/QStringList>

namespace FilmWerte {

QString KurztitelAusTitel(const QString& titel)
{
  // The blank belongs to the article: "Der Pate" becomes "Pate, Der", but "Dienstag" stays whole
  // and "Eine " is not taken for "Ein ".
  for (const char* artikel : {"Der ", "Die ", "Das ", "Ein ", "Eine "}) {
    const QString praefix = QString::fromLatin1(artikel);
    if (titel.startsWith(praefix, Qt::CaseSensitive))
      return titel.mid(praefix.size()) + QStringLiteral(", ") + praefix.trimmed();
  }
  return titel;
}

QString TrailerdauerText(int sekunden)
{
  // Minutes are not split into hours: 5 gives "0:05" and 3600 gives "60:00".
  return QStringLiteral("%1:%2").arg(sekunden / 60).arg(sekunden % 60, 2, 10, QLatin1Char('0'));
}

int TrailerdauerAusText(const QString& text)
{
  const QString trimmed = text.trimmed();
  bool ok = false;
  if (!trimmed.contains(QLatin1Char(':'))) {
    const int sekunden = trimmed.toInt(&ok);
    return ok ? sekunden : 0;
  }
  const QStringList teile = trimmed.split(QLatin1Char(':'));
  if (teile.size() != 2)
    return 0;
  bool okSekunden = false;
  const int minuten = teile.at(0).trimmed().toInt(&ok);
  const int sekunden = teile.at(1).trimmed().toInt(&okSekunden);
  // Seconds above 59 are carried over, so "1:75" gives 135.
  return ok && okSekunden ? minuten * 60 + sekunden : 0;
}

QDate LizenzEnde(const QDate& bundesstart)
{
  // Qt moves a day the target month lacks to its last day: 29 February 2004 gives 28 February
  // 2014.
  return bundesstart.isValid() ? bundesstart.addMonths(120) : QDate();
}

QString ProzentText(const QVariant& anteil)
{
  if (anteil.isNull())
    return QString();
  QLocale locale;
  // Group marks would break reading back: "1,000.00" would lose its point in AnteilAusProzent and
  // be read as 1.
  locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
  return TnoxDezimal::FromVariant(anteil).Shifted(2).AtStellen(2).ToLocaleText(locale);
}

std::optional<TnoxDezimal> AnteilAusProzent(const QString& text)
{
  QString zahl = text.trimmed();
  if (zahl.isEmpty())
    return std::nullopt;
  // "38,5" and "38.5" alike; a German group point before a decimal comma is dropped
  if (zahl.contains(QLatin1Char(',')))
    zahl = zahl.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  try {
    // "38,5" arrives as "38.5" and gives 0.385. The range is not checked, so callers must refuse
    // negative or too large rates.
    return TnoxDezimal::FromText(zahl).Shifted(-2);
  } catch (const ENoxError&) {
    return std::nullopt;
  }
}

} // namespace FilmWerte
