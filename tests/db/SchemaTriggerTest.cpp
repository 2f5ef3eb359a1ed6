// Columns and rows the database keeps by itself: the engagement's play-week key, booking company and
// series row, the invoice data of print jobs and the engagement's invoice state, the amounts of
// settlement items and receipts, and the chain of a cinema.

#include "SchemaFixture.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"

namespace {

class TSchemaTrigger : public TSchemaTest
{};

TEST_F(TSchemaTrigger, EngagementGetsPlayWeekKeyCompanyAndSeries)
{
  // a Friday start in a country whose week begins on Friday has the Thursday of that week as key
  ExecSQLCommand(QStringLiteral("UPDATE Verleihland SET SpielwochenOffsetDefault = 1 WHERE VerleihlandID = 2"));
  const TCinema wien = NewCinema(QStringLiteral("Wienkino"), 2);
  struct TCase
  {
    TCinema Cinema;
    const char* TerminVon;
    const char* Key;
  };
  const TCase cases[] = {
      {fCinema, "2026-03-05", "2026-03-05"}, // Thursday at home
      {fCinema, "2026-03-08", "2026-03-05"}, // Sunday of the same week
      {fCinema, "2026-03-11", "2026-03-05"}, // Wednesday, last day of the week
      {wien, "2026-03-06", "2026-03-05"},    // Friday start in Austria
      {wien, "2026-03-05", "2026-02-26"},    // Austrian Thursday still belongs to the week before
  };
  int nr = 100;
  for (const auto& c : cases) {
    const int id = NewEinsatz(fFilmID, c.Cinema, ++nr, 1, QString::fromLatin1(c.TerminVon));
    EXPECT_TRUE(Holds(QStringLiteral("SELECT SW = CAST(? AS date) FROM Einsatz WHERE EinsatzID = ?"),
                      {QString::fromLatin1(c.Key), id}))
        << c.TerminVon;
  }

  // a changed offset reaches stored rows by "SET SW = SW"
  const int id = NewEinsatz(fFilmID, wien, 200, 1, QStringLiteral("2026-03-05"));
  ExecSQLCommand(QStringLiteral("INSERT INTO SpielwochenOffset (VerleihlandID, Jahr, OffsetTage) VALUES (2, 2026, 0)"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET SW = SW WHERE EinsatzID = ?"), {id});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT SW = DATE '2026-03-05' FROM Einsatz WHERE EinsatzID = ?"), {id}));

  // the series row appears once for all weeks
  NewEinsatz(fFilmID, fCinema, 201, 1, QStringLiteral("2026-03-05"));
  NewEinsatz(fFilmID, fCinema, 201, 2, QStringLiteral("2026-03-12"));
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 1 FROM EinsatzSerie WHERE TBNr = 201 AND TBJahr = 2026")));
}

