/*
 * Builds the rows a schema test starts from and wraps the checks it makes against the server.
 * Before each test a cinema and a film are inserted and their keys kept in the fixture, where the
 * tests use them for engagements. The row helpers go through one insert function that reads the
 * returned key, and they work from the referenced row to the referring one, because the foreign
 * keys need the parent first.
 */
#include "SchemaFixture.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxTypes.h"
#include "support/ExpectThrow.h"

void TSchemaTest::SetUp()
{
  // The base class goes first, since the inserts that follow already talk to the test's database.
  TDatabaseTest::SetUp();
  fCinema = NewCinema(QStringLiteral("Testkino"));
  fFilmID = NewFilm(900001);
}

int TSchemaTest::InsertKey(const QString& sql, const QVariantList& params)
{
  const int key = ExecSQL(sql, params);
  // A missing key is reported but does not stop the test, so later failures may only be
  // consequences of this one.
  EXPECT_GT(key, 0) << sql.toStdString();
  return key;
}

TSchemaTest::TCinema TSchemaTest::NewCinema(const QString& name, int verleihlandID, int konzernID)
{
  const int bezirk =
      InsertKey(QStringLiteral("INSERT INTO Bezirk (Bezirk, VerleihlandID) VALUES (?, ?) RETURNING BezirkID"),
                {name, verleihlandID});
  const int ort =
      InsertKey(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) VALUES (?, ?) RETURNING OrtID"), {name, bezirk});
  const int adresse = InsertKey(
      QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Kinoweg 1', ?) RETURNING AdresseID"), {ort});
  TCinema cinema;
  cinema.BetreiberID = InsertKey(
      QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID, AdresseID) VALUES (?, ?, ?) RETURNING BetreiberID"),
      {name, konzernID, adresse});
  cinema.TheaterID = InsertKey(
      QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) VALUES (?, ?, ?) RETURNING TheaterID"),
      {name, cinema.BetreiberID, adresse});
  cinema.HausID = InsertKey(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal 1') RETURNING HausID"),
                            {cinema.TheaterID});
  return cinema;
}

int TSchemaTest::NewFilm(int filmNr, int verleihID)
{
  return InsertKey(QStringLiteral("INSERT INTO Film (Titel, FilmNr, VerleihID) VALUES (?, ?, ?) RETURNING FilmID"),
                   {QStringLiteral("Film %1").arg(filmNr), filmNr, verleihID});
}

int TSchemaTest::NewEinsatz(int filmID, const TCinema& cinema, int tbNr, int tbWoche, const QString& terminVon)
{
  // The start date is bound twice, once for TerminBis: 2026-03-05 plus 6 gives 2026-03-11, a week
  // with both ends counted. TBJahr stays 2026 whatever the date.
  return InsertKey(QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID,"
                                  " TerminVon, TerminBis, LMSatz)"
                                  " VALUES (?, ?, 2026, ?, ?, ?, ?, CAST(? AS date), CAST(? AS date) + 6, 0.45)"
                                  " RETURNING EinsatzID"),
                   {tbNr, tbWoche, filmID, cinema.TheaterID, cinema.HausID, cinema.BetreiberID, terminVon, terminVon});
}

void TSchemaTest::ExpectRefused(const QString& sql, const QString& sqlState, const QString& constraint)
{
  SCOPED_TRACE(sql.toStdString());
  const auto e = ExpectThrows<ENoxDatabaseError>([&] { ExecSQLCommand(sql); });
  if (!e)
    return;
  EXPECT_EQ(e->SqlState(), sqlState) << e->ServerText().toStdString();
  // PostgreSQL folds unquoted names to lower case and quotes them in its message. Searching with
  // the quotes keeps a longer name that merely contains this one from matching.
  EXPECT_THAT(e->ServerText().toStdString(), testing::HasSubstr('"' + constraint.toLower().toStdString() + '"'));
}

bool TSchemaTest::Holds(const QString& sql, const QVariantList& params)
{
  return ExecSQL(sql, params) == 1;
}
