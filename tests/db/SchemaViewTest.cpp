// Views the windows read as they stand: the mail settings a company record inherits, the pick
// lists, the query engine's folder tree, credit balances and the VAT part of settlement items.

#include "SchemaFixture.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"

#include <QtSql/QSqlQuery>

namespace {

// Writes small sets of rows through the fixture's helpers, reads them back through the schema's
// views and dbo functions, and compares the result with fixed text or counts. Several columns are
// usually packed into one string, so a single comparison covers a whole row; with || one NULL
// column turns that string into NULL and the comparison fails. The tests lean on the fixture's
// film and cinema, and insert parents before the rows that carry their keys. Most bookings start
// on or near Thursday, 5 March 2026, because play weeks run from Thursday to Wednesday and the
// expected dates are counted from there.
class TSchemaView : public TSchemaTest
{};

TEST_F(TSchemaView, MailSettingsComeFromMainCompanyWhenInherited)
{
  // Record 1 is the one the others inherit from. Its values differ from those of the subsidiaries
  // below, so each part of the result shows which record it came from.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET SMTPServer = 'smtp.haupt', SSLPort = 465, UseSSL = 1,"
                                " EMailSignature = 'Haupt' WHERE VerleihID = 1"));
  struct TCase
  {
    int Settings;
    int Signature;
    // %1 stands for the key of the record just inserted: a company that keeps its own settings is
    // its own mail account, one that inherits them uses account 1.
    const char* Expected; // server|port|signature|account
  };
  // The four rows are all combinations of the two switches, which must act independently. With {1,
  // 0} server, port and account come from record 1 while the signature stays 'Eigen'; with {0, 1}
  // it is the other way round.
  const TCase cases[] = {
      {0, 0, "smtp.eigen|587|Eigen|%1"},
      {1, 0, "smtp.haupt|465|Eigen|1"},
      {0, 1, "smtp.eigen|587|Haupt|%1"},
      {1, 1, "smtp.haupt|465|Haupt|1"},
  };
  for (const auto& c : cases) {
    // No port is given here, so the 587 expected for a company with its own settings has to come
    // from the schema.
    const int id =
        InsertKey(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, SMTPServer, EMailSignature,"
                                 " InheritEMailSettings, InheritEMailSignature)"
                                 " VALUES ('Tochter', 'Tochter', 'smtp.eigen', 'Eigen', ?, ?) RETURNING VerleihID"),
                  {c.Settings, c.Signature});
    // In the rows without %1, arg() finds nothing to replace and returns the text unchanged, apart
    // from a warning in the log.
    EXPECT_EQ(ExecSQLString(
                  QStringLiteral("SELECT SMTPServer || '|' || SSLPort || '|' || EMailSignature || '|' || EMailKontoID"
                                 " FROM qryEMailSettings WHERE VerleihID = ?"),
                  {id}),
              QString::fromLatin1(c.Expected).arg(id))
        << c.Settings << c.Signature;
  }
}

TEST_F(TSchemaView, PickListsJoinNameTownAndStreet)
{
  // The fixture's cinema and its town have the same name, hence 'Testkino' twice: name, town,
  // street.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Bezeichnung FROM qryTheaterListe WHERE ID = ?"), {fCinema.TheaterID}),
            QStringLiteral("Testkino ¦ Testkino ¦ Kinoweg 1"));
  // 'Alt' is inactive. It must be missing from the first list below and present in the Stamm list,
  // which keeps inactive people too.
  ExecSQLCommand(QStringLiteral("INSERT INTO Bearbeiter (Bearbeiter, Aktiv) VALUES ('Alt', 0), ('Neu', 1)"));
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 0 FROM qryBearbeiterListe WHERE Bezeichnung = 'alt'")));
  // Also proves that the lower-case 'alt' matches the stored 'Alt'. Without this line, the zero
  // above could come from the spelling alone.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 1 FROM qryBearbeiterListeStamm WHERE Bezeichnung = 'alt'")));
  // The bank list must offer exactly one entry with key 0.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT count(*) = 1 FROM qryVerleihbankListe WHERE ID = 0")));
}

