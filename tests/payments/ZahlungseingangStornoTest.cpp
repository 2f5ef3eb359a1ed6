// Cancelling, restoring, deleting and writing off receipts and deleting a payment: the database
// procedure with its refusals (each of which changes nothing) and its receipt lock against a second
// workstation, and the module window's actions with their questions and what they leave behind.

#include "payments/engine/ZahlungseingangStornoUnit.h"

#include "payments/engine/OPUnit.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/FormFilterManagerUnit.h"
#include "framework/forms/noxAction.h"
#include "support/ExpectThrow.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_ZahlungseingangDetailPanel.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>

namespace {

using testing::HasSubstr;

// The helpers write receipts, payments and journal lines straight into the test database, so a
// test can build states that the posting code would not produce. Results are read back by SQL and
// not from the objects under test.
class ZahlungseingangStornoTest : public TDatabaseTest
{
protected:
  void TearDown() override
  {
    // The window works on the test's session, so it is destroyed before the base class takes the
    // database down.
    fForm.reset();
    TDatabaseTest::TearDown();
  }

  int Einsatz(int tbNr, int tbWoche)
  {
    return ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = ? AND TBWoche = ?"), {tbNr, tbWoche});
  }
  // A new operator starts without receipts, which lets the write-off tests name exact sums and
  // counts.
  int NeuerBetreiber(const QString& name)
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES (?) RETURNING BetreiberID"), {name});
  }
  // An empty receipt number is stored as NULL. Restbetrag is not inserted: the tests read what the
  // database makes of it. The default art 1 is an ordinary receipt, 0 is the value that writing
  // off leaves behind.
  int NeuerZE(int betreiberID, const QString& betrag, const QString& belegnummer = QString(), int art = 1)
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag, "
                                     "Belegnummer, ZahlungseingangArtID) VALUES (?, 1, current_date - 2, ?, ?, ?) "
                                     "RETURNING ZahlungseingangID"),
                      {betreiberID, betrag, belegnummer.isEmpty() ? QVariant() : QVariant(belegnummer), art});
  }
  // Inserts a bare payment without an interest row or notice; tests that need those go through
  // Zuweisen. The database lowers the receipt's remainder by itself.
  int NeueZahlung(int einsatzID, int zeID, const QString& betrag)
  {
    return ExecSQLInt(QStringLiteral("INSERT INTO Zahlung (EinsatzID, ZahlungseingangID, BruttoBetrag, Belegdatum, "
                                     "VerleihbankID) VALUES (?, ?, ?, current_date - 2, 1) RETURNING ZahlungID"),
                      {einsatzID, zeID, betrag});
  }
  // The payment's journal line, booked on that day.
  void Journal(int zahlungID, int einsatzID, const QDate& buchungsdatum)
  {
    // GruppeID 4 marks payment lines and BelegID ties the line to the payment. It is written
    // without triggers and comes in addition to any line the database books, because a test needs
    // a booking day of its own choice.
    ExecSQLOhneTrigger(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BelegID, Buchungsdatum, BruttoBetrag) "
                                      "VALUES (?, 4, ?, ?, 1)"),
                       {einsatzID, zahlungID, buchungsdatum});
  }
  void ZahlungsperiodeOffenAb(const QDate& tag)
  {
    // The given day is the first open one: a payment booked on it can still be taken back, one
    // booked the day before cannot. Surcharges have a separate limit, MinBuchungsdatum.
    ExecSQLOhneTrigger(QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = ?"), {tag});
  }
  // What the engagement has received.
  TnoxBetrag EinsatzZahlung(int einsatzID)
  {
    // The amount travels as text, so no floating-point rounding enters the comparison.
    return TnoxBetrag::FromText(
        ExecSQLString(QStringLiteral("SELECT Zahlung::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), {einsatzID}));
  }
  // All a refusal must leave as it was: the receipt row, its payments and the statement lines.
  QString Zustand(int zeID)
  {
    // concat_ws skips NULL, so the text also works for a receipt that is not cancelled or does not
    // exist; for 999999 just the counts remain. The payments are sorted to make two snapshots
    // comparable, and the table totals reveal rows added or removed elsewhere.
    return ExecSQLString(
        QStringLiteral("SELECT concat_ws('|', (SELECT concat_ws(';', Stornodatum, Restbetrag, Betrag, "
                       "ZahlungseingangArtID) FROM Zahlungseingang WHERE ZahlungseingangID = ?), "
                       "(SELECT string_agg(ZahlungID || ':' || BruttoBetrag, ',' ORDER BY ZahlungID) FROM Zahlung "
                       "WHERE ZahlungseingangID = ?), (SELECT count(*) FROM Umsatz WHERE ZahlungseingangID = ?), "
                       "(SELECT count(*) FROM Zahlungseingang), (SELECT count(*) FROM Zahlung))"),
        {zeID, zeID, zeID});
  }
  // Counts instead of reading the date, so a deleted or unknown receipt simply gives false.
  bool Storniert(int zeID)
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID = ? AND Stornodatum "
                                     "IS NOT NULL"),
                      {zeID})
           == 1;
  }
  TnoxBetrag Rest(int zeID)
  {
    return TnoxBetrag::FromText(ExecSQLString(
        QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {zeID}));
  }
  int Art(int zeID)
  {
    return ExecSQLInt(QStringLiteral("SELECT ZahlungseingangArtID FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                      {zeID});
  }

  // The window on today's receipts with the receipt chosen.
  TZahlungseingangDisplayForm& Fenster(int zeID)
  {
    // Replaces any earlier window, so a reference returned before becomes invalid. The window
    // opens with the open receipts; switching to today's list is what lets a cancelled receipt be
    // chosen. The receipts carry a Belegdatum two days back, so this list does not go by that
    // date.
    fForm = std::make_unique<TZahlungseingangDisplayForm>();
    fForm->show();
    QApplication::processEvents();
    fForm->AlleHeutigenAction->trigger();
    Waehlen(zeID);
    return *fForm;
  }
  void Waehlen(int zeID)
  {
    // Selecting the row and handling the click are separate steps, and the window's actions then
    // work on the ActiveItem checked here.
    fForm->SelectListItem(zeID);
    fForm->ListViewClick();
    EXPECT_EQ(fForm->ActiveItem, zeID);
  }
  bool Gelistet(int zeID) const { return fForm->ListModel().RowOfID(zeID) >= 0; }

  struct TZuweisung
  {
    int EinsatzID;
    const char* Zahlung;
    const char* Zins; // the new interest charged with it
  };
  // The receipt's allocation posted as the receipt's save posts it: each payment with its interest
  // row and notice.
  void Zuweisen(int zeID, const std::vector<TZuweisung>& zuweisungen)
  {
    // Owns the items while AktuellList holds plain pointers to them. It is declared before
    // `buchung`, so the items outlive the booking that refers to them.
    std::vector<std::unique_ptr<t_OP>> posten;
    TZahlungseingangBuchung buchung;
    buchung.ZahlungseingangID = zeID;
    buchung.VerleihbankID = 1;
    buchung.Belegdatum = QDate::currentDate().addDays(-2);
    buchung.MerkBelegdatum = buchung.Belegdatum;
    for (const TZuweisung& z : zuweisungen) {
      auto op = std::make_unique<t_OP>();
      op->EinsatzID = z.EinsatzID;
      // ID 0 together with an old amount of zero describes a payment that is not in the database
      // yet.
      op->ZahlungID = 0;
      op->alteZahlung = TnoxBetrag();
      op->andereZahlung = TnoxBetrag();
      op->dieseZahlung = TnoxBetrag::FromText(QString::fromLatin1(z.Zahlung));
      op->VZneu = TnoxBetrag::FromText(QString::fromLatin1(z.Zins));
      // The pointer is taken before the unique_ptr is moved; moving transfers ownership but leaves
      // the object at its address.
      buchung.AktuellList.push_back(op.get());
      posten.push_back(std::move(op));
    }
    TTransactionScope transaction(*noxGlobals);
    // A failing ASSERT returns from this helper before the commit, but it does not end the calling
    // test.
    ASSERT_TRUE(buchung.Buchen(Session()).Druckfehler.isEmpty());
    transaction.Commit();
  }
  // The interest row a payment of the receipt charged on the engagement.
  int Zins(int zeID, int einsatzID)
  {
    // The payment is the link to its interest row. Cancelling deletes the payment, so tests must
    // fetch this ID beforehand.
    return ExecSQLInt(QStringLiteral("SELECT VerrechnungID FROM Zahlung WHERE ZahlungseingangID = ? AND EinsatzID = ?"),
                      {zeID, einsatzID});
  }
  TnoxBetrag EinsatzRest(int einsatzID)
  {
    return TnoxBetrag::FromText(ExecSQLString(
        QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), {einsatzID}));
  }
  // The interest rows of an engagement and their notices, as "amount:printed/unprinted notices".
  QString Zinsen(int einsatzID)
  {
    // A row ending in ":0/1" has one unprinted notice, one ending in ":1/0" a printed one. The
    // query starts from the interest rows, so a notice whose row has been deleted does not show up
    // here.
    return ExecSQLString(
        QStringLiteral("SELECT string_agg(v.BruttoBetrag || ':' || (SELECT count(*) FILTER (WHERE t.Datum IS NOT NULL) "
                       "|| '/' || count(*) FILTER (WHERE t.Datum IS NULL) FROM TBDruck t WHERE t.Art = 7 AND "
                       "t.VerrechnungID = v.VerrechnungID), ' ' ORDER BY v.VerrechnungID) FROM Verrechnung v "
                       "WHERE v.EinsatzID = ? AND v.VerrechnungartID = 3"),
        {einsatzID});
  }
  // The engagement's remainder as the journal holds it, over all its lines, reversals included.
  QString JournalRest(int einsatzID)
  {
    // Groups 1 and 2 raise the remainder, groups 3 (interest) and 4 (payments) are subtracted.
    // COALESCE is needed because a group without lines sums to NULL, which would turn the whole
    // difference into NULL.
    return ExecSQLString(QStringLiteral("SELECT (COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID IN (1, 2)), 0) "
                                        "- COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID = 3), 0) "
                                        "- COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID = 4), 0))::text "
                                        "FROM Fibu WHERE EinsatzID = ?"),
                         {einsatzID});
  }
  void Gedruckt(int verrechnungID, const QDate& datum)
  {
    // A notice counts as printed once Datum is set. The messages show the day alone, so the time
    // of 9:30 does not appear in them.
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = ? WHERE Art = 7 AND VerrechnungID = ?"),
                   {QDateTime(datum, QTime(9, 30)), verrechnungID});
  }

  std::unique_ptr<TZahlungseingangDisplayForm> fForm;
};

