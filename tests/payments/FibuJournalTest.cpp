// The accounting journal as the database writes it: at commit only, once per item, reversal and
// correction pairs when an item changes, dates never inside a closed period, and the refusals that
// keep closed periods closed.

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "shell/EinsatzTestData.h"
#include "support/ExpectThrow.h"
#include "support/TestRoles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtSql/QSqlQuery>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using testing::HasSubstr;

// Shared by the six refusals of a delete, move, new date or new bank account for a booked
// document. ExpectRefused searches for it as a substring, so it must occur word for word in the
// database's message.
const char* const kGesperrt =
    "Dieser Datensatz ist in einem abgeschlossenen Buchungszeitraum gebucht und kann nur durch den Betrag 0,00 "
    "storniert werden.";

// One row of Fibu. Zeilen fills it by position with a brace list, so the order of the members, of
// the selected columns and of that list must change together.
struct TZeile
{
  int FibuID = 0;
  // Set on a line that replaces another: the FibuID of the line it replaces. A NULL column reads
  // as 0, so 0 means the line corrects nothing.
  int KorrekturFibuID = 0;
  // Set on a reversal: the FibuID of the line it cancels, whose amounts it repeats with the
  // opposite sign. It is 0 on every other line.
  int StornoFibuID = 0;
  // Kept as the database's own text, so a comparison is exact and includes the two decimals:
  // "250.00" matches, "250" would not.
  QString Netto, MwSt, Brutto;
  QDate Buchungsdatum;
  // Year times 100 plus month of the booking date, so 20 March 2025 gives 202503.
  int Buchungsperiode = 0;
  // The key of the document behind the line. Its table depends on the group: a payment in group 4,
  // a surcharge in group 3, a booking in groups 5 and 6.
  int BelegID = 0;
  // Also depends on the group: the bank account of a payment, the VerrechnungartID of a surcharge.
  int BelegartID = 0;
  int BetreiberID = 0;
};

// One engagement of a cinema in Germany at 19 % VAT, nothing closed.
class TFibuJournalTest : public TEinsatzTest
{
protected:
  void SetUp() override
  {
    TEinsatzTest::SetUp();
    // Without limits a line keeps its document's date. The fixed dates of March and April 2025
    // below rely on this, because a limit after them would shift the lines to the first open day.
    ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = NULL, MinBuchungsdatumZahlung = NULL"));
    EinsatzID = NewEinsatz({});
    // Rate 5 is the 19 % one. The document date matters as well: the settlement groups book on it
    // and not on the date of the booking row.
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMMwStID = 5, Belegdatum = '2025-03-10' WHERE EinsatzID = ?"),
                   {EinsatzID});
    // Asked of the server, so the tests and the database agree on the current month even where the
    // client's clock or time zone differs.
    Monatsanfang = ExecSQLDateTime(QStringLiteral("SELECT date_trunc('month', current_date)")).date();
  }

  // Reads one group of an engagement's lines, the fixture's own when einsatzID is 0. Ordering by
  // FibuID gives the order of writing, which the tests index into: the original, then its
  // reversal, then the correction. The groups used here are 1 film rent, 2 Spio, 3 surcharges, 4
  // payments, 5 admissions and 6 takings.
  std::vector<TZeile> Zeilen(int gruppe, int einsatzID = 0) const
  {
    // Runs in the fixture's session and therefore also sees what an open transaction of that
    // session has already written. An empty result inside a scope thus means that nothing has been
    // journalled yet.
    QSqlQuery q = noxGlobals->Run(
        QStringLiteral("SELECT FibuID, KorrekturFibuID, StornoFibuID, NettoBetrag::text, MwSt::text, "
                       "BruttoBetrag::text, Buchungsdatum, Buchungsperiode, BelegID, BelegartID, BetreiberID "
                       "FROM Fibu WHERE EinsatzID = ? AND GruppeID = ? ORDER BY FibuID"),
        {einsatzID ? einsatzID : EinsatzID, gruppe});
    std::vector<TZeile> result;
    while (q.next())
      result.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt(), q.value(3).toString(),
                        q.value(4).toString(), q.value(5).toString(), q.value(6).toDate(), q.value(7).toInt(),
                        q.value(8).toInt(), q.value(9).toInt(), q.value(10).toInt()});
    return result;
  }

  // Outside a transaction scope the insert commits by itself, so the journal line exists when this
  // returns. Inside a scope it appears only with the commit. The amount travels as text and is
  // cast to numeric, which avoids any rounding through a double.
  int Zahlung(const QString& betrag, const QDate& belegdatum = QDate(2025, 3, 20)) const
  {
    return Insert(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                 "VALUES (?, ?, ?::numeric, 1) RETURNING ZahlungID"),
                  {EinsatzID, belegdatum, betrag});
  }

  // Runs the journal writer by hand for one engagement. The tests expect 0 from it whenever the
  // journal already agrees with the documents.
  static int Nachbuchen(int einsatzID) { return ExecSQL(QStringLiteral("SELECT procEinsatz2BuH(?)"), {einsatzID}); }

  // Expects the statement to fail with a database error containing the message. The trace names
  // the SQL, so a failure inside a table-driven loop shows which case it was.
  static void ExpectRefused(const QString& sql, const QVariantList& params, const std::string& message)
  {
    SCOPED_TRACE(sql.toStdString());
    ExpectThrowsWithMessage<ENoxDatabaseError>([&] { ExecSQLCommand(sql, params); }, HasSubstr(message));
  }

  int EinsatzID = 0;
  QDate Monatsanfang;
};

} // namespace

