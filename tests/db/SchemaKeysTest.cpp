// What the schema promises about its rows: the seed rows, the unique rules and foreign keys with
// the constraint names the error translation reads, the history of changes and the change numbers
// of the followed master tables, and the installation check of the login.

#include "SchemaFixture.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"

#include <QtCore/QStringList>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

class TSchemaKeys : public TSchemaTest
{};

TEST_F(TSchemaKeys, SeedRowsExist)
{
  // Each entry is a complete question that the server answers with true or false. The VAT entry
  // compares id and rate as a pair, so a changed rate lowers the count just as a missing row does.
  // Verrechnungart is counted as a whole table: one more seed row there needs the 12 raised.
  const char* const facts[] = {
      // fixed VAT ids with their rates and the codes offered for new rows
      "SELECT count(*) = 6 FROM MwSt WHERE (MwStID, MwStSatz) IN ((0,0),(1,0.07),(4,0.16),(5,0.19),(6,0.20),(7,0.05))",
      "SELECT MwStKuerzel = 'FC' FROM MwSt WHERE MwStID = 5",
      // the interest kind is looked up by this exact name
      "SELECT Verrechnungart::text = 'Verzugzins' FROM Verrechnungart WHERE VerrechnungartID = 3",
      "SELECT count(*) = 12 FROM Verrechnungart",
      "SELECT count(*) = 3 FROM Verleihland WHERE VerleihlandID IN (0, 1, 2)",
      "SELECT Kuerzel = 'AT' AND EULand = 1 FROM Verleihland WHERE VerleihlandID = 2",
      "SELECT IsActiveFirma = 1 AND IsFirma = 1 FROM Verleih WHERE VerleihID = 1",
      // key-0 rows that "none" refers to
      "SELECT count(*) = 1 FROM Konzern WHERE KonzernID = 0",
      "SELECT count(*) = 1 FROM Betreiber WHERE BetreiberID = 0",
      "SELECT count(*) = 1 FROM Theater WHERE TheaterID = 0",
      "SELECT count(*) = 1 FROM Kontakt WHERE KontaktID = 0",
      "SELECT count(*) = 1 FROM Adresse WHERE AdresseID = 0",
      "SELECT count(*) = 1 FROM VPFFirma WHERE VPFFirmaID = 0",
      "SELECT count(*) = 1 FROM Filmlager WHERE FilmlagerID = 0",
      "SELECT count(*) = 1 FROM Verleihbank WHERE VerleihbankID = 0",
      "SELECT count(*) = 1 FROM Bezirk WHERE BezirkID = 0",
      "SELECT count(*) = 1 FROM Ort WHERE OrtID = 0",
      "SELECT count(*) = 1 FROM AbrechnungFehler WHERE AbrechnungFehlerID = 0",
      "SELECT count(*) = 1 FROM Zahlungseingang WHERE ZahlungseingangID = 0",
      "SELECT count(*) = 1 FROM FibuExport WHERE FibuExportID = 0",
      "SELECT count(*) = 4 FROM ZahlungseingangArt WHERE ZahlungseingangArtID BETWEEN 0 AND 3",
      "SELECT count(*) = 3 FROM FassungTyp WHERE FassungTypID BETWEEN 1 AND 3",
      "SELECT count(*) = 1 FROM Vorstellungsart WHERE VorstellungsartID = 1",
      "SELECT count(*) = 3 FROM Kategorie WHERE KategorieID IN (1001, 1002, 1003) AND KategorienGruppeID = 5",
      "SELECT count(*) = 2 FROM RADOContext WHERE RADOContextID IN (0, 100)",
      "SELECT RADOContextName::text = 'Rücklaufliste' FROM RADOContext WHERE RADOTable = 'qryRuecklaufliste'",
      "SELECT count(*) = 4 FROM RADOFolder WHERE RADOFolderID IN (800010, 800011, 801001, 801002)",
      "SELECT RADOParentFolderID = 801001 FROM RADOFolder WHERE RADOFolderID = 801002",
      "SELECT DBVersion = '6.501.0' AND ZRVersion = '6.501.1' FROM DB WHERE DBID = 1",
  };
  // The statements are read as UTF-8 because one of them compares with a name containing an
  // umlaut.
  for (const char* fact : facts)
    EXPECT_TRUE(Holds(QString::fromUtf8(fact))) << fact;
}