// ---- the procedure --------------------------------------------------------------------------------

TEST_F(ZahlungseingangStornoTest, CancellingTakesBackEveryPaymentAndDeletingFreesTheStatementLine)
{
  OhneGeldPruefung("a payment's journal line of a closed payment period is written by hand beside the real one");
  const int a = Einsatz(6106, 1);
  const int b = Einsatz(6107, 1);
  // What the engagements had received before is measured, not assumed, so the test does not depend
  // on the amounts in the demo data.
  const TnoxBetrag bisherA = EinsatzZahlung(a);
  const TnoxBetrag bisherB = EinsatzZahlung(b);
  const int ze = NeuerZE(4, QStringLiteral("900.00"), QStringLiteral("KA 500/1"));
  // A bank statement line that became this receipt. It has to survive the deletion of the receipt
  // and lose its reference.
  const int umsatz =
      ExecSQLInt(QStringLiteral("INSERT INTO Umsatz (Zeitstempel, VerleihbankID, Betrag, "
                                "ZahlungseingangID) VALUES (localtimestamp, 1, 900, ?) RETURNING UmsatzID"),
                 {ze});
  NeueZahlung(a, ze, QStringLiteral("500.00"));
  const int zahlungB = NeueZahlung(b, ze, QStringLiteral("300.00"));
  // booked on the first open day: still open
  ZahlungsperiodeOffenAb(QDate::currentDate().addDays(-10));
  // The refusal test below books on the day before the limit, so the two tests fix the boundary
  // from both sides.
  Journal(zahlungB, b, QDate::currentDate().addDays(-10));
  // 900.00 - 500.00 - 300.00 leaves 100.00.
  ASSERT_EQ(Rest(ze), TnoxBetrag::FromCents(10000));

  ZahlungseingangStornieren(Session(), ze);
  EXPECT_TRUE(Storniert(ze));
  // While cancelled, the receipt offers no money although its payments are gone; the 900.00 comes
  // back with the restoration.
  EXPECT_EQ(Rest(ze), TnoxBetrag());
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID = ?"), {ze}), 0);
  EXPECT_EQ(EinsatzZahlung(a), bisherA) << "the engagements have received what they had before the receipt";
  EXPECT_EQ(EinsatzZahlung(b), bisherB);

  ZahlungseingangStornoAufheben(Session(), ze);
  EXPECT_FALSE(Storniert(ze));
  EXPECT_EQ(Rest(ze), TnoxBetrag::FromCents(90000)) << "the full amount is open again";
  // Lifting a cancellation twice does nothing, whereas cancelling twice is refused with an error.
  ZahlungseingangStornoAufheben(Session(), ze);
  EXPECT_EQ(Rest(ze), TnoxBetrag::FromCents(90000)) << "a receipt not cancelled stays as it is";

  // Deleting requires a cancelled receipt without payments, so the restored one is cancelled again
  // first.
  ZahlungseingangStornieren(Session(), ze);
  ZahlungseingangLoeschen(Session(), ze);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE UmsatzID = ?"), {umsatz}), 0)
      << "the line can become a receipt again";
}

