// Booking numbers of new rows: the next number of a year and the next week of a series, computed
// under a transaction lock so that two workstations never get the same one, and never waiting for
// the invoice numbers.

#include "EinsatzTestData.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"
#include "shell/ProlongationUnit.h"
#include "shell/TBNummerUnit.h"

#include <functional>

namespace {

class TTBNummerTest : public TEinsatzTest
{
protected:
  void Row(int tbNr, int tbWoche, int tbJahr, bool storniert = false) const
  {
    TEinsatzWoche w;
    w.TBNr = tbNr;
    w.TBWoche = tbWoche;
    w.TBJahr = tbJahr;
    w.TerminVon = QDate(tbJahr, 3, 5).addDays(7 * tbWoche);
    const int id = NewEinsatz(w);
    if (storniert)
      ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TBStatus = 0, Stornodatum = CURRENT_DATE WHERE EinsatzID = ?"),
                     {id});
  }

  // Runs `step` in a transaction of `session` that gives up on a held lock after a short while;
  // true when the step had to give up.
  static bool Blocked(TnoxGlobals& session, const std::function<void()>& step)
  {
    TUseSession use(session);
    TTransactionScope transaction(*noxGlobals);
    ExecSQLCommand(QStringLiteral("SET LOCAL lock_timeout = '300ms'"));
    try {
      step();
    } catch (const ENoxDatabaseError&) {
      return true;
    }
    return false;
  }
};

TEST_F(TTBNummerTest, NextNumberOfTheYearCountsCancelledRowsAndStartsAtOne)
{
  Row(7, 1, 2060);
  Row(12, 1, 2060);
  Row(3, 1, 2061);
  Row(4, 2, 2061, true); // cancelled rows keep their number
  TTransactionScope transaction(*noxGlobals);
  // an engagement starting on 3 Jan 2061 books in 2061 even while 2060 has higher numbers
  EXPECT_EQ(NaechsteTBNr(Session(), QDate(2061, 1, 3).year()), 5);
  EXPECT_EQ(NaechsteTBNr(Session(), 2060), 13);
  EXPECT_EQ(NaechsteTBNr(Session(), 2062), 1);
}

TEST_F(TTBNummerTest, NextWeekFollowsTheHighestWeekOfTheSeries)
{
  for (int woche : {1, 2, 3, 4})
    Row(40, woche, 2061);
  Row(40, 9, 2060); // same number, other year
  TTransactionScope transaction(*noxGlobals);
  // prolonging week 2 while weeks 3 and 4 exist gives week 5
  EXPECT_EQ(NaechsteTBWoche(Session(), 40, 2061), 5);
  EXPECT_EQ(NaechsteTBWoche(Session(), 41, 2061), 1);
}

TEST_F(TTBNummerTest, RefusedOutsideATransaction)
{
  EXPECT_THROW(NaechsteTBNr(Session(), 2061), ENoxError);
  EXPECT_THROW(NaechsteTBWoche(Session(), 1, 2061), ENoxError);
}

TEST_F(TTBNummerTest, SecondWorkstationWaitsForTheFirstAndThenSeesItsNumber)
{
  Row(3, 1, 2061);
  std::unique_ptr<TnoxGlobals> other = NewSession();

  TTransactionScope ours(*noxGlobals);
  const int nr = NaechsteTBNr(Session(), 2061);
  ASSERT_EQ(nr, 4);
  Row(nr, 1, 2061);
  EXPECT_TRUE(Blocked(*other, [&] { NaechsteTBNr(*other, 2061); }));
  // other years and series are not held up
  EXPECT_FALSE(Blocked(*other, [&] { EXPECT_EQ(NaechsteTBNr(*other, 2062), 1); }));
  ours.Commit();

  TUseSession use(*other);
  TTransactionScope theirs(*noxGlobals);
  EXPECT_EQ(NaechsteTBNr(*other, 2061), 5);
}

TEST_F(TTBNummerTest, SeriesLockHoldsOnlyItsOwnSeries)
{
  Row(3, 1, 2061);
  Row(8, 1, 2061);
  std::unique_ptr<TnoxGlobals> other = NewSession();

  TTransactionScope ours(*noxGlobals);
  const int woche = NaechsteTBWoche(Session(), 3, 2061);
  ASSERT_EQ(woche, 2);
  Row(3, woche, 2061);
  EXPECT_TRUE(Blocked(*other, [&] { NaechsteTBWoche(*other, 3, 2061); }));
  EXPECT_FALSE(Blocked(*other, [&] { EXPECT_EQ(NaechsteTBWoche(*other, 8, 2061), 2); }));
  EXPECT_FALSE(Blocked(*other, [&] { EXPECT_EQ(NaechsteTBWoche(*other, 3, 2062), 1); }));
  ours.Commit();

  TUseSession use(*other);
  TTransactionScope theirs(*noxGlobals);
  EXPECT_EQ(NaechsteTBWoche(*other, 3, 2061), 3);
}

TEST_F(TTBNummerTest, InvoiceNumberLocksDoNotMeetBookingNumberLocks)
{
  std::unique_ptr<TnoxGlobals> other = NewSession();
  const QString rechnungSperre = QStringLiteral("SELECT fnRechnungsnummerSperren(DATE '2061-05-01', NULL)");
  {
    // one workstation numbers an invoice of 2061, the other books in 2061
    TTransactionScope ours(*noxGlobals);
    ExecSQLCommand(rechnungSperre);
    EXPECT_FALSE(Blocked(*other, [&] { NaechsteTBNr(*other, 2061); }));
    EXPECT_FALSE(Blocked(*other, [&] { NaechsteTBWoche(*other, 1, 2061); }));
    // the invoice range itself is held
    EXPECT_TRUE(Blocked(*other, [&] { ExecSQLCommand(rechnungSperre); }));
  }
  TTransactionScope ours(*noxGlobals);
  NaechsteTBNr(Session(), 2061);
  NaechsteTBWoche(Session(), 1, 2061);
  EXPECT_FALSE(Blocked(*other, [&] { ExecSQLCommand(rechnungSperre); }));
}

TEST_F(TTBNummerTest, ShellProlongationWaitsForASaveThatHoldsTheSeries)
{
  const TEinsatzWoche w;
  const int quelle = NewEinsatz(w);
  std::unique_ptr<TnoxGlobals> other = NewSession();
  other->SilentMode = true;

  TTransactionScope ours(*noxGlobals);
  // the edit dialog's save has drawn the next week of the series and not yet written it
  ASSERT_EQ(NaechsteTBWoche(Session(), w.TBNr, w.TBJahr), 2);
  TProlongation p;
  p.EinsatzID = quelle;
  p.TheaterID = TheaterID;
  p.HausID = HausID;
  p.LMSatz = TnoxSatz::FromMillionths(500000);
  p.TerminVon = w.TerminVon.addDays(7);
  p.TerminBis = w.TerminVon.addDays(13);
  {
    TUseSession use(*other);
    ExecSQLCommand(QStringLiteral("SET lock_timeout = '300ms'"));
    EXPECT_EQ(ProlongEinsatz(p), 0);
  }
  Row(w.TBNr, 2, w.TBJahr);
  ours.Commit();
  TUseSession use(*other);
  EXPECT_EQ(ProlongEinsatz(p), 0); // the week now exists: silently nothing
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = ? AND TBJahr = ?"), {w.TBNr, w.TBJahr}), 2);
}

} // namespace
