// Cancellation: the refusals change nothing and ask nothing, the questions come before the
// transaction, the transaction removes what was derived from the engagement, and the film depot
// hears of a cancellation only after it committed.

#include "EinsatzTestData.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "shell/StornoUnit.h"

#include <QtSql/QSqlQuery>

namespace {

// The query engine as the cancellation sees it, for as long as it lives: builds the dispatch list
// with the given depot, records the runs it was asked for and refuses them with `Failure` when set.
class TFakeQueryEngine
{
public:
  // Both hooks go into the service object that noxReportServices() returns by reference, so they
  // reach code that never sees this object. The lambdas capture this, which is why the fake has to
  // outlive every cancellation that may call them and why it takes them out again in its
  // destructor.
  TFakeQueryEngine()
  {
    TnoxReportServices& engine = noxReportServices();
    engine.CreateVersandlisteTempTable = [this](int mode, const QString& where) {
      // Counted before the SQL runs, so Lists staying 0 means that building a list was not even
      // attempted.
      ++Lists;
      // A temporary table lives as long as its session. Without the drop, a second list on the
      // same session would fail at the CREATE.
      ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_Versandliste"));
      // The clause from the caller is appended after the arg calls, so a percent sign in it is not
      // taken for a placeholder. With depot 7 and mode 2 the text begins "SELECT EinsatzID, 7 AS
      // FilmlagerID, 2 AS Modus FROM Einsatz ", and the caller's text has to continue it as valid
      // SQL.
      ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_Versandliste AS SELECT EinsatzID, %1 AS FilmlagerID, "
                                    "%2 AS Modus FROM Einsatz ")
                         .arg(FilmlagerID)
                         .arg(mode)
                     + where);
      // A fixed result, whatever number of rows the SELECT put into the table.
      return 1;
    };
    engine.ExecRADO = [this](const TRADOAuftrag& auftrag) {
      // Recorded before the refusal below, so a run that throws still counts in Runs.
      Runs.append(auftrag);
      if (!Failure.isEmpty())
        throw ENoxError(Failure);
      return auftrag.Filepath;
    };
  }
  // Takes the hooks out while the object they point to still exists, so the next test starts
  // without them.
  ~TFakeQueryEngine() { ResetReportServices(); }
  // A copy would not be the object the hooks point to, yet its destructor would remove them for
  // the original as well.
  TFakeQueryEngine(const TFakeQueryEngine&) = delete;
  TFakeQueryEngine& operator=(const TFakeQueryEngine&) = delete;

  // Read when the list is built, not when the fake is constructed. Tests can therefore create the
  // fake first and assign the depot once its row has a key.
  int FilmlagerID = 0;
  int Lists = 0;
  // Empty lets each run succeed. Any other text becomes the message of the ENoxError thrown.
  QString Failure;
  QList<TRADOAuftrag> Runs;
};

