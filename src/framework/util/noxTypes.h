#pragma once
// Shared enumerations and the exception types every routine of the program raises.

#include <QtCore/QDate>
#include <QtCore/QString>

#include <stdexcept>

enum class noxRechnungsnummerModus { Fortlaufend = 0, Jahr = 1, Verleih = 2 };

// A failure with a German text for the user. Every routine that can fail raises one of these and
// every user action catches it and shows the text.
class ENoxError : public std::runtime_error
{
public:
  explicit ENoxError(const QString& message);
  const QString& Message() const noexcept { return fMessage; }

private:
  QString fMessage;
};

// A failure reported by the database server: carries the SQLSTATE and the server's own text so that
// the error translation can recognise key violations and name the record kinds involved.
class ENoxDatabaseError : public ENoxError
{
public:
  ENoxDatabaseError(const QString& message, const QString& sqlState, const QString& serverText, const QString& sql);
  const QString& SqlState() const noexcept { return fSqlState; }
  const QString& ServerText() const noexcept { return fServerText; }
  const QString& Sql() const noexcept { return fSql; }

private:
  QString fSqlState;
  QString fServerText;
  QString fSql;
};

// The text of any raised error: an ENoxError's message, otherwise what() in the local encoding.
QString ExceptionText(const std::exception& error);

// ---- type checks of typed input (German regional format) -----------------------------------
// Reads a date as the regional format writes it: day and month separated by ".", an optional year
// (a missing year is that of `heute`; a two-digit year lies within 50 years of it).
bool TryStrToDate(const QString& text, QDate& date, const QDate& heute = QDate::currentDate());
bool IsDate(const QString& text);
// A 32-bit integer in decimal digits with an optional sign.
bool IsInteger(const QString& text);
// A number with decimal comma (no thousands separators).
bool IsFloat(const QString& text);
