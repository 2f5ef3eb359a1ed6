// The derived amounts of engagements that the database keeps: every input of the settlement
// recomputes them, an engagement without settlement invoices nothing, the day the payments first
// covered the invoice, the engagement states of the view, and inserts of many engagements at once.

#include "engagements/EinsatzRecordTestSupport.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/HoldingSession.h"

#include <gtest/gtest.h>

namespace {

// Reads the amounts the database has stored in EinsatzBerechnet. The tests change the input tables
// with plain SQL and call no calculation of their own, apart from the test on the demo data.
class TEinsatzBerechnetTest : public TEinsatzRecordTest
{
protected:
  // Film rent, gross, invoice amount, remainder.
  static QString Betraege(int einsatzID)
  {
    // concat_ws leaves out NULL values, so an amount that is missing shortens the text and fails
    // the comparison.
    return ExecSQLString(QStringLiteral("SELECT concat_ws(' ', Filmmiete, SummeBrutto, Rechnungsbetrag, Restbetrag) "
                                        "FROM EinsatzBerechnet WHERE EinsatzID = ?"),
                         {einsatzID});
  }

  // The district, town and address of a cinema.
  struct TLage
  {
    int BezirkID, OrtID, AdresseID;
  };
  // Follows the chain cinema, address, town, district, which is the path by which a cinema gets
  // its country. The IDs serve to move a cinema abroad at each link of that chain and back again.
  static TLage Lage(int theaterID)
  {
    QSqlQuery q = noxGlobals->Run(QStringLiteral("SELECT o.BezirkID, o.OrtID, a.AdresseID FROM Theater t "
                                                 "JOIN Adresse a ON a.AdresseID = t.AdresseID "
                                                 "JOIN Ort o ON o.OrtID = a.OrtID WHERE t.TheaterID = ?"),
                                  {theaterID});
    // A QSqlQuery stands before its first record after running; values can be read only once
    // next() has moved onto it.
    q.next();
    return {q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()};
  }
};

TEST_F(TEinsatzBerechnetTest, EveryInputOfTheSettlementRecomputesTheAmounts)
{
  const TKino kino = NewKino(1);
  // Its district lies in another country than the first cinema's, so borrowing its district, town
  // or address takes the first cinema out of Germany.
  const TKino wien = NewKino(2);
  // Both places are read before the steps run, because the steps change these links and need the
  // original IDs to restore them.
  const TLage de = Lage(kino.TheaterID);
  const TLage at = Lage(wien.TheaterID);
  const int id = NewEinsatz(kino, 96001, 1, 2026, QDate(2026, 3, 5));
  const QString e = QString::number(id);
  // A change and the amounts it must lead to. The steps build on each other, so inserting,
  // removing or reordering one changes what the following ones have to expect.
  struct TSchritt
  {
    QString Sql;
    const char* Erwartet; // film rent, gross, invoice amount, remainder
  };
  // 1000 × 0.5 = 500, then 1000 × 0.4 = 400, until the guarantee of 450 is higher and counts
  // instead. The side costs 10 + 5 + 2.50 bring 467.50, and with 19 % VAT 556.325, rounded to
  // 556.33. Takings of 1500 give a rent of 600 and (600 + 17.50) × 1.19 = 734.83. Items reduce the
  // invoice amount, payments only the remainder. With 100 of VAT contained, (1500 − 100) × 0.4 =
  // 560, and abroad it is 600 again.
  const TSchritt schritte[] = {
      {"INSERT INTO Buchung (EinsatzID, Kasse) VALUES (" + e + ", 1000)", "500.00 500.00 500.00 500.00"},
      {"UPDATE Einsatz SET LMSatz = 0.4 WHERE EinsatzID = " + e, "400.00 400.00 400.00 400.00"},
      {"UPDATE Einsatz SET LMGarantie = 450 WHERE EinsatzID = " + e, "450.00 450.00 450.00 450.00"},
      {"UPDATE Einsatz SET Spio = 10 WHERE EinsatzID = " + e, "450.00 460.00 460.00 460.00"},
      {"UPDATE Einsatz SET Reklame = 5 WHERE EinsatzID = " + e, "450.00 465.00 465.00 465.00"},
      {"UPDATE Einsatz SET Fracht = 2.5 WHERE EinsatzID = " + e, "450.00 467.50 467.50 467.50"},
      {"UPDATE Einsatz SET LMMwStID = 5 WHERE EinsatzID = " + e, "450.00 556.33 556.33 556.33"},
      {"UPDATE Buchung SET Kasse = 2000 WHERE EinsatzID = " + e, "800.00 972.83 972.83 972.83"},
      // the newest booking counts
      {"INSERT INTO Buchung (EinsatzID, Kasse) VALUES (" + e + ", 1500)", "600.00 734.83 734.83 734.83"},
      {"INSERT INTO Verrechnung (EinsatzID, BruttoBetrag, VerrechnungartID) VALUES (" + e + ", 100, 13)",
       "600.00 734.83 634.83 634.83"},
      {"UPDATE Verrechnung SET BruttoBetrag = 50 WHERE EinsatzID = " + e, "600.00 734.83 684.83 684.83"},
      {"INSERT INTO Zahlung (EinsatzID, BruttoBetrag) VALUES (" + e + ", 84.83)", "600.00 734.83 684.83 600.00"},
      {"UPDATE Zahlung SET BruttoBetrag = 684.83 WHERE EinsatzID = " + e, "600.00 734.83 684.83 0.00"},
      {"DELETE FROM Zahlung WHERE EinsatzID = " + e, "600.00 734.83 684.83 684.83"},
      {"DELETE FROM Verrechnung WHERE EinsatzID = " + e, "600.00 734.83 734.83 734.83"},
      // the VAT contained counts in Germany only: the country follows district, town, address,
      // cinema
      {"UPDATE Buchung SET MwStEnthalten = 100 WHERE EinsatzID = " + e, "560.00 687.23 687.23 687.23"},
      {QStringLiteral("UPDATE Bezirk SET VerleihlandID = 2 WHERE BezirkID = %1").arg(de.BezirkID),
       "600.00 734.83 734.83 734.83"},
      {QStringLiteral("UPDATE Bezirk SET VerleihlandID = 1 WHERE BezirkID = %1").arg(de.BezirkID),
       "560.00 687.23 687.23 687.23"},
      {QStringLiteral("UPDATE Ort SET BezirkID = %1 WHERE OrtID = %2").arg(at.BezirkID).arg(de.OrtID),
       "600.00 734.83 734.83 734.83"},
      {QStringLiteral("UPDATE Ort SET BezirkID = %1 WHERE OrtID = %2").arg(de.BezirkID).arg(de.OrtID),
       "560.00 687.23 687.23 687.23"},
      {QStringLiteral("UPDATE Adresse SET OrtID = %1 WHERE AdresseID = %2").arg(at.OrtID).arg(de.AdresseID),
       "600.00 734.83 734.83 734.83"},
      {QStringLiteral("UPDATE Adresse SET OrtID = %1 WHERE AdresseID = %2").arg(de.OrtID).arg(de.AdresseID),
       "560.00 687.23 687.23 687.23"},
      {QStringLiteral("UPDATE Theater SET AdresseID = %1 WHERE TheaterID = %2").arg(at.AdresseID).arg(kino.TheaterID),
       "600.00 734.83 734.83 734.83"},
      {QStringLiteral("UPDATE Theater SET AdresseID = %1 WHERE TheaterID = %2").arg(de.AdresseID).arg(kino.TheaterID),
       "560.00 687.23 687.23 687.23"},
      {QStringLiteral("UPDATE Einsatz SET TheaterID = %1, HausID = %2 WHERE EinsatzID = %3")
           .arg(wien.TheaterID)
           .arg(wien.HausID)
           .arg(id),
       "600.00 734.83 734.83 734.83"},
      // without a settlement nothing is invoiced
      {"DELETE FROM Buchung WHERE EinsatzID = " + e, "0.00 0.00 0.00 0.00"},
  };
  for (const TSchritt& s : schritte) {
    ExecSQLCommand(s.Sql);
    // The statement is printed with a failure, because the amounts alone do not tell which step
    // went wrong.
    EXPECT_EQ(Betraege(id), QString::fromLatin1(s.Erwartet)) << s.Sql.toStdString();
  }
}

// An engagement that is not settled has no invoice: its guarantee and side costs wait for the
// settlement; items and payments already stored count, so a prepayment is the operator's credit.
TEST_F(TEinsatzBerechnetTest, AnEngagementWithoutSettlementInvoicesNothing)
{
  const int id = NewEinsatz(NewKino(1), 96002, 1, 2026, QDate(2026, 3, 5));
  // A guarantee, side costs and VAT are all set, so the zeros expected below come from the missing
  // settlement and not from missing terms.
  ExecSQLCommand(
      QStringLiteral("UPDATE Einsatz SET LMSatz = 0, LMGarantie = 300, Spio = 10, LMMwStID = 5 WHERE EinsatzID = ?"),
      {id});
  // The COALESCE keeps the place of an empty payment date; concat_ws would drop it without a
  // trace.
  const QString alle = QStringLiteral(
      "SELECT concat_ws(' ', TheaterNetto, Filmmiete, Nebenkosten, SummeNetto, MwSt, SummeBrutto, Verrechnung, "
      "Zahlung, Rechnungsbetrag, Restbetrag, Verzugzins, COALESCE(Bezahltdatum::text, '-')) FROM EinsatzBerechnet "
      "WHERE EinsatzID = ?");
  // The row exists as soon as the engagement does, filled with zeros although a guarantee of 300
  // is stored.
  EXPECT_EQ(ExecSQLString(alle, {id}), QStringLiteral("0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 0.00 -"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag) VALUES (?, 50)"), {id});
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Verrechnung (EinsatzID, BruttoBetrag, VerrechnungartID) VALUES (?, -12, 3)"), {id});
  // An item is subtracted from the invoice amount: 0 − (−12) = 12. The payment then leaves 12 − 50
  // = −38. The payment date stays empty even though 50 is more than 12, since nothing has been
  // settled. The item of −12 also appears as interest.
  EXPECT_EQ(ExecSQLString(alle, {id}),
            QStringLiteral("0.00 0.00 0.00 0.00 0.00 0.00 -12.00 50.00 12.00 -38.00 -12.00 -"));
  // the view shows the same
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', Filmmiete, Rechnungsbetrag, Restbetrag, Verzugzins, "
                                         "Verzugszins, Abgerechnet) FROM qryEinsatz WHERE EinsatzID = ?"),
                          {id}),
            QStringLiteral("0.00 12.00 -38.00 -12.00 -12.00 0"));
}