// The interest on arrears the receipt's payments charged is taken back with them: its rows go and
// their unprinted notices, so that the engagements owe what they owed before the receipt. A notice
// already printed stays and is named; the interest another receipt charged stays as it was.
TEST_F(ZahlungseingangStornoTest, CancellingTakesBackTheInterestOfItsPayments)
{
  const int a = Einsatz(6106, 1);
  const int b = Einsatz(6107, 1);
  const int anderer = NeuerZE(4, QStringLiteral("100.00"), QStringLiteral("KA 700/2"));
  // Another receipt charges interest on the same engagement first. A cancellation that removed
  // interest by engagement instead of by payment would take this row too.
  Zuweisen(anderer, {{a, "100.00", "1.00"}});
  const QString zinsenA = Zinsen(a);
  const QString zinsenB = Zinsen(b);
  // The starting values are taken after the other receipt was posted and before the receipt under
  // test, so they are exactly what the cancellation must bring back.
  const TnoxBetrag restA = EinsatzRest(a);
  const TnoxBetrag restB = EinsatzRest(b);
  const QString journalA = JournalRest(a);
  const QString journalB = JournalRest(b);

  const int ze = NeuerZE(4, QStringLiteral("900.00"), QStringLiteral("KA 700/1"));
  Zuweisen(ze, {{a, "500.00", "2.50"}, {b, "300.00", "3.00"}});
  // Fetched now, because the payments that lead to the interest rows are deleted by the
  // cancellation.
  const int zinsA = Zins(ze, a);
  const int zinsB = Zins(ze, b);
  ASSERT_GT(zinsA, 0);
  ASSERT_GT(zinsB, 0);
  const QDate druck = QDate::currentDate().addDays(-1);
  // The notice of `b` is printed and that of `a` is not, so one cancellation covers both outcomes.
  Gedruckt(zinsB, druck);
  // The payment lowers the debt by 300.00 and its interest raises it by 3.00, a net change of
  // 297.00. This proves the interest was really charged before it is taken back.
  ASSERT_EQ(EinsatzRest(b), restB - TnoxBetrag::FromCents(30000) + TnoxBetrag::FromCents(300));

  const QStringList gedruckt = ZahlungseingangStornieren(Session(), ze);
  const QString tbB = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {b});
  // One line comes back, for the printed notice; the unprinted one of `a` disappears without being
  // mentioned.
  EXPECT_EQ(gedruckt, QStringList{QStringLiteral("TB-Nr %1: Verzugszinsmitteilung gedruckt am %2")
                                      .arg(tbB, druck.toString(QStringLiteral("dd.MM.yyyy")))});
  EXPECT_TRUE(Storniert(ze));
  // Both interest rows go, also the one whose notice was printed: the print protects the notice,
  // not the charge.
  EXPECT_EQ(
      ExecSQLInt(QStringLiteral("SELECT count(*) FROM Verrechnung WHERE VerrechnungID IN (?, ?)"), {zinsA, zinsB}), 0);
  EXPECT_EQ(EinsatzRest(a), restA);
  EXPECT_EQ(EinsatzRest(b), restB);
  EXPECT_EQ(Zinsen(a), zinsenA) << "the other receipt's interest and notice stay";
  EXPECT_EQ(Zinsen(b), zinsenB);
  // The count runs over the notices alone, so it finds the printed one even though its interest
  // row no longer exists.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art = 7 AND VerrechnungID IN (?, ?)"),
                       {zinsA, zinsB}),
            1)
      << "only the printed notice remains";
  // the journal's remainders are those before the receipt again
  EXPECT_EQ(JournalRest(a), journalA);
  EXPECT_EQ(JournalRest(b), journalB);
}

