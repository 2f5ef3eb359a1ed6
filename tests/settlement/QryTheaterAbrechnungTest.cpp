/*
 * Checks what qryTheaterAbrechnung derives from stored statements: display texts, play week,
 * amounts and the mark for an engagement that is already taken. Each test inserts rows into
 * Abrechnung, keeps the AbrechnungID that RETURNING hands back, and reads the derived row through
 * Zeile. Film, screen and engagement come from the data already in the database, so expected names
 * are looked up instead of written down. The tests therefore need at least one film, one
 * engagement and one screen with a complete address.
 */
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxBetrag.h"
#include "support/TestDatabase.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

class QryTheaterAbrechnungTest : public TDatabaseTest
{
protected:
  // Fetches the derived row of one statement as a record that outlives the query. A missing row is
  // reported with EXPECT, as ASSERT cannot be used in a function that returns a value; the test
  // then goes on with a record without values.
  QSqlRecord Zeile(int abrechnungID)
  {
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("SELECT * FROM qryTheaterAbrechnung WHERE AbrechnungID = ?"), {abrechnungID});
    EXPECT_TRUE(query.next()) << abrechnungID;
    return query.record();
  }

  // A screen of the installation with its cinema and town, whatever the master data holds.
  struct THaus
  {
    // The order of these fields is fixed by EinHaus, which fills them by position: four numbers,
    // then three texts.
    int HausID = 0, TheaterID = 0, OrtID = 0, VerleihlandID = 0;
    QString Haus, Theater, Ort;
  };
  // Inner joins pass over a screen whose cinema, address, town or district is missing, so each
  // name needed for the display text exists. Sorting by HausID before LIMIT 1 makes the choice
  // repeatable.
  THaus EinHaus()
  {
    QSqlQuery q = noxGlobals->Run(
        QStringLiteral("SELECT h.HausID, t.TheaterID, o.OrtID, b.VerleihlandID, h.Haus, t.Theater, o.Ort FROM Haus h "
                       "JOIN Theater t ON t.TheaterID = h.TheaterID JOIN Adresse a ON a.AdresseID = t.AdresseID "
                       "JOIN Ort o ON o.OrtID = a.OrtID JOIN Bezirk b ON b.BezirkID = o.BezirkID "
                       "WHERE h.HausID > 0 AND b.VerleihlandID = 1 ORDER BY h.HausID LIMIT 1"));
    EXPECT_TRUE(q.next());
    // Positions 0 to 6 follow the SELECT list; a column added or moved there has to be moved here
    // and in THaus as well.
    return {q.value(0).toInt(),    q.value(1).toInt(),    q.value(2).toInt(),   q.value(3).toInt(),
            q.value(4).toString(), q.value(5).toString(), q.value(6).toString()};
  }
};

} // namespace