TEST_F(TSchemaKeys, ProgramStatementsFindTheirColumns)
{
  // statements the program sends as they stand, with the columns they name
  const char* const statements[] = {
      "UPDATE DB SET ModifyDummy = 0815",
      "UPDATE Einsatz SET Prolongiert=0 WHERE EinsatzID IN (SELECT EinsatzID FROM Einsatz WHERE TBJahr = 2026)",
      "SELECT DISTINCT Fibuexportdatum Bezeichnung FROM Einsatz WHERE Fibuexportdatum IS NOT NULL ORDER BY Fibuexportdatum DESC",
      "SELECT VerrechnungartID AS Result FROM Verrechnungart WHERE Verrechnungart = 'verzugzins'",
      "SELECT FileID, Filename FROM Files WHERE Filename LIKE 'Reports\\%' ESCAPE ''",
      "SELECT RADOQueryID, RADOQueryName FROM RADOQuery WHERE RADOFolderID = 800012 ORDER BY RADOQueryName",
      "SELECT GRIMGUID FROM RADOQuery WHERE RADOFolderID = 800010",
  };
  // What counts is that the server accepts the table and column names. The results are not looked
  // at, so an empty answer passes too.
  for (const char* sql : statements)
    EXPECT_NO_THROW(noxGlobals->Run(QString::fromUtf8(sql))) << sql;
  // The value is written through RADOGuid and read back through GRIMGUID, so the two names have to
  // lead to the same content.
  ExecSQLCommand(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOGuid)"
                                " VALUES ('Vorlage', 800010, '{6F9619FF-8B86-D011-B42D-00C04FC964FF}')"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT GRIMGUID FROM RADOQuery WHERE RADOQueryName = 'Vorlage'")),
            QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
}

TEST_F(TSchemaKeys, NewKeysStayClearOfFixedIds)
{
  // Pairs an insert that leaves its key to the database with the lowest key it may get.
  struct TCase
  {
    const char* Sql;
    // A lower bound and not an exact value, so keys already used up by other inserts do not
    // matter. For MwSt the seed rows reach id 7, hence 8; for RADOContext they reach 100, hence
    // 101.
    int Minimum;
  };
  const TCase cases[] = {
      {"INSERT INTO MwSt (MwStSatz, MwStKuerzel) VALUES (0.125, 'XC') RETURNING MwStID", 8},
      {"INSERT INTO Verrechnungart (Verrechnungart, Feldname) VALUES ('Neu', '') RETURNING VerrechnungartID", 21},
      {"INSERT INTO Verleihland (Verleihland, Kuerzel) VALUES ('Dänemark', 'DK') RETURNING VerleihlandID", 3},
      {"INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES ('Neu', 1) RETURNING KategorieID", 10000},
      {"INSERT INTO RADOFolder (RADOFolderName) VALUES ('Meine Abfragen') RETURNING RADOFolderID", 900100},
      {"INSERT INTO RADOContext (RADOContextName) VALUES ('Neu') RETURNING RADOContextID", 101},
      {"INSERT INTO ZahlungseingangArt (ZahlungseingangArt) VALUES ('Neu') RETURNING ZahlungseingangArtID", 4},
  };
  for (const auto& c : cases)
    EXPECT_GE(ExecSQL(QString::fromUtf8(c.Sql)), c.Minimum) << c.Sql;
}