// Interest the journal holds in a closed period cannot be deleted any more: the cancellation sets
// it to 0,00 (the journal reverses it in the open period) and drops its unprinted notice.
TEST_F(ZahlungseingangStornoTest, InterestBookedInAClosedPeriodIsCancelledByZero)
{
  const int a = Einsatz(6106, 1);
  const TnoxBetrag restA = EinsatzRest(a);
  const int ze = NeuerZE(4, QStringLiteral("500.00"), QStringLiteral("KA 701/1"));
  Zuweisen(ze, {{a, "500.00", "2.50"}});
  const int zinsA = Zins(ze, a);
  // The interest must be in the journal before the period is closed, otherwise there would be
  // nothing to reverse.
  ASSERT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Fibu WHERE GruppeID = 3 AND BelegID = ?"), {zinsA}), 1);
  // the surcharges' period is closed up to today, the payments' still open
  ExecSQLOhneTrigger(QStringLiteral("UPDATE DB SET MinBuchungsdatum = current_date + 1"));

  // The notice was not printed, so there is nothing to correct by hand and the returned list is
  // empty.
  EXPECT_TRUE(ZahlungseingangStornieren(Session(), ze).isEmpty());
  EXPECT_TRUE(Storniert(ze));
  // The row survives with amount zero, in contrast to the test above, where the period was open
  // and the row was deleted.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT BruttoBetrag::text FROM Verrechnung WHERE VerrechnungID = ?"), {zinsA}),
      QStringLiteral("0.00"));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE VerrechnungID = ?"), {zinsA}), 0);
  EXPECT_EQ(EinsatzRest(a), restA);
  // The booked interest and its reversal add up to zero for this row, so the journal agrees with
  // the amount now stored.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT sum(BruttoBetrag)::text FROM Fibu WHERE GruppeID = 3 AND BelegID = ?"),
                          {zinsA}),
            QStringLiteral("0.00"));
}

TEST_F(ZahlungseingangStornoTest, ARefusalSaysWhyInGermanAndChangesNothing)
{
  OhneGeldPruefung("a payment's journal line of a closed payment period is written by hand beside the real one");
  const QDate offenAb = QDate::currentDate().addDays(-10);
  ZahlungsperiodeOffenAb(offenAb);
  struct TFall
  {
    const char* Name;
    // A function and not an ID, so the receipt is created when its case runs. Its own preparation
    // may already cancel or pay.
    std::function<int()> Beleg;
    bool Loeschen;
    const char* Meldung;
  };
  const TFall faelle[] = {
      {"bereits storniert",
       [&] {
         const int ze = NeuerZE(4, QStringLiteral("100.00"), QStringLiteral("KA 1"));
         // The first cancellation belongs to the preparation; the one made in the loop is refused.
         ZahlungseingangStornieren(Session(), ze);
         return ze;
       },
       false, "Der Zahlungseingang 'KA 1' ist bereits storniert"},
      {"Zahlung in abgeschlossener Periode",
       [&] {
         const int ze = NeuerZE(4, QStringLiteral("800.00"), QStringLiteral("KA 2"));
         // This payment could be taken back on its own. It has to stay as well, because a single
         // payment in a closed period blocks the whole cancellation.
         NeueZahlung(Einsatz(6106, 1), ze, QStringLiteral("500.00"));
         // one day before the first open day
         Journal(NeueZahlung(Einsatz(6107, 1), ze, QStringLiteral("300.00")), Einsatz(6107, 1), offenAb.addDays(-1));
         return ze;
       },
       false,
       "Der Zahlungseingang 'KA 2' kann nicht storniert werden: eine seiner Zahlungen ist in einer abgeschlossenen "
       "Zahlungsperiode gebucht"},
      {"Löschen ohne Storno",
       [&] {
         // Without a receipt number and still not cancelled; the expected text therefore contains
         // no number.
         const int ze = NeuerZE(4, QStringLiteral("200.00"));
         NeueZahlung(Einsatz(6106, 1), ze, QStringLiteral("50.00"));
         return ze;
       },
       true, "nur ein stornierter Zahlungseingang kann gelöscht werden"},
      {"storniert, aber noch mit Zahlung",
       [&] {
         const int ze = NeuerZE(4, QStringLiteral("200.00"), QStringLiteral("KA 4"));
         NeueZahlung(Einsatz(6106, 1), ze, QStringLiteral("50.00"));
         // Cancelling through the procedure would remove the payment, so this mixed state is
         // written directly.
         ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Stornodatum = localtimestamp WHERE "
                                       "ZahlungseingangID = ?"),
                        {ze});
         return ze;
       },
       true, "Der Zahlungseingang 'KA 4' hat noch Zahlungen und kann nicht gelöscht werden."},
      {"gibt es nicht", [] { return 999999; }, false, "Den Zahlungseingang 999999 gibt es nicht mehr"},
      {"Platzhalter der Handzahlungen", [] { return 0; }, true, "Es ist kein Zahlungseingang ausgewählt."},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int ze = fall.Beleg();
    // The snapshot is taken after the preparation, so the changes made by Beleg() are not mistaken
    // for effects of the refused call.
    const QString vorher = Zustand(ze);
    ExpectThrowsWithMessage<ENoxError>(
        [&] {
          if (fall.Loeschen)
            ZahlungseingangLoeschen(Session(), ze);
          else
            ZahlungseingangStornieren(Session(), ze);
        },
        HasSubstr(fall.Meldung));
    // The text comparison covers the receipt, its payments and the table totals, so a refusal that
    // came after part of the work had been done would show here.
    EXPECT_EQ(Zustand(ze), vorher);
  }
}

