#pragma once
// How the film dialogs show and read a film's values: short titles, trailer running times, licence
// ends and rates in percent.

#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <optional>

namespace FilmWerte {

// The short title derived from a title: a leading article ("Der ", "Die ", "Das ", "Ein ", "Eine ",
// case-sensitive) moves to the end after ", "; any other title is kept as it is.
QString KurztitelAusTitel(const QString& titel);
// Seconds as "m:ss" (95 → "1:35").
QString TrailerdauerText(int sekunden);
// "m:ss" or whole seconds; anything unreadable gives 0.
int TrailerdauerAusText(const QString& text);
// The end of a licence that starts with the release: 120 months later.
QDate LizenzEnde(const QDate& bundesstart);
// A stored fraction in percent with two decimals in the user's locale (0.385 → "38,50"); empty for
// a null value.
QString ProzentText(const QVariant& anteil);
// A percentage as typed (German or with a point) as the fraction stored; nothing when unreadable.
std::optional<TnoxDezimal> AnteilAusProzent(const QString& text);

} // namespace FilmWerte