// A town counts the cinemas at its addresses and their screens; towns with an operator but no
// cinema, and cinemas without screens, count as they are. A partial load of changed towns gives the
// same counts as the full load.
TEST_F(TSchemaView, TownCountsItsCinemasAndScreens)
{
  const TCinema doppel = NewCinema(QStringLiteral("Doppelort"));
  // NewCinema already brings one screen, as the 1/1 of 'Testkino' shows, so these two make three.
  ExecSQLCommand(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Saal 2'), (?, 'Saal 3')"),
                 {doppel.TheaterID, doppel.TheaterID});
  // A second cinema at the same address, without a screen. It raises the cinemas of 'Doppelort' to
  // two and leaves the screens at three; a join that dropped cinemas without screens would report
  // 1/3, and one that counted a cinema once per screen would report too many.
  ExecSQLCommand(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID)"
                                " SELECT 'Ohne Saal', BetreiberID, AdresseID FROM Theater WHERE TheaterID = ?"),
                 {doppel.TheaterID});
  // Borrows the district of the fixture's town, so that the new town has a valid BezirkID.
  const int leer = InsertKey(QStringLiteral("INSERT INTO Ort (Ort, BezirkID) SELECT 'Leerort', BezirkID FROM Ort"
                                            " WHERE Ort = 'Testkino' RETURNING OrtID"));
  const int adresse = InsertKey(
      QStringLiteral("INSERT INTO Adresse (Strasse, OrtID) VALUES ('Amtsweg 2', ?) RETURNING AdresseID"), {leer});
  // Gives 'Leerort' an address in use, but by an operator only. The town must still appear, with
  // 0/0 and not with NULL counts.
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Betreiber (Betreiber, KonzernID, AdresseID) VALUES ('Nur Betreiber', 0, ?)"),
      {adresse});
  struct TCase
  {
    const char* Ort;
    const char* Counts; // cinemas/screens
  };
  const TCase cases[] = {{"Testkino", "1/1"}, {"Doppelort", "2/3"}, {"Leerort", "0/0"}};
  for (const TCase& c : cases) {
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT AnzahlTheater || '/' || AnzahlHaeuser FROM qryOrt WHERE Ort = ?"),
                            {QString::fromLatin1(c.Ort)}),
              QString::fromLatin1(c.Counts))
        << c.Ort;
    // The bound lies one below the smallest change number, so the filter lets each town through.
    // The rows stay the same and only the shape of the query changes, which must not alter the
    // counts.
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT AnzahlTheater || '/' || AnzahlHaeuser FROM qryOrt"
                                           " WHERE Ort = ? AND OrtChangeUID > (SELECT min(OrtChangeUID) - 1 FROM Ort)"),
                            {QString::fromLatin1(c.Ort)}),
              QString::fromLatin1(c.Counts))
        << c.Ort << " (partial load)";
  }
  // every town against a count per town
  EXPECT_TRUE(Holds(QStringLiteral(
      "SELECT count(*) = 0 FROM qryOrt q WHERE q.AnzahlTheater <>"
      " (SELECT count(*) FROM Theater t JOIN Adresse a ON a.AdresseID = t.AdresseID WHERE a.OrtID = q.OrtID)"
      " OR q.AnzahlHaeuser <> (SELECT count(*) FROM Haus h JOIN Theater t ON t.TheaterID = h.TheaterID"
      " JOIN Adresse a ON a.AdresseID = t.AdresseID WHERE a.OrtID = q.OrtID)")));
}