// The play-week key is recomputed by the updates that name what it depends on (and by
// "SET SW = SW" after an offset changed), and left alone by every other update.
TEST_F(TSchemaTrigger, PlayWeekKeyFollowsDateCinemaAndExplicitRecompute)
{
  const TCinema wien = NewCinema(QStringLiteral("Wienkino"), 2);
  struct TCase
  {
    const char* Sql;
    const char* Key; // after the country's week start moved from Friday back to Thursday
  };
  const TCase cases[] = {
      {"UPDATE Einsatz SET SW = SW WHERE EinsatzID = ?", "2026-03-05"},
      {"UPDATE Einsatz SET SW = '2000-01-06' WHERE EinsatzID = ?", "2026-03-05"}, // a written key is recomputed
      {"UPDATE Einsatz SET TerminVon = TerminVon + 7, TerminBis = TerminBis + 7 WHERE EinsatzID = ?", "2026-03-12"},
      {"UPDATE Einsatz SET TerminVon = TerminVon WHERE EinsatzID = ?", "2026-03-05"},
      {"UPDATE Einsatz SET Notiz = 'neu' WHERE EinsatzID = ?", "2026-02-26"},
      {"UPDATE Einsatz SET Rechnungsnummer = 7, Belegdatum = '2026-03-20' WHERE EinsatzID = ?", "2026-02-26"},
  };
  int nr = 700;
  for (const TCase& c : cases) {
    ExecSQLCommand(QStringLiteral("UPDATE Verleihland SET SpielwochenOffsetDefault = 1 WHERE VerleihlandID = 2"));
    const int id = NewEinsatz(fFilmID, wien, ++nr, 1, QStringLiteral("2026-03-05"));
    ASSERT_TRUE(Holds(QStringLiteral("SELECT SW = DATE '2026-02-26' FROM Einsatz WHERE EinsatzID = ?"), {id}));
    ExecSQLCommand(QStringLiteral("UPDATE Verleihland SET SpielwochenOffsetDefault = 0 WHERE VerleihlandID = 2"));
    ExecSQLCommand(QString::fromLatin1(c.Sql), {id});
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT SW::text FROM Einsatz WHERE EinsatzID = ?"), {id}),
              QString::fromLatin1(c.Key))
        << c.Sql;
  }

  // moved to a cinema of the other country, the key follows the cinema
  const int id = NewEinsatz(fFilmID, fCinema, ++nr, 1, QStringLiteral("2026-03-05"));
  ExecSQLCommand(QStringLiteral("UPDATE Verleihland SET SpielwochenOffsetDefault = 1 WHERE VerleihlandID = 2"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TheaterID = ? WHERE EinsatzID = ?"), {wien.TheaterID, id});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT SW = DATE '2026-02-26' FROM Einsatz WHERE EinsatzID = ?"), {id}));
}

TEST_F(TSchemaTrigger, ExportDateFollowsTheAccountingExport)
{
  const int einsatz = NewEinsatz(fFilmID, fCinema, 250, 1, QStringLiteral("2026-03-05"));
  const int export_ = InsertKey(QStringLiteral("INSERT INTO FibuExport (Zeitstempel, Beschreibung)"
                                               " VALUES ('2026-04-01 10:00', 'April') RETURNING FibuExportID"));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FibuExportID = ? WHERE EinsatzID = ?"), {export_, einsatz});
  EXPECT_TRUE(
      Holds(QStringLiteral("SELECT Fibuexportdatum = TIMESTAMP '2026-04-01 10:00' FROM Einsatz WHERE EinsatzID = ?"),
            {einsatz}));
  // undoing the export clears it
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FibuExportID = 0 WHERE FibuExportID = ?"), {export_});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT Fibuexportdatum IS NULL FROM Einsatz WHERE EinsatzID = ?"), {einsatz}));
}

// The journal's guard fires only for an update that sets a booked column, so every column of Fibu
// but its stamps, accounts and cost centres must be named in the trigger: a column added to the table
// and forgotten there could be changed on a booked line unchecked.
TEST_F(TSchemaTrigger, JournalGuardNamesEveryBookedColumn)
{
  const QString ungeschuetzt = QStringLiteral(
      "SELECT COALESCE(string_agg(a.attname, ', ' ORDER BY a.attnum), '') FROM pg_attribute a "
      "WHERE a.attrelid = 'fibu'::regclass AND a.attnum > 0 AND NOT a.attisdropped AND a.attgenerated = '' "
      "AND a.attname NOT IN ('exportstempel', 'lizenzstempel', 'kostenstelle1', 'kostenstelle2', 'konto', "
      "'gegenkonto') "
      "AND a.attnum <> ALL ((SELECT t.tgattr FROM pg_trigger t WHERE t.tgrelid = 'fibu'::regclass "
      "AND t.tgname = 'trg_fibu_unveraenderlich')::int2[])");
  EXPECT_EQ(ExecSQLString(ungeschuetzt), QString());
  // and the free columns stay free: a stamp alone does not reach the guard
  EXPECT_TRUE(Holds(QStringLiteral(
      "SELECT NOT EXISTS (SELECT 1 FROM pg_trigger t JOIN pg_attribute a ON a.attrelid = t.tgrelid "
      "AND a.attnum = ANY (t.tgattr::int2[]) WHERE t.tgrelid = 'fibu'::regclass "
      "AND t.tgname = 'trg_fibu_unveraenderlich' AND a.attname IN ('exportstempel', 'lizenzstempel', 'konto'))")));
}

