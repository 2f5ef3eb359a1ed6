// The type checks of typed input in the German regional format.

#include "framework/util/noxTypes.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>

namespace {

TEST(TypeChecks, DatesIntegersAndNumbers)
{
  // The expected dates are worked out from today's year, so the table holds in later years as
  // well.
  const int thisYear = QDate::currentDate().year();
  const int century = thisYear / 100 * 100;
  struct TDateCase
  {
    QString Input;
    QDate Expected; // invalid: not a date
  };
  // Were this year 2024, "74" would have to read as 2074 and "75" as 1975. The year is padded to
  // two digits, because 2054 + 50 leaves 4 and the input needs "04".
  const TDateCase dates[] = {
      {"24.12.2024", QDate(2024, 12, 24)},
      {" 1.1.2000 ", QDate(2000, 1, 1)},
      {"7.4", QDate(thisYear, 4, 7)},
      {"7.4.", QDate(thisYear, 4, 7)},
      {"29.2.2023", QDate()},
      {"31.04.2024", QDate()},
      {"1.13.2024", QDate()},
      {"1505", QDate()},
      {"1.52024", QDate()},
      {"abc", QDate()},
      {"", QDate()},
      // Two-digit years lie at most 50 years ahead.
      {"1.1.00", QDate(century, 1, 1)},
      {QStringLiteral("1.1.%1").arg((thisYear + 50) % 100, 2, 10, QLatin1Char('0')), QDate(thisYear + 50, 1, 1)},
      {QStringLiteral("1.1.%1").arg((thisYear + 51) % 100, 2, 10, QLatin1Char('0')), QDate(thisYear + 51 - 100, 1, 1)},
  };
  for (const TDateCase& c : dates) {
    QDate date;
    // TryStrToDate and IsDate have to agree on each input. The date itself is compared for valid
    // inputs alone; what a refused one leaves in the variable is not laid down here.
    EXPECT_EQ(TryStrToDate(c.Input, date), c.Expected.isValid()) << c.Input.toStdString();
    EXPECT_EQ(IsDate(c.Input), c.Expected.isValid()) << c.Input.toStdString();
    if (c.Expected.isValid()) {
      EXPECT_EQ(date, c.Expected) << c.Input.toStdString();
    }
  }

  // The limits are those of a signed 32-bit number: the largest value passes and one more is
  // refused.
  for (const char* yes : {"0", "-12", "+7", " 42 ", "2147483647", "-2147483648"})
    EXPECT_TRUE(IsInteger(QString::fromUtf8(yes))) << yes;
  for (const char* no : {"", "2147483648", "1,5", "1.000", "12a", "0x10", "- 1"})
    EXPECT_FALSE(IsInteger(QString::fromUtf8(no))) << no;

  // The comma is the decimal sign and an exponent is allowed; a point is refused even where it
  // groups thousands correctly.
  for (const char* yes : {"1,5", "-0,25", "3", " 2,0 ", "1e3"})
    EXPECT_TRUE(IsFloat(QString::fromUtf8(yes))) << yes;
  for (const char* no : {"", "1.5", "1.000,5", "1,2,3", "abc", "5 EUR"})
    EXPECT_FALSE(IsFloat(QString::fromUtf8(no))) << no;
}

} // namespace
