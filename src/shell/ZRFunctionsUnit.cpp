/*
 * Turns dates and numbers into German text, looks up company data and checks whether a period is
 * closed for postings. The routines that take a session work on that session, and their shorter
 * overloads pass in noxGlobals, which must exist by then. German() and FormatWhole keep month
 * names and thousands separators independent of the workstation's locale.
 */
#include "shell/ZRFunctionsUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/VerleihDataUnit.h"

#include <QtCore/QLocale>

#include <cmath>

namespace {

const QLocale& German()
{
  static const QLocale locale(QLocale::German, QLocale::Germany);
  return locale;
}

// "#,##0": whole number with German thousands separators, halves rounded away from zero.
QString FormatWhole(const QVariant& value)
{
  return German().toString(static_cast<qlonglong>(std::round(value.toDouble())));
}

// An optional field: absent or null both count as not given.
bool Given(const QVariant& value)
{
  return value.isValid() && !value.isNull();
}

} // namespace

QString DateToPeriodText(bool longText, const QDateTime& value)
{
  const QDate date = value.date();
  // 29.02.2024 at midnight gives "Februar 2024"; 28.02.2024, or the 29th at 10:00, gives a day.
  // isValid() matters because day() and daysInMonth() are both 0 for an invalid date and would
  // match.
  const bool wholeMonth = date.isValid() && value.time() == QTime(0, 0) && date.day() == date.daysInMonth();
  if (wholeMonth)
    return longText
               ? German().monthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ') + QString::number(date.year())
               : date.toString(QStringLiteral("MM.yyyy"));
  return longText ? QString::number(date.day()) + QStringLiteral(". ")
                        + German().monthName(date.month(), QLocale::LongFormat) + QLatin1Char(' ')
                        + QString::number(date.year())
                  : date.toString(QStringLiteral("dd.MM.yyyy"));
}

bool CheckBuchungszeitraum(const TnoxGlobals& session, int year, int month, int quarter, int half, int kind)
{
  // Worked out first, so that invalid parameters raise before any posting date is read.
  const QDate periodEnd = PeriodEndDate(year, month, quarter, half);
  QDate earliestOpen;
  if (kind == 1) {
    earliestOpen = session.MinBuchungsdatum();
  } else if (kind == 2) {
    earliestOpen = session.MinBuchungsdatumZahlung();
  } else {
    // 01.04.2024 for bookings and 15.03.2024 for payments give 15.03.2024, because the period must
    // be closed for both.
    const QDate bookings = session.MinBuchungsdatum();
    const QDate payments = session.MinBuchungsdatumZahlung();
    // an unset date closes nothing, so it never wins over a set one
    earliestOpen = !bookings.isValid() ? payments : !payments.isValid() ? bookings : std::min(bookings, payments);
  }
  // Equality counts as closed: with periodEnd 31.03.2024 an open date of 31.03.2024 passes and
  // 30.03.2024 warns. The warning also comes when no date is set.
  if (earliestOpen.isValid() && earliestOpen >= periodEnd)
    return true;
  ShowMessageOrLog(QStringLiteral("ACHTUNG! Buchungszeitraum ist nicht abgeschlossen. Ergebnisse können sich durch "
                                  "zukünftige Eingaben ändern."));
  return false;
}

bool CheckBuchungszeitraum(int year, int month, int quarter, int half, int kind)
{
  return CheckBuchungszeitraum(*noxGlobals, year, month, quarter, half, kind);
}

int GetVerleihCount(const TnoxGlobals& session)
{
  return ExecSQLInt(session, QStringLiteral("SELECT Count(*) FROM Verleih"));
}

int GetVerleihCount()
{
  return GetVerleihCount(*noxGlobals);
}

int GetZEBankID(const TnoxGlobals& session, int verleihID)
{
  return ExecSQLInt(session, QStringLiteral("SELECT COALESCE(ZEBankID, 0) FROM Verleih WHERE VerleihID = ?"),
                    {verleihID});
}

int GetZEBankID(int verleihID)
{
  return GetZEBankID(*noxGlobals, verleihID);
}

int CloneRecord(const QString& tableName, const QString& keyColumn, const QString& nameColumn, int id)
{
  // The data module must have been created before this call; the assertion checks that in debug
  // builds only.
  Q_ASSERT(VerleihData);
  return VerleihData->CloneDataRow(tableName, keyColumn, nameColumn, id);
}

QString AddWeekdayHTMLCell(const QVariant& first, const QVariant& second, const QVariant& text, int weekday,
                           const QVariant& third)
{
  static const char* const kDays[] = {"Montag", "Dienstag", "Mittwoch", "Donnerstag", "Freitag", "Samstag", "Sonntag"};
  QString html;
  if (weekday > 0)
    html += QStringLiteral("<p align=\"center\"><b>")
            + (weekday <= 7 ? QString::fromLatin1(kDays[weekday - 1]) : QString()) + QStringLiteral("</b></p>");
  // Number and text are joined without a space: 1234 and " x " give "1.234x". This paragraph is
  // written even when both are missing, unlike those of the second and third number, which are
  // left out when null.
  const QString trimmed = Given(text) ? text.toString().trimmed() : QString();
  html += QStringLiteral("<p align=\"right\">") + (Given(first) ? FormatWhole(first) : QString()) + trimmed
          + QStringLiteral("</p>");
  if (Given(second))
    html += QStringLiteral("<p align=\"right\">") + FormatWhole(second) + QStringLiteral("</p>");
  if (Given(third))
    html += QStringLiteral("<p align=\"right\">") + FormatWhole(third) + QStringLiteral("</p>");
  return html;
}
