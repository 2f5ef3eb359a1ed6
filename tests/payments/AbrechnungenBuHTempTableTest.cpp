// The settlement tables for bookkeeping over journal lines seeded per case: the span and previous
// period of every kind of period, the engagements each mode selects, the values and their
// derivations (gross from net, cent differences, remaining amounts by age), the previous state and
// the differences, the film sums of mode 3, and a bad call that fails before touching anything.
// Over money booked by the program's own routines: the tables, the open items for bookkeeping and
// the accounting export show the invoice and remainder the engagement itself computes.

#include "payments/engine/AbrechnungenBuHTempTable.h"
#include "framework/db/noxImplicitSession.h"
#include "masterdata/VerleihFilmFrame.h"
#include "payments/accounting/FibuExportBuHFormUnit.h"
#include "payments/accounting/OffenePostenBuHFormUnit.h"
#include "platform/report/PdfProbe.h"
#include "platform/report/Report.h"
#include "support/ExpectThrow.h"
#include "support/Screenshots.h"

#include "AbrechnungenBuHFixture.h"
#include "ui_FibuExportBuHForm.h"
#include "ui_OffenePostenBuHForm.h"

#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QRadioButton>

namespace {

// Seeds journal lines, builds the table through Bauen() and reads it back as text through Zeile()
// and Enthalten(). The builder is given a name with a leading # and the readers use the same name
// with tmp_ in its place, so #AbrechnungenBuH is read as tmp_AbrechnungenBuH.
class TAbrechnungenBuHTest : public TAbrechnungenBuHFixture
{
protected:
  // One call to the builder. The defaults stand for mode 1 over the whole year in gross mode 1,
  // without payments, without differences and without a limit to one company, so a test names only
  // the fields that matter to it. At most one of Monat, Quartal and Halbjahr needs a value.
  struct TAufruf
  {
    int Monat = 0;
    int Quartal = 0;
    int Halbjahr = 0;
    int Modus = 1;
    int Rechenmodus = 1;
    bool MitZahlungen = false;
    bool Diff = false;
    int FirmaID = -1;
  };

  void Bauen(const TAufruf& a, const QString& tabelle = QStringLiteral("#AbrechnungenBuH"))
  {
    const TAbrechnungenBuHZeitraum z = CreateAbrechnungenBuHTempTable(Session(), {.Tabelle = tabelle,
                                                                                  .FirmaID = a.FirmaID,
                                                                                  .Monat = a.Monat,
                                                                                  .Quartal = a.Quartal,
                                                                                  .Halbjahr = a.Halbjahr,
                                                                                  .Jahr = Y,
                                                                                  .Modus = a.Modus,
                                                                                  .Rechenmodus = a.Rechenmodus,
                                                                                  .MitZahlungen = a.MitZahlungen,
                                                                                  .Diff = a.Diff});
    Von = z.Von;
    Bis = z.Bis;
  }

  // The engagement's row of the table as column → text (numbers as the server writes them).
  QMap<QString, QString> Zeile(int einsatzID, const QString& tabelle = QStringLiteral("tmp_AbrechnungenBuH"))
  {
    // every value as the server writes it, so that 119.00 stays 119.00
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT j.key, j.value FROM ") + tabelle
                            + QStringLiteral(" t, json_each_text(row_to_json(t)) j WHERE t.EinsatzID = ?"),
                        {einsatzID});
    // The query gives one record per column, so each pass adds one column name and its value. Keys
    // are lower case, which the lookups in the tests rely on. An engagement that is not in the
    // table leaves the map empty, and each lookup then yields an empty string.
    QMap<QString, QString> row;
    while (query.next())
      row.insert(query.value(0).toString().toLower(), query.value(1).toString());
    return row;
  }
  bool Enthalten(int einsatzID, const QString& tabelle = QStringLiteral("tmp_AbrechnungenBuH"))
  {
    return Wert(QStringLiteral("SELECT count(*) FROM ") + tabelle + QStringLiteral(" WHERE EinsatzID = ?"), {einsatzID})
           == 1;
  }
  using TAbrechnungenBuHFixture::Zeile;

  int Von = 0;
  int Bis = 0;
};

// Periods are numbers of the form year * 100 + month. Vorperiode is the month before Von, and
// Stichtag is the last day of the month Bis. For the second quarter of 2024 that gives 202404 to
// 202406, previous period 202403 and 30 June.
TEST(TAbrechnungenBuHZeitraumTest, EveryKindOfPeriodHasItsSpanPreviousPeriodAndLastDay)
{
  struct TFall
  {
    int Monat, Quartal, Halbjahr, Von, Bis, Vorperiode;
    QDate Stichtag;
  };
  // January is the case that plain subtraction would miss: the period before 202401 is 202312 and
  // not 202400. February is taken from a leap year, so its last day is the 29th.
  const TFall faelle[] = {{1, 0, 0, 202401, 202401, 202312, QDate(2024, 1, 31)},
                          {2, 0, 0, 202402, 202402, 202401, QDate(2024, 2, 29)},
                          {12, 0, 0, 202412, 202412, 202411, QDate(2024, 12, 31)},
                          {0, 1, 0, 202401, 202403, 202312, QDate(2024, 3, 31)},
                          {0, 2, 0, 202404, 202406, 202403, QDate(2024, 6, 30)},
                          {0, 3, 0, 202407, 202409, 202406, QDate(2024, 9, 30)},
                          {0, 4, 0, 202410, 202412, 202409, QDate(2024, 12, 31)},
                          {0, 0, 1, 202401, 202406, 202312, QDate(2024, 6, 30)},
                          {0, 0, 2, 202407, 202412, 202406, QDate(2024, 12, 31)},
                          {0, 0, 0, 202401, 202412, 202312, QDate(2024, 12, 31)},
                          // the month wins over quarter and half-year, the quarter over the half-year
                          {3, 4, 2, 202403, 202403, 202402, QDate(2024, 3, 31)},
                          {0, 2, 2, 202404, 202406, 202403, QDate(2024, 6, 30)}};
  for (const TFall& f : faelle) {
    SCOPED_TRACE(testing::Message() << f.Monat << "/" << f.Quartal << "/" << f.Halbjahr);
    const TAbrechnungenBuHZeitraum z = AbrechnungenBuHZeitraum(f.Monat, f.Quartal, f.Halbjahr, 2024);
    EXPECT_EQ(z.Von, f.Von);
    EXPECT_EQ(z.Bis, f.Bis);
    EXPECT_EQ(z.Vorperiode, f.Vorperiode);
    EXPECT_EQ(z.Stichtag, f.Stichtag);
  }
  ExpectThrowsWithMessage<ENoxError>([] { AbrechnungenBuHZeitraum(0, 5, 0, 2024); },
                                     QStringLiteral("Das Quartal 5 ist ungültig (erlaubt: 1 bis 4)."));
  ExpectThrowsWithMessage<ENoxError>([] { AbrechnungenBuHZeitraum(0, 0, 3, 2024); },
                                     QStringLiteral("Das Halbjahr 3 ist ungültig (erlaubt: 1 oder 2)."));
  ExpectThrowsWithMessage<ENoxError>([] { AbrechnungenBuHZeitraum(13, 0, 0, 2024); },
                                     QStringLiteral("Der Monat 13 ist ungültig (erlaubt: 1 bis 12)."));
}

