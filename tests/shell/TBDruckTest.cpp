// Print jobs: the rows each kind and recipient leaves in the queue, and a failing job inside a
// caller's transaction that rolls back only to its own savepoint.

#include "EinsatzTestData.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxFormServices.h"
#include "shell/FormServicesUnit.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/TBDruckUnit.h"

#include <QtSql/QSqlQuery>

namespace {

class TTBDruck : public TEinsatzTest
{
protected:
  // as at program start: a failure shown outside a transaction reaches the start-up log
  void SetUp() override
  {
    // The base comes first, so the shell's services replace whatever is set up there. TearDown
    // undoes the two steps in reverse order.
    TEinsatzTest::SetUp();
    InstallShellFormServices();
  }
  void TearDown() override
  {
    ResetFormServices();
    TEinsatzTest::TearDown();
  }
  // Counts the whole table, because a wrongly queued dunning letter would stand under an
  // operator's key and be missed by a count for the engagement.
  int JobCount() const { return Count(QStringLiteral("SELECT count(*) FROM TBDruck")); }
};

TEST_F(TTBDruck, BothRecipientsGiveTwoOpenRowsCinemaFirst)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  // The result converts to bool, so it can be asserted directly; on failure its Error holds the
  // message.
  ASSERT_TRUE(InsertTBDruck(einsatzID, 0, TBEmpfaengerBeide, noxDruckart::TBgross, QString()));
  QSqlQuery rows =
      noxGlobals->Run(QStringLiteral("SELECT TBEmpfaenger, Art, TBVersandart, VerrechnungID, Old, Datum, "
                                     "COALESCE(Drucktext, '') FROM TBDruck WHERE EinsatzID = ? ORDER BY TBDruckID"),
                      {einsatzID});
  // The rows come in the order of their keys, so the loop also proves that recipient 0, the
  // cinema, was written before recipient 1.
  for (const int empfaenger : {0, 1}) {
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), empfaenger);
    EXPECT_EQ(rows.value(1).toInt(), 0);
    EXPECT_EQ(rows.value(2).toInt(), 2); // the cinema's dispatch kind
    EXPECT_EQ(rows.value(3).toInt(), 0);
    EXPECT_EQ(rows.value(4).toInt(), 0);
    EXPECT_TRUE(rows.value(5).isNull()); // open
    EXPECT_EQ(rows.value(6).toString(), QString());
  }
  EXPECT_FALSE(rows.next());
}

TEST_F(TTBDruck, EachQueuedKindKeepsItsColumns)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  const noxDruckart kinds[] = {
      noxDruckart::TBklein,   noxDruckart::Abrechnungskorrektur, noxDruckart::Terminaenderung, noxDruckart::Storno,
      noxDruckart::Festpreis, noxDruckart::Verzugszinsen,        noxDruckart::Rechnung};
  for (const noxDruckart art : kinds) {
    // Clears the round before, so the row read below can only come from the current kind.
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE EinsatzID = ?"), {einsatzID});
    ASSERT_TRUE(InsertTBDruck(einsatzID, 17, TBEmpfaengerBetreiber, art, QStringLiteral("Zinsen für März")));
    QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT Art, TBEmpfaenger, VerrechnungID, Drucktext FROM TBDruck "
                                                   "WHERE EinsatzID = ?"),
                                    {einsatzID});
    ASSERT_TRUE(row.next());
    // The numeric value of the enumerator is what is stored. Renumbering noxDruckart would change
    // the meaning of rows already in the queue.
    EXPECT_EQ(row.value(0).toInt(), static_cast<int>(art));
    EXPECT_EQ(row.value(1).toInt(), 1);
    EXPECT_EQ(row.value(2).toInt(), 17);
    EXPECT_EQ(row.value(3).toString(), QStringLiteral("Zinsen für März"));
    EXPECT_FALSE(row.next());
  }
}

