// Prolongation: the weekly rate from the film's scale, the automatic-weeks rule, one week with all
// its dependent rows in one transaction, and runs of several weeks that leave nothing behind when
// a week cannot be created.

#include "EinsatzTestData.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/ProlongationUnit.h"

#include <QtSql/QSqlQuery>

namespace {

// Rates are built from text, so an expected value such as "0.45" never passes through a double
// before it is compared.
TnoxSatz Satz(const char* text)
{
  return TnoxSatz::FromText(QString::fromLatin1(text));
}

TEST(Prolongation, AutoProlongationWeeks)
{
  // A play week runs from Thursday to Wednesday here, so thursday.addDays(6) is a full week and
  // addDays(7) is one day too long.
  const QDate thursday(2031, 3, 6);
  struct TCase
  {
    int Wochen, Mindestspielzeit, Modus;
    QDate Von, Bis;
    int Expected;
  };
  // With no weeks requested, the minimum run decides: 28 days are four weeks, the first is the
  // engagement itself, so 3 remain to be added. A requested number wins over that, hence 2 in the
  // third row despite the same 28 days. The result is -1 when nothing is to be added: 7 days are
  // already covered by the first week, and 15 is no multiple of 7.
  const TCase cases[] = {
      {0, 28, bmNeuaufnahme, thursday, thursday.addDays(6), 3},
      {0, 28, bmKlonung, thursday, thursday.addDays(6), 3},
      {2, 28, bmProlongation, thursday, thursday.addDays(6), 2},
      {0, 21, bmNeuaufnahme, thursday, thursday.addDays(7), -1}, // not one play week
      {0, 7, bmNeuaufnahme, thursday, thursday.addDays(6), -1},
      {0, 15, bmNeuaufnahme, thursday, thursday.addDays(6), -1},
      {0, 0, bmNeuaufnahme, thursday, thursday.addDays(6), -1},
      {0, 28, 2, thursday, thursday.addDays(6), -1}, // editing adds no weeks
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetAutoProlongationWeeks(c.Wochen, c.Mindestspielzeit, c.Modus, c.Von, c.Bis), c.Expected)
        << c.Mindestspielzeit << " " << c.Modus;
}

TEST(Prolongation, ShiftTerminOneWeek)
{
  // The week is chosen so that moving both ends by seven days crosses the year, which shows that
  // month and year carry over.
  QDate von(2031, 12, 25), bis(2031, 12, 31);
  ShiftTerminOneWeek(von, bis);
  EXPECT_EQ(von, QDate(2032, 1, 1));
  EXPECT_EQ(bis, QDate(2032, 1, 7));
}

class TProlongEinsatzTest : public TEinsatzTest
{
protected:
  // Stores steps of the rate scale for the fixture's film as pairs of week and rate. Weeks left
  // out between two pairs have no row of their own, which is what the lookup tests rely on.
  void Scale(std::initializer_list<std::pair<int, double>> rows) const
  {
    for (const auto& [woche, satz] : rows)
      ExecSQLCommand(QStringLiteral("INSERT INTO FilmLeihmietsatz (FilmID, Woche, Leihmietsatz) VALUES (?, ?, ?)"),
                     {FilmID, woche, satz});
  }
  // Builds the request for the week after w without touching the database. Both dates are counted
  // from the start of w, so a start on 6 March gives 13 to 19 March. Pass the week that belongs to
  // einsatzID; a later one would request dates further on.
  TProlongation Next(int einsatzID, const TEinsatzWoche& w, const TnoxSatz& satz = Satz("0.5"),
                     const TnoxBetrag& garantie = TnoxBetrag()) const
  {
    TProlongation p;
    p.EinsatzID = einsatzID;
    p.TheaterID = TheaterID;
    p.HausID = HausID;
    p.LMSatz = satz;
    p.LMGarantie = garantie;
    p.TerminVon = w.TerminVon.addDays(7);
    p.TerminBis = w.TerminVon.addDays(13);
    p.Notiz = QStringLiteral("Verlängert");
    return p;
  }
  // Counts dependent rows over the whole run, source week included, so a rollback test sees
  // leftovers of any week. The table name is inserted into the text because SQL cannot bind an
  // identifier as a parameter.
  int Rows(const char* table, int tbNr = 90001) const
  {
    return Count(QStringLiteral("SELECT count(*) FROM %1 WHERE EinsatzID IN (SELECT EinsatzID FROM Einsatz "
                                "WHERE TBNr = ? AND TBJahr = 2031)")
                     .arg(QString::fromLatin1(table)),
                 {tbNr});
  }
  // The source week counts too: a run that was not extended gives 1.
  int Weeks(int tbNr = 90001) const
  {
    return Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = ? AND TBJahr = 2031"), {tbNr});
  }
};

TEST_F(TProlongEinsatzTest, RateScale)
{
  Scale({{1, 0.50}, {3, 0.40}, {5, 0.35}});
  // Weeks 2 and 4 have no row and take the one before them. Week 6 lies after the last row and
  // gets the passed rate of 0.50 back, not the 0.35 of week 5.
  const std::pair<int, const char*> cases[] = {{1, "0.50"}, {2, "0.50"}, {3, "0.40"},
                                               {4, "0.40"}, {5, "0.35"}, {6, "0.50"}};
  for (const auto& [woche, satz] : cases)
    EXPECT_EQ(GetFilmLeihmietsatz(FilmID, woche, Satz("0.50")), Satz(satz)) << woche;
  // a scale row is taken only when it is lower than the rate so far; a fixed price stays one
  EXPECT_EQ(GetFilmLeihmietsatz(FilmID, 3, Satz("0.30")), Satz("0.30"));
  EXPECT_EQ(GetFilmLeihmietsatz(FilmID, 3, TnoxSatz()), TnoxSatz());
  // A film without any scale rows leaves the passed rate as it is.
  EXPECT_EQ(GetFilmLeihmietsatz(FilmID + 1000, 3, Satz("0.45")), Satz("0.45"));
}

TEST_F(TProlongEinsatzTest, RequestedWeekBeforeTheFirstScaleRowTakesTheFirstRow)
{
  Scale({{3, 0.40}, {5, 0.35}});
  // Week 1 has no earlier row, so the row of week 3 applies and lowers 0.50 to 0.40. In the next
  // check that 0.40 is not lower than 0.35, so 0.35 stays.
  EXPECT_EQ(GetFilmLeihmietsatz(FilmID, 1, Satz("0.50")), Satz("0.40"));
  EXPECT_EQ(GetFilmLeihmietsatz(FilmID, 2, Satz("0.35")), Satz("0.35"));
}

TEST_F(TProlongEinsatzTest, OneWeekWithItsConfirmation)
{
  const TEinsatzWoche w;
  const int quelle = NewEinsatz(w);
  // The recipient is set on the cinema before the week is created, because the new week and its
  // print job are both expected to carry it.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET TBEmpfaenger = 1, TBFormularKlein = 1 WHERE TheaterID = ?"),
                 {TheaterID});
  const int neu = ProlongEinsatz(Next(quelle, w, Satz("0.45")));
  ASSERT_GT(neu, quelle);
  QSqlQuery row =
      noxGlobals->Run(QStringLiteral("SELECT TBNr, TBWoche, TBJahr, TBStatus, LMSatz, TerminVon, TerminBis, "
                                     "Abrechnungstermin, Zahlungstermin, TBEmpfaenger, BetreiberID, Notiz, "
                                     "VorstellungenTag, Reklame, Erstellung FROM Einsatz WHERE EinsatzID = ?"),
                      {neu});
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toInt(), 90001);
  EXPECT_EQ(row.value(1).toInt(), 2);
  EXPECT_EQ(row.value(2).toInt(), 2031);
  EXPECT_EQ(row.value(3).toInt(), 3);
  EXPECT_DOUBLE_EQ(row.value(4).toDouble(), 0.45);
  EXPECT_EQ(row.value(5).toDate(), QDate(2031, 3, 13));
  EXPECT_EQ(row.value(6).toDate(), QDate(2031, 3, 19));
  // Both deadlines count from the last day of the new week, 19 March: 10 days give 29 March and 30
  // days give 18 April. Counting the payment from the settlement date instead would give 28 April.
  EXPECT_EQ(row.value(7).toDate(), QDate(2031, 3, 29)); // the cinema's 10 days
  EXPECT_EQ(row.value(8).toDate(), QDate(2031, 4, 18)); // the cinema has none: company record 1's 30 days
  EXPECT_EQ(row.value(9).toInt(), 1);
  EXPECT_EQ(row.value(10).toInt(), BetreiberID);
  EXPECT_EQ(row.value(11).toString(), QStringLiteral("Verlängert"));
  EXPECT_EQ(row.value(12).toInt(), 4);
  EXPECT_EQ(row.value(14).toDate(), QDate::currentDate());
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 1 AND TBEmpfaenger = 1 "
                                 "AND Datum IS NULL"),
                  {neu}),
            1);
  // A week with a percentage rate gets no booking; the fixed-price test below expects one.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ?"), {neu}), 0);
  // The question is whether a later week follows the given one: week 1 now has a successor, the
  // new week 2 has none.
  EXPECT_TRUE(ExistsProlongation(90001, 1, 2031));
  EXPECT_FALSE(ExistsProlongation(90001, 2, 2031));
}

