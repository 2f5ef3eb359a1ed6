// The engagement view: every column the lists, dialogs and filters read, the engagement window's
// list columns in the order its base SELECT names them, the normalised booking number, and the
// play week as the indexed stored key.

#include "EinsatzRecordTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "shell/TBNumberUnit.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace {

// The engagement window's list, in its order.
const char* const listenSpalten[] = {"EinsatzID",
                                     "TBNr",
                                     "TBWoche",
                                     "TBJahr",
                                     "TBAnzeige",
                                     "OrtAnzeige",
                                     "TerminAnzeige",
                                     "TBStatus",
                                     "LMSatz",
                                     "LMGarantie",
                                     "LMMwStSatz",
                                     "Reklame",
                                     "SPIO",
                                     "Fracht",
                                     "TerminVon",
                                     "TerminBis",
                                     "AbrechnungsTermin",
                                     "ZahlungsTermin",
                                     "Festpreis",
                                     "Storniert",
                                     "Lizenzabgerechnet",
                                     "Besucher",
                                     "Kasse",
                                     "Filmmiete",
                                     "FFA",
                                     "MwStEnthalten",
                                     "TheaterNetto",
                                     "BuchungsDatum",
                                     "Nebenkosten",
                                     "SummeNetto",
                                     "MwSt",
                                     "SummeBrutto",
                                     "Verrechnung",
                                     "Rechnungsbetrag",
                                     "Zahlung",
                                     "Restbetrag",
                                     "Abgerechnet",
                                     "BetreiberID",
                                     "OrtID",
                                     "Titel",
                                     "FilmID",
                                     "Ort",
                                     "Einwohner",
                                     "TheaterID",
                                     "Theater",
                                     "HausID",
                                     "Haus",
                                     "Bezirk",
                                     "Bezirkkurzname",
                                     "FilmNr",
                                     "LMMwStID",
                                     "Notiz",
                                     "VorstellungenTag",
                                     "TBStatusNeu",
                                     "Betreiber",
                                     "KonzernID",
                                     "Konzern",
                                     "Laenge2",
                                     "AbrechnungfehlerID",
                                     "AbrechnungFehler",
                                     "OPStatus",
                                     "Erstellung",
                                     "Stornodatum",
                                     "FassungID",
                                     "FassungText",
                                     "Kurztitel",
                                     "FoerderkopieID",
                                     "Foerderkopie",
                                     "Bearbeitungsdatum",
                                     "Belegdatum",
                                     "Versandnotiz",
                                     "Mindestspielzeit",
                                     "Mahnstufe",
                                     "HatReklame",
                                     "AnzahlTrailer",
                                     "VgnSt",
                                     "AKM",
                                     "Investschilling",
                                     "VerleihlandID",
                                     "Verleihland",
                                     "zweifelhaft",
                                     "DispoKontaktID",
                                     "TheaterKontaktID",
                                     "BetreiberKontaktID",
                                     "BezirkID",
                                     "Spielwoche",
                                     "Schaetzrechnung",
                                     "VerleihID",
                                     "FilmmieteVerrechnung",
                                     "FilmmieteRechnungsbetrag",
                                     "Verzugzins",
                                     "Theaterabgaben",
                                     "AbrechnungNotiz",
                                     "Ruecknotiz",
                                     "InfoText",
                                     "Archiv",
                                     "Rechnungsnummer",
                                     "ReTBAnzeige",
                                     "ReAnzeige",
                                     "TheaterZuschlag",
                                     "TheaterNr",
                                     "FassungTypID",
                                     "VKurzname",
                                     "Lizenzdatum",
                                     "Fibuexportiert",
                                     "eDeliveryOverride",
                                     "LizBearbeiten",
                                     "EinsatzSerieID",
                                     "ReStatus",
                                     "TerminAnzeigeKurz",
                                     "Skontoberechnet",
                                     "Versandnotiz1",
                                     "Notiz1",
                                     "ZEBankID",
                                     "Abgeschlossen",
                                     "DCPOrderID"};