class TStorno : public TEinsatzTest
{
protected:
  // Needs both signs of a cancellation, status 0 and a date. An engagement that does not exist
  // gives a count of 0 and so reads as not cancelled.
  bool Cancelled(int einsatzID) const
  {
    return Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID = ? AND TBStatus = 0 AND "
                                "Stornodatum IS NOT NULL"),
                 {einsatzID})
           == 1;
  }
  // A zahlungseingangID of 0 books a payment directly on the engagement, which blocks the
  // cancellation. The key of a Receipt() makes it an allocated share, which is deleted along with
  // the cancellation.
  int Payment(int einsatzID, int zahlungseingangID) const
  {
    return Insert(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag, ZahlungseingangID) VALUES (?, 100, ?) "
                                 "RETURNING ZahlungID"),
                  {einsatzID, zahlungseingangID});
  }
  // Belongs to the fixture's operator and carries the same amount of 100 that Payment() books.
  int Receipt() const
  {
    return Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Betrag) VALUES (?, 100) "
                                 "RETURNING ZahlungseingangID"),
                  {BetreiberID});
  }
  // A table name cannot be bound as a parameter, so it is written into the statement. Pass fixed
  // names of tables that have an EinsatzID column.
  int Rows(const char* table, int einsatzID) const
  {
    return Count(QStringLiteral("SELECT count(*) FROM %1 WHERE EinsatzID = ?").arg(QString::fromLatin1(table)),
                 {einsatzID});
  }
  // Both addresses are the same for each depot. The test of a successful run expects exactly these
  // two as EMailTo and EMailCC.
  int Depot(const QString& name) const
  {
    return Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, EMail, EMailCC) VALUES (?, 'lager@example.org', "
                                 "'kopie@example.org') RETURNING FilmlagerID"),
                  {name});
  }
  struct TDepotOrder
  {
    int FilmlagerID = 0;
    int VorlageID = 0; // the depot's dispatch-list template; 0 without
    int EinsatzID = 0;
  };
  // An engagement whose copy was ordered from the depot of this name (the order makes its
  // cancellation an announced one), with a dispatch-list template named after the depot if asked.
  TDepotOrder DepotOrder(const QString& depot, bool withTemplate) const
  {
    TDepotOrder order;
    order.FilmlagerID = Depot(depot);
    // Depot and template share no key. What ties them together is that RADOQueryName equals the
    // depot's name, so both inserts have to use the same text.
    if (withTemplate)
      order.VorlageID = Insert(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES (?, 800001) "
                                              "RETURNING RADOQueryID"),
                               {depot});
    order.EinsatzID = NewEinsatz(TEinsatzWoche());
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET DCPOrderID = 'ORD-17' WHERE EinsatzID = ?"), {order.EinsatzID});
    return order;
  }
};

TEST_F(TStorno, RefusedByStatusWithoutAnyQuestion)
{
  const int liz = NewEinsatz(TEinsatzWoche());
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Lizenzdatum = localtimestamp WHERE EinsatzID = ?"), {liz});
  TEinsatzWoche w;
  // The default week has number 90001, so this gives the second engagement a number of its own.
  w.TBNr = 90002;
  const int storniert = NewEinsatz(w);
  // The fixed date works as a marker: cancelling a second time would write the current date over
  // it, and the last check would notice.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TBStatus = 0, Stornodatum = '2031-01-01' WHERE EinsatzID = ?"),
                 {storniert});
  // Yes is ready for two questions although none may come. If a refusal were missing, the
  // cancellation would run through and fail the checks instead of stopping at an unanswered
  // question.
  Services.Answers = {true, true};
  EXPECT_FALSE(StornoEinsatz(liz));
  EXPECT_FALSE(StornoEinsatz(storniert));
  EXPECT_FALSE(StornoEinsatz(987654)); // no such engagement
  EXPECT_TRUE(Services.Questions.isEmpty());
  EXPECT_FALSE(Cancelled(liz));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Stornodatum::text FROM Einsatz WHERE EinsatzID = ?"), {storniert}),
            QStringLiteral("2031-01-01"));
}

TEST_F(TStorno, DirectPaymentRefuses)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  // Receipt key 0 makes this a direct payment. The test of the silent cancellation books the same
  // amount against a receipt, and there it is no obstacle.
  Payment(einsatzID, 0);
  Services.Answers = {true, true};
  EXPECT_FALSE(StornoEinsatz(einsatzID));
  EXPECT_TRUE(Services.Questions.isEmpty());
  EXPECT_TRUE(LogContains(QStringLiteral("Für diesen Einsatz wurde bereits eine Zahlung gebucht.")));
  EXPECT_FALSE(Cancelled(einsatzID));
  EXPECT_EQ(Rows("Zahlung", einsatzID), 1);
}