TEST_F(TSchemaTrigger, BookingCompanyDefaultsToOwnDistributorOrMainCompany)
{
  const int own = InsertKey(QStringLiteral(
      "INSERT INTO Verleih (VName, VKurzname, IsFirma) VALUES ('Eigen', 'Eigen', 1) RETURNING VerleihID"));
  const int foreign = InsertKey(QStringLiteral(
      "INSERT INTO Verleih (VName, VKurzname, IsVerleih) VALUES ('Fremd', 'Fremd', 1) RETURNING VerleihID"));
  const int ownFilm = NewFilm(900010, own);
  const int foreignFilm = NewFilm(900011, foreign);
  const int a = NewEinsatz(ownFilm, fCinema, 301, 1, QStringLiteral("2026-03-05"));
  const int b = NewEinsatz(foreignFilm, fCinema, 302, 1, QStringLiteral("2026-03-05"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT FirmaID FROM Einsatz WHERE EinsatzID = ?"), {a}), own);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT FirmaID FROM Einsatz WHERE EinsatzID = ?"), {b}), 1);
  // a company the program names itself stays
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FirmaID = ? WHERE EinsatzID = ?"), {own, b});
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT FirmaID FROM Einsatz WHERE EinsatzID = ?"), {b}), own);
}

TEST_F(TSchemaTrigger, InvoiceJobsCarryNumberAndDriveInvoiceState)
{
  const int einsatz = NewEinsatz(fFilmID, fCinema, 400, 1, QStringLiteral("2026-03-05"));
  const auto state = [einsatz] {
    return ExecSQLString(
        QStringLiteral("SELECT ReStatus || '/' || COALESCE(ReTBDruckID, 0) FROM Einsatz WHERE EinsatzID = ?"),
        {einsatz});
  };
  EXPECT_EQ(state(), QStringLiteral("0/0"));

  // invoice: the engagement gets its number first, then the job is queued
  ExecSQLCommand(
      QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 17, Belegdatum = '2026-03-20' WHERE EinsatzID = ?"),
      {einsatz});
  const int rechnung = InsertKey(
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 8) RETURNING TBDruckID"),
      {einsatz});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT Rechnungsnummer = 17 AND Belegdatum = DATE '2026-03-20' AND VerleihID = 1"
                                   " AND FirmaID = 1 FROM TBDruck WHERE TBDruckID = ?"),
                    {rechnung}));
  EXPECT_EQ(state(), QStringLiteral("1/%1").arg(rechnung));

  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = ?"), {rechnung});
  EXPECT_EQ(state(), QStringLiteral("2/%1").arg(rechnung));

  // cancellation: the job is queued first and then gets the new number from the engagement
  const int storno = InsertKey(
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 11) RETURNING TBDruckID"),
      {einsatz});
  ExecSQLCommand(
      QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 18, Belegdatum = '2026-03-27' WHERE EinsatzID = ?"),
      {einsatz});
  EXPECT_TRUE(
      Holds(QStringLiteral("SELECT Rechnungsnummer = 18 AND Belegdatum = DATE '2026-03-27' AND StornierteTBDruckID = ?"
                           " FROM TBDruck WHERE TBDruckID = ?"),
            {rechnung, storno}));
  // the printed invoice keeps its number
  EXPECT_TRUE(Holds(QStringLiteral("SELECT Rechnungsnummer = 17 FROM TBDruck WHERE TBDruckID = ?"), {rechnung}));
  EXPECT_EQ(state(), QStringLiteral("3/%1").arg(storno));

  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE TBDruckID = ?"), {storno});
  EXPECT_EQ(state(), QStringLiteral("0/0"));

  // a new invoice after the cancellation; deleting its unprinted job falls back to the cancellation
  const int neu = InsertKey(
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 9) RETURNING TBDruckID"),
      {einsatz});
  EXPECT_EQ(state(), QStringLiteral("1/%1").arg(neu));
  ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE TBDruckID = ?"), {neu});
  EXPECT_EQ(state(), QStringLiteral("0/0"));

  // a second cancellation finds no uncancelled invoice left
  const int zweites = InsertKey(
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 11) RETURNING TBDruckID"),
      {einsatz});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT StornierteTBDruckID IS NULL FROM TBDruck WHERE TBDruckID = ?"), {zweites}));
}

