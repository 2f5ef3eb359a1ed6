// The key window's work table: coverage status, the week before, the list condition.

#include "KDMTestSupport.h"

#include "engagements/KDMErzeugenUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/HoldingSession.h"

// Five bookings over the same six weeks differ only in their keys, so each row shows one coverage
// case. Status 0 is green, 1 yellow and 2 red.
TEST_F(TKDMTest, CoverageMatrixGivesGreenYellowRed)
{
  struct TFall
  {
    int TBNr;
    int Status;
    int Drucken;
  };
  Buchung(101, 1, 6, Kino); // keys for the whole run
  Schluessel(101, 1, 6);
  Buchung(102, 1, 6, Kino); // a key for this week only, to be exported
  Schluessel(102, 3, 1, 0, 1);
  Buchung(103, 1, 6, Kino); // no keys
  Buchung(104, 1, 6, Kino); // the whole run, but this week's key went to another cinema
  Schluessel(104, 1, 6, 0, 0, AnderesKino.TheaterID);
  Buchung(105, 1, 6, Kino); // whole run, exported for this cinema
  Schluessel(105, 1, 6, 0, 1, Kino.TheaterID);
  // The work table and its status are computed here, so all bookings and keys must exist before
  // this call. Play week 3 starts on 15 January.
  Anzeigen(3);
  // The key of 102 covers the shown week but not weeks 4 to 6, hence yellow. 104 is as red as 103,
  // because a key exported for another cinema does not count for this one. Drucken is 1 only where
  // a counting key was stored with it, as for 102 and 105.
  for (const TFall& fall : {TFall{101, 0, 0}, TFall{102, 1, 1}, TFall{103, 2, 0}, TFall{104, 2, 0}, TFall{105, 0, 1}}) {
    SCOPED_TRACE(fall.TBNr);
    EXPECT_EQ(Wert(fall.TBNr, QStringLiteral("Status")).toInt(), fall.Status);
    EXPECT_EQ(Wert(fall.TBNr, QStringLiteral("Drucken")).toInt(), fall.Drucken);
  }
  EXPECT_EQ(Wert(101, QStringLiteral("KDMSpielwochen")).toInt(), 6);
  EXPECT_EQ(Wert(101, QStringLiteral("TatsaechlicheWochen")).toInt(), 6);
  const TKDMAnzahlen anzahlen = KDMAnzahlen(QStringLiteral(" 1=1 "));
  // The totals follow from the rows above: 101 and 105 green, 102 yellow, 103 and 104 red.
  EXPECT_EQ(anzahlen.Gesamt, 5);
  EXPECT_EQ(anzahlen.Gruen, 2);
  EXPECT_EQ(anzahlen.Gelb, 1);
  EXPECT_EQ(anzahlen.Rot, 2);
}

TEST_F(TKDMTest, KeineVorherigeSpielwocheCountsSundayWeekBoundaries)
{
  // Key week 1 starts on 1 January and the shown week on 15 January, with the Sundays 4 and 11
  // January between them. For 203 the key week starts on 8 January, so only 11 January lies
  // between and the flag stays 0.
  Buchung(201, 1, 6, Kino); // keys end in week 1, shown week 3: two boundaries
  Schluessel(201, 1, 1);
  Buchung(202, 3, 2, Kino); // first week shown, no keys yet
  Buchung(203, 2, 4, Kino); // keys end in the week before
  Schluessel(203, 2, 1);
  Buchung(204, 1, 6, Kino); // past its first week without keys
  Anzeigen(3);
  EXPECT_EQ(Wert(201, QStringLiteral("KeineVorherigeSpielwoche")).toInt(), 1);
  EXPECT_EQ(Wert(202, QStringLiteral("KeineVorherigeSpielwoche")).toInt(), 0);
  EXPECT_EQ(Wert(203, QStringLiteral("KeineVorherigeSpielwoche")).toInt(), 0);
  EXPECT_EQ(Wert(204, QStringLiteral("KeineVorherigeSpielwoche")).toInt(), 1);
  // A booking that has a key gets the text about the week before; with a count of 0 the remark is
  // a different one, see DisplayTexts. The trailing blank is part of the expected text.
  EXPECT_EQ(KDMAnmerkung(Wert(201, QStringLiteral("AnzahlKDM")).toInt(), 1, 0, 0),
            QStringLiteral("Kein KDM für Vorwoche. "));
}