// What the record, the edit dialog, the filters, the shared routines and the info panels read
// besides the list.
const char* const weitereSpalten[] = {"TBAnzeigeKurz",
                                      "TerminanzeigeLang",
                                      "Kurztitel",
                                      "AbspielringNr",
                                      "Seriennotiz",
                                      "FirmaID",
                                      "VorstellungsartID",
                                      "TBEmpfaenger",
                                      "VorfuehrungGesperrt",
                                      "VPFBookingSchemeID",
                                      "InVersandlisteAnzeigen",
                                      "Prolongiert",
                                      "LizBearbeitenFlag",
                                      "InVersandliste",
                                      "InRuecklaufliste",
                                      "ReklameGemeldet",
                                      "AnzahlTrailerGemeldet",
                                      "VPFDatum",
                                      "FibuExportID",
                                      "LastschriftDruckDatum",
                                      "Kopienummer",
                                      "Bezahltdatum",
                                      "BearbeiterID",
                                      "BasisFassungID",
                                      "SprachFassungID",
                                      "Dimension",
                                      "KDMLagerID",
                                      "FörderkopieID",
                                      "KonzernKontaktID",
                                      "BuHKontaktID",
                                      "MarketingKontaktID",
                                      "Spio",
                                      "Abrechnungstermin",
                                      "Zahlungstermin",
                                      "AbrechnungFehlerID"};

// The tests read the view qryEinsatz and its functions with plain SQL and compare them with
// literal values, with the C++ formatter or with the query plan. Engagements come from the
// inherited helpers, and further fields are then set directly in the tables from which the view
// takes them.
class TQryEinsatzTest : public TEinsatzRecordTest
{
protected:
  static QStringList ViewColumns()
  {
    QStringList columns;
    // PostgreSQL folds unquoted names to lower case, so the view is looked up as 'qryeinsatz' and
    // callers must lower their own names before comparing. The ordinal position gives the columns
    // in the order of the view's SELECT.
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT column_name FROM information_schema.columns "
                                                     "WHERE table_name = 'qryeinsatz' ORDER BY ordinal_position"));
    while (query.next())
      columns << query.value(0).toString();
    return columns;
  }
};

TEST_F(TQryEinsatzTest, ListColumnsComeFirstInTheirOrderAndEveryNamedColumnExists)
{
  const QStringList columns = ViewColumns();
  // This has to stop the test, since the loop below indexes the columns by list position and would
  // run past the end of a shorter view.
  ASSERT_GE(columns.size(), int(std::size(listenSpalten)));
  // The position counts as well as the name: a column inserted into the middle of the view shifts
  // all later ones and fails from there on. New columns therefore belong after the listed ones.
  for (int i = 0; i < int(std::size(listenSpalten)); ++i)
    EXPECT_EQ(columns[i], QString::fromUtf8(listenSpalten[i]).toLower()) << "list position " << i;
  // These may stand anywhere in the view. Some entries repeat a listed column or differ from it
  // only in upper and lower case, such as Spio and SPIO; lowered, they mean the same column.
  for (const char* name : weitereSpalten)
    EXPECT_TRUE(columns.contains(QString::fromUtf8(name).toLower())) << name;
  // no name twice: a filter on a column must mean one thing
  EXPECT_EQ(QSet<QString>(columns.begin(), columns.end()).size(), columns.size());
  // the filter conditions use the umlaut spelling unquoted, as they are typed
  NewEinsatz(NewKino(1), 90001, 1, 2026, QDate(2026, 3, 5));
  // The new engagement has no such copy, and the view shows that as -1 rather than NULL, so a
  // filter can compare with it. Restricting by FilmID keeps the count to the test's own film.
  EXPECT_EQ(
      ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE FörderkopieID = -1 AND FilmID = ?"), {FilmID}), 1);
}

TEST_F(TQryEinsatzTest, ShortBookingNumberIsTheNormalisedOne)
{
  const TKino kino = NewKino(1);
  struct TCase
  {
    int Nr, Woche, Jahr;
  };
  // The cases mix booking numbers of one, two and four digits, weeks of one and two digits, and
  // years on both sides of 2000, where padding and a shortened year could go different ways in SQL
  // and in C++.
  const TCase cases[] = {{1, 1, 2071}, {1234, 12, 2005}, {77, 3, 2000}, {9, 1, 1999}};
  for (const TCase& c : cases) {
    const int id = NewEinsatz(kino, c.Nr, c.Woche, c.Jahr, QDate(c.Jahr, 3, 5));
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT TBAnzeigeKurz, TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {id});
    ASSERT_TRUE(query.next());
    // The number as a user would type it, with the full year, for example "1234-12-2005".
    const QString typed = QStringLiteral("%1-%2-%3").arg(c.Nr).arg(c.Woche).arg(c.Jahr);
    // The expected text is not written out but taken from FormatTBNumber. The view and the C++
    // function each do the formatting on their own, so changing one of them requires the same
    // change in the other.
    EXPECT_EQ(query.value(0).toString(), FormatTBNumber(typed)) << typed.toStdString();
    EXPECT_EQ(query.value(1).toString(), FormatTBNumber(typed)) << typed.toStdString();
  }
}