TEST_F(QryTheaterAbrechnungTest, AStatementWithItsFileFilmAndScreen)
{
  const THaus haus = EinHaus();
  // The smallest positive number picks an existing film without tying the test to a certain one;
  // its title is then read for the comparison.
  const int filmID = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0"));
  const QString titel = ExecSQLString(QStringLiteral("SELECT Titel FROM Film WHERE FilmID = ?"), {filmID});
  // The file row supplies the sender and the import time of the statement. Its two timestamps
  // differ, so showing the file's own time in place of the import time would be noticed.
  const int datei = ExecSQLInt(
      QStringLiteral("INSERT INTO eTransferDatei (Importquelle, ImportZeitstempel, SENDER, DateiZeitstempel) "
                     "VALUES ('woche47.xml', '2026-11-27 10:00', 'KINOKASSE', '2026-11-26 23:00') "
                     "RETURNING eTransferDateiID"));
  // a Saturday start: the play week is the Thursday before
  const int id = ExecSQLInt(
      QStringLiteral("INSERT INTO Abrechnung (eTransferDateiID, EinsatzID, FilmID, TheaterID, HausID, FNO, TB, "
                     "TerminVon, TerminBis, LMSatz, MwStSatz, RZ2P, FFASatz, SPIO, Reklame, Trailer, Fracht, "
                     "Filmmiete, MwSt, Rechnungsbetrag) "
                     "VALUES (?, 0, ?, ?, ?, '123401', '6201-1/26', '2026-11-21', '2026-11-27', 0.475, 0.07, 0.19, "
                     "0.03, 5.10, 20.00, 3.00, 12.55, 1000.01, 72.73, 1111.11) RETURNING AbrechnungID"),
      {datei, filmID, haus.TheaterID, haus.HausID});
  // QSqlRecord::value answers an unknown name with an invalid variant, which toInt turns into 0. A
  // missing column could thus pass for a real zero, so the names are first checked with indexOf,
  // which gives -1 for an unknown one.
  const QSqlRecord z = Zeile(id);

  // every column the windows read is there
  for (const char* feld : {"AbrechnungID",
                           "EinsatzID",
                           "PotentielleEinsatzID",
                           "eTransferDateiID",
                           "xmlindex",
                           "rawxml",
                           "IstStapelMaster",
                           "StapelmasterID",
                           "BereitsZugewiesen",
                           "TB",
                           "TBNr",
                           "TBWoche",
                           "TBJahr",
                           "Titel",
                           "TitelAnzeige",
                           "TheaterAnzeige",
                           "TerminAnzeige",
                           "TerminAnzeigeKurz",
                           "Spielwoche",
                           "FilmID",
                           "FilmNr",
                           "EDINr",
                           "OrtID",
                           "TheaterID",
                           "HausID",
                           "HausFFANr",
                           "BetreiberNr",
                           "BetreiberStNr",
                           "VerleihStNr",
                           "UStNr",
                           "Sender",
                           "TerminVon",
                           "TerminBis",
                           "LMSatz",
                           "SPIO",
                           "Reklame",
                           "Trailer",
                           "Fracht",
                           "FFASatz",
                           "MwStSatz",
                           "Garantie",
                           "Besucher",
                           "Kasse",
                           "Freikarten",
                           "FFA",
                           "TheaterNetto",
                           "Filmmiete",
                           "RZ",
                           "RZ2",
                           "RZ2P",
                           "IKZ",
                           "MwSt",
                           "Rechnungsbetrag",
                           "Rechnungsnummer",
                           "ImportNotiz",
                           "MwStEnthalten",
                           "Netto",
                           "Brutto",
                           "Nebenkosten",
                           "Aktiv",
                           "ImportZeitstempel"})
    EXPECT_GE(z.indexOf(QLatin1String(feld)), 0) << feld;

  EXPECT_EQ(z.value(QStringLiteral("Titel")).toString(), titel);
  EXPECT_EQ(z.value(QStringLiteral("TitelAnzeige")).toString(), titel);
  // Built as town, cinema and screen in the form "town - cinema / screen".
  EXPECT_EQ(z.value(QStringLiteral("TheaterAnzeige")).toString(),
            haus.Ort + QStringLiteral(" - ") + haus.Theater + QStringLiteral(" / ") + haus.Haus);
  EXPECT_EQ(z.value(QStringLiteral("OrtID")).toInt(), haus.OrtID);
  EXPECT_EQ(z.value(QStringLiteral("TerminAnzeige")).toString(), QStringLiteral("21.11.2026 - 27.11.2026"));
  // The short form leaves out the first year and cuts the second to two digits.
  EXPECT_EQ(z.value(QStringLiteral("TerminAnzeigeKurz")).toString(), QStringLiteral("21.11. - 27.11.26"));
  // With EinsatzID 0 the week comes from TerminVon: Saturday 21 November goes back two days to
  // Thursday the 19th.
  EXPECT_EQ(z.value(QStringLiteral("Spielwoche")).toDate(), QDate(2026, 11, 19));
  EXPECT_EQ(z.value(QStringLiteral("Sender")).toString(), QStringLiteral("KINOKASSE"));
  EXPECT_EQ(z.value(QStringLiteral("ImportZeitstempel")).toDateTime(), QDateTime(QDate(2026, 11, 27), QTime(10, 0)));
  // rates stay fractions; side costs without the trailer; Zw.Smme and gross from the statement's VAT
  EXPECT_EQ(TnoxSatz::FromVariant(z.value(QStringLiteral("LMSatz"))).Millionths(), 475000);
  EXPECT_EQ(TnoxSatz::FromVariant(z.value(QStringLiteral("MwStSatz"))).Millionths(), 70000);
  EXPECT_EQ(TnoxSatz::FromVariant(z.value(QStringLiteral("RZ2P"))).Millionths(), 190000);
  // SPIO 5.10 + Reklame 20.00 + Fracht 12.55 = 37.65; counting the Trailer's 3.00 would give
  // 40.65.
  EXPECT_EQ(TnoxBetrag::FromVariant(z.value(QStringLiteral("Nebenkosten"))).Cents(), 3765);
  // Filmmiete 1000.01 plus the side costs of 37.65 gives 1037.66.
  EXPECT_EQ(TnoxBetrag::FromVariant(z.value(QStringLiteral("Netto"))).Cents(), 103766);
  // 1037.66 plus the stored MwSt of 72.73 gives 1110.39. Working the tax out from the 7 percent
  // rate would give 72.64 and thus 1110.30, and the stored Rechnungsbetrag of 1111.11 is different
  // again, so the three sources cannot be confused.
  EXPECT_EQ(TnoxBetrag::FromVariant(z.value(QStringLiteral("Brutto"))).Cents(), 111039);
  EXPECT_EQ(z.value(QStringLiteral("BereitsZugewiesen")).toInt(), 0);
}

