// Invoice numbers: the proposal per year or per year and distributor record, cancelled invoices,
// the storing of a number with its document in one transaction, and two workstations numbering
// at the same time.

#include "EinsatzTestData.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/RechnungsnummerUnit.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"

#include <QtSql/QSqlQuery>

namespace {

const QDate kBeleg(2031, 5, 2);

class TRechnungsnummer : public TEinsatzTest
{
protected:
  void SetUp() override
  {
    TEinsatzTest::SetUp();
    EinsatzID = NewEinsatz(TEinsatzWoche());
  }

  // A printed invoice document of the range with its number.
  int Document(int art, int nummer, const QDate& beleg = kBeleg, int verleihID = 1, int einsatzID = 0) const
  {
    const int job = NewJob(einsatzID ? einsatzID : EinsatzID, art, QDate(2031, 5, 3));
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Rechnungsnummer = ?, Belegdatum = ?, VerleihID = ?, "
                                  "StornierteTBDruckID = NULL WHERE TBDruckID = ?"),
                   {nummer, beleg, verleihID, job});
    return job;
  }
  static void Cancels(int stornoJob, int job)
  {
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET StornierteTBDruckID = ? WHERE TBDruckID = ?"), {job, stornoJob});
  }
  QString EinsatzNummer(int einsatzID) const
  {
    return ExecSQLString(QStringLiteral("SELECT Rechnungsnummer || ' ' || COALESCE(Belegdatum::text, '-') FROM Einsatz "
                                        "WHERE EinsatzID = ?"),
                         {einsatzID});
  }
  int SecondEinsatz() const
  {
    TEinsatzWoche w;
    w.TBNr = 90002;
    return NewEinsatz(w);
  }

  int EinsatzID = 0;
};

TEST_F(TRechnungsnummer, ProposalSkipsCancelledInvoicesAndUsedNumbers)
{
  Document(8, 1);
  Document(8, 2);
  const int drei = Document(8, 3);
  Cancels(Document(11, 4), drei);
  EXPECT_EQ(GetNextRechnungsnummer(1, kBeleg), 5);
  EXPECT_EQ(GetNextRechnungsnummer(1, QDate(2032, 1, 1)), 1); // a year without invoices
  for (int nummer = 5; nummer <= 7; ++nummer)
    Document(9, nummer);
  EXPECT_EQ(GetNextRechnungsnummer(1, QDate(2031, 12, 31)), 8);
}

TEST_F(TRechnungsnummer, CancellationCountsOnlyWithinItsYear)
{
  Document(8, 1);
  const int zwei = Document(8, 2);
  Cancels(Document(11, 3), zwei);
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Belegdatum = '2030-12-30' WHERE Art = 11 AND Rechnungsnummer = 3"));
  // the cancellation invoice lies in another year: number 2 counts as cancelled only within its own
  EXPECT_EQ(GetNextRechnungsnummer(1, kBeleg), 3);
  EXPECT_EQ(GetNextRechnungsnummer(1, QDate(2030, 6, 1)), 4);
}

TEST_F(TRechnungsnummer, CancellationInvoiceWithoutLinkDoesNotEmptyTheRange)
{
  Document(8, 1);
  Document(8, 2);
  Document(8, 5);
  Document(11, 6); // its link is NULL
  EXPECT_EQ(GetNextRechnungsnummer(1, kBeleg), 7);
}

TEST_F(TRechnungsnummer, RangePerDistributorRecord)
{
  const int zweiter =
      Insert(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsVerleih) VALUES ('Filmverleih Nord', "
                            "'Nord', 1) RETURNING VerleihID"));
  for (int nummer = 1; nummer <= 3; ++nummer)
    Document(8, nummer);
  for (int nummer = 1; nummer <= 7; ++nummer)
    Document(8, nummer, kBeleg, zweiter);
  EXPECT_EQ(GetNextRechnungsnummer(1, kBeleg), 8); // one range per year
  noxGlobals->SetNoxKundennummer(15);
  ASSERT_EQ(noxGlobals->RechnungsnummerModus(), noxRechnungsnummerModus::Verleih);
  EXPECT_EQ(GetNextRechnungsnummer(1, kBeleg), 4);
  EXPECT_EQ(GetNextRechnungsnummer(zweiter, kBeleg), 8);
}