// The day of the payment with which the payments, in the order of their days, first reached the
// invoice amount, whatever order they were entered in.
TEST_F(TEinsatzBerechnetTest, PaidOnTheDayThePaymentsFirstCoveredTheInvoice)
{
  // The invoice is 200 × 0.5 = 100 plus 19 % VAT, so 119.00 is the sum the payments have to reach.
  const int id = NewEinsatz(NewKino(1), 96003, 1, 2026, QDate(2026, 3, 5));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMMwStID = 5 WHERE EinsatzID = ?"), {id});
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Kasse) VALUES (?, 200)"), {id}); // 119.00
  // The payments add up from row to row and are summed by day. After the first two, 50 + 69 = 119
  // is reached on the 20th. The 10 of the 15th makes 60 by then, so it stays the 20th. With the 59
  // of the 12th, 50 + 59 + 10 = 119 is reached on the 15th. The −200 of the 1st leaves −12 at the
  // end, so no day is left.
  const struct
  {
    const char *Tag, *Betrag, *Erwartet;
  } zahlungen[] = {{"2026-03-10", "50", "-"},
                   {"2026-03-20", "69", "2026-03-20"},
                   {"2026-03-15", "10", "2026-03-20"},
                   {"2026-03-12", "59", "2026-03-15"},
                   {"2026-03-01", "-200", "-"}};
  for (const auto& z : zahlungen) {
    // The trigger for a new payment date is the insert itself; a payment dated earlier than the
    // stored ones may move the date back or clear it.
    ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) VALUES (?, ?, ?)"),
                   {id, QString::fromLatin1(z.Tag), QString::fromLatin1(z.Betrag)});
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT COALESCE(Bezahltdatum::date::text, '-') FROM qryEinsatz "
                                           "WHERE EinsatzID = ?"),
                            {id}),
              QString::fromLatin1(z.Erwartet))
        << z.Tag << " " << z.Betrag;
  }
}