TEST_F(QryTheaterAbrechnungTest, WithoutFilmOrCinemaTheStatementNamesItsOwnNumbers)
{
  // Neither FilmID nor HausID is given, just the numbers the statement brings along. Filmmiete is
  // set to NULL explicitly, which keeps a column default from filling it.
  const int id =
      ExecSQLInt(QStringLiteral("INSERT INTO Abrechnung (FilmNr, FNO, TerminVon, TerminBis, Filmmiete) "
                                "VALUES (4711, '987601', '2026-11-19', '2026-11-25', NULL) RETURNING AbrechnungID"));
  const QSqlRecord z = Zeile(id);
  // Titel stays null while TitelAnzeige falls back to the film number, so a reader can still tell
  // that no film was found.
  EXPECT_TRUE(z.isNull(QStringLiteral("Titel")));
  EXPECT_EQ(z.value(QStringLiteral("TitelAnzeige")).toString(), QStringLiteral("Film-Nr. 4711"));
  EXPECT_EQ(z.value(QStringLiteral("TheaterAnzeige")).toString(), QStringLiteral("FFA-Nr. 987601"));
  // The start is itself a Thursday, so the play week is that same day and not the week before.
  EXPECT_EQ(z.value(QStringLiteral("Spielwoche")).toDate(), QDate(2026, 11, 19));
  // A statement without any amounts comes out as 0 cents.
  EXPECT_EQ(TnoxBetrag::FromVariant(z.value(QStringLiteral("Netto"))).Cents(), 0);
}

TEST_F(QryTheaterAbrechnungTest, AStatementProposedForAnEngagementThatAnotherCarriesIsMarked)
{
  const int einsatz = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM Einsatz WHERE EinsatzID > 0"));
  // The engagement's own play week is read up front for the last check, because it depends on the
  // data in the database.
  const QDate sw = ExecSQLDateTime(QStringLiteral("SELECT SW FROM Einsatz WHERE EinsatzID = ?"), {einsatz}).date();
  // Clears all statements first, since one left over for the same engagement would change which
  // rows count as already taken.
  ExecSQLCommand(QStringLiteral("DELETE FROM Abrechnung"));
  // Inserts a statement with the engagement it is assigned to and the one proposed for it; 0 as
  // the first argument means not assigned.
  const auto neu = [](int zugewiesen, int vorgeschlagen) {
    return ExecSQLInt(QStringLiteral("INSERT INTO Abrechnung (EinsatzID, PotentielleEinsatzID, TerminVon, TerminBis) "
                                     "VALUES (?, ?, '2020-01-02', '2020-01-08') RETURNING AbrechnungID"),
                      {zugewiesen, vorgeschlagen});
  };
  const int zugewiesen = neu(einsatz, einsatz);
  const int vorgeschlagen = neu(0, einsatz);
  // The offset leads to an engagement number that none of the three statements is assigned to, so
  // this proposal is still free.
  const int andere = neu(0, einsatz + 100000);
  // The carrier also names the engagement as its proposal, yet is not marked: its own assignment
  // does not count against it. All three rows are inserted before the first read, as the mark
  // depends on the other statements.
  EXPECT_EQ(Zeile(zugewiesen).value(QStringLiteral("BereitsZugewiesen")).toInt(), 0);
  EXPECT_EQ(Zeile(vorgeschlagen).value(QStringLiteral("BereitsZugewiesen")).toInt(), 1);
  EXPECT_EQ(Zeile(andere).value(QStringLiteral("BereitsZugewiesen")).toInt(), 0);
  // an assigned statement has the play week of its engagement
  EXPECT_EQ(Zeile(zugewiesen).value(QStringLiteral("Spielwoche")).toDate(), sw);
}