// The edit time moves with what a user changes, not with what the database keeps itself; the history
// records every written version all the same.
TEST_F(TSchemaTrigger, EditTimeMovesWithUserChangesOnly)
{
  const int einsatz = NewEinsatz(fFilmID, fCinema, 450, 1, QStringLiteral("2026-03-05"));
  struct TCase
  {
    const char* Sql;
    bool Moves;
    int HistoryRows; // rows the statement adds to the history
  };
  const TCase cases[] = {
      {"INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 8)", false, 1}, // invoice state
      {"UPDATE Einsatz SET SW = SW WHERE EinsatzID = ?", false, 0},
      {"UPDATE Einsatz SET Notiz = 'neu' WHERE EinsatzID = ?", true, 1},
      {"UPDATE Einsatz SET Notiz = 'NEU' WHERE EinsatzID = ?", true, 1}, // case counts
      {"UPDATE Einsatz SET Rechnungsnummer = 5, ReStatus = 2 WHERE EinsatzID = ?", true, 1},
      {"UPDATE Einsatz SET Belegdatum = '2026-04-01', ReTBDruckID = NULL WHERE EinsatzID = ?", true, 1},
      {"UPDATE Einsatz SET ReStatus = 0 WHERE EinsatzID = ?", false, 1},
  };
  for (const TCase& c : cases) {
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Bearbeitungsdatum = '2000-01-01' WHERE EinsatzID = ?"),
                   {einsatz});
    const int before = ExecSQL(QStringLiteral("SELECT count(*) FROM backup.Einsatz WHERE EinsatzID = ?"), {einsatz});
    ExecSQLCommand(QString::fromLatin1(c.Sql), {einsatz});
    EXPECT_EQ(
        Holds(QStringLiteral("SELECT Bearbeitungsdatum > '2000-01-01' FROM Einsatz WHERE EinsatzID = ?"), {einsatz}),
        c.Moves)
        << c.Sql;
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM backup.Einsatz WHERE EinsatzID = ?"), {einsatz}) - before,
              c.HistoryRows)
        << c.Sql;
  }
}

// A history row keeps the rules of its kind of change and of the names that made it.
TEST_F(TSchemaTrigger, HistoryRowsRefuseABadKindOrOverlongName)
{
  const int einsatz = NewEinsatz(fFilmID, fCinema, 460, 1, QStringLiteral("2026-03-05"));
  const QString set = QStringLiteral("UPDATE backup.Einsatz SET %1 WHERE EinsatzID = %2");
  ExpectRefused(set.arg(QStringLiteral("Typ = 'X'")).arg(einsatz), QStringLiteral("23514"),
                QStringLiteral("historietyp_check"));
  ExpectRefused(set.arg(QStringLiteral("Benutzer = repeat('x', 129)")).arg(einsatz), QStringLiteral("23514"),
                QStringLiteral("name128_check"));
  ExpectRefused(set.arg(QStringLiteral("Computer = repeat('x', 129)")).arg(einsatz), QStringLiteral("23514"),
                QStringLiteral("name128_check"));
  ExecSQLCommand(set.arg(QStringLiteral("Typ = 'D', Computer = repeat('x', 128)")).arg(einsatz));
  EXPECT_TRUE(Holds(QStringLiteral("SELECT bool_and(Typ = 'D' AND length(Computer) = 128 AND Benutzer = session_user) "
                                   "FROM backup.Einsatz WHERE EinsatzID = ?"),
                    {einsatz}));
}

