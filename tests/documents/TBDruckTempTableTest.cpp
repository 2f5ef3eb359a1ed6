// The session tables of the print-job documents: signs of cancellation invoices against all other
// kinds, reverse charge for a recipient in another EU country, the country line of the address
// only abroad (seen from Austria for customer 15), the "in the name of" notes with customer 9's
// rule, and two jobs of one engagement in one build each keeping their own address and amounts.

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "support/TestDatabase.h"

#include <QtCore/QSettings>
#include <QtSql/QSqlQuery>

namespace {

// Demo cinemas: 2 in Berlin (operator 1 in Berlin, VAT id DE123456789), 8 in Vienna (operator 5,
// ATU12345678). Rates: MwSt 0 is 0 %, 5 is 19 %.
constexpr int kTheaterBerlin = 2;
constexpr int kTheaterWien = 8;
// The two rate constants are ids stored in LMMwStID, not percentages: id 5 selects 19 %, and id 0
// happens to select 0 %.
constexpr int kOhneMwSt = 0;
constexpr int kMwSt19 = 5;

// The tests insert engagements and jobs, build the session tables over them and read single values
// back through Text and Sum. The order matters: a job inserted after Build is not in the tables,
// and a changed customer number shows only after another Build.
class TTBDruckTempTableTest : public TDatabaseTest
{
protected:
  // A settled engagement: half of 2000 takings is a film rent of 1000, advertising 75 and freight 25
  // are its side costs, all at the rate `mwstID`.
  int Engagement(int theater, int mwstID)
  {
    // A cinema may have several screens, and min() settles on one so that the subquery yields a
    // single value.
    const int haus = ExecSQLInt(QStringLiteral("SELECT min(HausID) FROM Haus WHERE TheaterID = ?"), {theater});
    const int betreiber = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {theater});
    // The placeholders are filled in order: number, cinema, screen, operator, rate id. Week, year,
    // film and play dates are fixed, so the number alone tells the engagements of one test apart:
    // 901, 902 and so on.
    const int id = ExecSQLInt(
        QStringLiteral(
            "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, "
            "TerminBis, LMMwStID, LMSatz, Reklame, Fracht) "
            "VALUES (?, 1, 2026, 1, ?, ?, ?, '2026-03-05', '2026-03-11', ?, 0.5, 75, 25) RETURNING EinsatzID"),
        {900 + ++fNummer, theater, haus, betreiber, mwstID});
    // The takings booked here make the engagement a settled one. With LMSatz 0.5 they give 2000 ×
    // 0.5 = 1000 of film rent, and with 75 and 25 of side costs a net total of 1100, the figure
    // the expectations below start from.
    ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Kasse) VALUES (?, 2000)"), {id});
    return id;
  }
  // `empfaenger` 0 addresses the job to the cinema, 1 to the operator. The kinds used here are 0
  // for a confirmation, 8 for an invoice and 11 for its cancellation.
  int Job(int einsatz, int art, int empfaenger = 0, bool gedruckt = false)
  {
    // The CASE has no ELSE, so a job that is not printed gets a NULL date and counts as waiting.
    return ExecSQLInt(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) "
                                     "VALUES (?, ?, ?, CASE WHEN ? THEN localtimestamp END) RETURNING TBDruckID"),
                      {einsatz, empfaenger, art, gedruckt});
  }
  // The condition names the engagement, not a job, so every job it has at this moment goes into
  // the same build. That is what lets the tests look for rows or signs of one job leaking into
  // another.
  void Build(int einsatz)
  {
    TTempTableData::Instance().CreateTBDruckTempTable(QStringLiteral("WHERE EinsatzID = ") + QString::number(einsatz));
  }
  // `column` is pasted into the statement because a column name cannot be bound as a parameter;
  // the job id is bound.
  QString Text(const QString& column, int tbDruckID)
  {
    return ExecSQLString(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM tmp_TBDruck WHERE TBDruckID = ?"),
                         {tbDruckID});
  }
  // The sum of a detail table's amount column for one job, as text ("-1125.00").
  QString Sum(const QString& table, const QString& column, int tbDruckID)
  {
    // The cast to text keeps the two decimals of the numeric sum, so amounts are compared exactly
    // as strings and not through a rounded double.
    return ExecSQLString(QStringLiteral("SELECT sum(") + column + QStringLiteral(")::text FROM ") + table
                             + QStringLiteral(" WHERE TBDruckID = ?"),
                         {tbDruckID});
  }

  // GoogleTest creates a new fixture object for each test, so the count starts again at 0 every
  // time.
  int fNummer = 0;
};