// The last good build gets a marker and the journal lines are counted. If a refused call had
// already dropped, emptied or refilled the table, the marker would be gone; if the table name had
// been run as a statement, the count would fail.
TEST_F(TAbrechnungenBuHTest, ABadCallFailsBeforeAnyStatementAndKeepsTheLastTables)
{
  const int e = NeuerEinsatz(FilmA);
  Abrechnen(e, QDate(Y, 1, 10), "100.00");
  const int zeilen = Wert(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = ?"), {e});
  Bauen({.Monat = 1});
  ExecSQLCommand(QStringLiteral("UPDATE tmp_AbrechnungenBuH SET Info = 'letzter Bau'"));
  const auto bauen = [&](int monat, int quartal, int halbjahr, int modus, int rechenmodus, const QString& tabelle) {
    CreateAbrechnungenBuHTempTable(Session(), {.Tabelle = tabelle,
                                               .FirmaID = -1,
                                               .Monat = monat,
                                               .Quartal = quartal,
                                               .Halbjahr = halbjahr,
                                               .Jahr = Y,
                                               .Modus = modus,
                                               .Rechenmodus = rechenmodus});
  };
  const QString standard = QStringLiteral("#AbrechnungenBuH");
  ExpectThrowsWithMessage<ENoxError>([&] { bauen(0, 5, 0, 2, 1, standard); },
                                     QStringLiteral("Das Quartal 5 ist ungültig (erlaubt: 1 bis 4)."));
  ExpectThrows<ENoxError>([&] { bauen(1, 0, 0, 4, 1, standard); });
  ExpectThrows<ENoxError>([&] { bauen(1, 0, 0, 1, 5, standard); });
  // A table name cannot be bound as a parameter and becomes part of the statement text, so a name
  // with a semicolon or spaces has to be refused before any statement is put together.
  ExpectThrows<ENoxError>([&] { bauen(1, 0, 0, 1, 1, QStringLiteral("#x; DROP TABLE Fibu")); });
  EXPECT_EQ(Zeile(e).value(QStringLiteral("info")), QStringLiteral("letzter Bau"));
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = ?"), {e}), zeilen);
}

// The tables are built on the session given: another workstation's session holds them with their
// film sums, and this session has none.
TEST_F(TAbrechnungenBuHTest, TheTablesAreBuiltOnTheSessionGiven)
{
  const int e = NeuerEinsatz(FilmA);
  Abrechnen(e, QDate(Y, 1, 10), "100.00");
  // A session of its own with its own temporary schema. It can read the engagement only because
  // the booking above is committed, and PostgreSQL drops the temporary tables at the latest when
  // the session ends.
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  const TAbrechnungenBuHZeitraum z =
      CreateAbrechnungenBuHTempTable(*andere, {.FirmaID = -1, .Monat = 1, .Jahr = Y, .Modus = 3});
  EXPECT_EQ(z.Von, Periode(1));
  EXPECT_EQ(z.Bis, Periode(1));
  EXPECT_EQ(ExecSQLInt(*andere, QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuH WHERE EinsatzID = ?"), {e}),
            1);
  EXPECT_EQ(
      ExecSQLInt(*andere, QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuHSumme WHERE FilmID = ?"), {FilmA}),
      1);
  EXPECT_FALSE(andere->InTransaction());
  // pg_my_temp_schema() limits the search to this session's own temporary schema, since pg_class
  // also lists the other session's tables. The % also covers the sums table, and the pattern is in
  // lower case because PostgreSQL folds unquoted names.
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM pg_class WHERE relname LIKE 'tmp_abrechnungenbuh%' "
                                "AND relnamespace = pg_my_temp_schema()")),
            0);
}