TEST_F(TSchemaTrigger, DunningJobKeepsOperatorKeyAndTouchesNoEngagement)
{
  const int einsatz = NewEinsatz(fFilmID, fCinema, 500, 1, QStringLiteral("2026-03-05"));
  // an operator key that happens to equal an engagement key
  const int job = InsertKey(
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, ?, 10) RETURNING TBDruckID"),
      {einsatz, einsatz});
  EXPECT_TRUE(
      Holds(QStringLiteral("SELECT VerleihID IS NULL AND FirmaID IS NULL FROM TBDruck WHERE TBDruckID = ?"), {job}));
  EXPECT_TRUE(Holds(QStringLiteral("SELECT ReStatus = 0 FROM Einsatz WHERE EinsatzID = ?"), {einsatz}));
}

TEST_F(TSchemaTrigger, SettlementItemGrossAmountAndDeletion)
{
  const int einsatz = NewEinsatz(fFilmID, fCinema, 600, 1, QStringLiteral("2026-03-05"));
  struct TCase
  {
    int IsNetto;
    const char* Netto;
    const char* Brutto;
    int MwStID;
    const char* Expected;
  };
  const TCase cases[] = {
      {1, "100.00", "0", 5, "119.00"}, // net with 19 %
      {1, "-33.33", "0", 1, "-35.66"}, // surcharge with 7 %, rounded half away from zero
      {1, "50.00", "0", -1, "50.00"},  // no VAT chosen
      {0, "0", "80.00", 5, "80.00"},   // gross entry stays as given
  };
  for (const auto& c : cases) {
    const int id = InsertKey(
        QStringLiteral(
            "INSERT INTO Verrechnung (EinsatzID, IsNetto, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID)"
            " VALUES (?, ?, CAST(? AS numeric), CAST(? AS numeric), ?, 13) RETURNING VerrechnungID"),
        {einsatz, c.IsNetto, QString::fromLatin1(c.Netto), QString::fromLatin1(c.Brutto), c.MwStID});
    EXPECT_TRUE(
        Holds(QStringLiteral("SELECT BruttoBetrag = CAST(? AS numeric) FROM Verrechnung WHERE VerrechnungID = ?"),
              {QString::fromLatin1(c.Expected), id}))
        << c.Netto << " " << c.MwStID;
  }

  // an interest item that a payment created: deleting it unlinks the payment and drops its
  // unprinted notice, a printed one stays
  const int zins =
      InsertKey(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, BruttoBetrag, VerrechnungartID) VALUES (?, -12, 3)"
                               " RETURNING VerrechnungID"),
                {einsatz});
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag, VerrechnungID) VALUES (?, 100, ?)"),
                 {einsatz, zins});
  ExecSQLCommand(
      QStringLiteral("INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art) VALUES (?, ?, 1, 7)"),
      {einsatz, zins});
  ExecSQLCommand(
      QStringLiteral(
          "INSERT INTO TBDruck (EinsatzID, VerrechnungID, TBEmpfaenger, Art, Datum) VALUES (?, ?, 1, 7, localtimestamp)"),
      {einsatz, zins});
  ExecSQLCommand(QStringLiteral("DELETE FROM Verrechnung WHERE VerrechnungID = ?"), {zins});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 0 FROM Zahlung WHERE VerrechnungID = ?"), {zins}));
  EXPECT_TRUE(
      Holds(QStringLiteral("SELECT count(*) = 1 FROM TBDruck WHERE VerrechnungID = ? AND Datum IS NOT NULL"), {zins}));
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 1 FROM TBDruck WHERE VerrechnungID = ?"), {zins}));
}

