#pragma once
// The checks of typed dates, week and year numbers in the engagement windows: what no calendar has
// ("32.13.2026", "31.02.2026", week 0 or 54, the year 1066) is refused with a German message that
// names the field by the label the user sees, instead of being taken for some other week.

#include <QtCore/QDate>
#include <QtCore/QString>

namespace EinsatzEingabe {

// The years the engagement windows plan and look up.
constexpr int ErstesJahr = 1900;
constexpr int LetztesJahr = 2100;
// A booking's weeks are counted from 1; no year has more than 53.
constexpr int LetzteWoche = 53;

// Empty when `datum`, read from `text`, is a date of the years above; otherwise the message.
QString DatumFehler(const QString& feld, const QString& text, const QDate& datum);
// Empty when `text` is a week number from 1 to 53; otherwise the message.
QString WocheFehler(const QString& feld, const QString& text);
// Empty when `text` is a four-digit year of the years above; otherwise the message.
QString JahrFehler(const QString& feld, const QString& text);

} // namespace EinsatzEingabe
