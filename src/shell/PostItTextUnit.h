#pragma once
// How the info panels write what they show: the remark line of a cinema, the features and the
// reduction of a screen, postal addresses, the time of a statistic, amounts and counts, and the
// averages of a settlement.

#include "framework/util/noxBetrag.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

// " Vorkasse" and then " Liefersperre" for what is set; a closed cinema shows " Geschlossen" alone.
QString TheaterZuBeachten(bool vorkasse, bool liefersperre, bool geschlossen);

// "3D", "Digital", "35mm", "DVD", "Blu-ray" for the flags set, in this order, separated by blanks.
QString HausFeatures(bool dreiD, bool digital, bool f35mm, bool dvd, bool bluray);

// The reduction of a screen: the percentage (stored as a fraction) as "0.0" + "% (" + the maximum in
// euros as "0.00" + "€ max)".
QString HausRZText(const TnoxDezimal& rzProzent, const TnoxDezimal& rz);

// The address block: the address supplement on a line of its own when there is one, the street,
// postcode and town, the country; lines separated by CR LF.
QString PostItAdresse(const QString& anschriftzusatz, const QString& strasse, const QString& plz, const QString& ort,
                      const QString& land);

// The time of a statistic: "Heute - " and the time as "hh:mm" when it is from the day of `now`,
// otherwise day, short month name and time ("11.Dez 14:05"); empty without time.
QString PostItStandText(const QDateTime& stand, const QDateTime& now = QDateTime::currentDateTime());

// A number of a database or copy value by mask ("#,##0.00", "#,##0", "0.00"); empty for null.
QString PostItZahl(const QVariant& value, const QString& mask);

// A date of a database or copy value (also the ISO text a copy holds) as "dd.mm.yyyy".
QString PostItDatum(const QVariant& value);

// A yes/no value of a database or copy row: 1, "1" and true are yes.
bool PostItJa(const QVariant& value);

// An average of a settled engagement per admission, "0.00"; "n.v." unless the engagement is settled
// and had admissions.
QString DurchschnittJeBesucher(bool abgerechnet, int besucher, const TnoxBetrag& betrag);