// Net lines are 1000 + 75 + 25 - 50 = 1050, since the offsetting entry stored as 50 is deducted,
// and 19 % of that is 199.50. The cancellation turns these signs round, which brings the
// offsetting entry back to its stored +50.
TEST_F(TTBDruckTempTableTest, CancellationInvoiceShowsLinesAndVatNegatedAndOffsettingEntriesAsStored)
{
  const int einsatz = Engagement(kTheaterBerlin, kMwSt19);
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Verrechnung (EinsatzID, NettoBetrag, BruttoBetrag, MwStID, VerrechnungartID) "
                     "VALUES (?, 50, 59.50, 5, 13)"),
      {einsatz});
  // the invoice was printed, its cancellation waits: both are in one build
  const int rechnung = Job(einsatz, 8, 0, true);
  // Same engagement, same amounts: the three jobs differ in kind and print date, so a different
  // sign in the results comes from the job and not from its data.
  const int storno = Job(einsatz, 11);
  const int bestaetigung = Job(einsatz, 0);
  Build(einsatz);

  // The amounts are the expected sums per job as text. Verrechnung holds the net amount; the gross
  // one is derived from its sign in the loop, so -50.00 goes with -59.50 and 50.00 with 59.50.
  const struct
  {
    int Job;
    const char *Positionen, *MwSt, *Verrechnung;
  } cases[] = {
      {rechnung, "1050.00", "199.50", "-50.00"},
      {storno, "-1050.00", "-199.50", "50.00"},
      {bestaetigung, "1050.00", "199.50", "-50.00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Sum(QStringLiteral("tmp_TBRechnungsposition"), QStringLiteral("NettoBetrag"), c.Job), c.Positionen)
        << c.Job;
    EXPECT_EQ(Sum(QStringLiteral("tmp_TBMwStSummen"), QStringLiteral("MwSt"), c.Job), c.MwSt) << c.Job;
    EXPECT_EQ(Sum(QStringLiteral("tmp_TBVerrechnung"), QStringLiteral("BruttoBetrag"), c.Job),
              QString::fromLatin1(c.Verrechnung).startsWith('-') ? QStringLiteral("-59.50") : QStringLiteral("59.50"));
    EXPECT_EQ(Sum(QStringLiteral("tmp_TBVerrechnung"), QStringLiteral("NettoBetrag"), c.Job), c.Verrechnung) << c.Job;
  }
  // the breakdown of each job speaks of its own signs, in German and English
  EXPECT_EQ(Text(QStringLiteral("MwStSummenText"), storno),
            QStringLiteral("Die Aufschlüsselung des Mehrwertsteuerbetrags für die Rechnung lautet wie folgt:\n"
                           "-199,50€ MwSt. zu 19% aus -1.050,00€\n\nIhre USt-IdNr.: DE123456789\n"));
  // Just the words change with the language: the amounts keep their German form, 1.050,00€, in the
  // English text too.
  EXPECT_EQ(Text(QStringLiteral("MwStSummenTextEnglish"), rechnung),
            QStringLiteral("VAT amount breaks down as follows:\n199,50€ VAT of 19% from 1.050,00€\n\n"
                           "Your VAT No.: DE123456789\n"));
  // English line names; amounts stay exact numerics
  QSqlQuery zeilen =
      noxGlobals->Run(QStringLiteral("SELECT RechnungspositionEnglish, pg_typeof(NettoBetrag)::text "
                                     "FROM tmp_TBRechnungsposition WHERE TBDruckID = ? ORDER BY UNIONID"),
                      {rechnung});
  // The names are collected in UNIONID order, which fixes the sequence of the lines: film rent,
  // advertising, freight, then the offsetting entry. Its name "Diverses" is the same in the
  // English column.
  QStringList namen;
  while (zeilen.next()) {
    namen << zeilen.value(0).toString();
    EXPECT_EQ(zeilen.value(1).toString(), QStringLiteral("numeric"));
  }
  // the offsetting entry is a line of its own under its kind's name
  EXPECT_EQ(namen, (QStringList{"Rental Fee", "Advertising", "Freight", "Diverses"}));
}

