// Interest on arrears: days late times the yearly rate over 365 days, nothing when paid in time;
// exact, so that rounding to cents gives what PostgreSQL's numeric gives for the same formula.

#include "EinsatzTestData.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/VerzugszinsUnit.h"

#include <gtest/gtest.h>

#include <QtCore/QDate>

#include <memory>
#include <string>

namespace {

class TVerzugszins : public TEinsatzTest
{
protected:
  // The same formula in numeric on the server: rounded to cents, and to 12 places from a quotient
  // with 20 places (more than the routine keeps, so the server's own division scale plays no part).
  static QStringList Server(const QDate& due, const QDate& paid, const QString& amount, const QString& rate)
  {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT round(x, 2)::text, round(x, 12)::text FROM (SELECT CASE WHEN d > 0 "
                                       "THEN (?::numeric * ?::numeric * d)::numeric(60, 20) / 365 ELSE 0 END AS x "
                                       "FROM (SELECT ?::date - ?::date AS d) AS t) AS z"),
                        {amount, rate, paid, due});
    query.next();
    return {query.value(0).toString(), query.value(1).toString()};
  }
};

// Expected amounts worked out by hand: amount x rate x days / 365, once to ten places and once as
// the callers book it, in cents rounded half away from zero. Each case is also computed by the
// server in numeric, which must agree to the cent and to the twelfth place.
TEST_F(TVerzugszins, TableOfPeriodsRatesAndAmountsAgreesWithNumeric)
{
  struct TCase
  {
    QDate Due, Paid;
    const char *Amount, *Rate, *Exact, *Cents;
  };
  const TCase cases[] = {
      {QDate(2024, 3, 1), QDate(2024, 3, 31), "1000", "0.08", "6.5753424658", "6.58"}, // 30 days: 2400 / 365
      {QDate(2024, 3, 1), QDate(2024, 3, 1), "1000", "0.08", "0", "0"},                // paid on the due date
      {QDate(2024, 3, 1), QDate(2024, 2, 1), "1000", "0.08", "0", "0"},                // paid early
      {QDate(2023, 12, 15), QDate(2024, 1, 15), "365", "0.1", "3.1", "3.1"},           // over the year end: 31 days
      {QDate(2024, 2, 28), QDate(2024, 3, 1), "3650", "0.1", "2", "2"},                // leap year: 29 February counts
      {QDate(2023, 2, 28), QDate(2023, 3, 1), "3650", "0.1", "1", "1"},
      {QDate(2024, 1, 1), QDate(2025, 1, 1), "1000", "0.05", "50.1369863014", "50.14"},         // 366 days, over 365
      {QDate(2024, 3, 1), QDate(2024, 3, 11), "1234.56", "0.0912", "3.0847088219", "3.08"},     // 10 days
      {QDate(2023, 12, 20), QDate(2024, 2, 29), "25000", "0.0912", "443.5068493151", "443.51"}, // 71 days
      {QDate(2024, 3, 1), QDate(2024, 3, 2), "10", "0.08", "0.0021917808", "0"},                // under half a cent
      {QDate(2024, 3, 1), QDate(2024, 3, 2), "365", "0.125", "0.125", "0.13"},                  // half a cent: up
      {QDate(2024, 3, 1), QDate(2024, 3, 2), "365", "0.045", "0.045", "0.05"}, // 0.045 has no exact double
      // exact half cents that the floating-point formula put a cent too low: a year at 5 % and
      // 73 days (a fifth of a year) at 5 %
      {QDate(2023, 1, 1), QDate(2024, 1, 1), "3689.90", "0.05", "184.495", "184.50"},
      {QDate(2024, 1, 10), QDate(2024, 3, 23), "22433.50", "0.05", "224.335", "224.34"},
      {QDate(2024, 3, 1), QDate(2024, 3, 2), "-365", "0.125", "-0.125", "-0.13"}, // a credit: away from zero
      {QDate(2024, 3, 1), QDate(2024, 3, 11), "1000", "0", "0", "0"},
      {QDate(), QDate(2024, 3, 11), "1000", "0.08", "0", "0"},
      {QDate(2024, 3, 1), QDate(), "1000", "0.08", "0", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Due.toString(Qt::ISODate).toStdString() + " " + c.Paid.toString(Qt::ISODate).toStdString() + " "
                 + c.Amount + " " + c.Rate);
    const QString amount = QString::fromLatin1(c.Amount);
    const QString rate = QString::fromLatin1(c.Rate);
    const TnoxDezimal interest = CalcVerzugszins(c.Due, c.Paid, TnoxBetrag::FromText(amount), TnoxSatz::FromText(rate));
    EXPECT_EQ(interest.AtStellen(10).ToText(),
              TnoxDezimal::FromText(QString::fromLatin1(c.Exact)).AtStellen(10).ToText());
    const TnoxBetrag cents = TnoxBetrag::FromDezimal(interest);
    EXPECT_EQ(cents, TnoxBetrag::FromText(QString::fromLatin1(c.Cents)));
    if (!c.Due.isValid() || !c.Paid.isValid())
      continue;
    const QStringList server = Server(c.Due, c.Paid, amount, rate);
    EXPECT_EQ(cents.ToText(), server.value(0));
    EXPECT_EQ(interest.AtStellen(12).ToText(), server.value(1));
  }
}

