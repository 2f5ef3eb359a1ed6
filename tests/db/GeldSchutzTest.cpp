// The books as the database guards them for an ordinary user, whatever client he uses: plain SQL as
// the demo login may write only the columns the program's own paths write; the journal is written
// by its routines alone, never in a closed or mismatched period, and neither a payment nor a
// surcharge or settlement figure can be committed without the journal following, whatever the
// session's settings.

#include "support/ExpectThrow.h"
#include "support/TestDatabase.h"

#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QDate>
#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>

namespace {

using testing::HasSubstr;

QVariant WertVon(const TnoxGlobals& session, const QString& sql, const QVariantList& params = {})
{
  QSqlQuery query = session.Run(sql, params);
  return query.next() ? query.value(0) : QVariant();
}

class TGeldSchutz : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    fDemo = NewDemoSession();
    fEinsatz = WertVon(Session(), QStringLiteral("SELECT min(e.EinsatzID) FROM Einsatz e JOIN EinsatzBerechnet eb "
                                                 "ON eb.EinsatzID = e.EinsatzID WHERE e.EinsatzID > 0"))
                   .toInt();
    ASSERT_GT(fEinsatz, 0);
  }
  void TearDown() override
  {
    fDemo.reset();
    TDatabaseTest::TearDown();
  }

  // The net of the payment's journal lines (reversals included) and the number of its live lines.
  QString Journal(int zahlungID)
  {
    return WertVon(Session(),
                   QStringLiteral("SELECT COALESCE(sum(f.BruttoBetrag), 0)::text || '/' || count(*) FILTER ("
                                  "WHERE f.StornoFibuID = 0 AND NOT EXISTS (SELECT 1 FROM Fibu r WHERE "
                                  "r.StornoFibuID = f.FibuID AND r.StornoFibuID <> 0)) FROM Fibu f "
                                  "WHERE f.GruppeID = 4 AND f.BelegID = ?"),
                   {zahlungID})
        .toString();
  }

  // A settled engagement whose claim stands and whose film rent follows the takings (it lies above
  // the guarantee), so that every change of its settlement moves its invoice.
  int AbgerechneterEinsatz(int nach = 0)
  {
    return WertVon(Session(),
                   QStringLiteral("SELECT min(eb.EinsatzID) FROM EinsatzBerechnet eb JOIN Einsatz e ON e.EinsatzID = "
                                  "eb.EinsatzID WHERE eb.EinsatzID > ? AND NOT eb.RechnungStorniert AND eb.Filmmiete > "
                                  "e.LMGarantie AND EXISTS (SELECT 1 FROM Buchung b WHERE b.EinsatzID = eb.EinsatzID)"),
                   {nach})
        .toInt();
  }

  // What the engagement's invoice and newest settlement booking say, in the order: gross of film
  // rent and side revenues, surcharges, takings, admissions.
  QString Abrechnung(int einsatzID)
  {
    return WertVon(Session(),
                   QStringLiteral("SELECT concat_ws('/', eb.SummeBrutto, eb.Verrechnung, COALESCE(b.Kasse, 0), "
                                  "COALESCE(b.Besucher, 0)::numeric(18,2)) FROM EinsatzBerechnet eb LEFT JOIN LATERAL "
                                  "(SELECT b2.Kasse, b2.Besucher FROM Buchung b2 WHERE b2.EinsatzID = eb.EinsatzID "
                                  "ORDER BY b2.BuchungID DESC LIMIT 1) b ON true WHERE eb.EinsatzID = ?"),
                   {einsatzID})
        .toString();
  }

  // What the engagement's journal books of the same (groups 1 and 2, 3, 6 and 5), reversals netted.
  QString Gebucht(int einsatzID)
  {
    return WertVon(Session(),
                   QStringLiteral("SELECT concat_ws('/', COALESCE(sum(f.BruttoBetrag) FILTER (WHERE f.GruppeID IN (1, "
                                  "2)), 0), COALESCE(sum(f.BruttoBetrag) FILTER (WHERE f.GruppeID = 3), 0), "
                                  "COALESCE(sum(f.BruttoBetrag) FILTER (WHERE f.GruppeID = 6), 0), "
                                  "COALESCE(sum(f.BruttoBetrag) FILTER (WHERE f.GruppeID = 5), 0))::text "
                                  "FROM Fibu f WHERE f.EinsatzID = ?"),
                   {einsatzID})
        .toString();
  }

  // Runs the statements as the ordinary user in one transaction and clears the session's list of
  // engagements to journal before the commit.
  void OhneListeCommitten(const QStringList& statements, const QVariantList& params)
  {
    TTransactionScope scope(*fDemo);
    for (const QString& sql : statements)
      fDemo->Run(sql, params);
    fDemo->Run(QStringLiteral("SELECT set_config('mirandol.fibu_offen', '', true)"));
    scope.Commit();
  }

  std::unique_ptr<TnoxGlobals> fDemo;
  int fEinsatz = 0;
};