// Two conditions must meet: a recipient in another EU country and a rate of zero. Vienna at 19 %
// fails the second, Berlin at 0 % fails the first, and both must come out without the flag and
// without the text.
TEST_F(TTBDruckTempTableTest, ReverseChargeOnlyForAnotherEuCountryWithRateZeroOnly)
{
  const int ohneMwSt = Engagement(kTheaterWien, kOhneMwSt);
  const int mitMwSt = Engagement(kTheaterWien, kMwSt19);
  const int ohneZeilen = Engagement(kTheaterWien, kOhneMwSt);
  // not settled: nothing invoiced yet
  ExecSQLCommand(QStringLiteral("DELETE FROM Buchung WHERE EinsatzID = ?"), {ohneZeilen});
  const int inland = Engagement(kTheaterBerlin, kOhneMwSt);
  const struct
  {
    int Einsatz;
    bool ReverseCharge;
    QString UStNr;
  } cases[] = {
      {ohneMwSt, true, "ATU12345678"},
      {mitMwSt, false, "ATU12345678"},
      // without any VAT rows the lowest and highest rate count as 0
      {ohneZeilen, true, "ATU12345678"},
      {inland, false, "DE123456789"},
  };
  // Every pass adds an invoice job and builds for its engagement alone, so the values have to be
  // read before the next pass builds again.
  for (const auto& c : cases) {
    const int job = Job(c.Einsatz, 8);
    Build(c.Einsatz);
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT ReverseCharge FROM tmp_TBDruck WHERE TBDruckID = ?"), {job}),
              c.ReverseCharge ? 1 : 0)
        << c.Einsatz;
    // The German text joins the VAT id directly to the colon, while the English one below has a
    // space before it. Where no reverse charge applies both texts must be empty; Qt treats a null
    // QString and an empty one as equal here.
    EXPECT_EQ(Text(QStringLiteral("ReverseChargeText"), job),
              c.ReverseCharge
                  ? QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers, Reverse Charge. Ihre USt-IdNr.:")
                        + c.UStNr
                  : QString());
    EXPECT_EQ(Text(QStringLiteral("ReverseChargeTextEnglish"), job),
              c.ReverseCharge ? QStringLiteral("VAT due to the recipient, Reverse Charge. Your VAT No.: ") + c.UStNr
                              : QString());
  }
}