TEST_F(TSchemaKeys, DuplicateRefusedWithNamedUniqueKey)
{
  // Besides the engagement itself this leaves a series row for 71/2026, which the EinsatzSerie
  // case below runs into although the test inserts none.
  const int einsatz = NewEinsatz(fFilmID, fCinema, 71, 1, QStringLiteral("2026-03-05"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Land (Land) VALUES ('Schweden')"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Reklameart (Reklameart) VALUES ('Banner')"));
  // Has no Datum, which is what makes it an open job. The case below adds a second open one with
  // Art 9 instead of 8, so the rule spans both kinds.
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art) VALUES (?, 8)"), {einsatz});
  // The duplicate case gives the same number to the seeded theater 0, so no second cinema is
  // needed.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET TheaterNr = 4711 WHERE TheaterID = ?"), {fCinema.TheaterID});
  ExecSQLCommand(QStringLiteral("INSERT INTO Abrechnung (EinsatzID) VALUES (?)"), {einsatz});
  ExecSQLCommand(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES ('Rechnung', 800010)"));

  struct TCase
  {
    QString Sql;
    const char* Constraint;
  };
  // ExpectRefused takes plain SQL without parameters, so the key is written into the statements as
  // text.
  const QString id = QString::number(einsatz);
  // Each statement repeats a value that exists before the loop starts, from the inserts above or
  // from the seed rows, such as the rate 0.19 of MwSt 5 or the active company Verleih 1. The
  // second Verleih is inserted while this array is being filled. Its insert must succeed, and just
  // the later update of its flags is meant to fail.
  const TCase cases[] = {
      // names compare without regard to case, as on the server the program was designed for
      {QStringLiteral("INSERT INTO Land (Land) VALUES ('SCHWEDEN')"), "UQ__Land__Land"},
      {QStringLiteral("INSERT INTO Reklameart (Reklameart) VALUES ('banner')"), "UQ__Reklameart__Reklameart"},
      {QStringLiteral("INSERT INTO Film (Titel, FilmNr, VerleihID) VALUES ('Doppelt', 900001, 1)"), "UQ__Film__FilmNr"},
      {QStringLiteral("INSERT INTO MwSt (MwStSatz) VALUES (0.19)"), "UQ__MwSt__MwStSatz"},
      {QStringLiteral(
           "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis)"
           " SELECT TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis"
           " FROM Einsatz WHERE EinsatzID = ")
           + id,
       "UQ__Einsatz__TBNr_TBWoche_TBJahr"},
      {QStringLiteral("INSERT INTO EinsatzSerie (TBNr, TBJahr) VALUES (71, 2026)"), "UQ__EinsatzSerie__TBNr_TBJahr"},
      // one open invoice document per engagement
      {QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art) VALUES (") + id + QStringLiteral(", 9)"),
       "UQ__TBDruck__EinsatzID"},
      {QStringLiteral("UPDATE Verleih SET IsFirma = 1, IsActiveFirma = 1 WHERE VerleihID = ")
           + QString::number(InsertKey(QStringLiteral(
               "INSERT INTO Verleih (VName, VKurzname) VALUES ('Zweite', 'Zweite') RETURNING VerleihID"))),
       "UQ__Verleih__IsActiveFirma"},
      {QStringLiteral("UPDATE Theater SET TheaterNr = 4711 WHERE TheaterID = 0"), "UQ__Theater__TheaterNr"},
      {QStringLiteral("INSERT INTO Abrechnung (EinsatzID) VALUES (") + id + QStringLiteral(")"),
       "UQ__Abrechnung__EinsatzID"},
      {QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID) VALUES ('RECHNUNG', 800010)"),
       "UQ__RADOQuery__RADOFolderID_RADOQueryName"},
  };
  // 23505 is PostgreSQL's code for a unique violation. Together with the constraint name it rules
  // out a statement that fails for some other reason.
  for (const auto& c : cases)
    ExpectRefused(c.Sql, QStringLiteral("23505"), QString::fromLatin1(c.Constraint));
}

TEST_F(TSchemaKeys, UniqueRulesLeaveRoomWhereNoneIsMeant)
{
  // printed invoice jobs and statements without engagement are not limited; 0 numbers are "none"
  const int einsatz = NewEinsatz(fFilmID, fCinema, 72, 1, QStringLiteral("2026-03-05"));
  // The Datum marks this job as printed. The next insert adds a job of Art 11 without one, and the
  // count of 2 at the end shows that both rows stand side by side on the same engagement.
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, Datum) VALUES (?, 8, localtimestamp)"),
                 {einsatz});
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art) VALUES (?, 11)"), {einsatz});
  // Two rows with key 0 in one statement: if the unique rule counted 0 as an engagement, the
  // second would collide with the first.
  ExecSQLCommand(QStringLiteral("INSERT INTO Abrechnung (EinsatzID) VALUES (0), (0)"));
  const TCinema other = NewCinema(QStringLiteral("Zweitkino"));
  // Both cinemas get the same pair of zeros. With a real number such as 4711 this would break the
  // unique rule on TheaterNr.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET TheaterNr = 0, EDINr = 0 WHERE TheaterID IN (?, ?)"),
                 {fCinema.TheaterID, other.TheaterID});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 2 FROM TBDruck WHERE EinsatzID = ?"), {einsatz}));
}

