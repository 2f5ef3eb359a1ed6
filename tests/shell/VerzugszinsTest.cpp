// Interest on arrears: days late times the yearly rate over 365 days, nothing when paid in time.

#include "EinsatzTestData.h"
#include "framework/db/noxFunctions.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/VerzugszinsUnit.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>

#include <string>

namespace {

// Expected amounts worked out by hand: amount x rate x days / 365, once exact to ten places and once
// as the callers book it, in cents rounded half away from zero.
TEST(Verzugszins, TableOfPeriodsRatesAndAmounts)
{
  struct TCase
  {
    QDate Due, Paid;
    double Amount, Rate, Exact, Cents;
  };
  const TCase cases[] = {
      {QDate(2024, 3, 1), QDate(2024, 3, 31), 1000, 0.08, 6.5753424658, 6.58}, // 30 days: 2400 / 365
      {QDate(2024, 3, 1), QDate(2024, 3, 1), 1000, 0.08, 0, 0},                // paid on the due date
      {QDate(2024, 3, 1), QDate(2024, 2, 1), 1000, 0.08, 0, 0},                // paid early
      {QDate(2023, 12, 15), QDate(2024, 1, 15), 365, 0.1, 3.1, 3.1},           // over the year end: 31 days
      {QDate(2024, 2, 28), QDate(2024, 3, 1), 3650, 0.1, 2, 2},                // leap year: 29 February counts
      {QDate(2023, 2, 28), QDate(2023, 3, 1), 3650, 0.1, 1, 1},
      {QDate(2024, 1, 1), QDate(2025, 1, 1), 1000, 0.05, 50.1369863014, 50.14},         // 366 days, still over 365
      {QDate(2024, 3, 1), QDate(2024, 3, 11), 1234.56, 0.0912, 3.0847088219, 3.08},     // 10 days
      {QDate(2023, 12, 20), QDate(2024, 2, 29), 25000, 0.0912, 443.5068493151, 443.51}, // 71 days
      {QDate(2024, 3, 1), QDate(2024, 3, 2), 10, 0.08, 0.0021917808, 0},                // less than half a cent
      {QDate(2024, 3, 1), QDate(2024, 3, 2), 365, 0.125, 0.125, 0.13},                  // half a cent rounds up
      {QDate(2024, 3, 1), QDate(2024, 3, 2), 365, 0.045, 0.045, 0.05}, // also where 0.045 is stored below it
      {QDate(2024, 3, 1), QDate(2024, 3, 11), 1000, 0, 0, 0},
      {QDate(), QDate(2024, 3, 11), 1000, 0.08, 0, 0},
      {QDate(2024, 3, 1), QDate(), 1000, 0.08, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Due.toString(Qt::ISODate).toStdString() + " " + c.Paid.toString(Qt::ISODate).toStdString() + " "
                 + std::to_string(c.Amount));
    const double interest = CalcVerzugszins(c.Due, c.Paid, c.Amount, c.Rate);
    EXPECT_NEAR(interest, c.Exact, 1e-9);
    EXPECT_DOUBLE_EQ(RoundDecimals(2, interest), c.Cents);
  }
}

class TVerzugszinsRate : public TEinsatzTest
{};

TEST_F(TVerzugszinsRate, RateComesFromCompanyRecordOne)
{
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.09 WHERE VerleihID = 1"));
  EXPECT_NEAR(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 31), 1000), 7.3972602740, 1e-9); // 2700 / 365
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.05 WHERE VerleihID = 1"));
  EXPECT_NEAR(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 31), 1000), 4.1095890411, 1e-9); // 1500 / 365
  EXPECT_EQ(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 1), 1000), 0);
}

} // namespace