TEST_F(TSchemaTrigger, ReceiptRestFollowsItsPayments)
{
  const int einsatz = NewEinsatz(fFilmID, fCinema, 700, 1, QStringLiteral("2026-03-05"));
  const int eingang = InsertKey(
      QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Betrag) VALUES (?, 1000) RETURNING ZahlungseingangID"),
      {fCinema.BetreiberID});
  const auto rest = [eingang] {
    return ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                         {eingang});
  };
  EXPECT_EQ(rest(), QStringLiteral("1000.00"));
  const int zahlung =
      InsertKey(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag, ZahlungseingangID) VALUES (?, 400, ?)"
                               " RETURNING ZahlungID"),
                {einsatz, eingang});
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag, ZahlungseingangID) VALUES (0, 100.5, ?)"),
      {eingang});
  EXPECT_EQ(rest(), QStringLiteral("499.50"));
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 300 WHERE ZahlungID = ?"), {zahlung});
  EXPECT_EQ(rest(), QStringLiteral("599.50"));
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Betrag = 900 WHERE ZahlungseingangID = ?"), {eingang});
  EXPECT_EQ(rest(), QStringLiteral("499.50"));
  // moving a payment to a manual one gives its amount back to the receipt
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET ZahlungseingangID = 0 WHERE ZahlungID = ?"), {zahlung});
  EXPECT_EQ(rest(), QStringLiteral("799.50"));
  ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungseingangID = ?"), {eingang});
  EXPECT_EQ(rest(), QStringLiteral("900.00"));
  EXPECT_TRUE(
      Holds(QStringLiteral("SELECT Bearbeitungsdatum IS NOT NULL FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
            {eingang}));
  // the placeholder receipt of manual payments keeps no rest
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = 0")),
            QStringLiteral("0.00"));
  EXPECT_TRUE(Holds(QStringLiteral("SELECT Zahlung = 300 FROM EinsatzBerechnet WHERE EinsatzID = ?"), {einsatz}));
}

TEST_F(TSchemaTrigger, CinemaFollowsItsOperatorsChain)
{
  const int kette = InsertKey(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Kette A') RETURNING KonzernID"));
  const int andere = InsertKey(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Kette B') RETURNING KonzernID"));
  const TCinema cinema = NewCinema(QStringLiteral("Kettenkino"), 1, kette);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT KonzernID FROM Theater WHERE TheaterID = ?"), {cinema.TheaterID}), kette);
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET KonzernID = ? WHERE BetreiberID = ?"),
                 {andere, cinema.BetreiberID});
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT KonzernID FROM Theater WHERE TheaterID = ?"), {cinema.TheaterID}), andere);
  // a change of operator brings the new operator's chain
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET BetreiberID = ? WHERE TheaterID = ?"),
                 {fCinema.BetreiberID, cinema.TheaterID});
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT KonzernID FROM Theater WHERE TheaterID = ?"), {cinema.TheaterID}), 0);
}

TEST_F(TSchemaTrigger, SettlementKindNeedsLicenceColumns)
{
  const auto e = ExpectThrows<ENoxDatabaseError>([] {
    ExecSQLCommand(QStringLiteral("INSERT INTO Verrechnungart (Verrechnungart, Feldname) VALUES ('Neu', 'Unbekannt')"));
  });
  ASSERT_TRUE(e) << "a field name without columns was accepted";
  EXPECT_EQ(e->SqlState(), QStringLiteral("23514"));
  EXPECT_THAT(e->ServerText().toStdString(), testing::HasSubstr("UnbekanntNetto"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Verrechnungart (Verrechnungart, Feldname) VALUES ('Fracht', 'fracht')"));
}

} // namespace