// One engagement with lines in groups 1 to 6, so that each total can be checked against a hand
// calculation. Mode 1 collects the lines up to the end of the span, which is why a build for
// February shows January's settlement together with the payment made in February.
TEST_F(TAbrechnungenBuHTest, ValuesAndDerivedAmountsOfOneSettlement)
{
  const int e = NeuerEinsatz(FilmA);
  // net film rent 100.00 and side revenues 10.00 at 19 %; the cinema's RZ and free tickets as
  // deductions (positive in the journal), interest owed (negative); admissions, takings, a payment
  // a month later
  Zeile(e, Periode(1), 1, 0, "100.00", "19.00", "119.00");
  // The arguments after the period are group and item type, then net, VAT and gross. Groups 1 and
  // 2 are film rent and side revenues, 3 the deductions and interest, 4 payments, 5 admissions and
  // 6 takings. Without a last argument the line counts at 19 %.
  Zeile(e, Periode(1), 2, 0, "10.00", "1.90", "11.90");
  Zeile(e, Periode(1), 3, 5, "20.00", "3.80", "23.80");
  // The last argument picks the tax rate: 0 is free of VAT, as for this interest, and 1 is the 7 %
  // of the free tickets, where 2.00 net gives 0.14 VAT.
  Zeile(e, Periode(1), 3, 3, "-5.00", "0.00", "-5.00", 0);
  Zeile(e, Periode(1), 3, 12, "2.00", "0.14", "2.14", 1);
  // Admissions use the gross field for a head count, so 50 means fifty visitors and not an amount.
  Zeile(e, Periode(1), 5, 0, "0", "0", "50", 0);
  Zeile(e, Periode(1), 6, 0, "336.13", "63.87", "400.00");
  Zeile(e, Periode(2), 4, 0, "100.00", "0.00", "100.00", 0);
  Bauen({.Monat = 2});
  EXPECT_EQ(Von, Periode(2));
  EXPECT_EQ(Bis, Periode(2));
  const QMap<QString, QString> r = Zeile(e);
  ASSERT_FALSE(r.isEmpty());
  // The sums follow from the lines above. Net is 100.00 + 10.00 = 110.00 and gross 119.00 + 11.90
  // = 130.90. Group 3 comes to 20.00 - 5.00 + 2.00 = 17.00 net and 23.80 - 5.00 + 2.14 = 20.94
  // gross, which leaves 130.90 - 20.94 = 109.96 on the invoice and, after the payment of 100.00,
  // 9.96 open. VAT at 19 % is 19.00 + 1.90 - 3.80 = 17.10.
  const std::pair<const char*, const char*> erwartet[] = {{"periode", nullptr}, // checked below
                                                          {"inperiode", "1"},
                                                          {"besucher", "50"},
                                                          {"kasse", "400.00"},
                                                          {"filmmietenetto", "100.00"},
                                                          {"filmmietebrutto", "119.00"},
                                                          {"nebenkostennetto", "10.00"},
                                                          {"nebenkostenbrutto", "11.90"},
                                                          {"netto", "110.00"},
                                                          {"bruttonorm", "130.90"},
                                                          {"brutto2", "130.90"},
                                                          {"brutto", "130.90"},
                                                          {"cent", "0.00"},
                                                          {"rznetto", "20.00"},
                                                          {"rzbrutto", "23.80"},
                                                          {"freikartennetto", "2.00"},
                                                          {"freikartenbrutto", "2.14"},
                                                          // the deduction reduces the distributor's net
                                                          {"verleihnetto", "80.00"},
                                                          {"verzugszins", "-5.00"},
                                                          {"verrechnungnetto", "17.00"},
                                                          {"verrechnungbrutto", "20.94"},
                                                          // neither RZ nor interest: the free tickets
                                                          {"sonstigeverrechnungnetto", "2.00"},
                                                          {"sonstigeverrechnungbrutto", "2.14"},
                                                          // 130.90 - 23.80 - 2.14 + 5.00
                                                          {"rechnungsbetragnorm", "109.96"},
                                                          {"rechnungsbetrag", "109.96"},
                                                          {"zahlung", "100.00"},
                                                          {"restbetragnorm", "9.96"},
                                                          {"restbetrag", "9.96"},
                                                          // the deductions' VAT comes off
                                                          {"mwst19", "17.10"},
                                                          {"mwst7", "-0.14"},
                                                          {"mwst5", "0.00"},
                                                          {"mwstid", "5"},
                                                          {"mwstsatz", "0.1900"},
                                                          {"betreiberid", "5"},
                                                          {"firmaid", "1"},
                                                          // mode 1 has no previous state
                                                          {"abrechnungbisher", "0"},
                                                          {"irgendwasbisher", "0"},
                                                          {"periodebisher", "0"},
                                                          {"betreiberidbisher", "0"},
                                                          {"mwstidbisher", "0"},
                                                          {"mwstsatzbisher", "0.0000"},
                                                          {"kassediff", "0.00"},
                                                          {"kassebisher", "0.00"},
                                                          {"rechnungsbetragbisher", "0.00"}};
  for (const auto& [spalte, wert] : erwartet) {
    if (!wert)
      continue;
    EXPECT_EQ(r.value(QLatin1String(spalte)), QLatin1String(wert)) << spalte;
  }
  // the payment of month 2 does not count as activity here: the row's period is its last settlement's
  EXPECT_EQ(r.value(QStringLiteral("periodetext")), QStringLiteral("%1/01").arg(Y));
  EXPECT_EQ(r.value(QStringLiteral("periode")).toInt(), Periode(1));
  EXPECT_EQ(QDate::fromString(r.value(QStringLiteral("belegdatum")).left(10), Qt::ISODate), QDate(Y, 1, 1));
  // the column set and order the report templates rely on
  QSqlQuery leer = noxGlobals->Run(QStringLiteral("SELECT * FROM tmp_AbrechnungenBuH LIMIT 0"));
  const QSqlRecord record = leer.record();
  ASSERT_EQ(record.count(), 143);
  // Spot checks at places where groups of columns begin or end: the differences start at 77, the
  // previous state at 106. A column moved from one group to another shifts those in between and
  // shows up here even when the total stays at 143.
  const std::pair<int, const char*> spalten[] = {{0, "einsatzid"},
                                                 {21, "verleihlandkuerzel"},
                                                 {37, "besucher"},
                                                 {60, "opstatus"},
                                                 {68, "mwstid"},
                                                 {76, "restbetragnorm"},
                                                 {77, "besucherdiff"},
                                                 {105, "restbetragnormdiff"},
                                                 {106, "abgerechnetbisher"},
                                                 {130, "mwstidbisher"},
                                                 {139, "info"},
                                                 {142, "irgendwasbisher"}};
  for (const auto& [index, name] : spalten)
    EXPECT_EQ(record.fieldName(index).toLower(), QLatin1String(name)) << index;
}

// The journal can be a cent away from the gross worked out from the net total. Rechenmodus decides
// which of the two the columns use and whether a small overpayment is dropped; the same journal
// lines are built again under all four modes.
TEST_F(TAbrechnungenBuHTest, GrossModesTreatCentDifferencesAndSmallRemainders)
{
  // 33.33 + 33.33 net at 19 % journalled as 39.66 each: the gross of the net sum is 79.33
  const int cent = NeuerEinsatz(FilmA);
  // 19 % of 33.33 is 6.3327, journalled as 6.33, so the two lines add up to 39.66 + 39.66 = 79.32.
  // The net total of 66.66 times 1.19 is 79.3254, which the builder is expected to show as 79.33.
  Zeile(cent, Periode(1), 1, 0, "33.33", "6.33", "39.66");
  Zeile(cent, Periode(1), 2, 0, "33.33", "6.33", "39.66");
  // remaining amounts of -0.02 and 0.03
  const int ueber = NeuerEinsatz(FilmA);
  // Invoice 11.90 less 11.92 paid is -0.02, an overpayment; the next engagement has 11.90 less
  // 11.87, which leaves 0.03 to pay.
  Zeile(ueber, Periode(1), 1, 0, "10.00", "1.90", "11.90");
  Zeile(ueber, Periode(1), 4, 0, "11.92", "0.00", "11.92", 0);
  const int rest = NeuerEinsatz(FilmA);
  Zeile(rest, Periode(1), 1, 0, "10.00", "1.90", "11.90");
  Zeile(rest, Periode(1), 4, 0, "11.87", "0.00", "11.87", 0);
  struct TFall
  {
    int Rechenmodus;
    const char *Brutto, *Rechnungsbetrag, *Restbetrag, *RestUeber, *RestRest;
  };
  // Mode 1 keeps the journal's 79.32 throughout. Mode 2 uses 79.33 for gross, invoice and
  // remainder. Mode 3 leaves the gross column at 79.32 but takes 79.33 for the invoice and the
  // remainder. Mode 4 keeps the journal's figures and sets the overpaid 0.02 to zero, while the
  // 0.03 still owed stays.
  const TFall faelle[] = {{1, "79.32", "79.32", "79.32", "-0.02", "0.03"},
                          {2, "79.33", "79.33", "79.33", "-0.02", "0.03"},
                          {3, "79.32", "79.33", "79.33", "-0.02", "0.03"},
                          {4, "79.32", "79.32", "79.32", "0.00", "0.03"}};
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Rechenmodus);
    Bauen({.Monat = 1, .Rechenmodus = f.Rechenmodus});
    const QMap<QString, QString> r = Zeile(cent);
    // These three show both gross figures and their distance, 79.33 - 79.32 = 0.01, and must not
    // depend on the mode.
    EXPECT_EQ(r.value(QStringLiteral("bruttonorm")), QStringLiteral("79.32"));
    EXPECT_EQ(r.value(QStringLiteral("brutto2")), QStringLiteral("79.33"));
    EXPECT_EQ(r.value(QStringLiteral("cent")), QStringLiteral("0.01"));
    EXPECT_EQ(r.value(QStringLiteral("brutto")), QLatin1String(f.Brutto));
    EXPECT_EQ(r.value(QStringLiteral("rechnungsbetrag")), QLatin1String(f.Rechnungsbetrag));
    EXPECT_EQ(r.value(QStringLiteral("restbetrag")), QLatin1String(f.Restbetrag));
    EXPECT_EQ(r.value(QStringLiteral("rechnungsbetragnorm")), QStringLiteral("79.32"));
    EXPECT_EQ(Zeile(ueber).value(QStringLiteral("restbetrag")), QLatin1String(f.RestUeber));
    EXPECT_EQ(Zeile(rest).value(QStringLiteral("restbetrag")), QLatin1String(f.RestRest));
    // The Norm column keeps the untouched remainder, even in mode 4, where restbetrag is 0.00.
    EXPECT_EQ(Zeile(ueber).value(QStringLiteral("restbetragnorm")), QStringLiteral("-0.02"));
  }
}