const char* const kZuschlag = "INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, VerrechnungartID) "
                              "SELECT e.EinsatzID, e.Belegdatum, -50, 17 FROM Einsatz e WHERE e.EinsatzID = ?";
const char* const kNeueBuchung =
    "INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, FFA, FFAausNetto, MwStEnthalten, VgnSt, AKM, "
    "Investschilling, Theaterabgaben, Theaterzuschlag, AbrechnungFehlerID, Schaetzrechnung, Freikarten) "
    "SELECT b.EinsatzID, b.Belegdatum, b.Besucher + 10, b.Kasse + 107, b.FFA, b.FFAausNetto, b.MwStEnthalten + 7, "
    "b.VgnSt, b.AKM, b.Investschilling, b.Theaterabgaben, b.Theaterzuschlag, b.AbrechnungFehlerID, "
    "b.Schaetzrechnung, b.Freikarten FROM Buchung b "
    "WHERE b.BuchungID = (SELECT max(BuchungID) FROM Buchung WHERE EinsatzID = ?)";

// Every statement here is refused for its rights before it reads a row: none changes anything.
TEST_F(TGeldSchutz, OrdinaryUserCannotWriteWhatTheDatabaseDerivesOrKeeps)
{
  const char* statements[] = {
      "INSERT INTO Fibu (EinsatzID, GruppeID, Buchungsdatum, BruttoBetrag) VALUES (1, 4, current_date, 1)",
      "UPDATE Fibu SET BruttoBetrag = 0 WHERE FibuID = 1",
      "DELETE FROM Fibu WHERE FibuID = 1",
      "UPDATE EinsatzBerechnet SET Restbetrag = 0 WHERE EinsatzID = 1",
      "DELETE FROM EinsatzBerechnet WHERE EinsatzID = 1",
      "UPDATE MwSt SET MwStSatz = 0 WHERE MwStID = 5",
      "INSERT INTO MwSt (MwStID, MwStSatz) VALUES (99, 0.5)",
      "DELETE FROM MwSt WHERE MwStID = 99",
      "UPDATE Zahlung SET EinsatzID = 1 WHERE ZahlungID = 1",
      "UPDATE Zahlung SET Datum = localtimestamp WHERE ZahlungID = 1",
      "INSERT INTO Zahlung (ZahlungID, EinsatzID, BruttoBetrag) VALUES (999999, 1, 1)",
      "UPDATE Zahlungseingang SET Stornodatum = localtimestamp WHERE ZahlungseingangID = 1",
      "INSERT INTO Zahlungseingang (Betrag, Stornodatum) VALUES (1, localtimestamp)",
      "UPDATE Umsatz SET Betrag = 1 WHERE UmsatzID = 1",
      "DELETE FROM Umsatz WHERE UmsatzID = 1",
      "UPDATE TBDruck SET Rechnungsnummer = 1 WHERE TBDruckID = 1",
      "UPDATE TBDruck SET Belegdatum = current_date WHERE TBDruckID = 1",
      "UPDATE TBDruck SET EinsatzID = 1 WHERE TBDruckID = 1",
      "UPDATE TBDruck SET StornierteTBDruckID = NULL WHERE TBDruckID = 1",
      "UPDATE Lastschrift SET Betrag = 0",
      "DELETE FROM Lastschrift",
      "UPDATE Einsatz SET Rechnungsnummer = 1 WHERE EinsatzID = 1",
      "INSERT INTO Einsatz (TBNr, TBJahr, Rechnungsnummer) VALUES (1, 2026, 1)",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { fDemo->Run(QString::fromLatin1(sql)); });
    if (e) {
      EXPECT_EQ(e->SqlState(), QStringLiteral("42501"));
    }
  }
}

