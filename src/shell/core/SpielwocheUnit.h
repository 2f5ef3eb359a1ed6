#pragma once
// Play weeks: the first day of the play week holding a date, per distribution country. A play week
// starts on Thursday shifted by the country's offset for the year (-1 Wednesday, +1 Friday).

#include <QtCore/QDateTime>

class TnoxGlobals;

// Offset in days of the country's play-week start from Thursday in the year of `datum`; an invalid
// date (or day 0) means the server's current date. Countries 0 and 1 have offset 0 without a query;
// a failing query also gives 0, without a message.
int SpielwochenOffset(TnoxGlobals& session, int VerleihlandID, const QDateTime& datum);

// The first day of the play week holding `datum`; the time of day of `datum` is kept.
QDateTime Spielwochenbeginn(TnoxGlobals& session, int VerleihlandID, const QDateTime& datum);
// The same from a given offset, for callers that compute many weeks of one country.
QDateTime SpielwochenbeginnMitOffset(const QDateTime& datum, int offset);

// The first day of the current play week of the country, from the server's date.
QDateTime AktuellerSpielwochenbeginn(TnoxGlobals& session, int VerleihlandID);