// Age counts from the due date to the last day of the span and not from the settlement, which lies
// in January for all engagements here. Each open amount lands in exactly one of six columns, and
// opstatus repeats the number in that column's name.
TEST_F(TAbrechnungenBuHTest, OpenAmountsLandInTheColumnOfTheirAge)
{
  const QDate monatsende(Y, 3, 31);
  struct TFall
  {
    int TageVorher;
    const char* Spalte;
    int Status;
  };
  // The rows sit on the edges of the columns: 29 days still belong to op1 and 30 to op30, 59 to
  // op30 and 60 to op60, 119 to op90 and 120 to op120. The -5 is a due date after the month's end,
  // which lands in op0 and keeps its negative day count.
  const TFall faelle[] = {{0, "op0", 0},     {-5, "op0", 0},      {1, "op1", 1},      {29, "op1", 1},
                          {30, "op30", 30},  {59, "op30", 30},    {60, "op60", 60},   {90, "op90", 90},
                          {119, "op90", 90}, {120, "op120", 120}, {400, "op120", 120}};
  QList<int> einsaetze;
  for (const TFall& f : faelle) {
    const int e = NeuerEinsatz(FilmA, monatsende.addDays(-f.TageVorher));
    Abrechnen(e, QDate(Y, 1, 10), "10.00");
    einsaetze << e;
  }
  Bauen({.Monat = 3});
  for (qsizetype i = 0; i < einsaetze.size(); ++i) {
    const TFall& f = faelle[i];
    SCOPED_TRACE(f.TageVorher);
    const QMap<QString, QString> r = Zeile(einsaetze[i]);
    EXPECT_EQ(r.value(QStringLiteral("optage")).toInt(), f.TageVorher);
    EXPECT_EQ(r.value(QStringLiteral("opstatus")).toInt(), f.Status);
    // Checks all six columns, so an amount counted twice would show. Nothing is paid, so the open
    // amount is 10.00 net plus 19 %, 11.90. The names are compared by content, as == on two char
    // pointers would compare addresses.
    for (const char* spalte : {"op0", "op1", "op30", "op60", "op90", "op120"})
      EXPECT_EQ(r.value(QLatin1String(spalte)),
                qstrcmp(spalte, f.Spalte) == 0 ? QStringLiteral("11.90") : QStringLiteral("0.00"))
          << spalte;
  }
}

// Mode 1 is the state at the end of the span: an engagement belongs to it once it has been settled
// by then, even in an earlier year. Mode 2 takes the engagements with activity inside the span,
// and a payment counts as such activity only with MitZahlungen.
TEST_F(TAbrechnungenBuHTest, EachModeSelectsItsEngagements)
{
  // settled in month 1, in month 3, before the year, after the span; one with only a payment in
  // month 2; one of another company
  const int januar = NeuerEinsatz(FilmA);
  Abrechnen(januar, QDate(Y, 1, 10), "10.00");
  const int maerz = NeuerEinsatz(FilmA);
  Abrechnen(maerz, QDate(Y, 3, 10), "10.00");
  const int vorjahr = NeuerEinsatz(FilmB);
  Abrechnen(vorjahr, QDate(Y - 1, 11, 10), "10.00");
  const int spaeter = NeuerEinsatz(FilmB);
  Abrechnen(spaeter, QDate(Y, 4, 10), "10.00");
  const int zahlung = NeuerEinsatz(FilmB);
  Abrechnen(zahlung, QDate(Y - 1, 11, 10), "10.00");
  Zahlen(zahlung, QDate(Y, 2, 10), "11.90");
  const int andereFirma = NeuerEinsatz(FilmB);
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FirmaID = 2 WHERE EinsatzID = ?"), {andereFirma});
  Abrechnen(andereFirma, QDate(Y, 2, 10), "10.00");

  struct TFall
  {
    const char* Name;
    TAufruf Aufruf;
    QList<int> Drin;
    QList<int> Draussen;
  };
  // With month 2, mode 1 takes vorjahr and zahlung from the year before but not maerz, settled
  // later. In mode 2 zahlung moves in only when payments count, since its February booking is a
  // payment. The half-year takes in April's spaeter, which the first quarter leaves out, and the
  // last case sets no period at all and so covers the whole year.
  const TFall faelle[] = {
      {"mode 1, month 2", {.Monat = 2, .Modus = 1}, {januar, vorjahr, zahlung, andereFirma}, {maerz, spaeter}},
      {"mode 1, company 1", {.Monat = 2, .Modus = 1, .FirmaID = 1}, {januar, zahlung}, {andereFirma}},
      {"mode 2, quarter 1", {.Quartal = 1, .Modus = 2}, {januar, maerz, andereFirma}, {vorjahr, spaeter, zahlung}},
      {"mode 2, month 2", {.Monat = 2, .Modus = 2}, {andereFirma}, {januar, maerz, zahlung}},
      {"mode 2, month 2, payments", {.Monat = 2, .Modus = 2, .MitZahlungen = true}, {andereFirma, zahlung}, {januar}},
      {"mode 2, half-year 1", {.Halbjahr = 1, .Modus = 2}, {januar, maerz, spaeter}, {vorjahr}},
      {"mode 2, year", {.Modus = 2}, {januar, maerz, spaeter, andereFirma}, {vorjahr, zahlung}},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    Bauen(f.Aufruf);
    for (int e : f.Drin)
      EXPECT_TRUE(Enthalten(e)) << e;
    for (int e : f.Draussen)
      EXPECT_FALSE(Enthalten(e)) << e;
  }
}