TEST_F(TRechnungsnummer, SetGivesNumberAndQueuesTheDocumentForTheOperator)
{
  ASSERT_TRUE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, 41, kBeleg));
  EXPECT_EQ(EinsatzNummer(EinsatzID), QStringLiteral("41 2031-05-02"));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 8 AND TBEmpfaenger = 1 "
                                 "AND Datum IS NULL"),
                  {EinsatzID}),
            1);
  // the invoice is still open: no further number
  EXPECT_FALSE(SetRechnungsnummer(noxDruckart::Stornorechnung, EinsatzID, 42, kBeleg));
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ?"), {EinsatzID});
  ASSERT_TRUE(SetRechnungsnummer(noxDruckart::Stornorechnung, EinsatzID, 42, kBeleg));
  EXPECT_EQ(EinsatzNummer(EinsatzID), QStringLiteral("42 2031-05-02"));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 11"), {EinsatzID}), 1);
}

// The engagement is written once: its invoice state points at the new job, and the history keeps
// one row that already shows that final state.
TEST_F(TRechnungsnummer, InvoiceLeavesOneHistoryRowWithTheFinalState)
{
  const auto history = [this] {
    return Count(QStringLiteral("SELECT count(*) FROM backup.Einsatz WHERE EinsatzID = ?"), {EinsatzID});
  };
  const int before = history();
  ASSERT_TRUE(SetRechnungsnummer(noxDruckart::Schaetzrechnung, EinsatzID, 17, kBeleg));
  const int job =
      Count(QStringLiteral("SELECT TBDruckID FROM TBDruck WHERE EinsatzID = ? AND Art = 9 AND Rechnungsnummer = 17 "
                           "AND Belegdatum = ? AND Datum IS NULL"),
            {EinsatzID, kBeleg});
  ASSERT_GT(job, 0);
  const QString state = QStringLiteral("SELECT Rechnungsnummer || '/' || ReStatus || '/' || ReTBDruckID FROM %1 "
                                       "WHERE EinsatzID = ? ORDER BY %2 LIMIT 1");
  const QString expected = QStringLiteral("17/1/%1").arg(job);
  EXPECT_EQ(ExecSQLString(state.arg(QStringLiteral("Einsatz"), QStringLiteral("EinsatzID")), {EinsatzID}), expected);
  EXPECT_EQ(ExecSQLString(state.arg(QStringLiteral("backup.Einsatz"), QStringLiteral("Zeitstempel DESC")), {EinsatzID}),
            expected);
  EXPECT_EQ(history() - before, 1);
}

// The invoice state may be written ahead of the job it names, as the storing of a number does. The
// job's queuing then trusts it only when it is exactly what the job gives and the job is the
// engagement's newest invoice job; otherwise the state is worked out from the jobs.
TEST_F(TRechnungsnummer, InvoiceStateWrittenAheadCountsOnlyWhenItFitsTheNewestJob)
{
  struct TCase
  {
    const char* Name;
    int StatusAhead;    // the state written ahead, naming the job to come
    bool NewerPrinted;  // a printed invoice job with a higher key exists already
    const char* Expect; // state after queuing: job to come "J", newer job "N"
  };
  const TCase cases[] = {
      {"fits", 1, false, "1/J"},
      {"printed state for an unprinted job", 2, false, "1/J"},
      {"cancellation state for an invoice", 3, false, "1/J"},
      {"a newer job decides", 1, true, "2/N"},
  };
  int tbnr = 90100;
  for (const TCase& c : cases) {
    TEinsatzWoche w;
    w.TBNr = ++tbnr;
    const int einsatz = NewEinsatz(w);
    const int job = Count(QStringLiteral("SELECT nextval(pg_get_serial_sequence('tbdruck', 'tbdruckid'))"));
    const int newer = c.NewerPrinted ? NewJob(einsatz, 8, QDate(2031, 5, 3)) : 0;
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET ReStatus = ?, ReTBDruckID = ? WHERE EinsatzID = ?"),
                   {c.StatusAhead, job, einsatz});
    ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (TBDruckID, EinsatzID, Art, TBEmpfaenger) VALUES (?, ?, 8, 1)"),
                   {job, einsatz});
    const QString expected = QString::fromLatin1(c.Expect)
                                 .replace(QLatin1Char('J'), QString::number(job))
                                 .replace(QLatin1Char('N'), QString::number(newer));
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT ReStatus || '/' || COALESCE(ReTBDruckID, 0) FROM Einsatz "
                                           "WHERE EinsatzID = ?"),
                            {einsatz}),
              expected)
        << c.Name;
  }
}

