// The assignment of eTransfer statements without its dialogs: removing one assignment, the recheck
// of film and cinema, the unique index as the last guard, and the demo database's test buttons.

#include "ETransferZuweisungTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "settlement/engine/ETransferZuweisungUnit.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"

#include <functional>

// Stores statements with Neu, calls an assignment routine on the test's own session and reads the
// columns back with Zahl, which turns text that is no number into 0, so a cleared column and an
// unset one look alike. The engagements come from fEinsatz, filled by the fixture's SetUp after it
// has emptied Abrechnung, so they start without a statement. The recheck handles its whole table
// of cases in one call, the index test needs a second session, and the button test makes a failing
// and then a succeeding call on the same statement.
TEST_F(ETransferZuweisungTest, RemovingASingleStatementClearsOnlyItsAssignment)
{
  // Both statements share the default booking-number text and differ only in their engagement, so
  // a removal that went by anything but the statement's ID would show in the second one.
  TAbrechnung a;
  a.EinsatzID = fEinsatz[0].EinsatzID;
  const int id = Neu(a);
  a.EinsatzID = fEinsatz[1].EinsatzID;
  const int andere = Neu(a);
  EXPECT_EQ(ETransferZuweisungEntfernen(Session(), id), 0);
  EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), 0);
  EXPECT_EQ(Zahl(andere, QStringLiteral("EinsatzID")), fEinsatz[1].EinsatzID);
}

TEST_F(ETransferZuweisungTest, TheRecheckFindsFilmAndCinema)
{
  // FilmNr must be above 0 because 0 is what a statement without a film number carries.
  const int film = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0 AND FilmNr > 0"));
  const int filmNr = ExecSQLInt(QStringLiteral("SELECT FilmNr FROM Film WHERE FilmID = ?"), {film});
  // A different film from the first, so the result tells whether the film number or the release
  // number was matched.
  const int ediFilm = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > ?"), {film});
  ExecSQLCommand(QStringLiteral("UPDATE Film SET EDINrAnalog = 987654 WHERE FilmID = ?"), {ediFilm});
  QSqlQuery fassung =
      Session().Run(QStringLiteral("SELECT FilmID, FassungID FROM FilmFassung WHERE FilmID NOT IN (?, ?) "
                                   "ORDER BY FilmID, FassungID LIMIT 1"),
                    {film, ediFilm});
  // Stops here when the demo has no version of a third film; the values below can be read only
  // from a row.
  ASSERT_TRUE(fassung.next());
  const int fassungFilm = fassung.value(0).toInt();
  ExecSQLCommand(QStringLiteral("UPDATE FilmFassung SET EDINr = 876543 WHERE FilmID = ? AND FassungID = ?"),
                 {fassungFilm, fassung.value(1)});

  // cinema 123 with its screen 01; no screen carries 02
  const int theater = fEinsatz[0].TheaterID;
  const int haus = ExecSQLInt(QStringLiteral("SELECT min(HausID) FROM Haus WHERE TheaterID = ?"), {theater});
  // The number is taken from whichever cinema has it before it is given to this one, so 123 names
  // a single cinema. The screens are treated likewise: all go to 0, then one gets 1.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET FFANr = 0 WHERE FFANr = 123"));
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET FFANr = 123 WHERE TheaterID = ?"), {theater});
  ExecSQLCommand(QStringLiteral("UPDATE Haus SET FFANr = 0 WHERE TheaterID = ?"), {theater});
  ExecSQLCommand(QStringLiteral("UPDATE Haus SET FFANr = 1 WHERE HausID = ?"), {haus});

  struct TFall
  {
    const char* Name;
    // Fills in only what the case is about; the other fields keep the defaults of TAbrechnung, 0
    // or empty for film, cinema and screen.
    std::function<void(TAbrechnung&)> Angaben;
    int FilmID, TheaterID, HausID;
  };
  const TFall faelle[] = {
      {"film number", [&](TAbrechnung& a) { a.FilmNr = filmNr; }, film, 0, 0},
      {"release number of the film",
       [](TAbrechnung& a) {
         // The film number is meant to match no film, so the recheck has to go on to the release
         // number to find ediFilm.
         a.FilmNr = 99999999;
         a.EDINr = 987654;
       },
       ediFilm, 0, 0},
      {"release number of a version", [](TAbrechnung& a) { a.EDINr = 876543; }, fassungFilm, 0, 0},
      {"known screen",
       [](TAbrechnung& a) {
         // 012301 reads as cinema 0123 and screen 01; HausFFANr carries the same digits as a
         // number, 12301.
         a.FNO = QStringLiteral("012301");
         a.HausFFANr = 12301;
       },
       0, theater, haus},
      {"unknown screen",
       [](TAbrechnung& a) {
         a.FNO = QStringLiteral("012302");
         a.HausFFANr = 12302;
       },
       0, theater, 0},
      {"no cinema number", [](TAbrechnung& a) { a.FNO = QStringLiteral("ABCD02"); }, 0, 0, 0},
      {"film and cinema already set",
       [&](TAbrechnung& a) {
         // Film and cinema are set to values that differ from what FilmNr and FNO lead to. Both
         // must stay, and the screen stays 0 although 012301 names a known one.
         a.FilmID = ediFilm;
         a.FilmNr = filmNr;
         a.TheaterID = 77;
         a.FNO = QStringLiteral("012301");
         a.HausFFANr = 12301;
       },
       ediFilm, 77, 0},
  };
  // Runs parallel to faelle: ids[i] is the statement of faelle[i], which the checks below rely on.
  std::vector<int> ids;
  for (const TFall& fall : faelle) {
    TAbrechnung a;
    fall.Angaben(a);
    ids.push_back(Neu(a));
  }
  // a statement outside the clause is left as it is
  TAbrechnung draussen;
  // The same film number as in the first case, so only the clause can keep this statement's FilmID
  // at 0.
  draussen.FilmNr = filmNr;
  draussen.TB = QStringLiteral("draussen");
  const int draussenID = Neu(draussen);

  ETransferErneutUeberpruefen(Session(), QStringLiteral(" WHERE TB <> 'draussen'"));
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE(faelle[i].Name);
    EXPECT_EQ(Zahl(ids[i], QStringLiteral("FilmID")), faelle[i].FilmID);
    EXPECT_EQ(Zahl(ids[i], QStringLiteral("TheaterID")), faelle[i].TheaterID);
    EXPECT_EQ(Zahl(ids[i], QStringLiteral("HausID")), faelle[i].HausID);
  }
  EXPECT_EQ(Zahl(draussenID, QStringLiteral("FilmID")), 0);
}