// A value comes in three forms: the state at the end of the span, the state before the span in the
// column ending in Bisher, and the change between them in the column ending in Diff. With Diff set
// in the call, the plain column shows the change as well, while Bisher stays as it is.
TEST_F(TAbrechnungenBuHTest, PreviousStateAndDifferences)
{
  // first settled in month 1; in month 2 the film rent grows and a payment arrives; the operator
  // changed on the way
  const int e = NeuerEinsatz(FilmA);
  Zeile(e, Periode(1), 1, 0, "100.00", "19.00", "119.00");
  Zeile(e, Periode(1), 5, 0, "0", "0", "40", 0);
  Zeile(e, Periode(2), 1, 0, "20.00", "3.80", "23.80");
  Zeile(e, Periode(2), 4, 0, "50.00", "0.00", "50.00", 0);
  // settled in month 2 only: its differences are its values
  const int neu = NeuerEinsatz(FilmA);
  Zeile(neu, Periode(2), 1, 0, "100.00", "19.00", "119.00");
  Zeile(neu, Periode(2), 2, 0, "10.00", "1.90", "11.90");

  Bauen({.Monat = 2, .Modus = 2, .MitZahlungen = true, .Diff = false});
  QMap<QString, QString> r = Zeile(e);
  // 120.00 is the 100.00 of month 1 plus the 20.00 of month 2; with Diff off the total, the
  // earlier state and the change stand side by side.
  EXPECT_EQ(r.value(QStringLiteral("filmmietenetto")), QStringLiteral("120.00"));
  EXPECT_EQ(r.value(QStringLiteral("filmmietenettobisher")), QStringLiteral("100.00"));
  EXPECT_EQ(r.value(QStringLiteral("filmmietenettodiff")), QStringLiteral("20.00"));
  EXPECT_EQ(r.value(QStringLiteral("besucherbisher")), QStringLiteral("40"));
  EXPECT_EQ(r.value(QStringLiteral("besucherdiff")), QStringLiteral("0"));
  EXPECT_EQ(r.value(QStringLiteral("rechnungsbetragbisher")), QStringLiteral("119.00"));
  EXPECT_EQ(r.value(QStringLiteral("restbetragbisher")), QStringLiteral("119.00"));
  // 119.00 + 23.80 - 50.00 = 92.80. The payment came in month 2, so the previous remainder is
  // still the full 119.00.
  EXPECT_EQ(r.value(QStringLiteral("restbetrag")), QStringLiteral("92.80"));
  EXPECT_EQ(r.value(QStringLiteral("zahlungdiff")), QStringLiteral("50.00"));
  EXPECT_EQ(r.value(QStringLiteral("abrechnungbisher")), QStringLiteral("1"));
  EXPECT_EQ(r.value(QStringLiteral("irgendwasbisher")), QStringLiteral("1"));
  EXPECT_EQ(r.value(QStringLiteral("periodebisher")).toInt(), Periode(1));
  EXPECT_EQ(r.value(QStringLiteral("betreiberidbisher")), QStringLiteral("5"));
  EXPECT_EQ(r.value(QStringLiteral("mwstidbisher")), QStringLiteral("5"));

  // with differences the values become the changes; the cent mark stays the state's own
  Bauen({.Monat = 2, .Modus = 2, .MitZahlungen = true, .Diff = true});
  r = Zeile(e);
  EXPECT_EQ(r.value(QStringLiteral("filmmietenetto")), QStringLiteral("20.00"));
  EXPECT_EQ(r.value(QStringLiteral("besucher")), QStringLiteral("0"));
  EXPECT_EQ(r.value(QStringLiteral("zahlung")), QStringLiteral("50.00"));
  EXPECT_EQ(r.value(QStringLiteral("filmmietenettobisher")), QStringLiteral("100.00"));
  const QMap<QString, QString> n = Zeile(neu);
  // 0 marks an engagement that had no settlement before the span, which is what the print dialog's
  // condition for new settlements asks for.
  EXPECT_EQ(n.value(QStringLiteral("abrechnungbisher")), QStringLiteral("0"));
  EXPECT_EQ(n.value(QStringLiteral("periodebisher")), QStringLiteral("0"));
  // Without an earlier state the change equals the value, so the plain and the Diff column agree
  // and Bisher is zero. The names are put into lower case to match the keys of Zeile().
  for (const char* wert : {"FilmmieteNetto", "NebenkostenBrutto", "BruttoNorm", "Rechnungsbetrag", "Restbetrag"}) {
    const QString x = QString::fromLatin1(wert).toLower();
    EXPECT_EQ(n.value(x), n.value(x + QStringLiteral("diff"))) << wert;
    EXPECT_EQ(n.value(x + QStringLiteral("bisher")), QStringLiteral("0.00")) << wert;
  }
  EXPECT_EQ(n.value(QStringLiteral("bruttonorm")), QStringLiteral("130.90"));
  EXPECT_EQ(n.value(QStringLiteral("cent")), QStringLiteral("0.00"));

  // a later month in which only the takings changed: the invoice amount shows no change
  Zeile(e, Periode(3), 6, 0, "84.03", "15.97", "100.00");
  Bauen({.Monat = 3, .Modus = 2, .Diff = true});
  r = Zeile(e);
  EXPECT_EQ(r.value(QStringLiteral("rechnungsbetrag")), QStringLiteral("0.00"));
  EXPECT_EQ(r.value(QStringLiteral("rechnungsbetragnorm")), QStringLiteral("0.00"));
  EXPECT_EQ(r.value(QStringLiteral("kasse")), QStringLiteral("100.00"));
  // 119.00 of month 1 plus 23.80 of month 2: the invoice as it stood before month 3.
  EXPECT_EQ(r.value(QStringLiteral("rechnungsbetragbisher")), QStringLiteral("142.80"));
}