// Two workstations paying one engagement at once: the later one waits for the earlier one's row and
// computes from what it committed, so both payments stand in the remainder.
TEST_F(TEinsatzBerechnetTest, TwoWorkstationsPayingOneEngagementBothCount)
{
  const int id = NewEinsatz(NewKino(1), 96004, 1, 2026, QDate(2026, 3, 5));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMMwStID = 5 WHERE EinsatzID = ?"), {id});
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Kasse) VALUES (?, 200)"), {id}); // 119.00
  // Pays 50 in a second session and holds it open while this session pays 20. The engagement's ID
  // is captured by value, so the callback does not depend on the local variable.
  THoldingSession andere(fDatabase->Params(), [id](TnoxGlobals& session) {
    session.Run(
        QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) VALUES (?, '2026-03-10', 50)"), {id});
  });
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) VALUES (?, '2026-03-11', 20)"), {id});
  // Both payments must be committed before the sum is read.
  andere.Join();
  // 50 + 20 = 70 and 119 − 70 = 49. Had one session computed without the other's payment, the
  // remainder would be 69 or 99.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', Zahlung, Restbetrag) FROM EinsatzBerechnet "
                                         "WHERE EinsatzID = ?"),
                          {id}),
            QStringLiteral("70.00 49.00"));
}

