#include "engagements/EinsatzEingabePruefung.h"

namespace EinsatzEingabe {

namespace {

bool Zahl(const QString& text, int& wert)
{
  bool ok = false;
  wert = text.trimmed().toInt(&ok);
  return ok;
}

} // namespace

QString DatumFehler(const QString& feld, const QString& text, const QDate& datum)
{
  if (!datum.isValid())
    return QStringLiteral("\"%1\" ist kein gültiges Datum für %2.").arg(text.trimmed(), feld);
  if (datum.year() < ErstesJahr || datum.year() > LetztesJahr)
    return QStringLiteral("\"%1\" ist kein gültiges Datum für %2: das Jahr muss zwischen %3 und %4 liegen.")
        .arg(text.trimmed(), feld)
        .arg(ErstesJahr)
        .arg(LetztesJahr);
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