// Mode 3 picks films and not single engagements for its sums: a film with activity in the span
// gets a row in the sums table that also counts its engagements from before. The main table still
// holds only the engagements active in the span.
TEST_F(TAbrechnungenBuHTest, Mode3SumsWholeFilmsActiveAnywhereInTheSpan)
{
  // film A: one engagement active only in the first month of the quarter, one settled the year
  // before; film B: active only before the quarter
  const int aktiv = NeuerEinsatz(FilmA);
  Zeile(aktiv, Periode(1), 1, 0, "100.00", "19.00", "119.00");
  Zeile(aktiv, Periode(1), 6, 0, "420.17", "79.83", "500.00");
  const int vorher = NeuerEinsatz(FilmA);
  Zeile(vorher, Periode(-1), 1, 0, "50.00", "9.50", "59.50");
  Zeile(vorher, Periode(-1), 6, 0, "210.08", "39.92", "250.00");
  const int anderer = NeuerEinsatz(FilmB);
  Zeile(anderer, Periode(-1), 1, 0, "50.00", "9.50", "59.50");

  Bauen({.Quartal = 1, .Modus = 3, .FirmaID = 0});
  EXPECT_EQ(Von, Periode(1));
  EXPECT_EQ(Bis, Periode(3));
  // the table keeps the engagement active in the span, with its differences
  EXPECT_TRUE(Enthalten(aktiv));
  EXPECT_FALSE(Enthalten(vorher));
  EXPECT_FALSE(Enthalten(anderer));
  EXPECT_EQ(Zeile(aktiv).value(QStringLiteral("inperiode")), QStringLiteral("1"));
  QSqlQuery summe = noxGlobals->Run(
      QStringLiteral("SELECT FirmaID, Firma, InPeriode, Anzahl, AnzahlGesamt, AnzahlPeriode, AnzahlBisher, "
                     "KasseGesamt::text, Kasse::text, KassePeriode::text, KasseBisher::text, "
                     "FilmmieteNettoGesamt::text, FilmmieteNetto::text FROM tmp_AbrechnungenBuHSumme WHERE FilmID = ?"),
      {FilmA});
  ASSERT_TRUE(summe.next());
  EXPECT_EQ(summe.value(0).toInt(), 0);
  EXPECT_EQ(summe.value(1).toString(), QStringLiteral("<ohne Auswahl>"));
  EXPECT_EQ(summe.value(2).toInt(), 1);
  // One engagement is active in the span, the film has two as a whole, and one stood before: 1, 2,
  // 1 and 1 in the order of the columns Anzahl, AnzahlGesamt, AnzahlPeriode and AnzahlBisher.
  EXPECT_EQ(summe.value(3).toInt(), 1);
  EXPECT_EQ(summe.value(4).toInt(), 2);
  EXPECT_EQ(summe.value(5).toInt(), 1);
  EXPECT_EQ(summe.value(6).toInt(), 1);
  // The total takes in both engagements, 500.00 + 250.00 = 750.00; the span has only the 500.00
  // and the time before only the 250.00. Film rent follows the same pattern with 100.00 + 50.00 =
  // 150.00.
  EXPECT_EQ(summe.value(7).toString(), QStringLiteral("750.00"));
  EXPECT_EQ(summe.value(8).toString(), QStringLiteral("500.00"));
  EXPECT_EQ(summe.value(9).toString(), QStringLiteral("500.00"));
  EXPECT_EQ(summe.value(10).toString(), QStringLiteral("250.00"));
  EXPECT_EQ(summe.value(11).toString(), QStringLiteral("150.00"));
  EXPECT_EQ(summe.value(12).toString(), QStringLiteral("100.00"));
  EXPECT_FALSE(summe.next());
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuHSumme WHERE FilmID = ?"), {FilmB}), 0);

  // under the journal window's name the sums table follows it; a company names itself
  Bauen({.Quartal = 1, .Modus = 3, .FirmaID = 1}, QStringLiteral("#AbrechnungenBuHModul"));
  EXPECT_TRUE(Enthalten(aktiv, QStringLiteral("tmp_AbrechnungenBuHModul")));
  // The sums table takes its name from the main table with Summe added. With FirmaID 1 the row
  // carries that company's number and its name from Verleih, where company 0 above showed the text
  // for no selection.
  EXPECT_EQ(Wert(QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuHModulSumme WHERE FilmID = ? AND FirmaID = 1 "
                                "AND Firma = (SELECT VName FROM Verleih WHERE VerleihID = 1)"),
                 {FilmA}),
            1);
}

// The delivered definitions of the bookkeeping folders read the tables the builder makes: each
// statement prepares once they are built, and the monthly evaluation renders over the demo journal.
TEST_F(TAbrechnungenBuHTest, TheDeliveredDefinitionsReadTheBuiltTables)
{
  // Integer division cuts the month off a period: 202403 / 100 is 2024. The latest year with
  // journal lines is used, so the report has rows to show.
  const int jahr = Wert(QStringLiteral("SELECT max(Buchungsperiode) / 100 FROM Fibu"));
  ASSERT_GT(jahr, 0) << "the demo has journal lines";
  // No month, quarter or half-year is given, so this covers the whole year. Both tables must exist
  // before the statements are prepared, because PostgreSQL resolves table and column names at
  // PREPARE.
  CreateAbrechnungenBuHTempTable(Session(), {.FirmaID = -1, .Jahr = jahr, .Modus = 2});
  CreateAbrechnungenBuHTempTable(Session(), {.Tabelle = QStringLiteral("#OffenePostenBuH"),
                                             .FirmaID = -1,
                                             .Monat = 12,
                                             .Jahr = jahr,
                                             .Modus = 1,
                                             .Rechenmodus = 4,
                                             .MitZahlungen = true});
  QSqlQuery definitionen = noxGlobals->Run(
      QStringLiteral("SELECT RADOFolderID, RADOQueryName, SQLNoContext, convert_from(Report, 'UTF8') FROM RADOQuery "
                     "WHERE RADOFolderID IN (800003, 800008, 800012, 800024) ORDER BY RADOFolderID"));
  struct TDefinition
  {
    int Ordner;
    QString Name, SQL;
    QByteArray Report;
  };
  QList<TDefinition> liste;
  while (definitionen.next())
    liste.append({definitionen.value(0).toInt(), definitionen.value(1).toString(), definitionen.value(2).toString(),
                  definitionen.value(3).toString().toUtf8()});
  QList<int> ordner;
  QByteArray monatsauswertung;
  for (const TDefinition& d : liste) {
    SCOPED_TRACE(d.Name.toStdString());
    ordner << d.Ordner;
    // PREPARE parses the statement and resolves its tables and columns without running it, so a
    // column the builder no longer makes fails here. The name is released again at once, because a
    // second PREPARE under a name in use is an error.
    EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("PREPARE rado_probe AS ") + d.SQL));
    EXPECT_NO_THROW(ExecSQLCommand(QStringLiteral("DEALLOCATE rado_probe")));
    if (d.Ordner == 800024)
      monatsauswertung = d.Report;
  }
  // Also fails when a folder holds two definitions, as its number would then appear twice.
  EXPECT_EQ(ordner, (QList<int>{800003, 800008, 800012, 800024}));
  ASSERT_FALSE(monatsauswertung.isEmpty());

  TReportTable zeilen;
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID, Besucher, Kasse::text, FilmmieteNetto::text, "
                                                   "Rechnungsbetrag::text, Zahlung::text, Restbetrag::text FROM "
                                                   "tmp_AbrechnungenBuH ORDER BY EinsatzID"));
  zeilen.SetFields({QStringLiteral("EinsatzID"), QStringLiteral("Besucher"), QStringLiteral("Kasse"),
                    QStringLiteral("FilmmieteNetto"), QStringLiteral("Rechnungsbetrag"), QStringLiteral("Zahlung"),
                    QStringLiteral("Restbetrag")});
  while (query.next()) {
    QVariantList werte;
    // The seven columns of the SELECT: the first two are whole numbers and go in unchanged, the
    // amounts arrive as text and are turned into doubles.
    for (int i = 0; i < 7; ++i)
      werte << (i < 2 ? query.value(i) : QVariant(query.value(i).toString().toDouble()));
    zeilen.AppendRow(werte);
  }
  const int einsaetze = Wert(QStringLiteral("SELECT count(*) FROM tmp_AbrechnungenBuH"));
  ASSERT_GT(einsaetze, 0);
  TReport report = TReport::FromXml(monatsauswertung);
  // The report gets a pointer to zeilen, so the table has to live until the export is done.
  report.AddDataset(QStringLiteral("Query"), &zeilen);
  report.SetVariable(QStringLiteral("ReportTitel"), QStringLiteral("Monatsauswertung"));
  report.SetVariable(QStringLiteral("ReportBeschreibung"), QStringLiteral("Jahr %1").arg(jahr));
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString pdf = dir.filePath(QStringLiteral("Monatsauswertung.pdf"));
  report.ExportPdf(pdf);
  // simplified() folds line breaks and runs of spaces into single spaces, so the search does not
  // depend on the layout. The total printed must equal the number of rows in the table.
  const QString text = PdfText(pdf).simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("Gesamt: %1 Einsätze").arg(einsaetze))) << text.toStdString();
  KeepScreenshot(PdfPageImage(pdf, 1, 60), QStringLiteral("monatsauswertung-demo.png"));
}

