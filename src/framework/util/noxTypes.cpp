/*
 * Implements the exception constructors and the checks of typed input. The checks report bad input
 * by their result and do not raise; IsDate is TryStrToDate with the date thrown away.
 */
#include "framework/util/noxTypes.h"

// what() carries the message as UTF-8, while Message() keeps the QString unchanged.
ENoxError::ENoxError(const QString& message) : std::runtime_error(message.toStdString()), fMessage(message) {}

ENoxDatabaseError::ENoxDatabaseError(const QString& message, const QString& sqlState, const QString& serverText,
                                     const QString& sql)
    : ENoxError(message), fSqlState(sqlState), fServerText(serverText), fSql(sql)
{}

// ---- type checks of typed input --------------------------------------------------------------

#include <QtCore/QDate>
#include <QtCore/QLocale>
#include <QtCore/QRegularExpression>

namespace {

int FullYear(const QString& yearText, int currentYear)
{
  const int year = yearText.toInt();
  if (yearText.size() > 2)
    return year;
  // Two digits: the year of the current or previous century that lies at most 50 years ahead.
  const int century = currentYear / 100 * 100;
  // With 2024 as the current year "74" gives 2074, exactly 50 years ahead, and "75" gives 1975.
  return century + year <= currentYear + 50 ? century + year : century - 100 + year;
}

} // namespace

bool TryStrToDate(const QString& text, QDate& date, const QDate& heute)
{
  // Accepts "1.2", "1.2." and "1.2.24"; the first two leave the year group empty.
  static const QRegularExpression pattern(QStringLiteral(R"(^\s*(\d{1,2})\.(\d{1,2})(?:\.(\d{1,4})?)?\s*$)"));
  const QRegularExpressionMatch match = pattern.match(text);
  if (!match.hasMatch())
    return false;
  const int currentYear = heute.year();
  const QString yearText = match.captured(3);
  const int year = yearText.isEmpty() ? currentYear : FullYear(yearText, currentYear);
  const QDate result(year, match.captured(2).toInt(), match.captured(1).toInt());
  if (!result.isValid())
    return false;
  // `date` is written only on success, so a caller's value survives a failed reading.
  date = result;
  return true;
}

bool IsDate(const QString& text)
{
  QDate date;
  return TryStrToDate(text, date);
}

bool IsInteger(const QString& text)
{
  static const QRegularExpression pattern(QStringLiteral(R"(^\s*[+-]?\d+\s*$)"));
  if (!pattern.match(text).hasMatch())
    return false;
  // The pattern sets no limit on length; toInt refuses what does not fit, such as "2147483648".
  bool ok = false;
  text.trimmed().toInt(&ok);
  return ok;
}

bool IsFloat(const QString& text)
{
  QLocale german(QLocale::German, QLocale::Germany);
  // Otherwise "1.234" would be read as 1234.
  german.setNumberOptions(QLocale::RejectGroupSeparator);
  bool ok = false;
  german.toDouble(text.trimmed(), &ok);
  return ok;
}

QString ExceptionText(const std::exception& error)
{
  if (const auto* nox = dynamic_cast<const ENoxError*>(&error))
    return nox->Message();
  return QString::fromLocal8Bit(error.what());
}