// fnProlongiert is a flag, not a count: the first of three weeks is "prolonged" (1), the last is not,
// and a later week that was cancelled does not count.
TEST_F(TQryEinsatzTest, ProlongedIsAFlagOverLaterLiveWeeks)
{
  const TKino kino = NewKino(1);
  // The weeks start on 1, 8 and 15 January; the fourth, on 22 January, is inserted separately
  // because its key is needed to cancel it.
  for (int woche = 1; woche <= 3; ++woche)
    NewEinsatz(kino, 4711, woche, 2026, QDate(2026, 1, 1).addDays(7 * (woche - 1)));
  const int vierte = NewEinsatz(kino, 4711, 4, 2026, QDate(2026, 1, 22));
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = CURRENT_DATE WHERE EinsatzID = ?"), {vierte});
  // Week 1 has two live weeks after it and still gives 1. Week 3 is followed only by the cancelled
  // week 4 and gives 0, as does week 4 itself. The list for mass prolongation decides differently:
  // there a cancelled next week does count as prolonged.
  const struct
  {
    int Woche, Prolongiert;
  } cases[] = {{1, 1}, {2, 1}, {3, 0}, {4, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT dbo.fnProlongiert(4711, ?, 2026)"), {c.Woche}), c.Prolongiert) << c.Woche;
}

TEST_F(TQryEinsatzTest, RowValuesOfACountryWithItsOwnPlayWeek)
{
  // This country's play week starts on a Friday, one day after the Thursday used in most other
  // tests, so the first day of the engagement and the key of its play week fall on different
  // dates.
  const TKino kino = NewKino(NewLand(1));
  const int id = NewEinsatz(kino, 90005, 1, 2025, QDate(2025, 12, 12)); // a Friday, the start of that play week
  // The document date lies in 2026 while the booking year is 2025. That makes visible which of the
  // two years the invoice number shows.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 31, Belegdatum = DATE '2026-01-05', "
                                "LizBearbeiten = 1 WHERE EinsatzID = ?"),
                 {id});
  // The checks below read the columns by position, so a column added to this SELECT belongs at its
  // end or all later indexes must move.
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT Spielwoche, TerminanzeigeLang, TerminAnzeigeKurz, ReAnzeige, "
                                     "Fibuexportiert, LizBearbeiten, Notiz1, Festpreis, Storniert, TBStatusNeu, "
                                     "Bezirkkurzname, Einwohner FROM qryEinsatz WHERE EinsatzID = ?"),
                      {id});
  ASSERT_TRUE(query.next());
  // the key of the play week is the Thursday of its Monday-to-Sunday week
  EXPECT_EQ(query.value(0).toDate(), QDate(2025, 12, 11));
  // The long form shows the engagement's own dates, Friday to Thursday, and not the Thursday key,
  // which is one day earlier.
  EXPECT_EQ(query.value(1).toString(), QStringLiteral("Fr 12.12.2025 - Do 18.12.2025"));
  // The short form gives the year once, with two digits, after the end date.
  EXPECT_EQ(query.value(2).toString(), QStringLiteral("12.12. - 18.12.25"));
  // Invoice 31 with a document date of 5 January 2026 becomes "31/26": the year comes from the
  // document date, not from the booking.
  EXPECT_EQ(query.value(3).toString(), QStringLiteral("31/26"));
  EXPECT_EQ(query.value(4).toInt(), 0);
  EXPECT_EQ(query.value(5).toInt(), 1);
  // No note was entered, and the column must then be NULL rather than an empty text.
  EXPECT_TRUE(query.value(6).isNull());
  EXPECT_EQ(query.value(7).toInt(), 0);
  EXPECT_EQ(query.value(8).toInt(), 0);
  EXPECT_EQ(query.value(9).toInt(), 1);
  // This test sets neither the district's short name nor the number of inhabitants; both reach the
  // row through the records created by the helpers.
  EXPECT_EQ(query.value(10).toString(), QStringLiteral("N"));
  EXPECT_EQ(query.value(11).toInt(), 90000);
}