TEST_F(TKDMTest, GapsShortWeeksAndCinemaChangeAreMarked)
{
  Buchung(301, 1, 2, Kino); // weeks 1, 2 and then 4: not consecutive
  // The third argument is the TB week, the last one the date. TB week 3 is placed in play week 4,
  // so play week 3 stays empty and 301 has a gap.
  NewEinsatz(Kino, 301, 3, 2026, Woche(4));
  // Four days from Thursday 15 January end on Sunday 18 January, so the play week is not a whole
  // one.
  Buchung(302, 3, 1, Kino, 4);
  Buchung(303, 2, 2, Kino); // moves to another cinema in its third week
  // 303 runs in play weeks 2 and 3 and goes on in week 4 elsewhere. The dates are consecutive, so
  // this is a change of cinema and not a gap.
  NewEinsatz(AnderesKino, 303, 3, 2026, Woche(4));
  Anzeigen(2);
  EXPECT_EQ(Wert(301, QStringLiteral("HatLuecken")).toInt(), 1);
  EXPECT_EQ(Wert(303, QStringLiteral("HatLuecken")).toInt(), 0);
  EXPECT_EQ(Wert(303, QStringLiteral("Theaterwechsel")).toInt(), 1);
  EXPECT_EQ(Wert(303, QStringLiteral("NoMulti")).toInt(), 1);
  // This builds the table anew for week 3, where 302 is booked; the checks for week 2 have to come
  // before it.
  Anzeigen(3);
  EXPECT_EQ(Wert(302, QStringLiteral("KeineGanzeSpielwoche")).toInt(), 1);
  EXPECT_EQ(Wert(302, QStringLiteral("AnzahlTage")).toInt(), 4);
}

TEST_F(TKDMTest, OneRowRestrictionLeavesOtherRowsAlone)
{
  const QList<int> a = Buchung(401, 1, 2, Kino);
  Buchung(402, 1, 2, Kino);
  // The table is built while neither booking has a key, so both rows start red. The keys added
  // afterwards show up only where the status is computed again.
  Anzeigen(1);
  Schluessel(401, 1, 2);
  Schluessel(402, 1, 2);
  // Restricted to one engagement id, the update turns 401 green. 402 keeps its old 2 although its
  // key exists by now, which proves that its row was not touched.
  UpdateKDMStatus(Woche(1), a.first());
  EXPECT_EQ(Wert(401, QStringLiteral("Status")).toInt(), 0);
  EXPECT_EQ(Wert(402, QStringLiteral("Status")).toInt(), 2);
}

TEST(KDMListenBedingung, WeekEditCheck)
{
  struct TFall
  {
    const char* Eingabe;
    const char* Text;
    bool Gueltig;
  };
  // A bare number becomes an equality, an operator with a number is kept as typed, and empty input
  // means every week from 1 on. Input that is refused comes back unchanged, so the text alone does
  // not tell whether it is valid.
  for (const TFall& fall : {TFall{"4", "= 4", true}, TFall{" 4 ", "= 4", true}, TFall{"x4", "x4", false},
                            TFall{">=4", ">=4", true}, TFall{"< 5", "< 5", true}, TFall{"=1", "=1", true},
                            TFall{"", "> 0", true}, TFall{"4a", "4a", false}, TFall{"=>4", "=>4", false}}) {
    SCOPED_TRACE(fall.Eingabe);
    const TKDMWochenBedingung geprueft = KDMWochenBedingungPruefen(QString::fromUtf8(fall.Eingabe));
    EXPECT_EQ(geprueft.Text, QString::fromUtf8(fall.Text));
    EXPECT_EQ(geprueft.Gueltig, fall.Gueltig);
  }
}

TEST_F(TKDMTest, WeekConditionFourListsOnlyFourthWeeks)
{
  // In play week 4 this booking is in its fourth TB week, while 502, which starts in week 3, is in
  // its second. Neither has keys, so the status filter lets both pass and only the week condition
  // separates them.
  Buchung(501, 1, 6, Kino);
  Buchung(502, 3, 2, Kino);
  Anzeigen(4);
  TKDMListenFilter filter;
  filter.Woche = QStringLiteral("4");
  // The index is one above the status it selects: 3 gives Status = 2, the red rows.
  filter.StatusIndex = 3;
  const QString where = KDMEinsatzSQLWhere(filter);
  EXPECT_EQ(where, QStringLiteral(" 1=1  AND TBWoche = 4 AND Status = 2"));
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT TBNr FROM tmp_kdmeinsatz WHERE ") + where + KDMSortierung(0));
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toInt(), 501);
  EXPECT_FALSE(query.next());
}

