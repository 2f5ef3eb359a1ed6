#pragma once
// Rules of SEPA direct debits that the run and the bank file share: the days on which the euro
// payment system settles (TARGET2), and the form of a creditor identifier.
//
// Payments settle on every weekday except 1 January, Good Friday, Easter Monday, 1 May, 25 and
// 26 December. A debit falls due only on such a day; the bank would move any other date.

#include <QtCore/QDate>
#include <QtCore/QString>

// Easter Sunday of `jahr` (Gregorian calendar).
QDate Ostersonntag(int jahr);
// Whether payments settle on `datum`.
bool IstBankarbeitstag(const QDate& datum);
// `datum` when payments settle on it, else the next day on which they do; an invalid date stays.
QDate NaechsterBankarbeitstag(const QDate& datum);
// "Der 03.04.2026 ist kein Bankarbeitstag ...; ... am 07.04.2026 ...": why `alt` became `neu`.
QString BankarbeitstagHinweis(const QDate& alt, const QDate& neu);

// ISO 7064 mod 97-10 of `zeichen` (digits and upper-case letters, a letter counting as 10..35);
// -1 for any other character.
int SepaMod97(const QString& zeichen);

// Why `glaeubigerID` (blanks ignored, any case) is no creditor identifier, in German; empty when it
// is one. Its form: country code, two check digits, three characters of business code, the national
// identifier (in Germany eleven digits); the check digits are those of an IBAN over the identifier
// without its business code.
QString GlaeubigerIDFehler(const QString& glaeubigerID);