TEST_F(TSchemaKeys, DeleteRefusedWithNamedForeignKey)
{
  // Two engagements are used so that each has one kind of dependent row inserted by the test: a
  // planning snapshot on 73 and a booking on 74. With both on one engagement, the constraint named
  // in the error would depend on which is checked first.
  const int einsatz = NewEinsatz(fFilmID, fCinema, 73, 1, QStringLiteral("2026-03-05"));
  const int booked = NewEinsatz(fFilmID, fCinema, 74, 1, QStringLiteral("2026-03-05"));
  // No column list is given, so the selected values must stand in the column order of DispoDiff. A
  // column added or moved there has to be followed here.
  ExecSQLCommand(QStringLiteral("INSERT INTO DispoDiff SELECT EinsatzID, HausID, VorstellungenTag, LMSatz, LMGarantie"
                                " FROM Einsatz WHERE EinsatzID = ?"),
                 {einsatz});
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Besucher) VALUES (?, 10)"), {booked});
  const int kontakt =
      InsertKey(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES ('Frau Test') RETURNING KontaktID"));
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET BuHKontaktID = ? WHERE BetreiberID = ?"),
                 {kontakt, fCinema.BetreiberID});
  // Has a screen but no engagements, which leaves the Haus row as what stops the delete of its
  // theater.
  const TCinema empty = NewCinema(QStringLiteral("Leerkino"));

  struct TCase
  {
    QString Sql;
    const char* Constraint;
  };
  // A refused delete leaves its row in place, so the cases do not disturb one another: the film is
  // still in use by both engagements when its turn comes.
  const TCase cases[] = {
      // the planning snapshot names the engagement as the kind in the way
      {QStringLiteral("DELETE FROM Einsatz WHERE EinsatzID = %1").arg(einsatz), "FK_DispoDiff_Einsatz"},
      {QStringLiteral("DELETE FROM Einsatz WHERE EinsatzID = %1").arg(booked), "FK_Buchung_Einsatz"},
      {QStringLiteral("DELETE FROM Film WHERE FilmID = %1").arg(fFilmID), "FK_Einsatz_Film"},
      {QStringLiteral("DELETE FROM Theater WHERE TheaterID = %1").arg(empty.TheaterID), "FK_Haus_Theater"},
      {QStringLiteral("DELETE FROM Kontakt WHERE KontaktID = %1").arg(kontakt), "FK_Betreiber_Kontakt_BuH"},
      {QStringLiteral("DELETE FROM MwSt WHERE MwStID = 0"), "FK_FibuBelegart_MwSt"},
  };
  // May come after the array because the cases hold nothing but text so far. It has to come before
  // the loop, since this row is what ties MwSt 0 down under the expected name.
  ExecSQLCommand(
      QStringLiteral("INSERT INTO FibuBelegart (FibuBelegartID, Belegart, MwStID) VALUES (199, 'Filmmiete', 0)"));
  // 23503 is PostgreSQL's code for a foreign key violation.
  for (const auto& c : cases)
    ExpectRefused(c.Sql, QStringLiteral("23503"), QString::fromLatin1(c.Constraint));
}