TEST_F(TTBDruck, KindsNotQueuedHereWriteNothing)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  const int before = JobCount();
  // Writing nothing counts as success here, so a caller does not treat a skipped kind as a
  // failure.
  EXPECT_TRUE(InsertTBDruck(einsatzID, 0, TBEmpfaengerBeide, noxDruckart::Unbelegt5, QString()));
  // a dunning letter carries an operator key: it must not be read as an engagement
  EXPECT_TRUE(InsertTBDruck(BetreiberID, 0, TBEmpfaengerTheater, noxDruckart::Mahnung, QString()));
  // The cast passes a bare number as the kind. It is skipped in the same way, with success and no
  // row.
  EXPECT_TRUE(InsertTBDruck(einsatzID, 0, TBEmpfaengerTheater, static_cast<noxDruckart>(12), QString()));
  EXPECT_EQ(JobCount(), before);
}

TEST_F(TTBDruck, QueuedRowsKeepTheDispatchKindOfTheirTime)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  ASSERT_TRUE(InsertTBDruck(einsatzID, 0, TBEmpfaengerTheater, noxDruckart::TBgross, QString()));
  // Changed between the two jobs: the first has to keep 2, the second has to take 0. This shows
  // that the dispatch kind is copied when the job is queued and not looked up later.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBVersandart = 0 WHERE TheaterID = ?"), {TheaterID});
  ASSERT_TRUE(InsertTBDruck(einsatzID, 0, TBEmpfaengerTheater, noxDruckart::Terminaenderung, QString()));
  // Count() serves here to read a single number; the value compared is the dispatch kind, not a
  // number of rows.
  EXPECT_EQ(Count(QStringLiteral("SELECT TBVersandart FROM TBDruck WHERE EinsatzID = ? AND Art = 0"), {einsatzID}), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT TBVersandart FROM TBDruck WHERE EinsatzID = ? AND Art = 3"), {einsatzID}), 0);
}

TEST_F(TTBDruck, FailureInsideTransactionRollsBackOnlyItsSavepoint)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  // Longer than the text column takes, so the failure comes from the database during the INSERT.
  const QString tooLong(300, QLatin1Char('x'));
  const qsizetype logged = noxGlobals->ZRLog().size();
  noxGlobals->StartTransaction();
  // Work done by the caller before the job. It has to survive the failure, which the check after
  // the commit confirms.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Notiz = 'vor dem Druckjob' WHERE EinsatzID = ?"), {einsatzID});
  // PostgreSQL refuses further statements in a transaction once one has failed, until it is rolled
  // back to a savepoint. Without the savepoint this failure would cost the caller the whole
  // transaction.
  const TTBDruckResult failed = InsertTBDruck(einsatzID, 0, TBEmpfaengerBeide, noxDruckart::TBgross, tooLong);
  EXPECT_FALSE(failed);
  EXPECT_FALSE(failed.Error.isEmpty());
  EXPECT_FALSE(noxGlobals->TransactionFailed());
  // The caller gets the message in Error instead and can report it once its transaction is over.
  EXPECT_EQ(noxGlobals->ZRLog().size(), logged); // nothing shown while the transaction is open
  // Proves that the transaction is still usable after the failure.
  const TTBDruckResult queued = InsertTBDruck(einsatzID, 0, TBEmpfaengerTheater, noxDruckart::TBgross, QString());
  EXPECT_TRUE(queued);
  EXPECT_TRUE(queued.Error.isEmpty());
  noxGlobals->Commit(false);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Notiz FROM Einsatz WHERE EinsatzID = ?"), {einsatzID}),
            QStringLiteral("vor dem Druckjob"));
  // The one row is the second job's; the failed pair left none.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ?"), {einsatzID}), 1);
}

TEST_F(TTBDruck, FailureWithoutTransactionIsShownAndStopsThePair)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  const qsizetype logged = noxGlobals->ZRLog().size();
  const TTBDruckResult failed =
      InsertTBDruck(einsatzID, 0, TBEmpfaengerBeide, noxDruckart::TBgross, QString(300, QLatin1Char('x')));
  EXPECT_FALSE(failed);
  // Both recipients were asked for, and the text is too long for either. One new entry therefore
  // means that the second was not tried after the first had failed.
  ASSERT_EQ(noxGlobals->ZRLog().size(), logged + 1);
  // the message shown is the one handed back (the log keeps it on one line)
  EXPECT_EQ(noxGlobals->ZRLog().constLast(), QString(failed.Error).replace(QLatin1Char('\n'), QLatin1Char(' ')));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ?"), {einsatzID}), 0);
}

} // namespace