TEST_F(TStorno, UserSaysNoAndNothingChanges)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  NewJob(einsatzID, 0);
  Services.Answers = {false};
  EXPECT_FALSE(StornoEinsatz(einsatzID));
  // ASSERT rather than EXPECT, because the next check reads element 0 and must not run on an empty
  // list.
  ASSERT_EQ(Services.Questions.size(), 1);
  EXPECT_EQ(Services.Questions[0],
            QStringLiteral("Information: Soll der Einsatz:\n\n90001-1/31\nBrücke\n(kein Ort) - Lichtspiele Würzburg - "
                           "Saal 1\n06.03.2031 - 12.03.2031\n\nwirklich storniert werden?"));
  EXPECT_FALSE(Cancelled(einsatzID));
  EXPECT_EQ(Rows("TBDruck", einsatzID), 1);
}

TEST_F(TStorno, SilentCancellationRemovesDerivedRowsAndOpenJobs)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  // This row and the next two give the engagement one entry in each table that the cancellation
  // has to clear.
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse) VALUES (?, 120, 900)"), {einsatzID});
  ExecSQLCommand(QStringLiteral("INSERT INTO DispoDiff (EinsatzID, HausID) VALUES (?, ?)"), {einsatzID, HausID});
  ExecSQLCommand(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, VerrechnungartID) VALUES (?, 3)"), {einsatzID});
  // Allocated from a receipt, so it does not refuse the cancellation as a direct payment would. It
  // has to disappear with the other derived rows.
  const int allocated = Payment(einsatzID, Receipt());
  NewJob(einsatzID, 0);
  // For kind 10 the EinsatzID column holds an operator's key. Giving it the engagement's number
  // forces the collision: a delete by EinsatzID alone, without looking at Art, would take this
  // letter too.
  const int mahnung = NewJob(einsatzID, 10); // an operator's dunning letter whose key equals the engagement's
  // One answer is enough. No job has been sent and no copy ordered, so the question about a notice
  // to the theatre does not come up.
  Services.Answers = {true};
  ASSERT_TRUE(StornoEinsatz(einsatzID));
  EXPECT_EQ(Services.Questions.size(), 1); // settled: the question starts with the warning
  EXPECT_TRUE(Services.Questions[0].startsWith(
      QStringLiteral("Information: Der Einsatz ist bereits abgerechnet!\n\nSoll der Einsatz:")));
  EXPECT_TRUE(Cancelled(einsatzID));
  // Compared with the server's date, since the workstation's clock may differ. The time of day is
  // dropped.
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT Stornodatum FROM Einsatz WHERE EinsatzID = ?"), {einsatzID}).date(),
            GetServerDate());
  EXPECT_EQ(Rows("Buchung", einsatzID), 0);
  EXPECT_EQ(Rows("DispoDiff", einsatzID), 0);
  EXPECT_EQ(Rows("Verrechnung", einsatzID), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungID = ?"), {allocated}), 0);
  // Kind 10 is left out because the dunning letter with the same number has to survive, which the
  // next check confirms by its own key.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art <> 10"), {einsatzID}), 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE TBDruckID = ?"), {mahnung}), 1);
  // The status written by the first run now refuses the second one.
  EXPECT_FALSE(StornoEinsatz(einsatzID)); // once
}

TEST_F(TStorno, FixedPriceKeepsItsEmptiedBooking)
{
  TEinsatzWoche w;
  // A rate of 0 is what makes this engagement a fixed-price one. With it the booking row is kept
  // and the warning about a settled engagement does not appear.
  w.LMSatz = 0;
  const int einsatzID = NewEinsatz(w);
  // Each of the four columns starts with a value other than its emptied one, so the check at the
  // end can tell a reset row from an untouched one.
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher, Kasse, MwStEnthalten, AbrechnungJson) "
                                "VALUES (?, 120, 900, 1, '\\x7b7d')"),
                 {einsatzID});
  Services.Answers = {true};
  ASSERT_TRUE(StornoEinsatz(einsatzID));
  EXPECT_FALSE(Services.Questions[0].startsWith(QStringLiteral("Information: Der Einsatz ist bereits abgerechnet!")));
  // A count of 1 shows two things at once: the row was not deleted, and visitors, takings, tax
  // flag and stored settlement were all reset.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ? AND Besucher = 0 AND Kasse = 0 AND "
                                 "MwStEnthalten = 0 AND AbrechnungJson IS NULL"),
                  {einsatzID}),
            1);
}