// Two workstations on one receipt: the second waits for the first's lock and then finds the receipt
// cancelled; it never deletes the payments a second time nor cancels a receipt being paid from.
TEST_F(ZahlungseingangStornoTest, ASecondWorkstationWaitsForTheReceiptAndFindsItCancelled)
{
  const int ze = NeuerZE(4, QStringLiteral("400.00"), QStringLiteral("KA 9"));
  NeueZahlung(Einsatz(6106, 1), ze, QStringLiteral("150.00"));
  std::unique_ptr<TnoxGlobals> andere = NewSession();
  // Without a timeout the second session would wait for as long as the first transaction stays
  // open, and since both run in this one thread the test would hang.
  ExecSQLCommand(*andere, QStringLiteral("SET lock_timeout = '300ms'"));

  // The explicit transaction stays open after the procedure returns, and with it the lock on the
  // receipt.
  Session().StartTransaction();
  ZahlungseingangStornieren(Session(), ze);
  try {
    ZahlungseingangStornieren(*andere, ze);
    ADD_FAILURE() << "the receipt was not locked";
  } catch (const ENoxDatabaseError& e) {
    // 55P03 is PostgreSQL's code for a lock that was not available. It shows that the second
    // session stopped at the lock and did not decide on the receipt's old state.
    EXPECT_EQ(e.SqlState(), QStringLiteral("55P03")) << e.Message().toStdString();
  }
  Session().Commit(false);
  // After the commit the lock is free, and the same call on the same session now sees the stored
  // cancellation and is refused for that reason.
  ExpectThrowsWithMessage<ENoxError>([&] { ZahlungseingangStornieren(*andere, ze); },
                                     HasSubstr("ist bereits storniert"));
  EXPECT_TRUE(Storniert(ze));
}

// ---- writing off small remainders -----------------------------------------------------------------

TEST_F(ZahlungseingangStornoTest, AusbuchenWritesOffEveryRemainderUpToTwoCentsAfterAskingAboutTheirSum)
{
  const int lichtburg = NeuerBetreiber(QStringLiteral("Lichtburg Essen"));
  // This cent and the -0.02 below make up the -0.01 quoted in the question. The limit applies to
  // the size of a remainder, so a negative one counts as well.
  const int cent = NeuerZE(lichtburg, QStringLiteral("0.01"));
  const int minus = NeuerZE(lichtburg, QStringLiteral("-0.02"));
  const int null = NeuerZE(lichtburg, QStringLiteral("0.00"));
  // One cent beyond the tolerance, so it has to keep art 1.
  const int drei = NeuerZE(lichtburg, QStringLiteral("0.03"));
  // Already written off. If it were counted again, the question would name 0.00 instead of -0.01.
  const int ausgebucht = NeuerZE(lichtburg, QStringLiteral("0.01"), QString(), 0);
  const int fremd = NeuerZE(NeuerBetreiber(QStringLiteral("Schauburg Bonn")), QStringLiteral("0.01"));
  // The chosen receipt determines the operator, so the cent of the other operator must remain
  // untouched.
  TZahlungseingangDisplayForm& form = Fenster(cent);
  EXPECT_EQ(form.ListModel().Text(form.ListModel().RowOfID(minus), 2), QStringLiteral("-0,02"));
  const QString frage = QStringLiteral("Achtung!: Wollen Sie sämtliche Restbeträge der Zahlungseingänge von\n"
                                       "Lichtburg Essen,\ndie kleiner oder gleich 0.02€ sind (insgesamt -0.01€), "
                                       "ausbuchen?");
  // Reads the arts from the database at each call, in the order the receipts were created above.
  const auto arten = [&] {
    return QList<int>{Art(cent), Art(minus), Art(null), Art(drei), Art(ausgebucht), Art(fremd)};
  };
  {
    // With no answer prepared, the recorder treats the question as declined. The block ends its
    // life before the next recorder is set up.
    TFormServicesRecorder antworten;
    form.AusbuchenAction->trigger();
    EXPECT_EQ(antworten.Questions, QStringList{frage});
    EXPECT_EQ(arten(), (QList<int>{1, 1, 1, 1, 0, 1})) << "No changes nothing";
  }
  TFormServicesRecorder antworten;
  antworten.Answers = {true};
  form.AusbuchenAction->trigger();
  EXPECT_EQ(antworten.Questions, QStringList{frage});
  EXPECT_TRUE(antworten.Errors.isEmpty()) << antworten.Errors.join(u'|').toStdString();
  // The receipt with 0.00 is written off along with the others although it adds nothing to the
  // sum.
  EXPECT_EQ(arten(), (QList<int>{0, 0, 0, 1, 0, 1}));
  EXPECT_TRUE(Gelistet(cent)) << "the list is not read again";

  // nothing left within the tolerance: said, and not asked
  TFormServicesRecorder leer;
  // The 0.03 and the other operator's cent still have art 1, but neither is within tolerance for
  // this operator, so a message replaces the question.
  form.AusbuchenAction->trigger();
  EXPECT_TRUE(leer.Questions.isEmpty());
  EXPECT_EQ(leer.Messages, QStringList{QStringLiteral(
                               "Bei Lichtburg Essen sind keine Restbeträge (bis 0.02€) zum Ausbuchen vorhanden")});
}