TEST_F(TFibuJournalTest, APaymentIsJournalledAtCommitOnceAndARolledBackOneNever)
{
  int zahlung = 0;
  {
    TTransactionScope scope(*noxGlobals);
    zahlung = Zahlung(QStringLiteral("250.00"));
    EXPECT_TRUE(Zeilen(4).empty()) << "only committed states are journalled";
    scope.Commit();
  }
  const auto zeilen = Zeilen(4);
  ASSERT_EQ(zeilen.size(), 1u);
  EXPECT_EQ(zeilen[0].BelegID, zahlung);
  EXPECT_EQ(zeilen[0].BelegartID, 1); // the bank account
  EXPECT_EQ(zeilen[0].Netto, QStringLiteral("250.00"));
  // A payment carries no VAT, so its net and gross are equal.
  EXPECT_EQ(zeilen[0].MwSt, QStringLiteral("0.00"));
  EXPECT_EQ(zeilen[0].Brutto, QStringLiteral("250.00"));
  EXPECT_EQ(zeilen[0].Buchungsdatum, QDate(2025, 3, 20));
  EXPECT_EQ(zeilen[0].Buchungsperiode, 202503);
  EXPECT_EQ(zeilen[0].BetreiberID, BetreiberID);
  EXPECT_EQ(Nachbuchen(EinsatzID), 0) << "the writer is idempotent";
  EXPECT_EQ(Zeilen(4).size(), 1u);

  {
    // Two changes that would each be journalled if committed: a line for the 99.00, and a reversal
    // plus correction for the first payment. The group would then hold four lines instead of one.
    TTransactionScope scope(*noxGlobals);
    Zahlung(QStringLiteral("99.00"));
    ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 1 WHERE ZahlungID = ?"), {zahlung});
    scope.Rollback();
  }
  EXPECT_EQ(Zeilen(4).size(), 1u) << "a rolled-back change leaves nothing in the journal";
  EXPECT_EQ(Nachbuchen(EinsatzID), 0);
}

// The amounts run 250, then -250 and 200, then -200. Lines are only ever added, and the group ends
// at zero once the payment is gone.
TEST_F(TFibuJournalTest, AChangedItemGetsAReversalAndACorrectionAndARemovedOneOnlyTheReversal)
{
  const int zahlung = Zahlung(QStringLiteral("250.00"));
  const int erste = Zeilen(4).at(0).FibuID;
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 200 WHERE ZahlungID = ?"), {zahlung});
  auto zeilen = Zeilen(4);
  ASSERT_EQ(zeilen.size(), 3u);
  EXPECT_EQ(zeilen[1].StornoFibuID, erste);
  EXPECT_EQ(zeilen[1].Brutto, QStringLiteral("-250.00"));
  EXPECT_EQ(zeilen[1].Buchungsdatum, QDate(2025, 3, 20)) << "nothing closed: the reversal keeps the line's date";
  EXPECT_EQ(zeilen[2].KorrekturFibuID, erste);
  EXPECT_EQ(zeilen[2].StornoFibuID, 0);
  EXPECT_EQ(zeilen[2].Brutto, QStringLiteral("200.00"));

  // a change of a column the line does not book writes nothing
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET Notiz = 'Skonto' WHERE ZahlungID = ?"), {zahlung});
  EXPECT_EQ(Zeilen(4).size(), 3u);

  // The reversal must refer to the line valid at that moment, the correction over 200, and not to
  // the first line, which is already reversed. The lines outlive the deleted payment.
  ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungID = ?"), {zahlung});
  zeilen = Zeilen(4);
  ASSERT_EQ(zeilen.size(), 4u);
  EXPECT_EQ(zeilen[3].StornoFibuID, zeilen[2].FibuID);
  EXPECT_EQ(zeilen[3].Brutto, QStringLiteral("-200.00"));
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT sum(BruttoBetrag)::text FROM Fibu WHERE EinsatzID = ? AND GruppeID = 4"),
                    {EinsatzID}),
      QStringLiteral("0.00"));
  EXPECT_EQ(Nachbuchen(EinsatzID), 0);
}