TEST_F(TProlongEinsatzTest, AnotherCinemaBringsItsOperator)
{
  const TEinsatzWoche w;
  const int quelle = NewEinsatz(w);
  const int betreiber =
      Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Nord') RETURNING BetreiberID"));
  TProlongation p = Next(quelle, w);
  // The house is created from the new cinema's ID, so the cinema must be set first. The request
  // names no operator; the new week has to take it from the cinema and not from the source week.
  p.TheaterID = NewTheater(betreiber);
  p.HausID = NewHaus(p.TheaterID);
  const int neu = ProlongEinsatz(p);
  ASSERT_GT(neu, 0);
  // Count returns the number in the first column, so here it reads the operator's ID and counts
  // nothing.
  EXPECT_EQ(Count(QStringLiteral("SELECT BetreiberID FROM Einsatz WHERE EinsatzID = ?"), {neu}), betreiber);
}

TEST_F(TProlongEinsatzTest, FixedPriceWeekGetsEmptyBookingDocumentDateAndFixedPriceJob)
{
  TEinsatzWoche w;
  w.LMSatz = 0;
  w.LMGarantie = 300;
  // An empty rate together with a guarantee makes this a fixed-price week; 30000 cents are the 300
  // of the source week.
  const int neu = ProlongEinsatz(Next(NewEinsatz(w), w, TnoxSatz(), TnoxBetrag::FromCents(30000)));
  ASSERT_GT(neu, 0);
  EXPECT_EQ(ExecSQLFloat(QStringLiteral("SELECT MwStEnthalten FROM Buchung WHERE EinsatzID = ?"), {neu}), 1.0);
  EXPECT_EQ(
      Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ? AND Kasse = 0 AND Besucher = 0"), {neu}),
      1);
  // The document date is compared with the database server's date, not with the workstation's.
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT Belegdatum FROM Einsatz WHERE EinsatzID = ?"), {neu}).date(),
            GetServerDate());
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 6"), {neu}), 1);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM DispoDiff WHERE EinsatzID = ?"), {neu}), 1);
}