TEST_F(ZahlungseingangStornoTest, AusbuchenHasNothingToDoWhereEveryRemainderIsZero)
{
  const int kino = NeuerBetreiber(QStringLiteral("Apollo Trier"));
  // used up by its payment, and a remainder beyond the tolerance
  const int verbraucht = NeuerZE(kino, QStringLiteral("120.00"));
  // Uses the receipt up exactly. Its remainder is 0.00 while its art is still 1.
  NeueZahlung(Einsatz(6106, 1), verbraucht, QStringLiteral("120.00"));
  const int gross = NeuerZE(kino, QStringLiteral("20.00"));
  // A zero remainder within the tolerance gives no reason to ask, so the result is empty.
  EXPECT_EQ(AusbuchbareRestbetraege(Session(), kino), std::nullopt);
  // remainders that cancel out are still remainders
  const int plus = NeuerZE(kino, QStringLiteral("0.02"));
  const int minus = NeuerZE(kino, QStringLiteral("-0.02"));
  // 0.02 and -0.02 add up to 0.00. The optional keeps this apart from having no remainders at all,
  // which a plain zero could not do.
  EXPECT_EQ(AusbuchbareRestbetraege(Session(), kino), std::optional<TnoxBetrag>(TnoxBetrag()));
  // Three receipts: the two small ones and the used-up one, which is taken along once there is
  // something to write off. The 20.00 keeps art 1.
  EXPECT_EQ(RestbetraegeAusbuchen(Session(), kino), 3);
  EXPECT_EQ((QList<int>{Art(verbraucht), Art(gross), Art(plus), Art(minus)}), (QList<int>{0, 1, 0, 0}));
}

// ---- the window's actions -------------------------------------------------------------------------

TEST_F(ZahlungseingangStornoTest, CancelRestoreCancelAndDeleteThroughTheWindow)
{
  // The two payments below, 234.50 and 1000.00, use the amount up completely, so any money free
  // after the restoration can come only from the cancellation.
  const int ze = NeuerZE(4, QStringLiteral("1234.50"), QStringLiteral("KA 300/7"));
  NeueZahlung(Einsatz(6106, 1), ze, QStringLiteral("234.50"));
  NeueZahlung(Einsatz(6107, 1), ze, QStringLiteral("1000.00"));
  const int umsatz = ExecSQLInt(QStringLiteral("INSERT INTO Umsatz (Zeitstempel, VerleihbankID, Betrag, "
                                               "ZahlungseingangID) VALUES (localtimestamp, 1, 1234.50, ?) "
                                               "RETURNING UmsatzID"),
                                {ze});
  TZahlungseingangDisplayForm& form = Fenster(ze);
  ASSERT_EQ(form.Zahlungen().size(), 2u);
  // the list row: date, operator, amount "0.00" without grouping, bank
  const int zeile = form.ListModel().RowOfID(ze);
  EXPECT_EQ(form.ListModel().Text(zeile, 0), QDate::currentDate().addDays(-2).toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_EQ(form.ListModel().Text(zeile, 2), QStringLiteral("1234,50"));
  // The operator's name is taken from the window's own record, so the expected question does not
  // depend on the demo data.
  const QString betreiber = form.DetailRecord().value(QStringLiteral("Betreiber")).toString();
  const QString datum = QDate::currentDate().addDays(-2).toString(QStringLiteral("dd.MM.yyyy"));
  const QString frage =
      QStringLiteral("Stornieren: Wollen Sie den Zahlungseingang 'KA 300/7'\nvon ") + betreiber
      + QStringLiteral("\nvom ") + datum
      + QStringLiteral(" über €1.234,50\nmit allen davon abgeleiteten Zahlungen wirklich stornieren?");
  {
    // The declined question is checked first: the text must be right, and the receipt and its
    // payments must be untouched.
    TFormServicesRecorder nein;
    form.StornierenAction->trigger();
    EXPECT_EQ(nein.Questions, QStringList{frage});
    EXPECT_FALSE(Storniert(ze));
    EXPECT_EQ(form.Zahlungen().size(), 2u);
  }
  {
    TFormServicesRecorder ja;
    ja.Answers = {true};
    form.StornierenAction->trigger();
    EXPECT_TRUE(ja.Errors.isEmpty()) << ja.Errors.join(u'|').toStdString();
  }
  EXPECT_TRUE(Storniert(ze));
  // still one of today's receipts: chosen again, now with its stamp and without payments
  EXPECT_EQ(form.ActiveItem, ze);
  EXPECT_TRUE(form.Storniert());
  // isHidden() reports whether the stamp itself was hidden, independently of whether its parent
  // widgets are on screen.
  EXPECT_FALSE(form.StornoImage()->isHidden());
  EXPECT_TRUE(form.Zahlungen().empty());
  // The actions follow the state: a cancelled receipt can be restored or deleted but not cancelled
  // again.
  EXPECT_FALSE(form.StornierenAction->isEnabled());
  EXPECT_TRUE(form.StornoAufhebenAction->isEnabled());
  EXPECT_TRUE(form.LoeschenAction->isEnabled());
  QApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("zahlungseingang-storniert-modul.png"));

  {
    TFormServicesRecorder ja;
    ja.Answers = {true};
    form.StornoAufhebenAction->trigger();
    EXPECT_EQ(ja.Questions,
              QStringList{QStringLiteral(
                  "Storno aufheben: Wollen Sie die Stornierung des Zahlungseingang 'KA 300/7' aufheben?")});
  }
  EXPECT_FALSE(Storniert(ze));
  // The full 1234.50 is free, including the parts once paid on the two engagements.
  EXPECT_EQ(Rest(ze), TnoxBetrag::FromCents(123450));
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID = ?"), {ze}), 0)
      << "restoring brings back the money, not the payments";

  // Chosen again so that the next action works on the restored receipt.
  Waehlen(ze);
  {
    TFormServicesRecorder ja;
    ja.Answers = {true};
    form.StornierenAction->trigger();
  }
  // Deleting is offered for a cancelled receipt, so the test stops here if the second cancellation
  // failed.
  ASSERT_TRUE(Storniert(ze));
  {
    TFormServicesRecorder nein;
    form.LoeschenAction->trigger();
    EXPECT_EQ(nein.Questions,
              QStringList{QStringLiteral("Löschen: Wollen Sie den Zahlungseingang 'KA 300/7' löschen?")});
  }
  // Without an answer the deletion counts as declined and the receipt stays in the list.
  EXPECT_TRUE(Gelistet(ze));
  {
    TFormServicesRecorder ja;
    ja.Answers = {true};
    form.LoeschenAction->trigger();
    EXPECT_TRUE(ja.Errors.isEmpty()) << ja.Errors.join(u'|').toStdString();
  }
  EXPECT_FALSE(Gelistet(ze));
  // The deleted receipt must not remain the active one, or later actions would address an ID that
  // no longer exists.
  EXPECT_NE(form.ActiveItem, ze);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}), 0);
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE UmsatzID = ?"), {umsatz}), 0);
}