// What the program's windows and runs write stays writable: the rights are taken per column.
TEST_F(TGeldSchutz, OrdinaryUserKeepsTheColumnsTheProgramWrites)
{
  const char* statements[] = {
      "UPDATE Fibu SET Exportstempel = NULL, Lizenzstempel = NULL, Kostenstelle1 = 0, Kostenstelle2 = 0, Konto = 0, "
      "Gegenkonto = 0 WHERE false",
      "UPDATE Zahlung SET Belegdatum = NULL, BruttoBetrag = 0, VerleihbankID = 0, Notiz = '', ZahlungseingangID = 0, "
      "VerrechnungID = 0 WHERE false",
      "DELETE FROM Zahlung WHERE false",
      "UPDATE Zahlungseingang SET BetreiberID = 0, VerleihbankID = 0, Belegdatum = NULL, Betrag = 0, Restbetrag = 0, "
      "Verwendungszweck = '', Belegnummer = '', ZahlungseingangArtID = 0 WHERE false",
      "DELETE FROM Zahlungseingang WHERE false",
      "UPDATE Umsatz SET ZahlungseingangID = 0 WHERE false",
      "UPDATE Lastschrift SET BetreiberEMail = '', PrenotificationDatum = NULL, Prenotification = '' WHERE false",
      "UPDATE TBDruck SET Art = 0, Drucktext = '', Datum = NULL, DokumentDatum = NULL, Dokument = NULL, "
      "DokumentXML = NULL, DokumentPDF = NULL, Kompression = 0, TBVersandart = 0 WHERE false",
      "DELETE FROM TBDruck WHERE false",
      "SELECT EinsatzID FROM EinsatzBerechnet WHERE false FOR UPDATE",
      "UPDATE Einsatz SET Belegdatum = NULL, ReStatus = 0, Mahnstufe = 0, LastschriftDruckDatum = NULL WHERE false",
  };
  for (const char* sql : statements) {
    SCOPED_TRACE(sql);
    EXPECT_NO_THROW(fDemo->Run(QString::fromLatin1(sql)));
  }
}

// The list of engagements to journal is a setting of the session: cleared before the commit it
// must not let a payment, its change or its deletion pass without the journal following.
TEST_F(TGeldSchutz, PaymentReachesTheJournalEvenWhenTheSessionClearsItsList)
{
  const QString leeren = QStringLiteral("SELECT set_config('mirandol.fibu_offen', '', true)");
  int zahlung = 0;
  {
    TTransactionScope scope(*fDemo);
    zahlung = WertVon(*fDemo,
                      QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                     "VALUES (?, current_date, 12.34, 1) RETURNING ZahlungID"),
                      {fEinsatz})
                  .toInt();
    fDemo->Run(leeren);
    scope.Commit();
  }
  EXPECT_EQ(Journal(zahlung), QStringLiteral("12.34/1"));

  const struct
  {
    const char* sql;
    const char* journal;
  } cases[] = {
      {"UPDATE Zahlung SET BruttoBetrag = 20 WHERE ZahlungID = ?", "20.00/1"},
      {"UPDATE Zahlung SET Belegdatum = current_date - 1 WHERE ZahlungID = ?", "20.00/1"},
      {"DELETE FROM Zahlung WHERE ZahlungID = ?", "0.00/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    TTransactionScope scope(*fDemo);
    fDemo->Run(QString::fromLatin1(c.sql), {zahlung});
    fDemo->Run(leeren);
    scope.Commit();
    EXPECT_EQ(Journal(zahlung), QString::fromLatin1(c.journal));
  }
  EXPECT_EQ(WertVon(Session(),
                    QStringLiteral("SELECT count(*) FROM Fibu WHERE GruppeID = 4 AND BelegID = ? "
                                   "AND Belegdatum = current_date - 1 AND StornoFibuID = 0 AND BruttoBetrag > 0"),
                    {zahlung})
                .toInt(),
            1);
}