TEST_F(TFibuJournalTest, SurchargesBookTheirNetAndTheVATTheGrossContains)
{
  // With IsNetto 0 the gross is entered and the net derived from it; with 1 it is the other way
  // round. The side that is not entered is passed as 0.
  struct TFall
  {
    int IsNetto;
    const char* Netto;
    const char* Brutto;
    int MwStID;
    const char* ErwartetNetto;
    const char* ErwartetMwSt;
    const char* ErwartetBrutto;
  };
  // 119.00 / 1.19 gives 100.00 net and leaves 19.00 VAT. -10.00 / 1.07 is -9.3457, booked as -9.35
  // with -0.65 VAT, so the two parts still add up to the gross. Rates 0 and -1 both book the full
  // amount as net.
  const TFall faelle[] = {
      {0, "0", "119.00", 5, "100.00", "19.00", "119.00"}, // gross at 19 %
      {0, "0", "-10.00", 1, "-9.35", "-0.65", "-10.00"},  // a surcharge at 7 %, rounded away from zero
      {1, "100.00", "0", 5, "100.00", "19.00", "119.00"}, // a net row: its gross comes from the database
      {0, "0", "50.00", 0, "50.00", "0.00", "50.00"},     // without VAT
      {0, "0", "-12.34", -1, "-12.34", "0.00", "-12.34"}, // no rate chosen
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.ErwartetBrutto);
    const int id =
        Insert(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, IsNetto, NettoBetrag, "
                              "BruttoBetrag, MwStID, VerrechnungartID) "
                              "VALUES (?, '2025-04-02', ?, ?::numeric, ?::numeric, ?, 5) RETURNING VerrechnungID"),
               {EinsatzID, f.IsNetto, QString::fromLatin1(f.Netto), QString::fromLatin1(f.Brutto), f.MwStID});
    // All five surcharges belong to the same engagement, so the line is found by its document. The
    // group is needed too, because the BelegID of other groups comes from other tables and may be
    // the same number.
    const QVariantList zeile = ExecSQLRow(
        *noxGlobals,
        QStringLiteral("SELECT NettoBetrag::text, MwSt::text, BruttoBetrag::text, BelegartID, Buchungsperiode "
                       "FROM Fibu WHERE GruppeID = 3 AND BelegID = ?"),
        {id});
    // Stops here if no line was found, since the checks below index into the row.
    ASSERT_EQ(zeile.size(), 5);
    EXPECT_EQ(zeile[0].toString(), QString::fromLatin1(f.ErwartetNetto));
    EXPECT_EQ(zeile[1].toString(), QString::fromLatin1(f.ErwartetMwSt));
    EXPECT_EQ(zeile[2].toString(), QString::fromLatin1(f.ErwartetBrutto));
    EXPECT_EQ(zeile[3].toInt(), 5); // the kind
    EXPECT_EQ(zeile[4].toInt(), 202504);
  }
}