TEST_F(TSchemaView, QueryEngineSeesTopFolderAndListEntries)
{
  // without the delivered footer the folder holds only what the test puts there
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 801002"));
  // The query goes one level below 801002, so that its top folder cannot simply be read from its
  // own folder's parent.
  const int sub =
      InsertKey(QStringLiteral("INSERT INTO RADOFolder (RADOParentFolderID, RADOFolderName) VALUES (801002, 'Tief')"
                               " RETURNING RADOFolderID"));
  const int query = InsertKey(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID)"
                                             " VALUES ('Liste', ?, 1) RETURNING RADOQueryID"),
                              {sub});
  // The direct parent of the query's folder is 801002; the view has to climb further to report
  // 801001. The table name is not stored with the query either: it follows from context 1.
  EXPECT_TRUE(Holds(
      QStringLiteral("SELECT FirstLevelFolderID = 801001 AND GRIMQueryID = RADOQueryID AND RADOTable = 'qryEinsatz'"
                     " FROM qryRADOQuery WHERE RADOQueryID = ?"),
      {query}));
  // the list inside a folder: the up entry, the subfolders and the definitions
  const QString inside =
      QStringLiteral("SELECT count(*) FROM qryRADOList WHERE Typ = 0 OR (Typ=1 AND RADOParentFolderID = %1)"
                     " OR (Typ = 2 AND RADOFolderID = %1)");
  // The up entry and the subfolder 'Tief'. The query itself lies one level deeper and must not be
  // counted here. arg() fills both places of %1 in the text.
  EXPECT_EQ(ExecSQL(inside.arg(801002)), 2);
  // The up entry and the query 'Liste'; this folder has no subfolders.
  EXPECT_EQ(ExecSQL(inside.arg(sub)), 2);
  EXPECT_TRUE(Holds(QStringLiteral("SELECT GRIMContextID = 1 FROM grimcontext WHERE RADOContextName = 'einsatz'")));
}

TEST_F(TSchemaView, CreditBalancesAndVatOfItems)
{
  const struct
  {
    int Art;
    const char* Betrag;
    // Spliced into the statement as SQL text, not bound, so that NULL and localtimestamp are
    // evaluated by the server.
    const char* Storno;
  } receipts[] = {
      {1, "100", "NULL"}, {1, "50", "NULL"}, {2, "30", "NULL"}, {3, "20", "NULL"}, {1, "999", "localtimestamp"}};
  for (const auto& r : receipts)
    ExecSQLCommand(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Betrag, ZahlungseingangArtID, Stornodatum)"
                                  " VALUES (?, %1, ?, %2)")
                       .arg(QLatin1String(r.Betrag), QLatin1String(r.Storno)),
                   {fCinema.BetreiberID, r.Art});
  // Kind 1 adds up to the credit, 100 + 50 = 150; kind 2 is the prepayment of 30 and kind 3 the
  // deposit of 20. The cancelled receipt of 999 is of kind 1 and would show up as 1149.00 if
  // cancellations were counted.
  EXPECT_EQ(
      ExecSQLString(
          QStringLiteral("SELECT Guthaben || '/' || Vorkasse || '/' || Kaution FROM qryGuthaben WHERE BetreiberID = ?"),
          {fCinema.BetreiberID}),
      QStringLiteral("150.00/30.00/20.00"));

  const int einsatz = NewEinsatz(fFilmID, fCinema, 800, 1, QStringLiteral("2026-03-05"));
  // Only the net amount is stored. Gross and VAT must be worked out by the view from the rate
  // behind MwStID 5: 100 net at 19% gives 19.00 VAT and 119.00 gross.
  const int item =
      InsertKey(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, IsNetto, NettoBetrag, MwStID, VerrechnungartID)"
                               " VALUES (?, 1, 100, 5, 13) RETURNING VerrechnungID"),
                {einsatz});
  EXPECT_EQ(ExecSQLString(
                QStringLiteral("SELECT BruttoBetrag || '/' || MwSt || '/' || MwStSatzAnzeige || '/' || Verrechnungart"
                               " FROM qryVerrechnung WHERE VerrechnungID = ?"),
                {item}),
            QStringLiteral("119.00/19.00/19%/Diverses"));
}