TEST_F(TProlongEinsatzTest, RefusalsCreateNothing)
{
  TEinsatzWoche w;
  const int quelle = NewEinsatz(w);
  // A rate of 1.2 means 120 percent, above the limit of 100 named in the message.
  TProlongation tooHigh = Next(quelle, w, Satz("1.2"));
  EXPECT_EQ(ProlongEinsatz(tooHigh), 0);
  EXPECT_EQ(Services.Errors, QStringList{QStringLiteral("Leihmiete größer als 100")});

  w.TBWoche = 2;
  w.TerminVon = w.TerminVon.addDays(7);
  NewEinsatz(w);
  // Taken after the refused rate and the inserted week 2, so the comparison below covers just the
  // two silent refusals.
  const qsizetype logged = noxGlobals->ZRLog().size();
  // A fresh TEinsatzWoche is used because w has been moved on to week 2; Next(quelle, w) would ask
  // for the dates of week 3.
  EXPECT_EQ(ProlongEinsatz(Next(quelle, TEinsatzWoche())), 0); // the next week exists: silently
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Abgeschlossen = 1 WHERE EinsatzID = ?"), {quelle});
  EXPECT_EQ(ProlongEinsatz(Next(quelle, TEinsatzWoche())), 0); // closed run: silently
  EXPECT_EQ(noxGlobals->ZRLog().size(), logged);
  EXPECT_EQ(Services.Errors.size(), 1);
  EXPECT_EQ(Weeks(), 2);
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TProlongEinsatzTest, FailingPrintJobLeavesNoWeekBookingOrSnapshot)
{
  TEinsatzWoche w;
  // A fixed price is needed here: a percentage week has no booking, and its zero count would prove
  // nothing about the rollback.
  w.LMSatz = 0;
  const int quelle = NewEinsatz(w);
  BreakInserts(QStringLiteral("TBDruck"));
  EXPECT_EQ(ProlongEinsatz(Next(quelle, w, TnoxSatz(), TnoxBetrag::FromCents(10000))), 0);
  ASSERT_EQ(Services.Errors.size(), 1);
  // The message starts with the step that failed, then a blank line, then the database's own text,
  // which the next check looks for.
  EXPECT_TRUE(Services.Errors[0].startsWith(QStringLiteral("Fehler beim Erzeugen des Druckjobs\n\n")));
  EXPECT_TRUE(ErrorShown(QStringLiteral("Schritt gestört")));
  EXPECT_EQ(Weeks(), 1);
  EXPECT_EQ(Rows("Buchung"), 0);
  EXPECT_EQ(Rows("DispoDiff"), 0);
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TProlongEinsatzTest, FailureInsideTheCallersTransactionIsOnlyLogged)
{
  TEinsatzWoche w;
  const int quelle = NewEinsatz(w);
  TTransactionScope caller(*noxGlobals);
  // no dialog may wait while the caller's locks are held
  EXPECT_EQ(ProlongEinsatz(Next(quelle, w, Satz("1.2"))), 0);
  EXPECT_TRUE(Services.Errors.isEmpty());
  EXPECT_TRUE(LogContains(QStringLiteral("Leihmiete größer als 100")));
  // The refusal must not end a transaction it did not open; whether to commit or roll back stays
  // with the caller.
  EXPECT_TRUE(noxGlobals->InTransaction());
}