TEST_F(TFibuJournalTest, ASettlementBooksFilmRentAdmissionsAndTakingsAndANewBookingReplacesThem)
{
  // Sets the terms the settlement is calculated from: half of the takings basis as rent and a Spio
  // amount of 10, which group 2 books as its net.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0.5, Spio = 10 WHERE EinsatzID = ?"), {EinsatzID});
  const int erste = Insert(QStringLiteral("INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, MwStEnthalten) "
                                          "VALUES (?, '2025-03-12', 120, 1070.00, 70.00) RETURNING BuchungID"),
                           {EinsatzID});
  // The expected rent is read from the database's own calculation, so this test checks the booking
  // of the rent and not its formula.
  const QString filmmiete =
      ExecSQLString(QStringLiteral("SELECT Filmmiete::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), {EinsatzID});
  auto miete = Zeilen(1);
  ASSERT_EQ(miete.size(), 1u);
  EXPECT_EQ(miete[0].Netto, filmmiete);
  // Compared inside the database in exact numerics: net plus VAT must equal the gross, and the VAT
  // must be 19 % of the net rounded to cents.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT (NettoBetrag + MwSt = BruttoBetrag AND MwSt = round(NettoBetrag * "
                                         "0.19, 2))::text FROM Fibu WHERE FibuID = ?"),
                          {miete[0].FibuID}),
            QStringLiteral("true"));
  EXPECT_EQ(miete[0].Buchungsdatum, QDate(2025, 3, 10)) << "settlement groups take the engagement's document date";
  ASSERT_EQ(Zeilen(2).size(), 1u);
  EXPECT_EQ(Zeilen(2)[0].Netto, QStringLiteral("10.00"));
  auto besucher = Zeilen(5);
  ASSERT_EQ(besucher.size(), 1u);
  // Admissions are a head count kept in the amount column, so 120 visitors read as "120.00".
  EXPECT_EQ(besucher[0].Brutto, QStringLiteral("120.00"));
  EXPECT_EQ(besucher[0].BelegID, erste);
  auto kasse = Zeilen(6);
  ASSERT_EQ(kasse.size(), 1u);
  EXPECT_EQ(kasse[0].Brutto, QStringLiteral("1070.00"));
  EXPECT_EQ(kasse[0].MwSt, QStringLiteral("70.00"));
  // The takings are entered gross with the VAT they contain: 1070.00 less 70.00 leaves 1000.00.
  EXPECT_EQ(kasse[0].Netto, QStringLiteral("1000.00"));

  // a corrected settlement: the newest booking counts
  const int zweite =
      Insert(QStringLiteral("INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, MwStEnthalten) "
                            "VALUES (?, '2025-03-14', 130, 1070.00, 70.00) RETURNING BuchungID"),
             {EinsatzID});
  besucher = Zeilen(5);
  // The lines are now 120, -120 and 130. The older booking row still exists, but only the newest
  // one counts, so its figures replace the earlier ones instead of adding to them.
  ASSERT_EQ(besucher.size(), 3u);
  EXPECT_EQ(besucher[1].StornoFibuID, besucher[0].FibuID);
  EXPECT_EQ(besucher[2].KorrekturFibuID, besucher[0].FibuID);
  EXPECT_EQ(besucher[2].Brutto, QStringLiteral("130.00"));
  EXPECT_EQ(besucher[2].BelegID, zweite);
  // The amounts are the same, yet the line names its booking as document. A new BelegID alone is
  // enough for a reversal and a correction.
  EXPECT_EQ(Zeilen(6).size(), 3u) << "the takings now stand on the new booking";
  EXPECT_EQ(Zeilen(1).size(), 1u) << "the film rent did not change";

  // the engagement's operator stands in its lines
  const int andererBetreiber =
      Insert(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Lichtspiele Nord') RETURNING BetreiberID"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET BetreiberID = ? WHERE EinsatzID = ?"),
                 {andererBetreiber, EinsatzID});
  miete = Zeilen(1);
  ASSERT_EQ(miete.size(), 3u);
  // The reversal keeps the old operator and only the correction carries the new one, so the old
  // operator's lines add up to zero.
  EXPECT_EQ(miete[1].BetreiberID, BetreiberID);
  EXPECT_EQ(miete[2].BetreiberID, andererBetreiber);
  EXPECT_EQ(Nachbuchen(EinsatzID), 0);
}