// The state of an engagement: cancelled and licence-settled first; then by its settlement, the
// settlement and payment deadlines against today, and the remainder.
TEST_F(TEinsatzBerechnetTest, StatesOfTheEngagementList)
{
  const TKino kino = NewKino(1);
  // An engagement and the state expected for it. The last two fields have defaults, so only the
  // flat-price cases that need them spell them out.
  struct TFall
  {
    const char* Name;
    const char* Satz;
    // Kept as text so that a null pointer can stand for "no deadline", which differs from "0",
    // today.
    const char* Abrechnungstermin; // days from today, NULL for none
    const char* Zahlungstermin;
    bool Abgerechnet;
    const char* Zahlung; // the invoice is 500.00
    bool Storniert;
    bool Lizenz;
    // As the cases below show: 0 cancelled, 1 awaiting settlement, 2 flat price not yet settled, 3
    // settlement overdue, 4 open, 5 open and due, 6 paid, 7 overpaid, 8 settled by licence.
    int Erwartet;
    bool Rechnung = false;          // an invoice document was queued
    bool OhneZahlenBuchung = false; // the booking carries no figures, as a flat price's save writes it
  };
  // Neighbouring cases mark the limits. A deadline of today is not overdue: settlement due "0"
  // gives 1 and "-1" gives 3, payment due "0" gives 4 and "-1" gives 5. A payment of 500 gives 6,
  // one cent more gives 7. The first case is settled and overdue as well, so it shows that a
  // cancellation comes before both.
  const TFall faelle[] = {
      {"storniert und abgerechnet", "0.5", "-5", "-5", true, "0", true, false, 0},
      {"lizenzabgerechnet", "0.5", "-5", "-5", true, "500", false, true, 8},
      {"Festpreis ohne Abrechnung, überfällig", "0", "-5", nullptr, false, "0", false, false, 2},
      {"Abrechnung überfällig", "0.5", "-1", nullptr, false, "0", false, false, 3},
      {"Abrechnung heute fällig", "0.5", "0", nullptr, false, "0", false, false, 1},
      {"ohne Abrechnungstermin", "0.5", nullptr, nullptr, false, "0", false, false, 1},
      {"offen, noch nicht fällig", "0.5", "-10", "1", true, "100", false, false, 4},
      {"offen, heute fällig", "0.5", "-10", "0", true, "100", false, false, 4},
      {"offen ohne Zahlungstermin", "0.5", "-10", nullptr, true, "0", false, false, 4},
      {"offen und fällig", "0.5", "-10", "-1", true, "100", false, false, 5},
      {"bezahlt", "0.5", "-10", "-1", true, "500", false, false, 6},
      {"überzahlt", "0.5", "-10", "-1", true, "500.01", false, false, 7},
      // the flat-price booking is written with the engagement and carries no figures: a flat price
      // stays 2 until its settlement brings the cinema's figures or it is invoiced, then it moves
      // through the states of any settled engagement
      {"Festpreis mit Buchung, Zahlungstermin vorbei", "0", "-10", "-1", true, "0", false, false, 2, false, true},
      {"Festpreis abgerechnet, offen und fällig", "0", "-10", "-1", true, "0", false, false, 5},
      {"Festpreis abgerechnet, bezahlt", "0", "-10", "-1", true, "500", false, false, 6},
      {"Festpreis mit Rechnung, offen und fällig", "0", "-10", "-1", true, "0", false, false, 5, true},
      {"Festpreis mit Rechnung, bezahlt", "0", "-10", "-1", true, "500", false, false, 6, true},
  };
  // Counted up before use, so the first engagement gets 96101 and no two share a booking number.
  int nr = 96100;
  for (const TFall& f : faelle) {
    const int id = NewEinsatz(kino, ++nr, 1, 2026, QDate(2026, 3, 5));
    // Deadlines are set relative to the current day, so the expected states do not age. Adding
    // NULL to a date gives NULL, which is how a missing deadline gets through, and a CASE without
    // ELSE leaves the other dates empty.
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = ?, Abrechnungstermin = current_date + ?::integer, "
                                  "Zahlungstermin = current_date + ?::integer, "
                                  "Stornodatum = CASE WHEN ? THEN current_date END, "
                                  "Lizenzdatum = CASE WHEN ? THEN localtimestamp END WHERE EinsatzID = ?"),
                   {QString::fromLatin1(f.Satz),
                    f.Abrechnungstermin ? QVariant(QString::fromLatin1(f.Abrechnungstermin)) : QVariant(),
                    f.Zahlungstermin ? QVariant(QString::fromLatin1(f.Zahlungstermin)) : QVariant(), f.Storniert,
                    f.Lizenz, id});
    // a flat price of 500
    if (QByteArray(f.Satz) == "0")
      ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMGarantie = 500 WHERE EinsatzID = ?"), {id});
    // A queued invoice is enough to take a flat price out of state 2, even if its booking carries
    // no figures.
    if (f.Rechnung)
      ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) VALUES (?, 8, 1)"), {id});
    if (f.Abgerechnet) {
      // Takings of 1000 at a rate of 0.5 give the invoice of 500. With a flat price the rate is 0
      // and the guarantee of 500 takes its place, so the takings serve only to show whether the
      // cinema's figures have arrived.
      ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Kasse) VALUES (?, ?)"),
                     {id, f.OhneZahlenBuchung ? 0 : 1000});
      // A payment of "0" is stored as a row too; it must not change the state.
      ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag) VALUES (?, ?)"),
                     {id, QString::fromLatin1(f.Zahlung)});
    }
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT TBStatusNeu FROM qryEinsatz WHERE EinsatzID = ?"), {id}), f.Erwartet)
        << f.Name;
  }
}