TEST(KDMAnzeige, DisplayTexts)
{
  // Only the end of a period carries the year. A single day is shown without year and week count.
  EXPECT_EQ(KDMZeitraumAnzeige(QDate(2026, 1, 1), QDate(2026, 1, 14), 2),
            QStringLiteral("Do 01.01 - Mi 14.01.2026 (2 Wo.)"));
  EXPECT_EQ(KDMZeitraumAnzeige(QDate(2026, 1, 1), QDate(2026, 1, 1), 1), QStringLiteral("Do 01.01"));
  EXPECT_EQ(KDMSpielwochenAnzeige(0), QStringLiteral("Kein KDM"));
  EXPECT_EQ(KDMSpielwochenAnzeige(1), QStringLiteral("KDM 1 Woche"));
  EXPECT_EQ(KDMSpielwochenAnzeige(3), QStringLiteral("KDM 3 Wochen"));
  EXPECT_EQ(KDMAnzahlTageAnzeige(7), QStringLiteral("Ganze Woche"));
  EXPECT_EQ(KDMAnmerkung(0, 1, 1, 1),
            QStringLiteral("Kein KDM erstellt. Spielwochen nicht fortlaufend. Theaterwechsel."));
}

// ---- creating keys from a preset -------------------------------------------------------------

TEST(KDMVorgabe, PresetTable)
{
  struct TFall
  {
    const char* Name;
    int Tage;
    // With 0 the length comes from the distance between Start and Bezug: from w1 to w3 it is 2
    // weeks, from w3 back to w1 it is below 1 and no key results.
    int Wochen;
    bool Laenger;
    int Art;
    QDate Start;
    QDate Bezug;
    int Status;
    int Theaterwechsel;
    bool Erzeugen;
    int ErgebnisWochen;
    int ErgebnisArt;
  };
  const QDate w1(2026, 1, 1);
  const QDate w6 = w1.addDays(35);
  const QDate w3 = w1.addDays(14);
  // The run ends with the week of w6, so 8 weeks from w1 are cut to 6 unless Laenger is set. A
  // four-day row gives one week with Art 2 if the key starts in that same week, and nothing if it
  // starts at w1. Status 1 or a change of cinema prevents a key.
  const TFall faelle[] = {
      {"4 Wochen", 7, 4, false, 0, w1, w1, 2, 0, true, 4, 0},
      {"8 Wochen auf den Lauf gekürzt", 7, 8, false, 0, w1, w1, 2, 0, true, 6, 0},
      {"8 Wochen länger als Prolongation", 7, 8, true, 0, w1, w1, 2, 0, true, 8, 0},
      {"4 Tage Spieltage + 1", 4, 4, false, 2, w3, w3, 2, 0, true, 1, 2},
      {"4 Tage, Schlüssel enden früher", 4, 4, false, 2, w1, w3, 2, 0, false, 0, 0},
      {"4 Tage, Art 0 ganze Woche", 4, 1, false, 0, w3, w3, 2, 0, true, 1, 0},
      {"nicht rot", 7, 4, false, 0, w1, w1, 1, 0, false, 0, 0},
      {"Theaterwechsel", 7, 4, false, 0, w1, w1, 2, 1, false, 0, 0},
      {"Lücke: bis vor die Bezugswoche", 7, 0, false, 0, w1, w3, 2, 0, true, 2, 0},
      {"Wochen unter 1", 7, 0, false, 0, w3, w1, 2, 0, false, 0, 0},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    TKDMVorgabeZeile zeile;
    zeile.TerminVon = fall.Bezug;
    // The last day counts too: 4 days from 15 January end on the 18th, hence the minus 1.
    zeile.TerminBis = fall.Bezug.addDays(fall.Tage - 1);
    zeile.SpielwocheBis = w6;
    zeile.Status = fall.Status;
    TKDMVorgabe vorgabe;
    vorgabe.Laenger = fall.Laenger;
    vorgabe.Wochen = fall.Wochen;
    vorgabe.Bezugsdatum = fall.Bezug;
    vorgabe.Art = fall.Art;
    vorgabe.Theaterwechsel = fall.Theaterwechsel;
    const TKDMVorgabeErgebnis ergebnis = KDMAusVorgabeBerechnen(zeile, vorgabe, fall.Start);
    EXPECT_EQ(ergebnis.Erzeugen, fall.Erzeugen);
    // Without a key the other result fields have no meaning, so the zeros in those table rows are
    // not compared.
    if (fall.Erzeugen) {
      EXPECT_EQ(ergebnis.Wochen, fall.ErgebnisWochen);
      EXPECT_EQ(ergebnis.Art, fall.ErgebnisArt);
      EXPECT_EQ(ergebnis.Spielwoche, fall.Start);
    }
  }
}