TEST_F(TSchemaView, PrintJobsNameTheirRecipient)
{
  const int office = InsertKey(
      QStringLiteral("INSERT INTO Kontakt (Kontakt, eMail) VALUES ('Büro', 'buero@kino.example') RETURNING KontaktID"));
  const int dispo = InsertKey(QStringLiteral(
      "INSERT INTO Kontakt (Kontakt, eMail) VALUES ('Dispo', 'dispo@kino.example') RETURNING KontaktID"));
  const int owner = InsertKey(QStringLiteral(
      "INSERT INTO Kontakt (Kontakt, eMail) VALUES ('Chef', 'chef@betreiber.example') RETURNING KontaktID"));
  // The cinema gets both contacts on purpose: the job addressed to it must pick the dispatch
  // contact, and the office address must not turn up in any result.
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET KontaktID = ?, DispoKontaktID = ? WHERE TheaterID = ?"),
                 {office, dispo, fCinema.TheaterID});
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET KontaktID = ? WHERE BetreiberID = ?"),
                 {owner, fCinema.BetreiberID});
  const int einsatz = NewEinsatz(fFilmID, fCinema, 900, 2, QStringLiteral("2026-03-05"));

  struct TCase
  {
    int Art;
    int Empfaenger;
    bool OperatorKey;
    const char* Expected; // recipient|mail|booking number|invoice booking number
  };
  // The booking number is built from number, week and year: booking 900, week 2, 2026 gives
  // 900-2/26. Only the invoice, kind 8, fills the invoice number as well, and with recipient 1 its
  // mail goes to the operator's contact.
  const TCase cases[] = {
      {0, 0, false, "Testkino|dispo@kino.example|900-2/26|"},
      {8, 1, false, "Testkino|chef@betreiber.example|900-2/26|900-2/26"},
      // a dunning letter goes to the operator whose key it carries, without engagement
      {10, 0, true, "Testkino|chef@betreiber.example||"},
  };
  for (const auto& c : cases) {
    // The EinsatzID column of a dunning letter holds an operator's key. Such a key may equal that
    // of some engagement, so the view has to go by the kind of the job and not by whether an
    // engagement matches.
    const int key = c.OperatorKey ? fCinema.BetreiberID : einsatz;
    const int job = InsertKey(
        QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, ?, ?) RETURNING TBDruckID"),
        {key, c.OperatorKey ? fCinema.BetreiberID : c.Empfaenger, c.Art});
    // Only the two booking numbers may be NULL, as they are for the dunning letter. Recipient and
    // mail are left without COALESCE, so a job that finds no recipient fails the comparison.
    EXPECT_EQ(
        ExecSQLString(QStringLiteral("SELECT AdresseEmpfaenger || '|' || EMail || '|' || COALESCE(TBAnzeige, '') || '|'"
                                     " || COALESCE(ReTBAnzeige, '') FROM qryTBDruck WHERE TBDruckID = ?"),
                      {job}),
        QString::fromUtf8(c.Expected))
        << c.Art;
    // The operator must come out the same whether it is reached through the engagement or directly
    // through the key.
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT BetreiberID FROM qryTBDruck WHERE TBDruckID = ?"), {job}),
              fCinema.BetreiberID);
  }
}