// Many engagements inserted in one statement get their rows in one go; their bookings inserted
// in one statement are computed each.
// The demo's settled bookings carry what the database computes, so a payment on one of them changes
// its remainder and never its invoice amount. Engagements 1, 2, 4, 5 and 8 keep the figures the print
// demo's documents show.
TEST_F(TEinsatzBerechnetTest, DemoSettlementsKeepTheirAmountsWhenRecomputed)
{
  // Used twice as a subquery, so the amounts saved and the amounts recomputed belong to the same
  // engagements.
  const QString abgerechnet =
      QStringLiteral("SELECT e.EinsatzID FROM Einsatz e WHERE e.EinsatzID NOT IN (1, 2, 4, 5, 8) "
                     "AND EXISTS (SELECT 1 FROM Buchung bu WHERE bu.EinsatzID = e.EinsatzID)");
  // Keeps the stored amounts before the recomputation overwrites them. A temporary table lives in
  // this session only and goes with it.
  ExecSQL(QStringLiteral("CREATE TEMP TABLE demo_vorher AS SELECT * FROM EinsatzBerechnet WHERE EinsatzID IN (%1)")
              .arg(abgerechnet));
  // Guards against an empty selection, with which the comparison below would find no difference
  // and prove nothing.
  EXPECT_GE(ExecSQL(QStringLiteral("SELECT count(*) FROM demo_vorher")), 8);
  // Recomputes the whole set in one call, with the IDs passed as an array.
  ExecSQL(QStringLiteral("SELECT fnEinsatzBerechnenMenge(ARRAY(%1))").arg(abgerechnet));
  // Lists the IDs whose amounts changed, so a failure names the engagements. IS DISTINCT FROM also
  // notices a change from or to NULL, which a plain unequal sign would pass over. string_agg over
  // no rows gives NULL, hence the COALESCE.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT COALESCE(string_agg(v.EinsatzID::text, ' ' ORDER BY v.EinsatzID), '') "
                                         "FROM demo_vorher v JOIN EinsatzBerechnet b ON b.EinsatzID = v.EinsatzID "
                                         "WHERE (v.SummeBrutto, v.Rechnungsbetrag, v.Restbetrag) "
                                         "      IS DISTINCT FROM (b.SummeBrutto, b.Rechnungsbetrag, b.Restbetrag)")),
            QString());
}