TEST_F(TKDMTest, PresetCreatesOneKeyClippedToTheRun)
{
  const QList<int> ids = Buchung(601, 1, 6, Kino);
  Anzeigen(1);
  TKDMVorgabe vorgabe;
  vorgabe.Wochen = 8;
  vorgabe.Bezugsdatum = Woche(1);
  vorgabe.Drucken = true;
  EXPECT_TRUE(CreateKDMFromPreset(ids.first(), Woche(1), vorgabe));
  // The refusal relies on the first call having refreshed the status in the work table; nothing in
  // the test updates it in between.
  EXPECT_FALSE(CreateKDMFromPreset(ids.first(), Woche(1), vorgabe)); // now green
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT Spielwoche, Wochen, Art, Drucken FROM KDM WHERE TBNr = 601"));
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toDate(), Woche(1));
  EXPECT_EQ(query.value(1).toInt(), 6);
  EXPECT_EQ(query.value(3).toInt(), 1);
  EXPECT_FALSE(query.next());
  EXPECT_EQ(Wert(601, QStringLiteral("Status")).toInt(), 0);
}

TEST_F(TKDMTest, TwoSessionsApplyingOnePresetCreateOneKey)
{
  const QList<int> ids = Buchung(701, 1, 6, Kino);
  // The table is built before the other session adds its key, so the row here still says red. The
  // refusal below therefore cannot come from this stale status.
  Anzeigen(1);
  TKDMVorgabe vorgabe;
  vorgabe.Wochen = 4;
  vorgabe.Bezugsdatum = Woche(1);
  {
    // the other workstation applies the same preset and holds its transaction open
    THoldingSession andere(fDatabase->Params(), [](TnoxGlobals& session) {
      // The lock must be the one that creating a key takes for this booking, built from TBNr and
      // TBJahr, or the two sessions would not meet. It lasts until the transaction ends, so the
      // waiting side goes on only when the outcome of the insert is settled.
      session.Run(QStringLiteral("SELECT pg_advisory_xact_lock(3013, hashtext('701/2026'))"));
      session.Run(QStringLiteral("INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Art, Drucken) "
                                 "VALUES (701, 2026, DATE '2026-01-01', 4, 0, 0)"));
    });
    EXPECT_FALSE(CreateKDMFromPreset(ids.first(), Woche(1), vorgabe));
    andere.Join();
    // Without this check the test would also pass if the two sessions had simply run one after the
    // other.
    EXPECT_TRUE(andere.Waited());
  }
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM KDM WHERE TBNr = 701")), 1);
}

// The window's condition is the user's: building the work table only reads it, so a condition
// that writes is refused and changes nothing.
TEST_F(TKDMTest, AConditionThatWritesBuildsNoTableAndChangesNothing)
{
  Buchung(101, 1, 6, Kino);
  // The updates below have no WHERE and would change every engagement, so one row of the booking
  // is enough to notice them. COALESCE makes a missing note comparable as text.
  const QString notiz =
      ExecSQLString(QStringLiteral("SELECT COALESCE(Notiz, '') FROM Einsatz WHERE TBNr = 101 LIMIT 1"));
  // The first condition appends a second statement. In the second one the carriage return ends the
  // line comment for PostgreSQL, so COMMIT and UPDATE are live statements and not part of the
  // comment.
  for (const char* bedingung : {" qryEinsatz.TBNr = 101; UPDATE Einsatz SET Notiz = 'x'",
                                " qryEinsatz.TBNr = 101 --\r; COMMIT; UPDATE Einsatz SET Notiz = 'x'"}) {
    SCOPED_TRACE(bedingung);
    EXPECT_THROW(KDMEinsatzTabelleErzeugen(QString::fromLatin1(bedingung)), ENoxError);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT COALESCE(Notiz, '') FROM Einsatz WHERE TBNr = 101 LIMIT 1")), notiz);
  }
  // A condition that merely ends in a comment has to keep working, so whatever the builder puts
  // after it must not be swallowed by that comment.
  KDMEinsatzTabelleErzeugen(QStringLiteral(" qryEinsatz.TBNr = 101 -- nur diese Buchung"));
  EXPECT_GT(ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_kdmeinsatz")), 0);
}