TEST_F(TFibuJournalTest, LinesOfAClosedPeriodLandOnTheFirstOpenDayOfTheirKind)
{
  const int zahlung = Zahlung(QStringLiteral("80.00"), Monatsanfang.addDays(-40));
  // Taken while everything is still open, so this is the document date, 40 days before the start
  // of the month and certain to lie in a closed period after the next statement.
  const QDate alt = Zeilen(4).at(0).Buchungsdatum;
  // Closes payments only. MinBuchungsdatum stays NULL, so surcharges remain open, which the second
  // half of the test depends on.
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = ?"), {Monatsanfang});

  // the amount may still change: reversal and new line land in the open period
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 0 WHERE ZahlungID = ?"), {zahlung});
  const auto zeilen = Zeilen(4);
  ASSERT_EQ(zeilen.size(), 2u) << "a payment taken back to 0 leaves only the reversal";
  EXPECT_EQ(zeilen[0].Buchungsdatum, alt);
  EXPECT_EQ(zeilen[1].Buchungsdatum, Monatsanfang);
  // The period follows the shifted booking date and not the document date of the payment.
  EXPECT_EQ(zeilen[1].Buchungsperiode, Monatsanfang.year() * 100 + Monatsanfang.month());

  // a new payment dated in the closed month books on the first open day; a surcharge, whose
  // period is still open, keeps its date
  Zahlung(QStringLiteral("10.00"), Monatsanfang.addDays(-3));
  EXPECT_EQ(Zeilen(4).back().Buchungsdatum, Monatsanfang);
  Insert(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, MwStID, VerrechnungartID) "
                        "VALUES (?, ?, 5, 0, 5) RETURNING VerrechnungID"),
         {EinsatzID, Monatsanfang.addDays(-3)});
  EXPECT_EQ(Zeilen(3).back().Buchungsdatum, Monatsanfang.addDays(-3));
  // without a document date a line books today
  Insert(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, BruttoBetrag, MwStID, VerrechnungartID) "
                        "VALUES (?, 7, 0, 5) RETURNING VerrechnungID"),
         {EinsatzID});
  EXPECT_EQ(Zeilen(3).back().Buchungsdatum, ExecSQLDateTime(QStringLiteral("SELECT current_date")).date());
}