// The rate comes from the company record as it is now, exactly as stored.
TEST_F(TVerzugszins, RateComesFromCompanyRecordOne)
{
  const TnoxBetrag amount = TnoxBetrag::FromCents(100000);
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.09 WHERE VerleihID = 1"));
  EXPECT_EQ(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 31), amount).AtStellen(10).ToText(),
            QStringLiteral("7.3972602740")); // 2700 / 365
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.05 WHERE VerleihID = 1"));
  EXPECT_EQ(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 31), amount).AtStellen(10).ToText(),
            QStringLiteral("4.1095890411")); // 1500 / 365
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.087125 WHERE VerleihID = 1"));
  EXPECT_EQ(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 2), TnoxBetrag::FromCents(36500)).AtStellen(12).ToText(),
            QStringLiteral("0.087125000000")); // all six places of the stored rate
  EXPECT_EQ(CalcVerzugszins(QDate(2024, 3, 1), QDate(2024, 3, 1), amount).ToText(), QStringLiteral("0"));
}

// Rates with more places than a double keeps in its shortest form are read as stored and agree
// with numeric; the session form reads the rate of the session it is given, here one whose own
// transaction has changed it and not yet committed.
TEST_F(TVerzugszins, RateIsReadExactlyOnTheGivenSession)
{
  std::unique_ptr<TnoxGlobals> other = NewSession();
  const TnoxSatz before = noxGlobals->Verzugszinssatz();
  TTransactionScope pending(*other);
  for (const char* rate : {"0.0812", "0.05125", "0.087125"}) {
    SCOPED_TRACE(rate);
    ExecSQLCommand(*other, QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = ?::numeric WHERE VerleihID = 1"),
                   {QString::fromLatin1(rate)});
    const TnoxDezimal interest =
        CalcVerzugszins(*other, QDate(2023, 12, 20), QDate(2024, 2, 29), TnoxBetrag::FromText(u"25000"));
    const QStringList server =
        Server(QDate(2023, 12, 20), QDate(2024, 2, 29), QStringLiteral("25000"), QString::fromLatin1(rate));
    EXPECT_EQ(TnoxBetrag::FromDezimal(interest).ToText(), server.value(0));
    EXPECT_EQ(interest.AtStellen(12).ToText(), server.value(1));
  }
  EXPECT_EQ(noxGlobals->Verzugszinssatz(), before); // the program's session sees nothing of it
}

} // namespace
