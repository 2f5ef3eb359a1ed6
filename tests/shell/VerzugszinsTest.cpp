// Interest on arrears: days late times the yearly rate over 365 days, nothing when paid in time.

#include "shell/VerzugszinsUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/util/noxUtilFunctions.h"
#include "EinsatzTestData.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>

namespace {

TEST(Verzugszins, TableOfPeriodsRatesAndAmounts)
{
  struct TCase
  {
    QDate Due, Paid;
    double Amount, Rate, Expected;
  };
  const TCase cases[] = {
      {QDate(2024, 3, 1), QDate(2024, 3, 31), 1000, 0.08, 1000 * 0.08 / 365 * 30},
      {QDate(2024, 3, 1), QDate(2024, 3, 1), 1000, 0.08, 0},   // paid on the due date
      {QDate(2024, 3, 1), QDate(2024, 2, 1), 1000, 0.08, 0},   // paid early
      {QDate(2023, 12, 15), QDate(2024, 1, 15), 365, 0.1, 3.1}, // over the year end: 31 days
      {QDate(2024, 2, 28), QDate(2024, 3, 1), 3650, 0.1, 2},   // leap year: 29 February counts
      {QDate(2023, 2, 28), QDate(2023, 3, 1), 3650, 0.1, 1},
      {QDate(2024, 1, 1), QDate(2025, 1, 1), 1000, 0.05, 1000 * 0.05 / 365 * 366}, // a leap year is 366 days at 1/365
      {QDate(2024, 3, 1), QDate(2024, 3, 11), 1234.56, 0.0912, 0.0912 * 1234.56 / 365 * 10},
      {QDate(2024, 3, 1), QDate(2024, 3, 11), 1000, 0, 0},
      {QDate(), QDate(2024, 3, 11), 1000, 0.08, 0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(CalcVerzugszins(c.Due, c.Paid, c.Amount, c.Rate), c.Expected, 1e-9)
        << c.Due.toString(Qt::ISODate).toStdString() << " " << c.Paid.toString(Qt::ISODate).toStdString();
  // the example of the interest note: 6.575... before rounding, 6.58 after
  EXPECT_NEAR(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 31), 1000, 0.08), 6.5753424657, 1e-9);
}

TEST(Verzugszins, CallersRoundToCents)
{
  struct TCase
  {
    QDate Due, Paid;
    double Amount, Rate, Cents;
  };
  const TCase cases[] = {
      {QDate(2024, 3, 1), QDate(2024, 3, 31), 1000, 0.08, 6.58},
      {QDate(2024, 3, 1), QDate(2024, 3, 11), 1234.56, 0.0912, 3.08},
      {QDate(2023, 12, 20), QDate(2024, 2, 29), 25000, 0.0912, 443.51}, // 71 days over the year end
      {QDate(2024, 3, 1), QDate(2024, 3, 2), 10, 0.08, 0},
  };
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(RoundDecimals(2, CalcVerzugszins(c.Due, c.Paid, c.Amount, c.Rate)), c.Cents) << c.Amount;
}

class TVerzugszinsRate : public TEinsatzTest
{
};

TEST_F(TVerzugszinsRate, RateComesFromCompanyRecordOne)
{
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.09 WHERE VerleihID = 1"));
  EXPECT_NEAR(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 31), 1000), 1000 * 0.09 / 365 * 30, 1e-9);
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.05 WHERE VerleihID = 1"));
  EXPECT_NEAR(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 31), 1000), 1000 * 0.05 / 365 * 30, 1e-9);
  EXPECT_EQ(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 1), 1000), 0);
}

} // namespace