TEST_F(TEinsatzBerechnetTest, ManyEngagementsInsertedAtOnce)
{
  const TKino kino = NewKino(1);
  // n serves as both the booking number's offset and the guarantee, so the engagements 97001 to
  // 97500 have guarantees from 1 to 500.
  ExecSQLCommand(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                                "TerminVon, TerminBis, LMSatz, LMGarantie) "
                                "SELECT 97000 + n, 1, 2026, ?, ?, ?, ?, DATE '2026-03-05', DATE '2026-03-11', 0.5, n "
                                "FROM generate_series(1, 500) n"),
                 {FilmID, kino.TheaterID, kino.HausID, kino.BetreiberID});
  // The join loses an engagement without a computed row, so 500 means that each one got its row.
  // The amounts are zero despite the guarantees, because there is no booking yet.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Einsatz e JOIN EinsatzBerechnet b USING (EinsatzID) "
                                   "WHERE e.TBNr > 97000 AND b.Rechnungsbetrag = 0 AND b.Restbetrag = 0")),
            500);
  // 600 × 0.5 = 300 is the rent up to guarantee 300, which gives 300 × 300 = 90000. The guarantees
  // 301 to 500 are higher and add up to 80100, so the total is 170100. If only one booking of the
  // statement were computed, the sum would fall far short.
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Kasse) SELECT EinsatzID, 600 FROM Einsatz "
                                "WHERE TBNr > 97000"));
  // the rent is 300 or the guarantee n when it is larger
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT sum(b.Filmmiete)::text FROM Einsatz e JOIN EinsatzBerechnet b "
                                         "USING (EinsatzID) WHERE e.TBNr > 97000")),
            QStringLiteral("170100.00"));
}