// The same two addresses are built twice, seen from Germany and from Austria, and the country line
// has to move from one to the other. An address without it still ends in a line break; the country
// itself is followed by none.
TEST_F(TTBDruckTempTableTest, CountryLineOnlyForAddressesAbroad)
{
  const int berlin = Job(Engagement(kTheaterBerlin, kMwSt19), 0);
  const int wien = Job(Engagement(kTheaterWien, kMwSt19), 0);
  const QString berlinText = QStringLiteral("Kinowelt Alexanderplatz\nAlexanderplatz 1\n10178 Berlin\n");
  const QString wienText = QStringLiteral("Donau Kino Wien\nMariahilfer Straße 80\n1070 Wien\n");
  const struct
  {
    int Kunde;
    QString Berlin, Wien;
    int WienInAnderemEULand;
  } cases[] = {
      {0, berlinText, wienText + QStringLiteral("Österreich"), 1},
      // customer 15 invoices from Austria
      {15, berlinText + QStringLiteral("Deutschland"), wienText, 0},
  };
  for (const auto& c : cases) {
    // The customer number has to be set before the build, which takes the home country from it.
    Session().SetNoxKundennummer(c.Kunde);
    TTempTableData::Instance().CreateTBDruckTempTable(
        QStringLiteral("WHERE TBDruckID IN (%1, %2)").arg(berlin).arg(wien));
    EXPECT_EQ(Text(QStringLiteral("AdresseText"), berlin), c.Berlin) << c.Kunde;
    EXPECT_EQ(Text(QStringLiteral("AdresseText"), wien), c.Wien) << c.Kunde;
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT InAnderesEULand FROM tmp_TBDruck WHERE TBDruckID = ?"), {wien}),
              c.WienInAnderemEULand);
    // Exactly one of the two cinemas is abroad from either side, so Berlin's flag is the
    // complement of Vienna's: 0 for customer 0, 1 for customer 15.
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT InAnderesEULand FROM tmp_TBDruck WHERE TBDruckID = ?"), {berlin}),
              1 - c.WienInAnderemEULand);
  }
}

// The two jobs agree in engagement and kind and differ in the recipient alone. If detail rows were
// matched by engagement instead of by job, the sums would come to 2200.00 instead of 1100.00.
TEST_F(TTBDruckTempTableTest, CinemaAndOperatorJobOfOneEngagementKeepTheirOwnAddresses)
{
  const int einsatz = Engagement(kTheaterBerlin, kMwSt19);
  const int kino = Job(einsatz, 0, 0);
  const int betreiber = Job(einsatz, 0, 1);
  Build(einsatz);
  EXPECT_EQ(Text(QStringLiteral("AdresseText"), kino),
            QStringLiteral("Kinowelt Alexanderplatz\nAlexanderplatz 1\n10178 Berlin\n"));
  // the operator's address supplement (the demo's "Buchhaltung") stands under its name
  EXPECT_EQ(Text(QStringLiteral("AdresseText"), betreiber),
            QStringLiteral("Kinowelt Berlin GmbH\nBuchhaltung\nKurfürstendamm 21\n10719 Berlin\n"));
  // and each job has its own detail rows, not those of both
  EXPECT_EQ(Sum(QStringLiteral("tmp_TBRechnungsposition"), QStringLiteral("NettoBetrag"), kino),
            QStringLiteral("1100.00"));
  EXPECT_EQ(Sum(QStringLiteral("tmp_TBMwStSummen"), QStringLiteral("Netto"), betreiber), QStringLiteral("1100.00"));
}