TEST_F(TSchemaView, PrintRunsGroupJobsByKindDispatchAndSecond)
{
  const int a = NewEinsatz(fFilmID, fCinema, 910, 1, QStringLiteral("2026-03-05"));
  const int b = NewEinsatz(fFilmID, fCinema, 911, 1, QStringLiteral("2026-03-05"));
  // Jobs form one run when kind, dispatch and print second agree. 10:00:00.100 and 10:00:00.900
  // share a second, 10:00:01.000 starts the next; the jobs without a date together form the
  // unprinted run.
  const char* const jobs[] = {
      "(%1, 0, 2, '2026-03-01 10:00:00.100')",
      "(%2, 0, 2, '2026-03-01 10:00:00.900')", // one run
      "(%1, 0, 2, '2026-03-01 10:00:01.000')", // the next second
      "(%1, 0, 1, '2026-03-01 10:00:00.100')", // by letter
      "(%1, 1, 2, NULL)",
      "(%2, 1, 2, NULL)", // unprinted
  };
  for (const char* job : jobs)
    ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, Art, TBVersandart, Datum) VALUES ")
                   + QString::fromLatin1(job).arg(a).arg(b));
  // The date range keeps other printed runs out; Art = 1 is added so that the unprinted run, which
  // has no print date, is selected too.
  const QString runs =
      QStringLiteral("SELECT string_agg(Anzahl || ':' || Art || '/' || TBVersandart || '/' || Gedruckt, ' '"
                     " ORDER BY Sortierung DESC, Art, TBVersandart)"
                     " FROM qryTBDruckListeV2 WHERE Sortierung BETWEEN '2026-03-01' AND '2026-03-02' OR Art = 1");
  // Each entry reads count:kind/dispatch/printed. The unprinted run of two comes first, then the
  // single job of 10:00:01, then the two runs of 10:00:00, where dispatch 1 precedes dispatch 2.
  EXPECT_EQ(ExecSQLString(runs), QStringLiteral("2:1/2/0 1:0/2/1 1:0/1/1 2:0/2/1"));
  // the reprint list finds the jobs of a run by its print time
  EXPECT_EQ(ExecSQL(QStringLiteral(
                "SELECT count(*) FROM qryTBDruckWiederholen WHERE Druckdatum = "
                "(SELECT Druckdatum FROM qryTBDruckListeV2 WHERE Anzahl = 2 AND Gedruckt = 1"
                " AND Sortierung BETWEEN '2026-03-01' AND '2026-03-02') AND Art = 0 AND TBVersandart = 2")),
            2);
}

TEST_F(TSchemaView, EngagementDepotsAndCategories)
{
  const int filmDepot =
      InsertKey(QStringLiteral("INSERT INTO Filmlager (Filmlager) VALUES ('Filmdepot') RETURNING FilmlagerID"));
  const int cinemaDepot =
      InsertKey(QStringLiteral("INSERT INTO Filmlager (Filmlager) VALUES ('Kinodepot') RETURNING FilmlagerID"));
  const int otherFilm = NewFilm(900020);
  // ExtID changes its meaning with Modus: a film's key for 0, a cinema's key for 1.
  ExecSQLCommand(QStringLiteral("INSERT INTO EDelivery (Modus, ExtID, FilmlagerID) VALUES (0, ?, ?), (1, ?, ?)"),
                 {fFilmID, filmDepot, fCinema.TheaterID, cinemaDepot});
  // Both depots apply to this engagement, the film's and the cinema's. The film's must win, and
  // alone.
  const int withFilmDepot = NewEinsatz(fFilmID, fCinema, 920, 1, QStringLiteral("2026-03-05"));
  // This film has no depot of its own, so the cinema's steps in.
  const int withCinemaDepot = NewEinsatz(otherFilm, fCinema, 921, 1, QStringLiteral("2026-03-05"));
  const int hardDisk = NewEinsatz(fFilmID, fCinema, 922, 1, QStringLiteral("2026-03-05"));
  // The override belongs to the booking as a whole and is addressed by number and year, not by
  // EinsatzID. It must switch off both depots, although film and cinema are the same as for
  // booking 920.
  ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET EDeliveryOverride = 1 WHERE TBNr = 922 AND TBJahr = 2026"));
  // string_agg over no rows yields NULL, which COALESCE turns into an empty text. If both depots
  // came back, they would show as a comma list.
  const QString depots =
      QStringLiteral("SELECT COALESCE(string_agg(Filmlager, ','), '') FROM qryEDelivery_Einsatz WHERE EinsatzID = ?");
  EXPECT_EQ(ExecSQLString(depots, {withFilmDepot}), QStringLiteral("Filmdepot"));
  EXPECT_EQ(ExecSQLString(depots, {withCinemaDepot}), QStringLiteral("Kinodepot"));
  // A null QString compares equal to an empty one.
  EXPECT_EQ(ExecSQLString(depots, {hardDisk}), QString());

  const int festival = InsertKey(QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID, Boxofficenotiz)"
                                                " VALUES ('Festival', 6, 'Zahlen täglich') RETURNING KategorieID"));
  const int arthouse = InsertKey(QStringLiteral(
      "INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES ('Arthouse', 6) RETURNING KategorieID"));
  // 'Festival' is created and assigned first, yet expected second: the list is sorted by name and
  // not by order of entry.
  ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID) VALUES (?, ?), (?, ?)"),
                 {festival, withFilmDepot, arthouse, withFilmDepot});
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Kategorie FROM qryEinsatzkategorie WHERE EinsatzID = ?"), {withFilmDepot}),
      QStringLiteral("Arthouse, Festival"));
  // Only 'Festival' has a note. 'Arthouse' must add neither text nor a separator.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Boxofficenotiz FROM qryEinsatzNotiz WHERE EinsatzID = ?"), {withFilmDepot}),
      QStringLiteral("Zahlen täglich"));
}