// Surcharges, settlement bookings and the engagement's rate feed the invoice and its journal lines:
// with the list cleared before the commit, the journal must still book what the invoice says. Each
// change starts from a journal in line, its earlier rows written by an ordinary commit.
TEST_F(TGeldSchutz, SettlementReachesTheJournalEvenWhenTheSessionClearsItsList)
{
  const int einsatz = AbgerechneterEinsatz();
  ASSERT_GT(einsatz, 0);
  ASSERT_EQ(Gebucht(einsatz), Abrechnung(einsatz));
  const QString letzterZuschlag = QStringLiteral("(SELECT max(VerrechnungID) FROM Verrechnung WHERE EinsatzID = ?)");
  const QString letzteBuchung = QStringLiteral("(SELECT max(BuchungID) FROM Buchung WHERE EinsatzID = ?)");

  const struct
  {
    const char* vorher;
    QString sql;
  } cases[] = {
      {nullptr, QString::fromLatin1(kZuschlag)},
      {kZuschlag, QStringLiteral("UPDATE Verrechnung SET BruttoBetrag = -75 WHERE VerrechnungID = ") + letzterZuschlag},
      {kZuschlag, QStringLiteral("UPDATE Verrechnung SET IsNetto = 1, NettoBetrag = -40, MwStID = e.LMMwStID "
                                 "FROM Einsatz e WHERE e.EinsatzID = Verrechnung.EinsatzID AND VerrechnungID = ")
                      + letzterZuschlag},
      {kZuschlag, QStringLiteral("DELETE FROM Verrechnung WHERE VerrechnungID = ") + letzterZuschlag},
      {nullptr, QStringLiteral("UPDATE Buchung SET Kasse = Kasse + 1000, MwStEnthalten = MwStEnthalten + 70 "
                               "WHERE BuchungID = ")
                    + letzteBuchung},
      {nullptr, QString::fromLatin1(kNeueBuchung)},
      {kNeueBuchung, QStringLiteral("DELETE FROM Buchung WHERE BuchungID = ") + letzteBuchung},
      {nullptr, QStringLiteral("UPDATE Einsatz SET LMSatz = LMSatz + 0.05 WHERE EinsatzID = ?")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql.toStdString());
    if (c.vorher) {
      TTransactionScope scope(*fDemo);
      fDemo->Run(QString::fromLatin1(c.vorher), {einsatz});
      scope.Commit();
    }
    const QString vorher = Abrechnung(einsatz);
    OhneListeCommitten({c.sql}, {einsatz});
    EXPECT_NE(Abrechnung(einsatz), vorher);
    EXPECT_EQ(Gebucht(einsatz), Abrechnung(einsatz));
  }

  // a surcharge moved to another engagement leaves the one and reaches the other
  const int anderer = AbgerechneterEinsatz(einsatz);
  ASSERT_GT(anderer, 0);
  {
    TTransactionScope scope(*fDemo);
    fDemo->Run(QString::fromLatin1(kZuschlag), {einsatz});
    scope.Commit();
  }
  OhneListeCommitten({QStringLiteral("UPDATE Verrechnung SET EinsatzID = ? WHERE VerrechnungID = "
                                     "(SELECT max(VerrechnungID) FROM Verrechnung WHERE EinsatzID = ?)")},
                     {anderer, einsatz});
  EXPECT_EQ(Gebucht(einsatz), Abrechnung(einsatz));
  EXPECT_EQ(Gebucht(anderer), Abrechnung(anderer));
}

// Where the journal cannot be brought in line at commit (here its writer books nothing), the change
// is refused with a German message and nothing of it is kept.
TEST_F(TGeldSchutz, SettlementChangeIsRefusedWhenTheJournalCannotFollow)
{
  const int einsatz = AbgerechneterEinsatz();
  ASSERT_GT(einsatz, 0);
  Session().Run(QStringLiteral("CREATE OR REPLACE FUNCTION procEinsatz2BuH(p_EinsatzID integer) RETURNS integer "
                               "LANGUAGE sql AS 'SELECT 0'"));
  const QString stand = QStringLiteral("SELECT (SELECT count(*) FROM Verrechnung WHERE EinsatzID = ?) || '/' || "
                                       "(SELECT count(*) FROM Fibu)");
  const QString vorher = WertVon(Session(), stand, {einsatz}).toString();
  const QString abrechnung = Abrechnung(einsatz);

  const auto e =
      ExpectThrows<ENoxDatabaseError>([&] { OhneListeCommitten({QString::fromLatin1(kZuschlag)}, {einsatz}); });
  ASSERT_TRUE(e);
  EXPECT_EQ(e->SqlState(), QStringLiteral("23514"));
  EXPECT_THAT(e->what(), HasSubstr("stimmt nicht mit seinen Beträgen überein"));
  EXPECT_EQ(WertVon(Session(), stand, {einsatz}).toString(), vorher);
  EXPECT_EQ(Abrechnung(einsatz), abrechnung);
}

