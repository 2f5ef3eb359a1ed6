#pragma once
// Booking numbers in typed text and in the free text of bank transfers. A booking number is
// written as number, week and year ("1234-2-24"); a search text may also name an invoice ("RE ...")
// or an engagement key ("ID ...").

#include <QtCore/QString>

#include <QtCore/QStringList>

// Two-digit years of booking numbers: 0 to 79 lie in 2000 to 2079, 80 to 1899 get 1900 added;
// years from 1900 on and negative values stay as they are.
int ExpandTwoDigitYear(int year);

// Finds the first "number sep week sep year" (separators "-", "/", "," or a backslash, blanks
// around them allowed). Without a match the outputs stay untouched and the result is false.
bool ParseTBNumber(const QString& text, int& tbNr, int& tbWoche, int& tbJahr);

// The first booking number of the text as "number,week,year" (year with four digits), or empty.
QString TBNumberToList(const QString& text);

// The statements that find the engagements a transfer's free text names: one per booking number
// in the text (in order), or, when it names none, the search by open amount whose parameters
// :Restbetrag1 and :Restbetrag2 the caller fills.
void TBQueriesFromVerwendungszweck(const QString& text, QStringList& statements);

// Reads a typed search text: an invoice ("re 3052/23"), an engagement key ("id 99") or a booking
// number ("1234 2 24", "TB-1234-2-24", "77"). Returns the normalised text: "RE 3052/2023", "ID 99",
// or the booking number as the lists show it, "1234-2/24" (a year the two digits would not read
// back as keeps its four).
struct TTBSearch
{
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  int Rechnungsnummer = 0;
  int Rechnungsjahr = 0;
  int EinsatzID = 0;
};
QString ParseTBSearchText(const QString& text, TTBSearch& search);

// The normalised booking number of a typed text: "number-week/yy", or empty for an empty text.
QString FormatTBNumber(const QString& text);