TEST_F(TSchemaKeys, DependentRowsGoWithTheirOwner)
{
  // a chain's general contact lands in KonzernKontakt; deleting the contact must not fail on it
  const int kontakt =
      InsertKey(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES ('Herr Kette') RETURNING KontaktID"));
  const int konzern = InsertKey(QStringLiteral("INSERT INTO Konzern (Konzern) VALUES ('Kette') RETURNING KonzernID"));
  ExecSQLCommand(QStringLiteral("UPDATE Konzern SET SonstigerKontaktID = ? WHERE KonzernID = ?"), {kontakt, konzern});
  // Takes back the chain's own reference to the contact. What remains is the KonzernKontakt row,
  // so the delete that follows tests that row and not the column in Konzern.
  ExecSQLCommand(QStringLiteral("UPDATE Konzern SET SonstigerKontaktID = 0 WHERE KonzernID = ?"), {konzern});
  ExecSQLCommand(QStringLiteral("DELETE FROM Kontakt WHERE KontaktID = ?"), {kontakt});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 0 FROM KonzernKontakt WHERE KontaktID = ?"), {kontakt}));

  // a film's versions, rates and advertising defaults go with the film
  const int film = NewFilm(900002);
  ExecSQLCommand(QStringLiteral("INSERT INTO Fassung (FassungID, Fassung) VALUES (9001, 'Test')"));
  ExecSQLCommand(QStringLiteral("INSERT INTO FilmFassung (FilmID, FassungID) VALUES (?, 9001)"), {film});
  ExecSQLCommand(QStringLiteral("INSERT INTO FilmLeihmietsatz (FilmID, Woche, Leihmietsatz) VALUES (?, 1, 0.5)"),
                 {film});
  // The delete has to get past both the version row and the rate row of the film. The count
  // afterwards looks at the version rows, while for the rate it is the accepted delete that tells.
  ExecSQLCommand(QStringLiteral("DELETE FROM Film WHERE FilmID = ?"), {film});
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 0 FROM FilmFassung WHERE FilmID = ?"), {film}));

  // a deleted advertising dispatch takes its detail lines
  const int versand =
      InsertKey(QStringLiteral("INSERT INTO Reklameversand (FilmID) VALUES (?) RETURNING ReklameversandID"), {fFilmID});
  const int art =
      InsertKey(QStringLiteral("INSERT INTO Reklameart (Reklameart) VALUES ('Aufsteller') RETURNING ReklameartID"));
  ExecSQLCommand(
      QStringLiteral("INSERT INTO ReklameversandDetail (ReklameversandID, ReklameartID, Anzahl) VALUES (?, ?, 2)"),
      {versand, art});
  // The detail line refers to the dispatch and to the kind of advertising. Deleting the dispatch
  // must succeed and take the line along.
  ExecSQLCommand(QStringLiteral("DELETE FROM Reklameversand WHERE ReklameversandID = ?"), {versand});
  EXPECT_TRUE(
      Holds(QStringLiteral("SELECT count(*) = 0 FROM ReklameversandDetail WHERE ReklameversandID = ?"), {versand}));
}

// The last insert is the counterpart to the TBDruck case in the list: the same column that refuses
// 2 for Art 8 has to take an operator key for Art 10, so the check depends on Art.
TEST_F(TSchemaKeys, WidthAndRangeChecksRefuseBadValues)
{
  // Carries no constraint name, unlike the cases of the other tests. The SQLSTATE alone is
  // compared.
  struct TCase
  {
    QString Sql;
  };
  // The value 51 characters long is one too many for Land. It must fail as a check like the
  // others; a plain varchar(n) column would report 22001 instead.
  const TCase cases[] = {
      {QStringLiteral("INSERT INTO Land (Land) VALUES (repeat('x', 51))")},
      {QStringLiteral("UPDATE Theater SET Zone = 7 WHERE TheaterID = %1").arg(fCinema.TheaterID)},
      {QStringLiteral("UPDATE Betreiber SET Mahnsperre = 3 WHERE BetreiberID = %1").arg(fCinema.BetreiberID)},
      {QStringLiteral("UPDATE Film SET Aktiv = 2 WHERE FilmID = %1").arg(fFilmID)},
      {QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) VALUES (1, 8, 2)")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Sql.toStdString());
    const auto e = ExpectThrows<ENoxDatabaseError>([&] { ExecSQLCommand(c.Sql); });
    // Without a caught exception there is nothing to read the code from, so the comparison is
    // skipped.
    if (e) {
      EXPECT_EQ(e->SqlState(), QStringLiteral("23514"));
    }
  }
  // a dunning letter keeps the operator key in the recipient column
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBEmpfaenger) VALUES (?, 10, ?)"),
                 {fCinema.BetreiberID, fCinema.BetreiberID});
}