// The info panels follow an engagement through these columns: the chain's, the cinema's and the
// operator's contacts and the play-week key of the first day.
TEST_F(TSchemaView, EngagementNamesItsContactsAndPlayWeek)
{
  // Takes UTF-8 because of names such as 'Büro'. Each call creates a separate contact, so that two
  // swapped columns in the view show up as different keys.
  const auto kontakt = [](const char* name) {
    return InsertKey(QStringLiteral("INSERT INTO Kontakt (Kontakt) VALUES (?) RETURNING KontaktID"),
                     {QString::fromUtf8(name)});
  };
  const int kette = kontakt("Kette");
  const int kino = kontakt("Kino");
  const int dispo = kontakt("Dispo");
  const int buero = kontakt("Büro");
  const int buh = kontakt("Buchhaltung");
  const int marketing = kontakt("Marketing");
  const int konzern = InsertKey(
      QStringLiteral("INSERT INTO Konzern (Konzern, KontaktID) VALUES ('Kette', ?) RETURNING KonzernID"), {kette});
  const TCinema cinema = NewCinema(QStringLiteral("Kettenkino"), 1, konzern);
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET KontaktID = ?, DispoKontaktID = ? WHERE TheaterID = ?"),
                 {kino, dispo, cinema.TheaterID});
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET KonzernID = ?, KontaktID = ?, BuHKontaktID = ?, "
                                "MarketingKontaktID = ? WHERE BetreiberID = ?"),
                 {konzern, buero, buh, marketing, cinema.BetreiberID});
  // a Wednesday: its play week started on Thursday, 26 February
  const int inKette = NewEinsatz(fFilmID, cinema, 930, 1, QStringLiteral("2026-03-04"));
  const int ohneKette = NewEinsatz(fFilmID, fCinema, 931, 1, QStringLiteral("2026-03-05"));
  // concat_ws leaves out NULLs together with their separator, so a contact column that is NULL
  // shortens the text and fails the comparison.
  const QString keys = QStringLiteral(
      "SELECT concat_ws('|', KonzernKontaktID, TheaterKontaktID, DispoKontaktID, BetreiberKontaktID, BuHKontaktID, "
      "MarketingKontaktID, to_char(Spielwoche, 'YYYY-MM-DD')) FROM qryEinsatz WHERE EinsatzID = ?");
  // Each arg() replaces the lowest number left, so the order of the calls must follow the order of
  // the columns above.
  EXPECT_EQ(ExecSQLString(keys, {inKette}), QStringLiteral("%1|%2|%3|%4|%5|%6|2026-02-26")
                                                .arg(kette)
                                                .arg(kino)
                                                .arg(dispo)
                                                .arg(buero)
                                                .arg(buh)
                                                .arg(marketing));
  // Where no contact is set, and for a cinema outside a chain, the keys are 0 and not NULL. The
  // first day is itself a Thursday and therefore its own play-week key.
  EXPECT_EQ(ExecSQLString(keys, {ohneKette}), QStringLiteral("0|0|0|0|0|0|2026-03-05"));
}