// Engagements with a cinema's deduction, interest on arrears and payments, booked by the program's
// own routines and journalled by the database: every bookkeeping figure that combines the items
// with film rent and payments reads the journal's sign as the engagement does.
class TAbrechnungenBuHVorzeichenTest : public TAbrechnungenBuHDruckFixture
{
protected:
  void SetUp() override
  {
    TAbrechnungenBuHDruckFixture::SetUp();
    // settled in January: film rent 1,000.00 and side costs 50.00 at 19 % (1,249.50 gross), the
    // cinema's RZ of 119.00 gross; in February a receipt with 2.50 interest pays in full or in part
    for (int* e : {&Bezahlt, &Teilweise}) {
      *e = NeuerEinsatz(FilmA, QDate(Y, 2, 15));
      Abrechnen(*e, QDate(Y, 1, 20), "1000.00", "50.00");
      Abzug(*e, "119.00");
    }
    // 1,249.50 less 119.00 plus 2.50 interest is 1,133.00, so this receipt clears the engagement.
    // The other pays 500.00 and leaves 633.00.
    Zahlen(Bezahlt, QDate(Y, 2, 10), "1133.00", "2.50");
    Zahlen(Teilweise, QDate(Y, 2, 10), "500.00", "2.50");
  }

  // The engagement's own invoice and remainder.
  static QString Einsatz(int einsatzID, const char* spalte)
  {
    return ExecSQLString(QStringLiteral("SELECT ") + QLatin1String(spalte)
                             + QStringLiteral("::text FROM qryEinsatz WHERE EinsatzID = ?"),
                         {einsatzID});
  }
  // Reads a built table in the same form as Einsatz() reads the engagement, so the two results can
  // be compared as strings.
  static QString TabellenWert(const QString& tabelle, int einsatzID, const char* spalte)
  {
    return ExecSQLString(QStringLiteral("SELECT ") + QLatin1String(spalte) + QStringLiteral("::text FROM ") + tabelle
                             + QStringLiteral(" WHERE EinsatzID = ?"),
                         {einsatzID});
  }

  int Bezahlt = 0;
  int Teilweise = 0;
};

// Film rent and side costs give the same gross either way, 1,050.00 * 1.19 = 1,249.50, so no cent
// difference arises and all four gross modes have to agree with the engagement. The expected
// invoice and remainder are read from qryEinsatz, after a check that they have the values worked
// out by hand.
TEST_F(TAbrechnungenBuHVorzeichenTest, TheTablesShowTheEngagementsInvoiceAndRemainderInEveryGrossMode)
{
  // what the engagements compute: 1,249.50 - (119.00 RZ - 2.50 interest); the journal holds the
  // deduction positive and the interest negative, as the items are stored
  for (const int e : {Bezahlt, Teilweise})
    ASSERT_EQ(Einsatz(e, "Rechnungsbetrag"), QStringLiteral("1133.00")) << e;
  ASSERT_EQ(Einsatz(Bezahlt, "Restbetrag"), QStringLiteral("0.00"));
  ASSERT_EQ(Einsatz(Teilweise, "Restbetrag"), QStringLiteral("633.00"));
  // Item type 3 is the interest and 5 the RZ. Ordering by type gives the joined text a fixed
  // order. This pins down the signs that the figures below build on.
  ASSERT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(BelegartID || ':' || BruttoBetrag, ' ' ORDER BY "
                                         "BelegartID) FROM Fibu WHERE EinsatzID = ? AND GruppeID = 3"),
                          {Bezahlt}),
            QStringLiteral("3:-2.50 5:119.00"));

  for (int rechenmodus = 1; rechenmodus <= 4; ++rechenmodus) {
    SCOPED_TRACE(rechenmodus);
    CreateAbrechnungenBuHTempTable(
        Session(),
        {.FirmaID = -1, .Monat = 3, .Jahr = Y, .Modus = 1, .Rechenmodus = rechenmodus, .MitZahlungen = true});
    for (const int e : {Bezahlt, Teilweise}) {
      SCOPED_TRACE(e);
      const QString t = QStringLiteral("tmp_AbrechnungenBuH");
      EXPECT_EQ(TabellenWert(t, e, "Rechnungsbetrag"), Einsatz(e, "Rechnungsbetrag"));
      EXPECT_EQ(TabellenWert(t, e, "RechnungsbetragNorm"), Einsatz(e, "Rechnungsbetrag"));
      EXPECT_EQ(TabellenWert(t, e, "Restbetrag"), Einsatz(e, "Restbetrag"));
      EXPECT_EQ(TabellenWert(t, e, "RestbetragNorm"), Einsatz(e, "Restbetrag"));
      // VerleihNetto is film rent less RZ, 1,000.00 - 100.00, without the side costs.
      // VerrechnungBrutto is 119.00 - 2.50 = 116.50. Both items have columns of their own, so
      // nothing remains for the other deductions.
      const std::pair<const char*, const char*> werte[] = {
          {"RZNetto", "100.00"},
          {"RZBrutto", "119.00"},
          // the deduction reduces what the distributor earns
          {"VerleihNetto", "900.00"},
          // interest as the journal holds it: owed, negative
          {"Verzugszins", "-2.50"},
          {"VerrechnungBrutto", "116.50"},
          {"SonstigeVerrechnungNetto", "0.00"},
          {"SonstigeVerrechnungBrutto", "0.00"},
          // 190.00 + 9.50 less the deduction's 19.00
          {"MwSt19", "180.50"},
      };
      for (const auto& [spalte, wert] : werte)
        EXPECT_EQ(TabellenWert(t, e, spalte), QLatin1String(wert)) << spalte;
    }
  }

  // February against the end of January, when the settlement stood without the interest
  CreateAbrechnungenBuHTempTable(Session(), {.FirmaID = -1, .Monat = 2, .Jahr = Y, .Modus = 2, .MitZahlungen = true});
  const QString t = QStringLiteral("tmp_AbrechnungenBuH");
  for (const int e : {Bezahlt, Teilweise}) {
    SCOPED_TRACE(e);
    // 1,249.50 - 119.00 = 1,130.50 at the end of January. Nothing was paid by then, so the
    // remainder is the same.
    EXPECT_EQ(TabellenWert(t, e, "RechnungsbetragBisher"), QStringLiteral("1130.50"));
    EXPECT_EQ(TabellenWert(t, e, "RestbetragBisher"), QStringLiteral("1130.50"));
    EXPECT_EQ(TabellenWert(t, e, "Rechnungsbetrag"), Einsatz(e, "Rechnungsbetrag"));
    EXPECT_EQ(TabellenWert(t, e, "Restbetrag"), Einsatz(e, "Restbetrag"));
    // The interest booked in February, 1,133.00 - 1,130.50. Diff is off, so Rechnungsbetrag itself
    // still shows the full amount.
    EXPECT_EQ(TabellenWert(t, e, "RechnungsbetragDiff"), QStringLiteral("2.50"));
  }
}