TEST_F(TRechnungsnummer, MissingDocumentDateIsRefusedWithItsMessage)
{
  ExpectThrowsWithMessage<ENoxError>([] { GetNextRechnungsnummer(1, QDate()); },
                                     QStringLiteral("Für die Rechnungsnummer fehlt ein gültiges Belegdatum."));
  EXPECT_THROW(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, 1, QDate()), ENoxError);
  EXPECT_EQ(EinsatzNummer(EinsatzID), QStringLiteral("0 -"));
}

TEST_F(TRechnungsnummer, OpenEstimateInvoiceRefuses)
{
  NewJob(EinsatzID, 9);
  EXPECT_FALSE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, 5, kBeleg));
  EXPECT_EQ(EinsatzNummer(EinsatzID), QStringLiteral("0 -"));
}

TEST_F(TRechnungsnummer, FailingDocumentKeepsTheEngagementUnchanged)
{
  BreakInserts(QStringLiteral("TBDruck"));
  EXPECT_FALSE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, 5, kBeleg));
  EXPECT_EQ(EinsatzNummer(EinsatzID), QStringLiteral("0 -"));
  EXPECT_TRUE(LogContains(QStringLiteral("Schritt gestört")));
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TRechnungsnummer, NumberOfAnotherEngagementIsRefused)
{
  Document(8, 5, kBeleg, 1, SecondEinsatz());
  EXPECT_FALSE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, 5, QDate(2031, 11, 30)));
  EXPECT_TRUE(LogContains(QStringLiteral("Die Rechnungsnummer 5 ist im Jahr 2031 bereits vergeben.")));
  EXPECT_EQ(EinsatzNummer(EinsatzID), QStringLiteral("0 -"));
  EXPECT_TRUE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, 5, QDate(2032, 1, 2))); // another year
}

// The check of a number an engagement is given in a caller's transaction: only documents of other
// engagements in the same range count, and number 0 (the booking number serves) is never taken.
TEST_F(TRechnungsnummer, CheckOfANumberCountsOtherEngagementsOfTheRange)
{
  const int nord =
      Insert(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsVerleih) VALUES ('Filmverleih Nord', "
                            "'Nord', 1) RETURNING VerleihID"));
  const int zweiter = SecondEinsatz();
  Document(8, 5, kBeleg, nord, zweiter);
  Document(8, 0, kBeleg, 1, zweiter);
  Document(8, 6, kBeleg, 1, EinsatzID);
  const struct
  {
    const char* Name;
    int Kundennummer; // 15 numbers per distributor record
    int Nummer;
    QDate Beleg;
    bool Vergeben;
  } cases[] = {
      {"another engagement's number", 0, 5, kBeleg, true},    {"another year", 0, 5, QDate(2032, 1, 3), false},
      {"the engagement's own document", 0, 6, kBeleg, false}, {"no number of its own", 0, 0, kBeleg, false},
      {"another distributor's range", 15, 5, kBeleg, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    noxGlobals->SetNoxKundennummer(c.Kundennummer);
    noxGlobals->StartTransaction();
    if (c.Vergeben)
      ExpectThrowsWithMessage<ENoxError>([&] { CheckRechnungsnummerFrei(*noxGlobals, EinsatzID, c.Nummer, c.Beleg); },
                                         QStringLiteral("Die Rechnungsnummer 5 ist im Jahr 2031 bereits vergeben."));
    else
      EXPECT_NO_THROW(CheckRechnungsnummerFrei(*noxGlobals, EinsatzID, c.Nummer, c.Beleg));
    noxGlobals->Rollback(false);
  }
  noxGlobals->SetNoxKundennummer(0);
  // an engagement without a printed invoice (a printed one keeps its number and year)
  TEinsatzWoche dritte;
  dritte.TBNr = 90003;
  EXPECT_TRUE(SetRechnungsnummer(noxDruckart::Rechnung, NewEinsatz(dritte), 0, kBeleg));
}