TEST_F(TSchemaView, LoginAndListFunctions)
{
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT dbo.getdbname()")), fDatabase->Name());
  // The position is the status code. 9 lies between known codes and 11 beyond the last one; both
  // must give the error label, while 10 has a label of its own. The loop below runs to 12, the
  // length of this list, and has to change with it.
  const char* const labels[] = {"STO", "TB",  "FIX", "ABR-F",   "ABG",    "OP",
                                "BEZ", "ÜBZ", "LIZ", "FEHLER!", "RE-STO", "FEHLER!"};
  for (int status = 0; status < 12; ++status)
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT dbo.fnTBStatusText(?)"), {status}),
              QString::fromUtf8(labels[status]));
  // the test user was granted no roles: none are listed, although it is a superuser
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM dbo.fnUserRoles()")), 0);
  // The value depends on the server, so only its presence is checked.
  EXPECT_TRUE(Holds(QStringLiteral("SELECT ProductVersion <> '' FROM dbo.fnServerInfo()")));
}

TEST_F(TSchemaView, KeysHaveTheirEffectiveValidity)
{
  // a booking of two weeks, the second one playing only until Sunday
  NewEinsatz(fFilmID, fCinema, 930, 1, QStringLiteral("2026-03-05"));
  const int second = NewEinsatz(fFilmID, fCinema, 930, 2, QStringLiteral("2026-03-12"));
  // Without this date the second week would run to Wednesday, 18 March.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TerminBis = '2026-03-15' WHERE EinsatzID = ?"), {second});
  struct TCase
  {
    int Art;
    const char* Expected;
  };
  // Kind 0 covers the two full weeks from 5 March, to the 18th, and ignores the early end. Kind 1
  // stops on the last playing day, the 15th, and kind 2 one day after it. Kind 3 takes the dates
  // stored with the key.
  const TCase cases[] = {
      {0, "2026-03-05/2026-03-18"},
      {1, "2026-03-05/2026-03-15"},
      {2, "2026-03-05/2026-03-16"},
      {3, "2026-03-06/2026-03-10"},
  };
  for (const auto& c : cases) {
    // All four keys carry the same stored dates, 6 to 10 March, so differences in the result come
    // from the kind alone.
    const int key =
        InsertKey(QStringLiteral("INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Art, DatumVon, DatumBis)"
                                 " VALUES (930, 2026, '2026-03-05', 2, ?, '2026-03-06', '2026-03-10') RETURNING KDMID"),
                  {c.Art});
    EXPECT_EQ(
        ExecSQLString(QStringLiteral("SELECT to_char(DatumVon, 'YYYY-MM-DD') || '/' || to_char(DatumBis, 'YYYY-MM-DD')"
                                     " FROM qryKDM WHERE KDMID = ?"),
                      {key}),
        QString::fromLatin1(c.Expected))
        << c.Art;
  }
}