TEST_F(TStorno, AnnouncedCancellationAsksBeforeAndQueuesTheNotice)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  // The date marks the job as sent, unlike the open jobs of the other tests. That is what brings
  // up the second question.
  NewJob(einsatzID, 0, QDate(2031, 3, 1)); // the confirmation went out
  // Recipient 1 is set on the engagement so that the queued notice can be checked for taking it
  // over.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TBEmpfaenger = 1 WHERE EinsatzID = ?"), {einsatzID});
  Services.Answers = {true, true};
  ASSERT_TRUE(StornoEinsatz(einsatzID));
  ASSERT_EQ(Services.Questions.size(), 2);
  EXPECT_EQ(Services.Questions[1], QStringLiteral("Information: Soll das Theater eine Stornomeldung erhalten?"));
  // The notice is kind 4 and has no date yet: it is queued here, and printing it comes later.
  EXPECT_EQ(
      Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 4 AND TBEmpfaenger = 1 AND "
                           "Datum IS NULL"),
            {einsatzID}),
      1);

  TEinsatzWoche w;
  w.TBNr = 90002;
  const int ohneMeldung = NewEinsatz(w);
  NewJob(ohneMeldung, 0, QDate(2031, 3, 1));
  // Yes to the cancellation and no to the notice. The engagement is still cancelled, but no row of
  // kind 4 is queued.
  Services.Answers = {true, false};
  ASSERT_TRUE(StornoEinsatz(ohneMeldung));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 4"), {ohneMeldung}), 0);
}

TEST_F(TStorno, PaymentBookedAfterTheQuestionStillRefuses)
{
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  // Replaces the recorder's answer with one that has a side effect. The payment is not there when
  // the first check runs, so the refusal has to come from a check made again after the answer.
  // Because questions are asked before the transaction starts, the insert is not part of what the
  // refusal rolls back.
  noxFormServices().AskYesNo = [&](const QString&, const QString&) {
    // another workstation books a payment while the user reads the question
    ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag, ZahlungseingangID) VALUES (?, 50, 0)"),
                   {einsatzID});
    return true;
  };
  EXPECT_FALSE(StornoEinsatz(einsatzID));
  EXPECT_FALSE(Cancelled(einsatzID));
  EXPECT_TRUE(LogContains(QStringLiteral("Stornierung ist deshalb nicht möglich")));
}

TEST_F(TStorno, DepotGetsTheListAfterTheCommitMatchedByItsExactName)
{
  TFakeQueryEngine rado;
  // The apostrophes would end a string literal early if the name were written into the SQL instead
  // of being bound.
  const TDepotOrder order = DepotOrder(QStringLiteral("O'Brien's Lager"), true);
  rado.FilmlagerID = order.FilmlagerID;
  Depot(QStringLiteral("O%")); // a name that as a pattern would match the other one
  // The second answer concerns the theatre's notice alone. Declining it does not keep the list
  // from the depot.
  Services.Answers = {true, false};
  ASSERT_TRUE(StornoEinsatz(order.EinsatzID));
  // No confirmation was sent here, so the order number by itself has to bring up the second
  // question.
  EXPECT_EQ(Services.Questions.size(), 2); // an order makes it announced
  ASSERT_EQ(rado.Runs.size(), 1);
  const TRADOAuftrag& run = rado.Runs[0];
  // The template is found through the depot's name, which shows that the whole name was matched,
  // apostrophes included.
  EXPECT_EQ(run.RADOQueryID, order.VorlageID);
  EXPECT_EQ(run.Title, QStringLiteral("Versandliste - Storno"));
  EXPECT_EQ(run.Subtitle, QStringLiteral("Versandliste - Storno"));
  EXPECT_EQ(run.Filepath, QStringLiteral("Versandliste.pdf"));
  EXPECT_EQ(run.EMailTo, QStringLiteral("lager@example.org"));
  EXPECT_EQ(run.EMailCC, QStringLiteral("kopie@example.org"));
  EXPECT_TRUE(run.Open);
  EXPECT_TRUE(run.DownloadTemplateFiles);
  EXPECT_TRUE(run.ReportForm == noxReportForm::Versandliste);
}