// The window names the printed interest notices the cancellation could not take back.
TEST_F(ZahlungseingangStornoTest, TheWindowNamesThePrintedInterestNoticesAfterCancelling)
{
  const int b = Einsatz(6107, 1);
  const int ze = NeuerZE(4, QStringLiteral("300.00"), QStringLiteral("KA 702/1"));
  // Posted through the booking code, because a directly inserted payment would have neither an
  // interest row nor a notice.
  Zuweisen(ze, {{b, "300.00", "3.00"}});
  const QDate druck = QDate::currentDate().addDays(-1);
  // The notice must be marked as printed before the cancellation; an unprinted one would be
  // dropped and no message would name it.
  Gedruckt(Zins(ze, b), druck);
  TZahlungseingangDisplayForm& form = Fenster(ze);

  TFormServicesRecorder ja;
  ja.Answers = {true};
  form.StornierenAction->trigger();
  EXPECT_TRUE(ja.Errors.isEmpty()) << ja.Errors.join(u'|').toStdString();
  EXPECT_TRUE(Storniert(ze));
  const QString tbB = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {b});
  // The text arrives as a message and not as an error because the cancellation succeeded. Its last
  // line is the entry that ZahlungseingangStornieren returns for the notice.
  EXPECT_EQ(ja.Messages,
            QStringList{QStringLiteral("Der Zahlungseingang 'KA 702/1' ist storniert, die Verzugszinsen seiner "
                                       "Zahlungen sind zurückgenommen.\nDiese Verzugszinsmitteilungen waren bereits "
                                       "gedruckt und müssen von Hand berichtigt werden:\nTB-Nr %1: "
                                       "Verzugszinsmitteilung gedruckt am %2")
                            .arg(tbB, druck.toString(QStringLiteral("dd.MM.yyyy")))});
}

TEST_F(ZahlungseingangStornoTest, ARefusedCancellationIsShownAndTheWindowStaysAsItWas)
{
  OhneGeldPruefung("a payment's journal line of a closed payment period is written by hand beside the real one");
  const QDate offenAb = QDate::currentDate().addDays(-1);
  ZahlungsperiodeOffenAb(offenAb);
  const int ze = NeuerZE(4, QStringLiteral("700.00"), QStringLiteral("KA 41"));
  const int zahlung = NeueZahlung(Einsatz(6107, 1), ze, QStringLiteral("700.00"));
  // The limit is yesterday and this line lies one day before it, so the payment counts as booked
  // in a closed period.
  Journal(zahlung, Einsatz(6107, 1), offenAb.addDays(-1));
  TZahlungseingangDisplayForm& form = Fenster(ze);
  const QString vorher = Zustand(ze);

  TFormServicesRecorder ja;
  ja.Answers = {true};
  form.StornierenAction->trigger();
  // The user agrees to the question and the database then refuses: exactly one error is shown,
  // with the procedure's own reason.
  ASSERT_EQ(ja.Errors.size(), 1);
  EXPECT_THAT(ja.Errors.first().toStdString(), HasSubstr("abgeschlossenen Zahlungsperiode"));
  EXPECT_EQ(Zustand(ze), vorher);
  EXPECT_EQ(form.ActiveItem, ze);
  EXPECT_FALSE(form.Storniert());
  // The payment is still displayed, so the window did not empty its list ahead of the refused
  // call.
  EXPECT_EQ(form.Zahlungen().size(), 1u);
}