TEST_F(TSchemaKeys, HistoryRowsCarryKindUserAndComputer)
{
  // The steps are an insert, a real update, an update to the value already there and a delete.
  // Four statements must leave three history rows, I, U and D, since the repeated 1200 changes
  // nothing.
  const int ort = InsertKey(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES ('Altstadt', 0) RETURNING OrtID"));
  ExecSQLCommand(QStringLiteral("UPDATE Ort SET Einwohner = 1200 WHERE OrtID = ?"), {ort});
  ExecSQLCommand(QStringLiteral("UPDATE Ort SET Einwohner = 1200 WHERE OrtID = ?"), {ort}); // changes nothing
  ExecSQLCommand(QStringLiteral("DELETE FROM Ort WHERE OrtID = ?"), {ort});

  QSqlQuery rows =
      noxGlobals->Run(QStringLiteral("SELECT * FROM backup.Ort WHERE OrtID = ? ORDER BY HistorieID"), {ort});
  // The layout is checked by position: Zeitstempel and HistorieID in front, then the columns of
  // the table, then three closing columns from Typ to Computer. PostgreSQL returns the names in
  // lower case.
  const QSqlRecord record = rows.record();
  EXPECT_EQ(record.fieldName(0), QStringLiteral("zeitstempel"));
  EXPECT_EQ(record.fieldName(1), QStringLiteral("historieid"));
  EXPECT_EQ(record.fieldName(record.count() - 3), QStringLiteral("typ"));
  EXPECT_EQ(record.fieldName(record.count() - 1), QStringLiteral("computer"));
  QStringList kinds;
  while (rows.next()) {
    // Qt looks field names up without regard to case, so the mixed spelling finds the lower case
    // column.
    kinds << rows.value(QStringLiteral("Typ")).toString();
    EXPECT_EQ(rows.value(QStringLiteral("Computer")).toString(), QStringLiteral("testhost"));
    EXPECT_EQ(rows.value(QStringLiteral("Benutzer")).toString(), QStringLiteral("postgres"));
  }
  EXPECT_EQ(kinds.join(QLatin1Char(',')), QStringLiteral("I,U,D"));
  // The delete row keeps the last state of the deleted row, here the 1200 written by the first
  // update.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT Einwohner = 1200 FROM backup.Ort WHERE OrtID = ? AND Typ = 'D'"), {ort}));

  // every history table follows its table
  const char* const tables[] = {"Einsatz", "Buchung", "Zahlung", "Bezirk", "Ort", "Verleih"};
  // These writes produce history for Einsatz, Buchung, Zahlung and Verleih. Bezirk and Ort already
  // have theirs from the cinema that SetUp inserted.
  const int einsatz = NewEinsatz(fFilmID, fCinema, 75, 1, QStringLiteral("2026-03-05"));
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID) VALUES (?)"), {einsatz});
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, BruttoBetrag) VALUES (?, 10)"), {einsatz});
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VTel = '030 1' WHERE VerleihID = 1"));
  for (const char* table : tables)
    EXPECT_TRUE(Holds(
        QStringLiteral("SELECT count(*) > 0 FROM backup.%1 WHERE Computer = 'testhost'").arg(QLatin1String(table))))
        << table;

  // the newest history row holds every column of the row as written, a column added after the
  // history table was made included; a password never
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET DCPOrderID = 'DCP-7', Notiz = 'neu' WHERE EinsatzID = ?"),
                 {einsatz});
  // Changes VFax along with the password, so an ordinary column in the same update has to arrive
  // in the history while the password stays out.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET POPPassword = 'geheim', VFax = '030 2' WHERE VerleihID = 1"));
  const struct
  {
    const char* Table;
    // A condition used on both the history table and the live table. It must match exactly one
    // live row, because the comparison takes that side as a single value.
    QString Row;
    // The column removed from the live row before comparing. For Verleih this is poppassword: had
    // the history stored it, the two sides would differ.
    const char* Ohne;
  } written[] = {{"Einsatz", QStringLiteral("EinsatzID = %1").arg(einsatz), ""},
                 {"Buchung", QStringLiteral("EinsatzID = %1").arg(einsatz), ""},
                 {"Zahlung", QStringLiteral("EinsatzID = %1").arg(einsatz), ""},
                 {"Verleih", QStringLiteral("VerleihID = 1"), "poppassword"}};
  // Both rows are turned into JSON and compared by column name, so the column order of the two
  // tables does not matter. The five columns that belong to the history alone are removed first. A
  // column missing from the history table makes the sides unequal.
  for (const auto& w : written)
    EXPECT_TRUE(Holds(QStringLiteral("SELECT (SELECT to_jsonb(b) - 'zeitstempel' - 'historieid' - 'typ' "
                                     "- 'benutzer' - 'computer' "
                                     "FROM backup.%1 b WHERE %2 ORDER BY HistorieID DESC LIMIT 1) "
                                     "= (SELECT to_jsonb(r) - '%3' FROM public.%1 r WHERE %2)")
                          .arg(QLatin1String(w.Table), w.Row, QLatin1String(w.Ohne))))
        << w.Table;
}

