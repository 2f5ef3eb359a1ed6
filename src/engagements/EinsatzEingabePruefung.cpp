/*
 * Turns what the user typed for a date, week or year into either an empty string, meaning
 * accepted, or a finished German message to show. The number checks parse the text first and test
 * the range afterwards, so letters and an out-of-range number get different wording.
 */
#include "engagements/EinsatzEingabePruefung.h"

#include "framework/util/noxUtilFunctions.h"

namespace EinsatzEingabe {

namespace {

bool Zahl(const QString& text, int& wert)
{
  bool ok = false;
  // An empty, non-numeric or overflowing text leaves 0 in wert, so callers must look at the result
  // before the number.
  wert = text.trimmed().toInt(&ok);
  return ok;
}

} // namespace

QString DatumFehler(const QString& feld, const QString& text, const QDate& datum)
{
  // the framework's wording, with what was typed
  const QString ungueltig = InvalidDateText(feld) + QStringLiteral(": „%1“").arg(text.trimmed());
  // This test comes first because an invalid QDate reports year 0 and would otherwise get the hint
  // about the year range.
  if (!datum.isValid())
    return ungueltig;
  if (datum.year() < ErstesJahr || datum.year() > LetztesJahr)
    return ungueltig + QStringLiteral(" (das Jahr muss zwischen %1 und %2 liegen)").arg(ErstesJahr).arg(LetztesJahr);
  return QString();
}

QString WocheFehler(const QString& feld, const QString& text)
{
  int woche = 0;
  if (!Zahl(text, woche))
    return QStringLiteral("\"%1\" ist keine gültige Zahl für %2.").arg(text.trimmed(), feld);
  if (woche < 1 || woche > LetzteWoche)
    return QStringLiteral("\"%1\" ist keine gültige Woche für %2: erlaubt sind 1 bis %3.")
        .arg(text.trimmed(), feld)
        .arg(LetzteWoche);
  return QString();
}

QString JahrFehler(const QString& feld, const QString& text)
{
  int jahr = 0;
  if (!Zahl(text, jahr))
    return QStringLiteral("\"%1\" ist keine gültige Zahl für %2.").arg(text.trimmed(), feld);
  if (jahr < ErstesJahr || jahr > LetztesJahr)
    return QStringLiteral("\"%1\" ist kein gültiges Jahr für %2: erlaubt sind %3 bis %4.")
        .arg(text.trimmed(), feld)
        .arg(ErstesJahr)
        .arg(LetztesJahr);
  return QString();
}

} // namespace EinsatzEingabe