// The settlement dialog reads the engagement from the view by these names.
TEST_F(TEinsatzBerechnetTest, TheViewHasEveryColumnOfTheSettlementDialog)
{
  // Names are matched without regard to case. Both spellings of the interest column, Verzugszins
  // and Verzugzins, are in use and have to stay.
  const char* const spalten[] = {"EinsatzID",
                                 "TBAnzeige",
                                 "TerminVon",
                                 "TerminBis",
                                 "FilmID",
                                 "VerleihID",
                                 "OrtID",
                                 "BetreiberID",
                                 "TheaterID",
                                 "HausID",
                                 "Leihmiete",
                                 "Garantie",
                                 "SPIO",
                                 "LMMwStSatz",
                                 "LMMwStID",
                                 "Fracht",
                                 "Reklame",
                                 "Besucher",
                                 "Kasse",
                                 "AbrechnungFehlerID",
                                 "FFA",
                                 "FFAausNetto",
                                 "Filmmiete",
                                 "Nebenkosten",
                                 "MwStEnthalten",
                                 "MwSt",
                                 "SummeNetto",
                                 "SummeBrutto",
                                 "Verrechnung",
                                 "Zahlung",
                                 "Fibudatum",
                                 "Buchungsdatum",
                                 "Belegdatum",
                                 "RZHaus",
                                 "RZProzentHaus",
                                 "RZBerechnungArt",
                                 "Abgerechnet",
                                 "VgnSt",
                                 "AKM",
                                 "Investschilling",
                                 "Theaterabgaben",
                                 "Theaterzuschlag",
                                 "VerleihlandID",
                                 "Zweifelhaft",
                                 "Schaetzrechnung",
                                 "VorstellungenTag",
                                 "Mahnstufe",
                                 "AbrechnungNotiz",
                                 "Rechnungsnummer",
                                 "Freikarten",
                                 "FibuExportiert",
                                 "ReTBDruckID",
                                 "ReStatus",
                                 "ReAnzeige",
                                 "ReTBAnzeige",
                                 "Skontoprozent",
                                 "Skonto",
                                 "SkontoBerechnet",
                                 "Verzugszins",
                                 "Verzugzins",
                                 "TheaterNetto",
                                 "FilmmieteVerrechnung",
                                 "LastschriftDruckdatum"};
  // PostgreSQL stores unquoted names in lower case, so the view is looked up as qryeinsatz and the
  // column name is lowered before comparing. A missing column gives 0 and is named in the failure.
  for (const char* spalte : spalten)
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM information_schema.columns WHERE table_name = 'qryeinsatz' "
                                     "AND column_name = lower(?)"),
                      {QString::fromLatin1(spalte)}),
              1)
        << spalte;
}

TEST_F(TEinsatzBerechnetTest, SettlementValuesOfTheDialogComeFromScreenBookingOperatorAndJournal)
{
  const TKino kino = NewKino(1);
  const int id = NewEinsatz(kino, 96200, 1, 2026, QDate(2026, 3, 5));
  // These values belong to the screen and not to the engagement; the view has to bring them in
  // through the engagement's house.
  ExecSQLCommand(QStringLiteral("UPDATE Haus SET RZ = 50, RZProzent = 0.1, RZBerechnungArt = 1 WHERE HausID = ?"),
                 {kino.HausID});
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Skontoprozent = 0.02 WHERE BetreiberID = ?"), {kino.BetreiberID});
  // The levy of 30 comes off the takings before the rent is taken: (1030 − 30) × 0.5 = 500, while
  // TheaterNetto stays at 1030.
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Kasse, FFA, FFAausNetto, Freikarten) "
                                "VALUES (?, 1030, 30, 1, 12)"),
                 {id});
  // The type decides the column in which an item appears: the −10 shows up as interest and the 4
  // as booked discount. The 6 brings the sum of the items to zero, so the invoice amount stays at
  // 500.
  ExecSQLCommand(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, BruttoBetrag, VerrechnungartID) "
                                "VALUES (?, -10, 3), (?, 4, 15), (?, 6, 13)"),
                 {id, id, id});
  // The expected journal date is the 18th: the earlier of the two entries in group 1, although it
  // was entered last. The entry of the 1st is older still but belongs to group 2 and must not
  // count.
  ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, Fibudatum, Buchungsdatum) VALUES "
                                "(?, 2, '2026-03-01', '2026-03-01'), (?, 1, '2026-03-20', '2026-03-20'), "
                                "(?, 1, '2026-03-18', '2026-03-18')"),
                 {id, id, id});
  // rent 500; items −10 + 4 + 6 = 0; the discount is granted on the invoice amount without the
  // interest (stored −10) and before the booked discount (stored 4): (500 + (−10) + 4) × 2 % = 9.88
  EXPECT_EQ(
      ExecSQLString(
          QStringLiteral("SELECT concat_ws(' ', Leihmiete, Garantie, RZHaus, RZProzentHaus, RZBerechnungArt, "
                         "FFAausNetto, Freikarten, TheaterNetto, Skontoprozent, Skonto, Verzugszins, "
                         "SkontoBerechnet, FilmmieteVerrechnung, Fibudatum::date) FROM qryEinsatz WHERE EinsatzID = ?"),
          {id}),
      QStringLiteral("0.500000 0.00 50.00 0.100000 1 1 12 1030.00 0.020000 4.00 -10.00 9.88 0.00 2026-03-18"));
}

} // namespace