TEST_F(ZahlungseingangStornoTest, DeletingAPaymentAsksAndShowsTheReceiptsNewRest)
{
  const int a = Einsatz(6106, 1);
  const int b = Einsatz(6107, 1);
  const int ze = NeuerZE(4, QStringLiteral("500.00"));
  NeueZahlung(a, ze, QStringLiteral("100.00"));
  const int zahlung = NeueZahlung(b, ze, QStringLiteral("200.00"));
  // Taken after both payments were made, so deleting one must lower it by exactly that payment's
  // 200.00.
  const TnoxBetrag zahlungB = EinsatzZahlung(b);
  TZahlungseingangDisplayForm& form = Fenster(ze);
  int row = -1;
  // The row is found by its ID because the order of the payments in the grid is not fixed here. If
  // it is missing, `row` stays -1 and the ASSERT stops the test.
  for (size_t i = 0; i < form.Zahlungen().size(); ++i)
    if (form.Zahlungen()[i].ID("ZahlungID") == zahlung)
      row = static_cast<int>(i);
  ASSERT_GE(row, 0);
  // The delete action works on the current row of the grid.
  form.ZahlungGrid()->setCurrentCell(row, 0);
  {
    TFormServicesRecorder nein;
    form.ZahlungLoeschenAction->trigger();
    EXPECT_EQ(nein.Questions, QStringList{QStringLiteral("Zahlung: Zahlung wirklich löschen?")});
    EXPECT_EQ(form.Zahlungen().size(), 2u);
  }
  TFormServicesRecorder ja;
  ja.Answers = {true};
  form.ZahlungLoeschenAction->trigger();
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungID = ?"), {zahlung}), 0);
  EXPECT_EQ(EinsatzZahlung(b), zahlungB - TnoxBetrag::FromCents(20000));
  ASSERT_EQ(form.Zahlungen().size(), 1u);
  EXPECT_EQ(form.Zahlungen().front().ID("EinsatzID"), a);
  // 500.00 less the remaining payment of 100.00. The value comes from the window's record, which
  // shows that the window read the receipt again after the deletion.
  EXPECT_EQ(TnoxBetrag::FromVariant(form.DetailRecord().value(QStringLiteral("Restbetrag"))),
            TnoxBetrag::FromCents(40000));
}

// The demo's open receipt paid its week late and made an interest record; the payment list shows
// its amount, and the demo's cancelled receipt is listed among the open ones without counting.
TEST_F(ZahlungseingangStornoTest, TheDemoReceiptsShowTheirPaymentsInterestAndCancellation)
{
  // The demo receipts are looked up by their number, so the test does not rely on particular IDs.
  const auto beleg = [](const char* nummer) {
    return ExecSQLInt(QStringLiteral("SELECT ZahlungseingangID FROM Zahlungseingang WHERE Belegnummer = ?"),
                      {QString::fromLatin1(nummer)});
  };
  const int offen = beleg("KA 645/1");
  const int storniert = beleg("KA 645/3");
  ASSERT_GT(offen, 0);
  // Also fails if the demo receipt is missing, since Storniert gives false for an unknown ID.
  ASSERT_TRUE(Storniert(storniert));
  TZahlungseingangDisplayForm& form = Fenster(offen);
  // Fenster has switched to today's receipts, so the open ones have to be requested explicitly.
  // The receipt is then chosen again in the new list.
  form.AlleOffenenAction->trigger();
  EXPECT_FALSE(Gelistet(storniert)) << "a cancelled receipt is not open";
  Waehlen(offen);
  ASSERT_EQ(form.Zahlungen().size(), 1u);
  EXPECT_EQ(form.Zahlungen().front().Verzugszins, QStringLiteral("38,72"));
  EXPECT_EQ(form.Detail().RestbetragLabel->text(), QStringLiteral("250,00"));
  form.resize(1180, 700);
  // Lets the layout settle at the new size before the picture is taken.
  QApplication::processEvents();
  KeepScreenshot(form, QStringLiteral("zahlungseingang-demo-verzugszins.png"));
}

// ---- saved filters ----------------------------------------------------------------------------------

// A selection saved under a name stays with the window's filter file "ZE.xml" and lists the same
// receipts in the next window.
TEST_F(ZahlungseingangStornoTest, ASavedFilterIsKeptInZEXmlAndListsTheSameReceiptsAgain)
{
  const int storniert = NeuerZE(4, QStringLiteral("75.00"), QStringLiteral("KA 12"));
  // A cancelled receipt is what tells the two selections apart: today's list shows it, the list of
  // open receipts does not.
  ZahlungseingangStornieren(Session(), storniert);
  TZahlungseingangDisplayForm& form = Fenster(NeuerZE(4, QStringLiteral("80.00")));
  // today's receipts, the cancelled one among them
  form.AlleHeutigenAction->trigger();
  // Holds the IDs of the complete list in display order, including the cancelled receipt.
  QList<int> offen;
  for (int row = 0; row < form.ListModel().rowCount(); ++row)
    offen << form.ListModel().ID(row);
  ASSERT_TRUE(offen.contains(storniert));
  {
    TFormServicesRecorder name;
    // The name that the save dialog would ask for. The saved entry is number 1, the same number
    // that is loaded further down.
    name.TextAnswers = {QStringLiteral("Offene ZE")};
    form.FilterSpeichernMenuClick(1);
  }
  EXPECT_TRUE(form.FormFilterManager().Filename().endsWith(QStringLiteral("ZE.xml")))
      << form.FormFilterManager().Filename().toStdString();
  form.close();
  // The first window is gone before the second is built, so the filter can reach it only through
  // what was saved.
  fForm.reset();

  // Built directly and not with Fenster, which would switch to today's receipts and hide whether
  // the saved filter does anything.
  fForm = std::make_unique<TZahlungseingangDisplayForm>();
  fForm->show();
  QApplication::processEvents();
  EXPECT_FALSE(Gelistet(storniert)) << "opened with the open receipts only";
  fForm->FilterLadenMenuClick(1);
  QList<int> geladen;
  for (int row = 0; row < fForm->ListModel().rowCount(); ++row)
    geladen << fForm->ListModel().ID(row);
  // Compares the order as well as the receipts. The cancelled one is back, so the filter has
  // replaced the selection the window opened with.
  EXPECT_EQ(geladen, offen);
  EXPECT_EQ(fForm->windowTitle(), QStringLiteral("Zahlungseingänge - Offene ZE"));
}

} // namespace