// For customer 0 the distributor's flag decides: 3 and 47 carry it and get the note. For customer
// 9 it does not decide alone: 4 gets the note as well, 32 gets the configured commission text, and
// 47 gets nothing despite its flag.
TEST_F(TTBDruckTempTableTest, InTheNameOfNoteByFlagAndByDistributorForCustomer9)
{
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Verleih (VerleihID, VName, VKurzname, VStrasse, VPlz, VOrt, UStNr, "
                     "ImNamenUndAufRechnung) VALUES (32, 'Kommission GmbH', 'Kommission', 'Weg 1', '12345', "
                     "'Bonn', 'DE32', 0), (47, 'Eigen GmbH', 'Eigen', 'Weg 2', '12345', 'Bonn', 'DE47', 1)"));
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET ImNamenUndAufRechnung = 1 WHERE VerleihID = 3"));
  QSettings settings = ProgramSettings();
  settings.setValue(QStringLiteral("Reports/ServicekommissionText"), QStringLiteral("Servicekommission für Partner"));
  settings.setValue(QStringLiteral("Reports/ServicekommissionTextEnglish"), QStringLiteral("Service commission"));
  // Writes the two texts out now, since the builds below have to find them in the program
  // settings.
  settings.sync();
  const int einsatz = Engagement(kTheaterBerlin, kMwSt19);
  // Job leaves the distributor unset, so it is filled in afterwards. All four jobs share one
  // engagement, and a single Build covers them.
  const auto job = [&](int verleih) {
    const int id = Job(einsatz, 0);
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET VerleihID = ? WHERE TBDruckID = ?"), {verleih, id});
    return id;
  };
  const int nordlicht = job(3), partner = job(4), kommission = job(32), eigen = job(47);
  const QString nordlichtText = QStringLiteral(
      "Im Namen und auf Rechnung von\nNordlicht Pictures GmbH\nSpitalerstraße 9, 20095 Hamburg\nUSt.ID: DE111222333");
  // This distributor shows no VAT id, yet the label stays, so the expected text ends in a colon
  // and a space.
  const QString partnerText = QStringLiteral(
      "Im Namen und auf Rechnung von\nCinéma Partenaires SARL\nFriedrichstraße 100, 10117 Berlin\nUSt.ID: ");
  const struct
  {
    int Kunde;
    QString Nordlicht, Partner, Kommission, Eigen;
  } cases[] = {
      {0, nordlichtText, QString(), QString(),
       QStringLiteral("Im Namen und auf Rechnung von\nEigen GmbH\nWeg 2, 12345 Bonn\nUSt.ID: DE47")},
      {9, nordlichtText, partnerText, QStringLiteral("Servicekommission für Partner"), QString()},
  };
  for (const auto& c : cases) {
    Session().SetNoxKundennummer(c.Kunde);
    Build(einsatz);
    EXPECT_EQ(Text(QStringLiteral("ImNamenUndAufRechnungText"), nordlicht), c.Nordlicht) << c.Kunde;
    EXPECT_EQ(Text(QStringLiteral("ImNamenUndAufRechnungText"), partner), c.Partner) << c.Kunde;
    EXPECT_EQ(Text(QStringLiteral("ImNamenUndAufRechnungText"), kommission), c.Kommission) << c.Kunde;
    EXPECT_EQ(Text(QStringLiteral("ImNamenUndAufRechnungText"), eigen), c.Eigen) << c.Kunde;
  }
  // These two checks rest on the last pass of the loop, which left the tables built for customer
  // 9. Under customer 0 distributor 32 has no note in the German column.
  EXPECT_EQ(Text(QStringLiteral("ImNamenUndAufRechnungTextEnglish"), kommission), QStringLiteral("Service commission"));
  EXPECT_EQ(
      Text(QStringLiteral("ImNamenUndAufRechnungTextEnglish"), nordlicht),
      QStringLiteral("In the name of and on the account of\nNordlicht Pictures GmbH\nSpitalerstraße 9, 20095 Hamburg\n"
                     "VAT No.: DE111222333"));
}

TEST_F(TTBDruckTempTableTest, DistributorDataFallBackToTheCompanyAndEverySpellingIsOneFunction)
{
  // PostgreSQL folds unquoted names to lower case, so the three spellings must reach the same
  // function. Its arguments are the distributor and the company, here 3 and 1.
  for (const char* name : {"procverleihdaten", "procVerleihdaten", "procVerleihDaten"}) {
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT Verleih, Firma FROM ") + QString::fromLatin1(name) + QStringLiteral("(?, ?)"), {3, 1});
    ASSERT_TRUE(query.next()) << name;
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("Nordlicht Pictures GmbH"));
    EXPECT_EQ(query.value(1).toString(), QStringLiteral("Mirandol Filmverleih GmbH"));
  }
  // a job without distributor shows the company as distributor
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Verleih FROM procVerleihdaten(0, 2)")),
            QStringLiteral("Mirandol Film Austria GmbH"));
  // The fallback works in one direction: a missing distributor is replaced by the company, but an
  // unknown company yields no row, even with a distributor that exists.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM procVerleihdaten(3, 999)")), 0);
}

} // namespace