TEST_F(TSchemaView, BoxOfficeWeeksOfTheSeries)
{
  const int first = NewEinsatz(fFilmID, fCinema, 940, 1, QStringLiteral("2026-03-05"));
  const int second = NewEinsatz(fFilmID, fCinema, 940, 2, QStringLiteral("2026-03-12"));
  const int cancelled = NewEinsatz(fFilmID, fCinema, 940, 3, QStringLiteral("2026-03-19"));
  // The cancelled third week must not appear in the result.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = '2026-03-01' WHERE EinsatzID = ?"), {cancelled});
  // The days run from Thursday to Wednesday. Several takings are left out and must count as
  // nothing, without turning the sums into NULL.
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, BesFr, BesSa, BesSo, BesMo, BesDi, BesMi,"
                                " KasseDo, KasseSo, KasseMi) VALUES (?, 10, 20, 30, 40, 5, 5, 5, 100, 400, 50)"),
                 {first});
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesSa, KasseSa) VALUES (?, 7, 70)"), {second});
  // Per week: number, status, visitors and takings from Thursday to Sunday, the same for the whole
  // week, and last the totals of the series.
  const QString weeks = QStringLiteral(
      "SELECT string_agg(TBWoche || ':' || BoxofficeStatus || ':' || SummeBesucherDoSo || '/' || SummeKasseDoSo || ':'"
      " || SummeBesucher || '/' || SummeKasse || ':' || BesucherGesamtSumme || '/' || KasseGesamtSumme, ' ' ORDER BY TBWoche)"
      " FROM dbo.procBoxofficeWochenergebnis(?)");
  // Asked for the second week, the function still returns the first: one engagement stands for its
  // series. Week 1 has 10 + 20 + 30 + 40 = 100 visitors to Sunday and 115 with the other three
  // days; adding the 7 of week 2 gives 122, repeated in both rows. Status is 2 for the week with
  // figures up to Wednesday and 1 for the one with Saturday only.
  EXPECT_EQ(ExecSQLString(weeks, {second}),
            QStringLiteral("1:2:100/500.00:115/550.00:122/620.00 2:1:7/70.00:7/70.00:122/620.00"));
}

TEST_F(TSchemaView, WatchdogFindsInconsistentEngagementsOnce)
{
  // what the database held before is acknowledged: the findings counted are this test's own
  ExecSQL(QStringLiteral("SELECT dbo.procWatchdog()"));
  ExecSQLCommand(QStringLiteral("UPDATE Watchdog SET Acknowledged = 1"));
  const int ersteWoche = NewEinsatz(fFilmID, fCinema, 950, 1, QStringLiteral("2026-03-05"));
  const int zweiteWoche = NewEinsatz(fFilmID, fCinema, 950, 2, QStringLiteral("2026-03-12"));
  // Cancelling week 1 while week 2 stays live creates the gap that is reported on week 2.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Stornodatum = '2026-03-01' WHERE EinsatzID = ?"), {ersteWoche});
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 8)"), {ersteWoche});
  ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID) VALUES (?)"), {zweiteWoche});
  // Starts on 14 March, inside week 2 of booking 950, with the same film and cinema. The overlap
  // is reported on both engagements, one finding each.
  const int doppelt = NewEinsatz(fFilmID, fCinema, 951, 1, QStringLiteral("2026-03-14"));

  // 1 + 3 + 1, split by engagement below.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT dbo.procWatchdog()")), 5);
  const QString found = QStringLiteral("SELECT count(*) FROM Watchdog WHERE EinsatzID = ? AND Acknowledged = 0");
  EXPECT_EQ(ExecSQL(found, {ersteWoche}), 1);  // unprinted invoice of a cancelled week
  EXPECT_EQ(ExecSQL(found, {zweiteWoche}), 3); // gap, no snapshot, same film twice
  EXPECT_EQ(ExecSQL(found, {doppelt}), 1);

  // an acknowledged finding is neither repeated nor counted again
  ExecSQLCommand(QStringLiteral("UPDATE Watchdog SET Acknowledged = 1 WHERE EinsatzID = ?"), {doppelt});
  // The return value counts open findings, including those already reported by the first run: five
  // less the one acknowledged.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT dbo.procWatchdog()")), 4);
  // Counts without regard to Acknowledged, so a second row for the same finding would give 2.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Watchdog WHERE EinsatzID = ?"), {doppelt}), 1);
}

} // namespace