// Even the installation's own role, which may write the journal directly, books only with a date
// and in the period of that date; a line without a period gets the one of its date.
TEST_F(TGeldSchutz, JournalLineNeedsADateAndItsPeriod)
{
  const struct
  {
    const char* werte;
    const char* fehler;
  } cases[] = {
      {"NULL, NULL", "braucht ein Buchungsdatum"},
      {"NULL, 202601", "braucht ein Buchungsdatum"},
      {"DATE '2026-03-31', 202604", "passt nicht zum Buchungsdatum 31.03.2026"},
      {"DATE '2026-03-01', 202602", "passt nicht zum Buchungsdatum 01.03.2026"},
  };
  const int vorher = WertVon(Session(), QStringLiteral("SELECT count(*) FROM Fibu")).toInt();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.werte);
    const auto e = ExpectThrows<ENoxDatabaseError>([&] {
      Session().Run(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BruttoBetrag, Buchungsdatum, "
                                   "Buchungsperiode) VALUES (?, 2, 1, %1)")
                        .arg(QString::fromLatin1(c.werte)),
                    {fEinsatz});
    });
    ASSERT_TRUE(e);
    EXPECT_THAT(e->what(), HasSubstr(c.fehler));
  }
  EXPECT_EQ(WertVon(Session(), QStringLiteral("SELECT count(*) FROM Fibu")).toInt(), vorher);

  EXPECT_EQ(WertVon(Session(),
                    QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BruttoBetrag, Buchungsdatum) "
                                   "VALUES (?, 2, 0, current_date) RETURNING Buchungsperiode"),
                    {fEinsatz})
                .toInt(),
            QDate::currentDate().year() * 100 + QDate::currentDate().month());
}

// The cancellation date is written by the cancellation routine and its taking back, which the
// ordinary user runs; a receipt made live again is checked against what its payments assign.
TEST_F(TGeldSchutz, ReceiptIsCancelledAndRestoredOnlyByItsRoutines)
{
  const int ze =
      WertVon(Session(), QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, "
                                        "Betrag) VALUES (0, 1, current_date, 50) RETURNING ZahlungseingangID"))
          .toInt();
  fDemo->Run(QStringLiteral("SELECT * FROM dbo.fnStorniereZahlungseingang(?, 0)"), {ze});
  EXPECT_TRUE(WertVon(Session(),
                      QStringLiteral("SELECT Stornodatum IS NOT NULL FROM Zahlungseingang "
                                     "WHERE ZahlungseingangID = ?"),
                      {ze})
                  .toBool());
  EXPECT_TRUE(WertVon(*fDemo, QStringLiteral("SELECT dbo.fnZahlungseingangStornoAufheben(?)"), {ze}).toBool());
  EXPECT_EQ(WertVon(Session(),
                    QStringLiteral("SELECT Stornodatum IS NULL AND Restbetrag = 50 FROM Zahlungseingang "
                                   "WHERE ZahlungseingangID = ?"),
                    {ze})
                .toBool(),
            true);
  EXPECT_FALSE(WertVon(*fDemo, QStringLiteral("SELECT dbo.fnZahlungseingangStornoAufheben(?)"), {ze}).toBool());

  // a receipt cancelled by other means keeps its payments; lowered meanwhile, it cannot live again
  Session().Run(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, "
                               "ZahlungseingangID) VALUES (?, current_date, 30, 1, ?)"),
                {fEinsatz, ze});
  Session().Run(QStringLiteral("UPDATE Zahlungseingang SET Stornodatum = localtimestamp WHERE ZahlungseingangID = ?"),
                {ze});
  Session().Run(QStringLiteral("UPDATE Zahlungseingang SET Betrag = 10 WHERE ZahlungseingangID = ?"), {ze});
  ExpectThrowsWithMessage<ENoxDatabaseError>(
      [&] { WertVon(*fDemo, QStringLiteral("SELECT dbo.fnZahlungseingangStornoAufheben(?)"), {ze}); },
      HasSubstr("übersteigen den Betrag"));
  EXPECT_TRUE(WertVon(Session(),
                      QStringLiteral("SELECT Stornodatum IS NOT NULL FROM Zahlungseingang "
                                     "WHERE ZahlungseingangID = ?"),
                      {ze})
                  .toBool());
}