TEST_F(TStorno, DepotWithoutTemplateIsNamedAndTheCancellationStands)
{
  TFakeQueryEngine rado;
  // With no template of the depot's name there is nothing to run, which is why Runs stays empty
  // below.
  const TDepotOrder order = DepotOrder(QStringLiteral("Filmlager Süd"), false);
  rado.FilmlagerID = order.FilmlagerID;
  Services.Answers = {true, false};
  ASSERT_TRUE(StornoEinsatz(order.EinsatzID));
  EXPECT_TRUE(Cancelled(order.EinsatzID));
  EXPECT_TRUE(rado.Runs.isEmpty());
  // The doubled word is correct: the message says "Filmlager" itself, and the depot's name begins
  // with the same word.
  EXPECT_TRUE(LogContains(QStringLiteral("Automatische Übermittlung an das Filmlager Filmlager Süd nicht möglich.")));
}

TEST_F(TStorno, RefusedRunIsReportedWithTheEnginesReasonAndTheCancellationStands)
{
  TFakeQueryEngine rado;
  rado.FilmlagerID = Depot(QStringLiteral("Lager Nord"));
  rado.Failure = QStringLiteral("Der Mailserver ist nicht erreichbar.");
  // Named exactly like the depot, so the template is found and the run gets as far as the engine
  // before it is refused.
  Insert(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES ('Lager Nord', 800001) "
                        "RETURNING RADOQueryID"));
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET DCPOrderID = 'ORD-21' WHERE EinsatzID = ?"), {einsatzID});
  Services.Answers = {true, false};
  ASSERT_TRUE(StornoEinsatz(einsatzID));
  EXPECT_TRUE(Cancelled(einsatzID));
  // The fake records a run before it throws, so 1 means that it was tried once and not repeated.
  EXPECT_EQ(rado.Runs.size(), 1);
  // The message is the cancellation's own sentence with the depot's name, a line break, and then
  // the engine's text unchanged.
  EXPECT_TRUE(ErrorShown(QStringLiteral("Die Storno-Versandliste konnte nicht an das Filmlager Lager Nord übermittelt "
                                        "werden.\r\nDer Mailserver ist nicht erreichbar.")))
      << Services.Errors.join(QLatin1Char('|')).toStdString();
}

TEST_F(TStorno, WithoutQueryEngineTheCancellationSaysSoAndStands)
{
  // No TFakeQueryEngine is created in this test, so neither of its hooks is installed.
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET DCPOrderID = 'ORD-19' WHERE EinsatzID = ?"), {einsatzID});
  Services.Answers = {true, false};
  ASSERT_TRUE(StornoEinsatz(einsatzID));
  EXPECT_TRUE(Cancelled(einsatzID));
  // Unlike the message for a refused run, this one carries no depot name.
  EXPECT_TRUE(LogContains(QStringLiteral("Die Storno-Versandliste konnte nicht an das Filmlager übermittelt werden")));
}