// A writer that passed by the engagement's lock meets the unique index, said in German.
TEST_F(ETransferZuweisungTest, TheUniqueIndexIsTheLastGuardWithAGermanMessage)
{
  const int einsatz = fEinsatz[0].EinsatzID;
  const int id = Neu(TAbrechnung{});
  // The other session inserts its row directly and leaves it uncommitted, so the assignment cannot
  // see it beforehand and has to wait on the index until that transaction ends.
  THoldingSession arbeitsstation(fDatabase->Params(), [&](TnoxGlobals& session) {
    session.Run(QStringLiteral("INSERT INTO Abrechnung (EinsatzID, TerminVon, TerminBis) "
                               "VALUES (?, '2026-11-19', '2026-11-22')"),
                {einsatz});
  });
  ExpectThrowsWithMessage<ENoxError>([&] { ETransferZuordnen(Session(), id, einsatz); },
                                     testing::HasSubstr("Ein Einsatz kann nur eine Abrechnung tragen"));
  // Join comes before the question whether the other session was waited for, so its work is
  // finished by then.
  arbeitsstation.Join();
  EXPECT_TRUE(arbeitsstation.Waited());
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), 0);
}

// The demo database's test buttons take the cinema or the film away from an assigned statement in
// one transaction: when the master-data row refuses its change, the statement keeps its assignment
// and its cinema or film; once it accepts, both change together.
TEST_F(ETransferZuweisungTest, TheDemoButtonsChangeStatementAndMasterDataTogetherOrNotAtAll)
{
  const int filmID = ExecSQLInt(QStringLiteral("SELECT min(FilmID) FROM Film WHERE FilmID > 0"));
  const int theaterID = fEinsatz[0].TheaterID;
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET FFANr = 0 WHERE FFANr = 4321"));
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET FFANr = 4321 WHERE TheaterID = ?"), {theaterID});
  // The starting value has to differ from the 666 expected after success, or the check after the
  // refused call would prove nothing.
  ExecSQLCommand(QStringLiteral("UPDATE Film SET EDINr = 4711 WHERE FilmID = ?"), {filmID});
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION testfehler() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                "RAISE EXCEPTION 'Testfehler'; END $$"));
  struct TFall
  {
    const char* Tabelle; // the master data the button changes, with its key
    int Schluessel;
    const char* Spalte; // the statement's column the button clears
    std::function<void()> Knopf;
    const char* Stammdaten; // the master data's change, read back
    int Stammwert;
  };
  // Declared before the cases because their lambdas capture it by reference: each button acts on
  // the statement the loop has just stored.
  int id = 0;
  const TFall faelle[] = {
      {"Theater", theaterID, "TheaterID", [&] { ETransferTheaterEntfernen(Session(), id, theaterID, 9123); },
       "SELECT FFANr FROM Theater WHERE TheaterID = ?", 0},
      {"Film", filmID, "FilmID", [&] { ETransferFilmEntfernen(Session(), id, filmID); },
       "SELECT EDINr FROM Film WHERE FilmID = ?", 666},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Tabelle);
    TAbrechnung a;
    a.EinsatzID = fEinsatz[0].EinsatzID;
    a.TheaterID = theaterID;
    a.FilmID = filmID;
    id = Neu(a);
    const QString tabelle = QString::fromLatin1(fall.Tabelle);
    const QString spalte = QString::fromLatin1(fall.Spalte);
    // The trigger refuses updates of the master data only; the statement's own row could still
    // change, so an unchanged statement shows that its part was rolled back.
    ExecSQLCommand(QStringLiteral("CREATE TRIGGER nein BEFORE UPDATE ON ") + tabelle
                   + QStringLiteral(" FOR EACH ROW EXECUTE FUNCTION testfehler()"));
    ExpectThrows<ENoxDatabaseError>(fall.Knopf);
    EXPECT_FALSE(Session().InTransaction());
    EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), fEinsatz[0].EinsatzID);
    EXPECT_EQ(Zahl(id, spalte), fall.Schluessel);
    EXPECT_NE(ExecSQLInt(QString::fromLatin1(fall.Stammdaten), {fall.Schluessel}), fall.Stammwert);

    ExecSQLCommand(QStringLiteral("DROP TRIGGER nein ON ") + tabelle);
    fall.Knopf();
    EXPECT_EQ(Zahl(id, QStringLiteral("EinsatzID")), 0);
    EXPECT_EQ(Zahl(id, spalte), 0);
    EXPECT_EQ(ExecSQLInt(QString::fromLatin1(fall.Stammdaten), {fall.Schluessel}), fall.Stammwert);
    // An engagement carries at most one statement, so this one must go before the next case stores
    // its own on the same engagement.
    ExecSQLCommand(QStringLiteral("DELETE FROM Abrechnung WHERE AbrechnungID = ?"), {id});
  }
}