// The engagement's invoice number is written by the numbering routines, which the ordinary user
// runs: an invoice stores number and job, a number is given to another engagement only while no
// document of another engagement in its year carries it, and an unknown engagement gets none.
TEST_F(TGeldSchutz, InvoiceNumberIsWrittenOnlyByTheNumberingRoutines)
{
  // two engagements without invoice documents
  const QString ohneBeleg = QStringLiteral("SELECT min(e.EinsatzID) FROM Einsatz e WHERE e.EinsatzID > ? AND NOT "
                                           "EXISTS (SELECT 1 FROM TBDruck t WHERE t.EinsatzID = e.EinsatzID)");
  const int erster = WertVon(Session(), ohneBeleg, {0}).toInt();
  const int zweiter = WertVon(Session(), ohneBeleg, {erster}).toInt();
  ASSERT_GT(erster, 0);
  ASSERT_GT(zweiter, 0);
  const QString nummer = QStringLiteral("SELECT Rechnungsnummer FROM Einsatz WHERE EinsatzID = ?");
  // the next free numbers of two years' ranges, as the settlement's "Neu" proposes them
  const auto naechste = [&](const char* datum) {
    return WertVon(*fDemo, QStringLiteral("SELECT fnNextRechnungsnummer(?, NULL)"),
                   {QDate::fromString(QString::fromLatin1(datum), Qt::ISODate)})
        .toInt();
  };
  const int vergeben = naechste("2031-05-04");
  EXPECT_EQ(WertVon(*fDemo, QStringLiteral("SELECT fnRechnungSpeichern(?, ?, DATE '2031-05-04', false, 8)"),
                    {erster, vergeben})
                .toInt(),
            0);
  EXPECT_EQ(WertVon(Session(), nummer, {erster}).toInt(), vergeben);

  const struct
  {
    int nummer;
    const char* datum;
    int ergebnis;
    int gespeichert;
  } cases[] = {
      {vergeben, "2031-12-31", 1, 0}, // the other engagement's document of that year carries it
      {naechste("2032-01-01"), "2032-01-01", 0, naechste("2032-01-01")}, // another year is another range
      {vergeben + 1, "2031-12-31", 0, vergeben + 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.nummer);
    SCOPED_TRACE(c.datum);
    Session().Run(QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 0 WHERE EinsatzID = ?"), {zweiter});
    EXPECT_EQ(WertVon(*fDemo, QStringLiteral("SELECT fnRechnungsnummerSetzen(?, ?, ?, false)"),
                      {zweiter, c.nummer, QDate::fromString(QString::fromLatin1(c.datum), Qt::ISODate)})
                  .toInt(),
              c.ergebnis);
    EXPECT_EQ(WertVon(Session(), nummer, {zweiter}).toInt(), c.gespeichert);
  }
  ExpectThrowsWithMessage<ENoxDatabaseError>(
      [&] { WertVon(*fDemo, QStringLiteral("SELECT fnRechnungsnummerSetzen(-77, 5, DATE '2031-01-01', false)")); },
      HasSubstr("Den Einsatz -77 gibt es nicht"));
  ExpectThrowsWithMessage<ENoxDatabaseError>(
      [&] { WertVon(*fDemo, QStringLiteral("SELECT fnRechnungsnummerSetzen(?, 5, NULL, false)"), {zweiter}); },
      HasSubstr("fehlt ein gültiges Belegdatum"));
}

} // namespace