TEST_F(TProlongEinsatzTest, WeeksFollowTheScale)
{
  Scale({{1, 0.50}, {3, 0.40}});
  const int quelle = NewEinsatz(TEinsatzWoche());
  ASSERT_TRUE(ProlongEinsatzWeeks(quelle, 3));
  QSqlQuery rows =
      noxGlobals->Run(QStringLiteral("SELECT TBWoche, LMSatz, TerminVon FROM Einsatz WHERE TBNr = 90001 AND "
                                     "TBJahr = 2031 ORDER BY TBWoche"));
  // Week 4 lies after the last scale row and so keeps the rate it starts from. It is 0.4 because
  // the run hands on the rate of week 3; starting again from the source week would give 0.5.
  const double rates[] = {0.5, 0.5, 0.4, 0.4};
  for (int woche = 1; woche <= 4; ++woche) {
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), woche);
    EXPECT_DOUBLE_EQ(rows.value(1).toDouble(), rates[woche - 1]);
    EXPECT_EQ(rows.value(2).toDate(), QDate(2031, 3, 6).addDays(7 * (woche - 1)));
  }
  // One print job for each added week; the source week was inserted directly and has none.
  EXPECT_EQ(Rows("TBDruck"), 3);
  // Asking for zero weeks is a success, not a failure.
  EXPECT_TRUE(ProlongEinsatzWeeks(quelle, 0));
}

TEST_F(TProlongEinsatzTest, RunFailingAtItsThirdWeekLeavesNothing)
{
  TEinsatzWoche w;
  w.LMSatz = 0; // fixed price: every week brings a booking and a snapshot
  w.LMGarantie = 100;
  const int quelle = NewEinsatz(w);
  // Week 4 already exists, starting 21 days after week 1. The run can create weeks 2 and 3 and
  // then meets it at its third step.
  TEinsatzWoche vierte = w;
  vierte.TBWoche = 4;
  vierte.TerminVon = w.TerminVon.addDays(21);
  NewEinsatz(vierte);
  EXPECT_FALSE(ProlongEinsatzWeeks(quelle, 3));
  // The two weeks left are the source and the inserted week 4; weeks 2 and 3 are gone with their
  // rows.
  EXPECT_EQ(Weeks(), 2);
  EXPECT_EQ(Rows("Buchung"), 0);
  EXPECT_EQ(Rows("DispoDiff"), 0);
  EXPECT_EQ(Rows("TBDruck"), 0);
  EXPECT_FALSE(noxGlobals->InTransaction());
}

TEST_F(TProlongEinsatzTest, TwoSessionsCannotCreateTheSameWeek)
{
  const TEinsatzWoche w;
  const int quelle = NewEinsatz(w);
  std::unique_ptr<TnoxGlobals> other = NewSession();
  other->SilentMode = true;

  // The transaction stays open so that the new week remains invisible to the other session and the
  // lock stays held until the commit below.
  noxGlobals->StartTransaction();
  const int ours = ProlongEinsatz(Next(quelle, w));
  ASSERT_GT(ours, 0);
  // the other workstation does not see the uncommitted week yet and tries the same one on its own
  // session: the series lock of the booking numbers makes it wait for us and, here, give up after a
  // short while, with the lock's error shown
  ExecSQLCommand(*other, QStringLiteral("SET lock_timeout = '300ms'"));
  // Both sessions run in this one thread, so without the timeout this call would wait forever for
  // a commit that comes after it.
  EXPECT_EQ(ProlongEinsatz(*other, Next(quelle, w)), 0);
  // The failed attempt must close its own transaction, otherwise the second try on this session
  // could not start cleanly.
  EXPECT_FALSE(other->InTransaction());
  EXPECT_EQ(Services.Errors.size(), 1);
  EXPECT_TRUE(noxGlobals->InTransaction()); // ours stayed untouched
  noxGlobals->Commit(false);
  EXPECT_EQ(ProlongEinsatz(*other, Next(quelle, w)), 0); // now it sees the week
  EXPECT_EQ(Services.Errors.size(), 1);                  // and gives up silently
  EXPECT_EQ(Weeks(), 2);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Einsatz WHERE TBNr = 90001 AND TBJahr = 2031 AND TBWoche = 2")),
            1);
}

} // namespace