// Both documents have to be booked before the limits are set, because the refusals depend on their
// having lines in the closed period. Each refused statement must leave the data as it was; the
// last part shows what may still change.
TEST_F(TFibuJournalTest, ClosedPeriodsAreRefusedByTheDatabase)
{
  const int zahlung = Zahlung(QStringLiteral("80.00"), Monatsanfang.addDays(-40));
  const int zuschlag = Insert(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, MwStID, "
                                             "VerrechnungartID) VALUES (?, ?, 5, 0, 5) RETURNING VerrechnungID"),
                              {EinsatzID, Monatsanfang.addDays(-40)});
  // Serves as the target of the attempted moves and of the one allowed at the end.
  const int anderer = NewEinsatz({.TBNr = 90002});
  // open periods: everything may still change
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET VerleihbankID = 2 WHERE ZahlungID = ?"), {zahlung});
  // Switches the account back, so the update to account 2 in the table below is again a real
  // change.
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET VerleihbankID = 1 WHERE ZahlungID = ?"), {zahlung});
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?, MinBuchungsdatumZahlung = ?"),
                 {Monatsanfang, Monatsanfang});

  struct TFall
  {
    const char* Sql;
    QVariantList Werte;
    std::string Meldung;
  };
  // The message names the last closed day, one day before the first open one: a limit of 1 April
  // 2025 gives 31.03.2025.
  const std::string vorher = Monatsanfang.addDays(-1).toString(QStringLiteral("dd.MM.yyyy")).toStdString();
  // Moving a journal line by 40 days would put it exactly on the first open day and is refused all
  // the same. Next month's first as limit would close the running month. A day 20 days before a
  // first falls between the 9th and the 12th, so it is never a first itself.
  const TFall faelle[] = {
      {"DELETE FROM Zahlung WHERE ZahlungID = ?", {zahlung}, kGesperrt},
      {"UPDATE Zahlung SET EinsatzID = ? WHERE ZahlungID = ?", {anderer, zahlung}, kGesperrt},
      {"UPDATE Zahlung SET Belegdatum = Belegdatum + 1 WHERE ZahlungID = ?", {zahlung}, kGesperrt},
      {"UPDATE Zahlung SET VerleihbankID = 2 WHERE ZahlungID = ?", {zahlung}, kGesperrt},
      {"DELETE FROM Verrechnung WHERE VerrechnungID = ?", {zuschlag}, kGesperrt},
      {"UPDATE Verrechnung SET EinsatzID = ? WHERE VerrechnungID = ?", {anderer, zuschlag}, kGesperrt},
      {"INSERT INTO Fibu (EinsatzID, GruppeID, Buchungsdatum, BruttoBetrag) VALUES (?, 2, ?, 1)",
       {EinsatzID, Monatsanfang.addDays(-1)},
       "Der Buchungszeitraum ist bis zum " + vorher + " abgeschlossen"},
      {"UPDATE Fibu SET BruttoBetrag = 0 WHERE EinsatzID = ?",
       {EinsatzID},
       "Buchungen des Journals können nicht geändert werden, nur ihre Stempel und Konten."},
      {"UPDATE Fibu SET Buchungsdatum = Buchungsdatum + 40 WHERE EinsatzID = ?",
       {EinsatzID},
       "Buchungen des Journals können nicht geändert werden, nur ihre Stempel und Konten."},
      {"DELETE FROM Fibu WHERE EinsatzID = ?", {EinsatzID}, "Buchungen des Journals können nicht gelöscht werden."},
      {"UPDATE DB SET MinBuchungsdatum = ?",
       {Monatsanfang.addMonths(1)},
       "Der laufende Monat kann nicht abgeschlossen werden"},
      {"UPDATE DB SET MinBuchungsdatumZahlung = ?",
       {Monatsanfang.addDays(-20)},
       "das erste offene Datum muss ein Monatserster sein"},
  };
  // Counted over the whole journal before and after the refusals, so a line left behind by any of
  // them would show, whatever its engagement.
  const int zeilen = ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu"));
  for (const TFall& f : faelle)
    ExpectRefused(QString::fromUtf8(f.Sql), f.Werte, f.Meldung);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu")), zeilen);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungID = ? AND EinsatzID = ?"),
                    {zahlung, EinsatzID}),
            1);

  // what stays allowed: stamps and accounts of lines, amounts of the documents, a new payment of
  // another engagement, a move of a document that has no line in the closed period
  ExecSQLCommand(QStringLiteral("UPDATE Fibu SET Konto = 8400, Gegenkonto = 10000, Exportstempel = localtimestamp, "
                                "Lizenzstempel = localtimestamp WHERE EinsatzID = ?"),
                 {EinsatzID});
  // The update sets only the export stamp. That no line lacks an Exportdatum shows that the
  // database fills it in along with the stamp.
  EXPECT_EQ(
      ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = ? AND Exportdatum IS NULL"), {EinsatzID}), 0);
  ExecSQLCommand(QStringLiteral("UPDATE Verrechnung SET BruttoBetrag = 0 WHERE VerrechnungID = ?"), {zuschlag});
  // Dated on the first open day, so its line is in the open period and the payment may be moved
  // and deleted. The otherwise similar payment of 80.00 may not.
  const int neue = Zahlung(QStringLiteral("5.00"), Monatsanfang);
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET EinsatzID = ? WHERE ZahlungID = ?"), {anderer, neue});
  ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungID = ?"), {neue});
  // The surcharge of 5 set to 0 leaves its line and a reversal of -5, which add up to zero.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT sum(BruttoBetrag)::text FROM Fibu WHERE GruppeID = 3 AND BelegID = ?"),
                          {zuschlag}),
            QStringLiteral("0.00"));
}

