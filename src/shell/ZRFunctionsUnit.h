#pragma once
// Small shared routines that several areas call and that share nothing but this unit: the text of a
// posting period, the check that a reporting period is closed, two company-record lookups, the copy
// of a table row under a new key, and one cell of the day-by-day HTML tables of the engagement window.

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QVariant>

class TnoxGlobals;

// The last day of a month at midnight stands for the whole month: "Januar 2024" (long) or "01.2024";
// any other value is a day: "30. Januar 2024" (long) or "30.01.2024". Month names are German.
QString DateToPeriodText(bool longText, const QDateTime& value);

// True when the period (month 1..12, else quarter 1..4, else half-year 1..2 of the year; anything
// else raises "Invalid input parameters.") ends before the earliest open posting date: kind 1 the
// one of bookings, kind 2 the one of payments, any other kind the earlier of both. Otherwise the
// warning that results may still change goes to ShowMessageOrLog and the result is false.
bool CheckBuchungszeitraum(const TnoxGlobals& session, int year, int month, int quarter, int half, int kind);
bool CheckBuchungszeitraum(int year, int month, int quarter, int half, int kind);

// Number of company records (own companies and distributors alike).
int GetVerleihCount(const TnoxGlobals& session);
int GetVerleihCount();
// The account that receives the payments of the company record; 0 when it has none.
int GetZEBankID(const TnoxGlobals& session, int verleihID);
int GetZEBankID(int verleihID);

// Copies one row under the name "Kopie von <name>" through the data module's row clone; returns the
// new key (0 when no row has the key). Raises on failure, and then nothing was inserted.
int CloneRecord(const QString& tableName, const QString& keyColumn, const QString& nameColumn, int id);

// One cell of the day columns: the weekday's name as centred heading (1 "Montag" .. 7 "Sonntag",
// none for 0), then right-aligned lines: the first number ("#,##0") followed by the trimmed text
// (only the text when the number is null), the second number when not null, the third when given.
QString AddWeekdayHTMLCell(const QVariant& first, const QVariant& second, const QVariant& text, int weekday,
                           const QVariant& third = QVariant());