TEST_F(TStorno, NothingIsMailedWhenTheCommitFails)
{
  TFakeQueryEngine rado;
  // Has to come before the trigger is created. DepotOrder updates Einsatz itself, and the trigger
  // would refuse that update too.
  const TDepotOrder order = DepotOrder(QStringLiteral("Lager"), true);
  rado.FilmlagerID = order.FilmlagerID;
  const int einsatzID = order.EinsatzID;
  // a rule checked only at commit refuses the cancellation
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION test_commit_sperre() RETURNS trigger LANGUAGE plpgsql AS "
                                "$$ BEGIN RAISE EXCEPTION 'Abschluss verweigert'; END $$"));
  // INITIALLY DEFERRED moves the check from the UPDATE to the COMMIT. Each statement of the
  // cancellation therefore succeeds, and the failure comes at the last possible moment, when a
  // mail sent too early would already be out.
  ExecSQLCommand(QStringLiteral("CREATE CONSTRAINT TRIGGER test_commit_sperre AFTER UPDATE ON Einsatz DEFERRABLE "
                                "INITIALLY DEFERRED FOR EACH ROW EXECUTE FUNCTION test_commit_sperre()"));
  // The notice is accepted too, so the missing row of kind 4 below is the work of the rollback and
  // not of a declined question.
  Services.Answers = {true, true};
  EXPECT_FALSE(StornoEinsatz(einsatzID));
  EXPECT_FALSE(Cancelled(einsatzID));
  // Not even the dispatch list may be built before the commit has succeeded.
  EXPECT_EQ(rado.Lists, 0);
  EXPECT_TRUE(rado.Runs.isEmpty());
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 4"), {einsatzID}), 0);
  // shown once, through the windows' failure route
  EXPECT_TRUE(ErrorShown(QStringLiteral("Abschluss verweigert")));
  // One entry here and none in the log: the failure must not be reported a second time by another
  // route.
  EXPECT_EQ(Services.Errors.size(), 1);
  EXPECT_FALSE(LogContains(QStringLiteral("Abschluss verweigert")));
  // A failed commit must not leave the session inside a transaction, or later statements would
  // silently join it.
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TStorno, FailedDepotRunIsShownThroughTheFailureRoute)
{
  TFakeQueryEngine rado;
  // The template exists, so a missing template cannot be the reason why no run takes place.
  const TDepotOrder order = DepotOrder(QStringLiteral("Lager West"), true);
  rado.FilmlagerID = order.FilmlagerID;
  // the engine cannot build the dispatch list at all
  noxReportServices().CreateVersandlisteTempTable = [](int, const QString&) -> int {
    throw ENoxError(QStringLiteral("Die Versandliste ist gesperrt."));
  };
  Services.Answers = {true, false};
  ASSERT_TRUE(StornoEinsatz(order.EinsatzID));
  EXPECT_TRUE(Cancelled(order.EinsatzID));
  EXPECT_TRUE(rado.Runs.isEmpty());
  // Comparing the whole list shows that the error appears once and in its own words. A refused
  // run, by contrast, gets a sentence with the depot's name in front.
  EXPECT_EQ(Services.Errors, QStringList{QStringLiteral("Die Versandliste ist gesperrt.")});
}

TEST_F(TStorno, RunsOnTheSessionItIsGiven)
{
  // Created before the transaction below is opened. Inside it the row would be uncommitted, and
  // the other session could not see it.
  const int einsatzID = NewEinsatz(TEinsatzWoche());
  std::unique_ptr<TnoxGlobals> other = NewSession();
  other->SilentMode = true;
  // the program's session holds a transaction of its own, which is rolled back: a cancellation
  // written there would go with it
  noxGlobals->StartTransaction();
  Services.Answers = {true};
  // The overload with a session must do its work and its commit on that session, not on
  // noxGlobals.
  ASSERT_TRUE(StornoEinsatz(*other, einsatzID));
  EXPECT_FALSE(other->InTransaction());
  // Comes before the check on purpose: anything the cancellation had written on the program's
  // session is gone now, so Cancelled() can only find what the other session committed.
  noxGlobals->Rollback(false);
  EXPECT_TRUE(Cancelled(einsatzID));
}

} // namespace