// The limit for other bookings goes from three months back to one, is refused at two, and is
// finally moved to four by an administrator. The payment limit stays at three months throughout,
// which the last check uses.
TEST_F(TFibuJournalTest, OnlyAdministratorsMoveTheFirstOpenDaysBack)
{
  ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?, MinBuchungsdatumZahlung = ?"),
                 {Monatsanfang.addMonths(-3), Monatsanfang.addMonths(-3)});
  // Declared before the sessions that log in with its roles, so it is destroyed after them.
  TTestRoles roles;
  // Opens a separate session under a new role with the given memberships; all other connection
  // parameters are the fixture's. The global session is untouched, so each statement meant for
  // such a user must name its session.
  const auto sitzung = [&](const QString& gruppen) {
    TnoxConnectionParams params = fDatabase->Params();
    params.User = roles.Create(QStringLiteral("fibu"), gruppen);
    auto session = std::make_unique<TnoxGlobals>();
    session->Connect(params);
    return session;
  };
  const auto benutzer = sitzung(QStringLiteral("zrrole"));
  // forward by anybody
  ExecSQLCommand(*benutzer, QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {Monatsanfang.addMonths(-1)});
  // back only by the database's administrators: a product administrator is none
  const auto produktadmin = sitzung(QStringLiteral("zrrole, zradmin"));
  for (TnoxGlobals* session : {benutzer.get(), produktadmin.get()}) {
    ExpectThrowsWithMessage<ENoxDatabaseError>(
        [&] {
          ExecSQLCommand(*session, QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {Monatsanfang.addMonths(-2)});
        },
        HasSubstr("Nur Administratoren dürfen einen abgeschlossenen Buchungszeitraum wieder öffnen."));
    // NULL removes the limit altogether and so counts as reopening, just like an earlier date.
    ExpectThrowsWithMessage<ENoxDatabaseError>(
        [&] { ExecSQLCommand(*session, QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = NULL")); },
        HasSubstr("Nur Administratoren"));
  }
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT MinBuchungsdatum FROM DB")).date(), Monatsanfang.addMonths(-1));
  // What counts is membership in the role that owns the database, looked up here because its name
  // depends on the installation.
  const auto admin = sitzung(QStringLiteral("zrrole, ")
                             + ExecSQLString(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database "
                                                            "WHERE datname = current_database()")));
  ExecSQLCommand(*admin, QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {Monatsanfang.addMonths(-4)});
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT MinBuchungsdatum FROM DB")).date(), Monatsanfang.addMonths(-4));
  // an ordinary user's payment is journalled: the writer may read the closing row
  ExecSQLCommand(*benutzer,
                 QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                "VALUES (?, ?, 12, 1)"),
                 {EinsatzID, Monatsanfang.addMonths(-5)});
  ASSERT_EQ(Zeilen(4).size(), 1u);
  // Dated five months back, the payment lands on the payment limit at three months and not on the
  // other limit at four: each kind of line obeys its own.
  EXPECT_EQ(Zeilen(4)[0].Buchungsdatum, Monatsanfang.addMonths(-3));
}

// A payment committed while another workstation closes its month: whichever commits first, no line
// ends up in the closed period.
TEST_F(TFibuJournalTest, AClosingWhileAnotherSessionCommitsPaymentsLeavesNoLineInTheClosedPeriod)
{
  const auto schliessen = NewSession();
  schliessen->Run(QStringLiteral("BEGIN"));
  // The update locks the DB row until the COMMIT further down. The journal writer of the other
  // session has to wait at this lock.
  ExecSQLCommand(*schliessen, QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = ?"), {Monatsanfang});

  // Read here while the thread may be writing it, hence atomic. The error text needs no such
  // protection because it is read only after the join.
  std::atomic<bool> fertig{false};
  std::string fehler;
  const TnoxConnectionParams params = fDatabase->Params();
  const int einsatz = EinsatzID;
  const QDate belegdatum = Monatsanfang.addDays(-2);
  // The thread opens its own session, since a Qt database connection may only be used by the
  // thread that created it. Exceptions are caught inside, because one that left the thread would
  // end the whole test program.
  std::thread buchen([&] {
    try {
      TnoxGlobals session;
      session.Connect(params);
      // One transaction for all 20 payments, so their lines are written together at the COMMIT and
      // the inserts themselves do not wait for the closing.
      session.Run(QStringLiteral("BEGIN"));
      for (int i = 0; i < 20; ++i)
        ExecSQLCommand(session,
                       QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                      "VALUES (?, ?, 10, 1)"),
                       {einsatz, belegdatum});
      session.Run(QStringLiteral("COMMIT")); // waits for the closing at the DB row
    } catch (const std::exception& e) {
      fehler = e.what();
    }
    // Set after an error as well, so a thread that failed early also shows up in the check below.
    fertig = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_FALSE(fertig) << "the journal waits for the closing being committed";
  // Must come before the join: the thread waits for this commit, and joining first would block
  // both for good.
  schliessen->Run(QStringLiteral("COMMIT"));
  buchen.join();
  EXPECT_EQ(fehler, std::string());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = ? AND GruppeID = 4"), {EinsatzID}), 20);
  // The payments are dated two days before the limit. Having waited, the writer sees the new limit
  // and moves all 20 lines to the first open day; none is lost and none is left in the closed
  // month.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu f, DB d WHERE f.GruppeID = 4 "
                                   "AND f.Buchungsdatum < d.MinBuchungsdatumZahlung AND f.EinsatzID = ?"),
                    {EinsatzID}),
            0);
}