TEST_F(TQryEinsatzTest, PlayWeekConditionsUseTheStoredKeysIndex)
{
  const TKino kino = NewKino(1);
  // Twenty bookings, one week apart, from 1 January to 14 May 2026. Only the second, i = 1, falls
  // into the week whose key is 8 January.
  for (int i = 0; i < 20; ++i)
    NewEinsatz(kino, 90100 + i, 1, 2026, QDate(2026, 1, 1).addDays(7 * i));
  // every table with its statistics: a cinema table the planner believes empty would be read first
  ExecSQLCommand(QStringLiteral("ANALYZE"));
  // On a table of twenty rows the planner would probably prefer to read everything. With
  // sequential scans made unattractive it takes the index wherever the condition allows, so the
  // plan shows whether the index can be used, not whether it pays off.
  ExecSQLCommand(QStringLiteral("SET enable_seqscan = off"));
  // A fixed date and a computed one. In the second the value must count as constant during the
  // query and have the type of the stored key, hence the cast to date; a volatile function would
  // rule out an index condition.
  const QString conditions[] = {
      QStringLiteral(" (Spielwoche = DATE '2026-01-08') "),
      QStringLiteral(" (Spielwoche = dbo.fnSpielwoche(localtimestamp, -1)::date + 7) "),
  };
  for (const QString& condition : conditions) {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("EXPLAIN SELECT EinsatzID, TBAnzeige FROM qryEinsatz WHERE ") + condition);
    // EXPLAIN only plans the query and returns its text one line per row. The lines are joined so
    // that the index name can be searched and the whole plan is printed on failure.
    QString plan;
    while (query.next())
      plan += query.value(0).toString() + QLatin1Char('\n');
    EXPECT_TRUE(plan.contains(QStringLiteral("ix_einsatz_sw"), Qt::CaseInsensitive)) << plan.toStdString();
  }
  // Using the index is not enough; the condition must also find the right row. Of the twenty
  // bookings exactly one has this key.
  EXPECT_EQ(
      ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE Spielwoche = DATE '2026-01-08' AND FilmID = ?"),
              {FilmID}),
      1);
}

TEST_F(TQryEinsatzTest, FilterFieldsComeFromTheSeriesVersionTheCinemaAndTheFilm)
{
  const TKino kino = NewKino(1);
  const int id = NewEinsatz(kino, 90007, 1, 2026, QDate(2026, 3, 5));
  // The basic and the language version carry the same text, so only their keys tell them apart in
  // the result. Both must exist before the version below can refer to them.
  const int basis =
      Insert(QStringLiteral("INSERT INTO BasisFassung (BasisFassung) VALUES ('Probe') RETURNING BasisFassungID"));
  const int sprache =
      Insert(QStringLiteral("INSERT INTO SprachFassung (SprachFassung) VALUES ('Probe') RETURNING SprachFassungID"));
  const int fassung = Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungText, FassungTypID, BasisFassungID, "
                                            "SprachFassungID, Dimension) VALUES ('Probe 3D', 'P3', 2, ?, ?, 3) "
                                            "RETURNING FassungID"),
                             {basis, sprache});
  // The version, the series note and the delivery flag are set on the series, not on the
  // engagement. The test inserts no series of its own, so it relies on the row for this number and
  // year being there once the engagement is created.
  ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET FassungID = ?, Notiz = 'Serie', EDeliveryOverride = 1 "
                                "WHERE TBNr = 90007 AND TBJahr = 2026"),
                 {fassung});
  const int bearbeiter =
      Insert(QStringLiteral("INSERT INTO Bearbeiter (Bearbeiter) VALUES ('Frau Probe') RETURNING BearbeiterID"));
  // The clerk and the ring number belong to the cinema, the KDM store set further down to the
  // film. The engagement itself has no value of its own for them in this test.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET BearbeiterID = ?, AbspielringNr = 4 WHERE TheaterID = ?"),
                 {bearbeiter, kino.TheaterID});
  const int lager =
      Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager) VALUES ('KDM Nord') RETURNING FilmlagerID"));
  ExecSQLCommand(QStringLiteral("UPDATE Film SET KDMLagerID = ? WHERE FilmID = ?"), {lager, FilmID});
  // The engagement's own note differs from the series note 'Serie', so a view that mixed up the
  // two would be noticed.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Notiz = 'eigen', Versandnotiz = 'Kiste' WHERE EinsatzID = ?"),
                 {id});

  // One text holds all thirteen fields in a fixed order. concat_ws leaves out NULL values together
  // with their separator, so a field that did not arrive shortens the text and the comparison
  // fails.
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT concat_ws('|', FassungID, FassungText, FassungTypID, BasisFassungID, SprachFassungID, "
                     "Dimension, Seriennotiz, eDeliveryOverride, BearbeiterID, AbspielringNr, KDMLagerID, Notiz1, "
                     "Versandnotiz1) FROM qryEinsatz WHERE EinsatzID = ?"),
      {id});
  ASSERT_TRUE(query.next());
  // The placeholders stand for the generated keys, filled in order from %1 to %5. The plain
  // numbers are values set above: type 2, dimension 3, delivery flag 1 and ring number 4.
  EXPECT_EQ(query.value(0).toString(), QStringLiteral("%1|P3|2|%2|%3|3|Serie|1|%4|4|%5|eigen|Kiste")
                                           .arg(fassung)
                                           .arg(basis)
                                           .arg(sprache)
                                           .arg(bearbeiter)
                                           .arg(lager));
}

} // namespace
