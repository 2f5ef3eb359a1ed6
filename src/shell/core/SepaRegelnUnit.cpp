/*
 * Computes settlement days and checks creditor identifiers, without keeping state. Weekends and
 * fixed holidays are ruled out first, the movable ones follow from Easter Sunday, and the search
 * for the next settlement day repeats that test. An identifier must match its form before its
 * check digits are calculated, because that step cuts the text at fixed positions.
 */
#include "shell/core/SepaRegelnUnit.h"

#include <QtCore/QRegularExpression>

QDate Ostersonntag(int jahr)
{
  // the anonymous Gregorian algorithm (Meeus/Jones/Butcher)
  const int a = jahr % 19;
  const int b = jahr / 100;
  const int c = jahr % 100;
  const int d = b / 4;
  const int e = b % 4;
  const int f = (b + 8) / 25;
  const int g = (b - f + 1) / 3;
  const int h = (19 * a + b - d - g + 15) % 30;
  const int i = c / 4;
  const int k = c % 4;
  const int l = (32 + 2 * e + 2 * i - h - k) % 7;
  const int m = (a + 11 * h + 22 * l) / 451;
  // For 2026, h is 12, l is 2 and m is 0: 128 / 31 gives month 4, and 128 % 31 + 1 gives day 5.
  const int monat = (h + l - 7 * m + 114) / 31;
  const int tag = (h + l - 7 * m + 114) % 31 + 1;
  return QDate(jahr, monat, tag);
}

bool IstBankarbeitstag(const QDate& datum)
{
  if (!datum.isValid() || datum.dayOfWeek() > 5)
    return false;
  const int monat = datum.month();
  const int tag = datum.day();
  if ((monat == 1 && tag == 1) || (monat == 5 && tag == 1) || (monat == 12 && (tag == 25 || tag == 26)))
    return false;
  const QDate ostern = Ostersonntag(datum.year());
  return datum != ostern.addDays(-2) && datum != ostern.addDays(1);
}

QDate NaechsterBankarbeitstag(const QDate& datum)
{
  // An invalid date never counts as a settlement day and addDays keeps it invalid, so the loop
  // would not end.
  if (!datum.isValid())
    return datum;
  QDate tag = datum;
  while (!IstBankarbeitstag(tag))
    tag = tag.addDays(1);
  return tag;
}

QString BankarbeitstagHinweis(const QDate& alt, const QDate& neu)
{
  const QString format = QStringLiteral("dd.MM.yyyy");
  return QStringLiteral("Der %1 ist kein Bankarbeitstag (Wochenende oder TARGET2-Feiertag); die Lastschriften "
                        "dieses Tages werden am nächsten Bankarbeitstag, dem %2, eingezogen.")
      .arg(alt.toString(format), neu.toString(format));
}

int SepaMod97(const QString& zeichen)
{
  int rest = 0;
  for (const QChar c : zeichen) {
    int wert = -1;
    if (c >= u'0' && c <= u'9')
      wert = c.unicode() - '0';
    else if (c >= u'A' && c <= u'Z')
      wert = c.unicode() - 'A' + 10;
    if (wert < 0)
      return -1;
    // A letter adds two decimal digits, hence the factor 100. Reducing at each step keeps the
    // value small for text of any length.
    rest = wert >= 10 ? (rest * 100 + wert) % 97 : (rest * 10 + wert) % 97;
  }
  return rest;
}

QString GlaeubigerIDFehler(const QString& glaeubigerID)
{
  QString id = glaeubigerID.toUpper();
  id.remove(QLatin1Char(' '));
  const QString zitat = QStringLiteral("Die Gläubiger-ID \"%1\" ").arg(glaeubigerID.trimmed());
  if (id.isEmpty())
    return QStringLiteral("Das eigene Konto hat keine Gläubiger-ID.");
  static const QRegularExpression form(QStringLiteral("^[A-Z]{2}[0-9]{2}[A-Z0-9]{3}[A-Z0-9]{1,28}$"));
  static const QRegularExpression deutsch(QStringLiteral("^DE[0-9]{2}[A-Z0-9]{3}[0-9]{11}$"));
  const QString aufbau =
      QStringLiteral("(Länderkennzeichen, zwei Prüfziffern, drei Zeichen Geschäftsbereich, nationale Kennung, "
                     "z. B. DE98ZZZ09999999999)");
  // The general form also admits German identifiers of other lengths, so those need the second
  // pattern. DE98ZZZ09999999999 is then calculated as 09999999999DE98: the remainder is 48 after
  // the leading digits, 60 after D, 0 after E and 1 at the end.
  if (!form.match(id).hasMatch() || (id.startsWith(QLatin1String("DE")) && !deutsch.match(id).hasMatch()))
    return zitat + QStringLiteral("hat nicht den Aufbau einer Gläubiger-Identifikationsnummer ") + aufbau
           + QLatin1Char('.');
  // the business code does not count: the national identifier, then country and check digits
  if (SepaMod97(id.mid(7) + id.left(4)) != 1)
    return zitat + QStringLiteral("hat falsche Prüfziffern.");
  return QString();
}