TEST_F(TRechnungsnummer, RefusalTextIsShownAfterTheOwnTransactionAndLeftToTheCallersOne)
{
  Document(8, 5, kBeleg, 1, SecondEinsatz());
  const struct
  {
    const char* Name;
    bool Vergeben; // otherwise the document cannot be queued
    bool CallerTransaction;
  } cases[] = {{"taken, own transaction", true, false},
               {"taken, caller's transaction", true, true},
               {"queuing fails, own transaction", false, false},
               {"queuing fails, caller's transaction", false, true}};
  bool broken = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    if (!c.Vergeben && !broken) {
      BreakInserts(QStringLiteral("TBDruck"));
      broken = true;
    }
    noxGlobals->ZRLog().clear();
    if (c.CallerTransaction)
      noxGlobals->StartTransaction();
    QString refusal = QStringLiteral("alt");
    EXPECT_FALSE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, c.Vergeben ? 5 : 6, kBeleg, &refusal));
    const QString expected = c.Vergeben ? QStringLiteral("Die Rechnungsnummer 5 ist im Jahr 2031 bereits vergeben.")
                                        : QStringLiteral("Schritt gestört");
    if (c.Vergeben)
      EXPECT_EQ(refusal, expected);
    else
      EXPECT_TRUE(refusal.contains(expected)) << refusal.toStdString();
    // shown (here: logged) only when nobody else's transaction was open
    EXPECT_EQ(LogContains(expected), !c.CallerTransaction);
    EXPECT_EQ(noxGlobals->InTransaction(), c.CallerTransaction);
    if (c.CallerTransaction) {
      EXPECT_FALSE(noxGlobals->TransactionFailed());
      noxGlobals->Rollback(false);
    }
    EXPECT_EQ(EinsatzNummer(EinsatzID), QStringLiteral("0 -"));
  }
}

TEST_F(TRechnungsnummer, TwoSessionsNeverStoreTheSameNumber)
{
  const int zweiter = SecondEinsatz();
  std::unique_ptr<TnoxGlobals> other = NewSession();
  other->SilentMode = true;

  // both propose at once; the second to store finds the number taken and takes the next
  const int ours = GetNextRechnungsnummer(1, kBeleg);
  int theirs;
  {
    TUseSession use(*other);
    theirs = GetNextRechnungsnummer(1, kBeleg);
  }
  EXPECT_EQ(ours, theirs);
  ASSERT_TRUE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, ours, kBeleg));
  {
    TUseSession use(*other);
    EXPECT_FALSE(SetRechnungsnummer(noxDruckart::Rechnung, zweiter, theirs, kBeleg));
    theirs = GetNextRechnungsnummer(1, kBeleg);
    EXPECT_TRUE(SetRechnungsnummer(noxDruckart::Rechnung, zweiter, theirs, kBeleg));
  }
  EXPECT_EQ(theirs, ours + 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(DISTINCT Rechnungsnummer) FROM Einsatz WHERE EinsatzID IN (?, ?)"),
                  {EinsatzID, zweiter}),
            2);
}