// The dialog builds its table and passes on a condition; the test runs that condition itself and
// looks at what remains. A remainder of exactly 0.00 has to drop out, and a part payment has to
// stay.
TEST_F(TAbrechnungenBuHVorzeichenTest, APaidEngagementIsNoOpenItemForBookkeeping)
{
  TOffenePostenBuHForm dialog;
  dialog.show();
  QCoreApplication::processEvents();
  Ui::OffenePostenBuHForm& ui = dialog.Controls();
  ui.JahrComboBox->addItem(QString::number(Y), Y);
  ui.JahrComboBox->setCurrentIndex(ui.JahrComboBox->count() - 1);
  ui.MonatComboBox->setCurrentIndex(2);
  ui.VerleihFilmFrame->SetFirmaID(0);
  ui.RadioGroup->SetItemIndex(0);
  for (const int brutto : {0, 3}) {
    SCOPED_TRACE(brutto);
    // Emptied each time, so that the size check counts only this round's print.
    Auftraege.clear();
    ui.BruttoRadioGroup->SetItemIndex(brutto);
    ASSERT_TRUE(dialog.DruckenClick()) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(Auftraege.size(), 1u);
    // what the template's statement lists under the dialog's condition
    QList<int> gelistet;
    // pg_temp names the session's own temporary table, so a permanent table of the same name
    // cannot be read by mistake.
    QSqlQuery liste =
        noxGlobals->Run(QStringLiteral("SELECT EinsatzID FROM pg_temp.tmp_OffenePostenBuH ") + Auftraege[0].SQLWhere);
    while (liste.next())
      gelistet << liste.value(0).toInt();
    EXPECT_FALSE(gelistet.contains(Bezahlt));
    ASSERT_TRUE(gelistet.contains(Teilweise));
    const QString t = QStringLiteral("tmp_OffenePostenBuH");
    EXPECT_EQ(TabellenWert(t, Teilweise, "Rechnungsbetrag"), QStringLiteral("1133.00"));
    EXPECT_EQ(TabellenWert(t, Teilweise, "Zahlung"), QStringLiteral("500.00"));
    EXPECT_EQ(TabellenWert(t, Teilweise, "Restbetrag"), QStringLiteral("633.00"));
    // due on 15 February: 44 days at the end of March
    EXPECT_EQ(TabellenWert(t, Teilweise, "OP30"), QStringLiteral("633.00"));
  }
}

TEST_F(TAbrechnungenBuHVorzeichenTest, TheExportCarriesTheEngagementsInvoiceAndItsVatSplit)
{
  // the demo's print queue holds unprinted invoices, which stop an export
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE Datum IS NULL AND Art IN (8,9,11)"));
  TFibuExportBuHForm form;
  form.FormShow();
  Ui::FibuExportBuHForm& ui = form.Controls();
  // the test year's engagements by invoice number: they were settled without one
  ui.RechnungsnummerRadioButton->setChecked(true);
  // From 0 to 0 picks the engagements that have no invoice number.
  ui.VonEdit->setText(QStringLiteral("0"));
  ui.BisEdit->setText(QStringLiteral("0"));
  ui.JahrEdit->setText(QString::number(Y));
  ui.MarkierenCheckBox->setChecked(false);
  int laeufe = 0;
  // Takes the place of the template run: it counts the calls and reports success, so the export
  // can go through without a template.
  form.VorlageAusfuehren = [&laeufe](int, const QString&, const QString&) {
    ++laeufe;
    return true;
  };
  form.DruckenClick();
  ASSERT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(u'\n').toStdString();
  ASSERT_EQ(laeufe, 1) << Recorder->Messages.join(u'\n').toStdString();
  const QString t = QStringLiteral("tmp_FibuExportBuH");
  // the settlement (no invoice document was made) is one row, the interest charged after it another
  const auto wert = [](int einsatzID, bool zins, const char* spalte) -> QString {
    // zins chooses the row: VerrechnungID is 0 for the settlement and not 0 for the interest.
    // Comparing that test with a bound boolean lets one statement serve both.
    return ExecSQLString(QStringLiteral("SELECT ") + QLatin1String(spalte)
                             + QStringLiteral("::text FROM tmp_FibuExportBuH WHERE EinsatzID = ? AND (VerrechnungID "
                                              "<> 0) = ?"),
                         {einsatzID, zins});
  };
  for (const int e : {Bezahlt, Teilweise}) {
    SCOPED_TRACE(e);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT sum(RechnungsbetragBrutto)::text FROM ") + t
                                + QStringLiteral(" WHERE EinsatzID = ?"),
                            {e}),
              Einsatz(e, "Rechnungsbetrag"));
    // Net is 1,000.00 + 50.00 - 100.00 = 950.00, 19 % of it is 180.50, and the gross is 1,130.50.
    // For the interest the sign turns: stored as -2.50, it counts as 2.50 in the tax-free and
    // invoice columns.
    const struct
    {
      bool Zins;
      const char* Spalte;
      const char* Wert;
    } werte[] = {
        {false, "FilmmieteNetto", "1000.00"},
        {false, "NebenkostenNetto", "50.00"},
        // the RZ as stored
        {false, "VerrechnungNetto", "100.00"},
        {false, "VerrechnungBrutto", "119.00"},
        {false, "RechnungsbetragNetto", "950.00"},
        // film rent and side costs less the deduction, at 19 %
        {false, "MwSt19Netto", "950.00"},
        {false, "MwSt19", "180.50"},
        {false, "MwSt19Brutto", "1130.50"},
        {false, "MwSt7Netto", "0.00"},
        {false, "Steuerfrei", "0.00"},
        {false, "RechnungsbetragBrutto", "1130.50"},
        // the interest as stored, without VAT: it raises the claim
        {true, "VerrechnungNetto", "-2.50"},
        {true, "Steuerfrei", "2.50"},
        {true, "RechnungsbetragBrutto", "2.50"},
    };
    for (const auto& w : werte)
      EXPECT_EQ(wert(e, w.Zins, w.Spalte), QLatin1String(w.Wert)) << w.Spalte << (w.Zins ? " Zins" : "");
  }
}

} // namespace