TEST_F(TSchemaKeys, FollowedTablesStampChangeNumbersAndLogDeletions)
{
  // Each of these tables needs a column named after the table with ChangeUID appended, for example
  // FilmChangeUID in Film.
  const char* const followed[] = {"Adresse",   "Bearbeiter",   "Betreiber",   "Bezirk",         "Fassung", "Film",
                                  "Filmlager", "Foerderkopie", "Haus",        "Kontakt",        "Konzern", "Ort",
                                  "Theater",   "Verleih",      "Verleihland", "Verrechnungart", "VPFFirma"};
  // information_schema holds the folded names, so table and column are passed through lower()
  // before comparing.
  for (const char* table : followed)
    EXPECT_TRUE(
        Holds(QStringLiteral("SELECT count(*) = 1 FROM information_schema.columns"
                             " WHERE table_schema = 'public' AND table_name = lower(?) AND column_name = lower(?)"),
              {QString::fromLatin1(table), QString(QString::fromLatin1(table) + QStringLiteral("ChangeUID"))}))
        << table;

  // Three readings are put in order: the film before its update, after it, and a film inserted
  // later. The new row must lie above the updated one, so the numbers rise across the rows of the
  // table and are not counted per row.
  const int before = ExecSQL(QStringLiteral("SELECT FilmChangeUID FROM Film WHERE FilmID = ?"), {fFilmID});
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Notiz = 'neu' WHERE FilmID = ?"), {fFilmID});
  const int after = ExecSQL(QStringLiteral("SELECT FilmChangeUID FROM Film WHERE FilmID = ?"), {fFilmID});
  EXPECT_GT(after, before);
  const int film = NewFilm(900003);
  EXPECT_GT(ExecSQL(QStringLiteral("SELECT FilmChangeUID FROM Film WHERE FilmID = ?"), {film}), after);
  ExecSQLCommand(QStringLiteral("DELETE FROM Film WHERE FilmID = ?"), {film});
  // The deleted row can no longer carry a number, so its removal is found in the log by table name
  // and key, exactly once.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 1 FROM Loeschlog WHERE Tabelle = 'Film' AND ID = ?"), {film}));
}

TEST_F(TSchemaKeys, InstallationCheckCountsTheTriggersOfAFreshInstallation)
{
  // The check returns the triggers found, the number expected and a verdict. A trigger added to
  // the schema raises the first, and the expected number has to be raised with it.
  QSqlQuery check = noxGlobals->Run(QStringLiteral("SELECT TriggerAnzahl, TriggerErwartet, OK FROM fnInstallCheck()"));
  ASSERT_TRUE(check.next());
  EXPECT_EQ(check.value(0).toInt(), check.value(1).toInt()) << "fnInstallTriggerAnzahl must be the number of triggers";
  EXPECT_EQ(check.value(2).toInt(), 1);

  // A disabled trigger still exists but must drop out of the count, so the verdict turns to 0 with
  // one trigger too few.
  ExecSQLCommand(QStringLiteral("ALTER TABLE Einsatz DISABLE TRIGGER trg_einsatz_before"));
  EXPECT_TRUE(Holds(QStringLiteral("SELECT OK = 0 AND TriggerAnzahl = TriggerErwartet - 1 FROM fnInstallCheck()")));
  // Brings the count back to the expected number, from which the following comparisons start.
  ExecSQLCommand(QStringLiteral("ALTER TABLE Einsatz ENABLE TRIGGER trg_einsatz_before"));

  // Only the installation's own schemas count: a trigger elsewhere changes nothing, one more in
  // the history schema is one too many.
  const QString trigger = QStringLiteral("CREATE TRIGGER trg_zusatz BEFORE UPDATE ON %1 FOR EACH ROW EXECUTE FUNCTION "
                                         "suppress_redundant_updates_trigger()");
  // The trigger function is built into PostgreSQL, so nothing else has to be created. Trigger
  // names are unique per table, which lets the same statement serve both schemas.
  ExecSQLCommand(QStringLiteral("CREATE SCHEMA fremd"));
  ExecSQLCommand(QStringLiteral("CREATE TABLE fremd.Zusatz (x integer)"));
  ExecSQLCommand(trigger.arg(QStringLiteral("fremd.Zusatz")));
  EXPECT_TRUE(Holds(QStringLiteral("SELECT OK = 1 AND TriggerAnzahl = TriggerErwartet FROM fnInstallCheck()")));
  ExecSQLCommand(QStringLiteral("CREATE TABLE backup.Zusatz (x integer)"));
  ExecSQLCommand(trigger.arg(QStringLiteral("backup.Zusatz")));
  // The verdict asks for equality: one trigger more than expected fails it just as one fewer does.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT OK = 0 AND TriggerAnzahl = TriggerErwartet + 1 FROM fnInstallCheck()")));
}

} // namespace