TEST_F(TRechnungsnummer, ProposalInsideATransactionHoldsTheRange)
{
  const int zweiter = SecondEinsatz();
  std::unique_ptr<TnoxGlobals> other = NewSession();
  other->SilentMode = true;

  noxGlobals->StartTransaction();
  const int ours = GetNextRechnungsnummer(1, kBeleg);
  ASSERT_TRUE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, ours, kBeleg));
  {
    // the range is ours until we commit: the other workstation waits (here: gives up)
    TUseSession use(*other);
    ExecSQLCommand(QStringLiteral("SET lock_timeout = '300ms'"));
    EXPECT_THROW(GetNextRechnungsnummer(1, kBeleg), ENoxDatabaseError);
  }
  noxGlobals->Commit(false);
  {
    TUseSession use(*other);
    const int theirs = GetNextRechnungsnummer(1, kBeleg);
    EXPECT_EQ(theirs, ours + 1);
    EXPECT_TRUE(SetRechnungsnummer(noxDruckart::Rechnung, zweiter, theirs, kBeleg));
  }
}

// Another workstation invoices the engagement in another year's range at the same time: nothing
// serialises the two ranges, and the engagement's one open invoice job is what stops the second.
// It is refused as an open invoice document, without an error.
TEST_F(TRechnungsnummer, InvoiceOfAnotherWorkstationInAnotherRangeIsAnOpenDocument)
{
  {
    THoldingSession andere(fDatabase->Params(), [this](TnoxGlobals& session) {
      QSqlQuery gespeichert =
          session.Run(QStringLiteral("SELECT fnRechnungSpeichern(?, 5, DATE '2030-05-02', false, 8)"), {EinsatzID});
      ASSERT_TRUE(gespeichert.next());
      ASSERT_EQ(gespeichert.value(0).toInt(), 0);
    });
    noxGlobals->ZRLog().clear();
    QString refusal = QStringLiteral("alt");
    EXPECT_FALSE(SetRechnungsnummer(noxDruckart::Rechnung, EinsatzID, 7, kBeleg, &refusal));
    andere.Join();
    EXPECT_TRUE(andere.Waited());
    EXPECT_EQ(refusal, QString());
    EXPECT_TRUE(noxGlobals->ZRLog().isEmpty()) << noxGlobals->ZRLog().join(QLatin1Char('|')).toStdString();
  }
  EXPECT_EQ(EinsatzNummer(EinsatzID), QStringLiteral("5 2030-05-02"));
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 8"), {EinsatzID}), 1);
}

} // namespace

// An engagement that does not exist gets neither a number nor an invoice document, whichever way
// is asked; a dunning letter, whose key is an operator's, is still queued.
TEST_F(TRechnungsnummer, AnUnknownEngagementGetsNoNumberAndNoInvoiceDocument)
{
  const int unbekannt = Count(QStringLiteral("SELECT max(EinsatzID) + 1000 FROM Einsatz"));
  const struct
  {
    const char* Name;
    const char* Sql;
  } wege[] = {
      {"number check", "SELECT fnRechnungsnummerPruefen(?, 77, DATE '2031-03-20', false, true)"},
      {"number and invoice", "SELECT fnRechnungSpeichern(?, 77, DATE '2031-03-20', false, 8)"},
      {"cancellation document", "INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) VALUES (?, 11, 1)"},
  };
  for (const auto& weg : wege) {
    SCOPED_TRACE(weg.Name);
    ExpectThrowsWithMessage<ENoxError>([&] { ExecSQLCommand(QString::fromLatin1(weg.Sql), {unbekannt}); },
                                       testing::HasSubstr("gibt es nicht (mehr)"));
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ?"), {unbekannt}), 0);
  EXPECT_GT(Count(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) VALUES (?, 10, 0) "
                                 "RETURNING TBDruckID"),
                  {BetreiberID}),
            0);
}
