// The licence settlement: the split rules of one engagement, the film's script in the split, and runs
// on the database: which engagements a run takes, the journal sums, the shared total of the film's
// kinds, marking and totals, recalculations, failures that must leave everything as it was, and two
// workstations running the same film.

#include "LizenzabrechnungTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/engine/OPUnit.h"
#include "payments/engine/ZahlungseingangBuchungUnit.h"
#include "settlement/engine/AbrechnungSpeichernUnit.h"
#include "support/HoldingSession.h"

#include <QtSql/QSqlField>
#include <QtSql/QSqlRecord>

namespace lizenzabrechnung_test {

// The settlement routines are named unqualified throughout; the directive inside a namespace of this file's own
// keeps them from the files compiled after it in one unity batch.
using namespace settlement;

// Checks the licence split at three depths: LizenzRegeln on bare terms, TEinsatz on a row built in
// memory with or without a script, and whole runs on the database. TLizenzLaufSummen carries the
// running totals from one engagement to the next, so the order of the engagements matters. The
// database tests create weeks, run them through the fixture's Lauf under a licence date such as T1
// or T2, and read the stored rows back. Amounts are built from decimal text or cents and compared
// exactly, so a single cent off fails.
TnoxBetrag B(const char* text)
{
  return TnoxBetrag::FromText(QString::fromLatin1(text));
}

// ---- the rules ------------------------------------------------------------------------------

TEST(LizenzRegeln, SplitTheTotalAsTheTermsSay)
{
  struct TFall
  {
    const char* Wie;
    // The total to be split. It also caps the distributor's guarantee: with 1000 and a guarantee
    // of 1200 the distributor gets 1000.00 and the licensor 0.00, not -200.
    const char* G;
    // The licensor's part as a fraction, so 0.3 of 1000 is 300.00. At 1 the licensor gets
    // everything except the distributor's guarantee: 1000 - 100 = 900.00.
    const char* P;
    // The distributor's guarantee is normally a floor: half of 1000 is 500, raised to 800. With FA
    // set it comes off first and the rest is split: 1000 - 200 = 800, half of it is 400, so the
    // distributor gets 200 + 400 = 600.00.
    const char* GV;
    // The licensor's floor: half of 1000 is 500, raised to 600. If both guarantees are set, GV is
    // compared with G - GL = 400: a GV of 450 lies above it and stands, a GV of 300 does not and
    // leaves the distributor 400.00.
    const char* GL;
    // A total below this goes to the distributor whole: 1000 is below 2000. With a minimum of 0
    // the same rule catches a negative total, so -100.01 is not halved.
    const char* MN;
    // W1 limits the distributor's guarantee to week 1: in week 2 a guarantee of 5000 is ignored
    // and 1000 splits into 500.00 and 500.00, while in week 1 a guarantee of 800 counts.
    int W1, FA, Woche;
    const char* Verleih;
    const char* Lizenzgeber;
  };
  const TFall faelle[] = {
      {"percentage only", "1000", "0.3", "0", "0", "0", 0, 0, 1, "700.00", "300.00"},
      {"no percentage, no guarantee", "1000", "0", "0", "0", "0", 0, 0, 1, "1000.00", "0.00"},
      {"distributor's guarantee above its share", "1000", "0.5", "800", "0", "0", 0, 0, 1, "800.00", "200.00"},
      {"fixed share: guarantee off before the percentage", "1000", "0.5", "200", "0", "0", 0, 1, 1, "600.00", "400.00"},
      {"licensor's guarantee above its share", "1000", "0.5", "0", "600", "0", 0, 0, 1, "400.00", "600.00"},
      {"both guarantees, GV > G - GL: distributor's wins", "1000", "0.5", "450", "600", "0", 0, 0, 1, "450.00",
       "550.00"},
      {"both guarantees, GV <= G - GL: licensor's wins", "1000", "0.5", "300", "600", "0", 0, 0, 1, "400.00", "600.00"},
      {"both guarantees unmet", "1000", "0.5", "700", "600", "0", 0, 0, 1, "700.00", "300.00"},
      {"guarantee above the total", "1000", "0.5", "1200", "0", "0", 0, 0, 1, "1000.00", "0.00"},
      {"below the minimum net", "1000", "0.5", "0", "0", "2000", 0, 0, 1, "1000.00", "0.00"},
      {"all to the licensor but the guarantee", "1000", "1", "100", "0", "0", 0, 0, 1, "100.00", "900.00"},
      {"all to the licensor, first-week guarantee in week 2", "1000", "1", "100", "0", "0", 1, 0, 2, "0.00", "1000.00"},
      {"first-week guarantee ignored in week 2", "1000", "0.5", "5000", "0", "0", 1, 0, 2, "500.00", "500.00"},
      {"first-week guarantee counts in week 1", "1000", "0.5", "800", "0", "0", 1, 0, 1, "800.00", "200.00"},
      {"half a cent goes to the distributor", "100.01", "0.5", "0", "0", "0", 0, 0, 1, "50.01", "50.00"},
      {"a negative total lies below any minimum net", "-100.01", "0.5", "0", "0", "0", 0, 0, 1, "-100.01", "0.00"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Wie);
    TLizenzBedingungen b;
    b.AnteilGesamt = B(f.G);
    b.ProzentLizenzgeber = TnoxSatz::FromText(QString::fromLatin1(f.P));
    b.GarantieVerleih = B(f.GV);
    b.GarantieLizenzgeber = B(f.GL);
    b.Mindestnetto = B(f.MN);
    b.GarantieNurErsteWoche = f.W1;
    b.Festanteil = f.FA;
    b.TBWoche = f.Woche;
    const TLizenzAnteile a = LizenzRegeln(b);
    EXPECT_EQ(a.Verleih.ToText(), QString::fromLatin1(f.Verleih));
    EXPECT_EQ(a.Lizenzgeber.ToText(), QString::fromLatin1(f.Lizenzgeber));
    // Holds in all cases, rounding included: half of 100.01 is 50.005, and the shares 50.01 and
    // 50.00 still add up to the total.
    EXPECT_EQ(a.Verleih + a.Lizenzgeber, b.AnteilGesamt);
  }
}

// ---- the script -------------------------------------------------------------------------------

// A row of the view as the run reads it: total 1000, the film's terms P 0.5 and GV 800, week 2,
// and the film's totals so far.
QSqlRecord Zeile(int woche = 2)
{
  QSqlRecord row;
  // Gives the field the type of its value, so the row can be built without a query.
  const auto feld = [&row](const char* name, const QVariant& value) {
    QSqlField field(QString::fromLatin1(name), value.metaType());
    field.setValue(value);
    row.append(field);
  };
  feld("EinsatzID", 17);
  feld("TBNr", 4711);
  feld("TBWoche", woche);
  feld("TBJahr", 2031);
  // Amounts and rates are passed as decimal text, which keeps them out of binary floating point on
  // their way into the split.
  feld("AnteilGesamt", QStringLiteral("1000.00"));
  feld("ProzentLizenzgeber", QStringLiteral("0.500000"));
  feld("GarantieVerleih", QStringLiteral("800.00"));
  feld("Besucher", QStringLiteral("120.00"));
  feld("Kasse", QStringLiteral("2400.00"));
  // Totals of earlier runs; the first engagement of a run takes its starting values from here.
  feld("AnteilGesamtBisher", QStringLiteral("5000.00"));
  feld("AnteilLizenzgeberBisher", QStringLiteral("2000.00"));
  return row;
}

// Each script runs on the same row. If it leaves Handled false, the rules split the total by the
// terms the script has set; if it sets Handled, its licensor's share stands and the distributor
// gets the rest.
TEST(LizenzScript, DecidesTheTermsOrTheWholeSplit)
{
  struct TFall
  {
    const char* Wie;
    QString Script;
    bool Ok;
    // With Handled set this is the total less the licensor's share: a tenth of the 2400 box office
    // is 240, which leaves 760.00.
    const char* Verleih;
    const char* Lizenzgeber;
    // The total after the script. Lowered by 100 it is 900; half would be 450, the licensor's
    // guarantee raises that to 500, and 400 remain. A failed script leaves the row's 1000.00 with
    // both shares at zero.
    const char* Gesamt;
    const char* Fehler;
  };
  const TFall faelle[] = {
      // the film's GV 800 no longer applies: the script sets only the percentage
      {"only the percentage, Handled false", Script("ProzentLizenzgeber := 0.4;"), true, "600.00", "400.00", "1000.00",
       ""},
      {"Handled: the script's shares stand", Script("AnteilLizenzgeber := Kasse * 0.1; Handled := True;"), true,
       "760.00", "240.00", "1000.00", ""},
      {"a changed total is split by the rules",
       Script("AnteilGesamt := AnteilGesamt - 100; ProzentLizenzgeber := 0.5; GarantieLizenzgeber := 500;"), true,
       "400.00", "500.00", "900.00", ""},
      {"the vocabulary: running totals, week, admissions",
       Script("if (TBWoche = 2) and (Besucher = 120) then AnteilLizenzgeber := AnteilLizenzgeberBisher / 10; "
              "Handled := True;"),
       true, "800.00", "200.00", "1000.00", ""},
      // amounts and literals are exact decimals in the script: ten times 0.10 is 1, not a double just below it
      {"tenths add up exactly",
       QStringLiteral("procedure Lizenzabrechnung;\nvar i: Integer;\nbegin\n  for i := 1 to 10 do AnteilLizenzgeber := "
                      "AnteilLizenzgeber + 0.10;\n  Handled := AnteilLizenzgeber = 1;\nend;"),
       true, "999.00", "1.00", "1000.00", ""},
      // 1234.10 × 0.35 is 431.935 exactly, the half cent rounds up (a double product lies below it)
      {"a product's half cent rounds away from zero",
       Script("AnteilGesamt := 1234.10; AnteilLizenzgeber := AnteilGesamt * 0.35; Handled := True;"), true, "802.16",
       "431.94", "1234.10", ""},
      {"no routine", QStringLiteral("procedure Anders;\nbegin\nend;"), false, "0.00", "0.00", "1000.00",
       "keine Routine \"Lizenzabrechnung\""},
      {"a syntax error", Script("ProzentLizenzgeber := ;"), false, "0.00", "0.00", "1000.00", "Script - Error: "},
      {"an error while running", Script("raise Exception.Create('Vertrag fehlt');"), false, "0.00", "0.00", "1000.00",
       "Vertrag fehlt"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Wie);
    // Fresh for each case, so no case starts from the totals of the one before.
    TLizenzLaufSummen summen;
    // The flag marks the first engagement of a run and makes it prime the totals from its row,
    // here 5000 and 2000. With a changed total of 900 they go on to 5900.
    settlement::TEinsatz einsatz(Zeile(), f.Script, true, summen);
    EXPECT_EQ(einsatz.Lizenzabrechnen(), f.Ok);
    EXPECT_EQ(einsatz.fAnteilVerleih.ToText(), QString::fromLatin1(f.Verleih));
    EXPECT_EQ(einsatz.fAnteilLizenzgeber.ToText(), QString::fromLatin1(f.Lizenzgeber));
    EXPECT_EQ(einsatz.fAnteilGesamt.ToText(), QString::fromLatin1(f.Gesamt));
    EXPECT_TRUE(einsatz.Fehler().contains(QString::fromLatin1(f.Fehler))) << einsatz.Fehler().toStdString();
    // a failed split adds nothing to the run's totals
    EXPECT_EQ(summen.AnteilGesamtBisher, f.Ok ? B("5000") + einsatz.fAnteilGesamt : B("5000"));
  }
}

// The first engagement moves the totals from 5000 and 2000 to 6000 and 2200. The second reads 6000
// as its licensor's share and moves them to 7000 and 8200.
TEST(LizenzScript, RunningTotalsStartFromTheFirstRowAndRunAcrossTheRun)
{
  TLizenzLaufSummen summen;
  // without a script: the row's own terms, P 0.5 and GV 800 (week 2, no first-week rule)
  settlement::TEinsatz erster(Zeile(), QString(), true, summen);
  ASSERT_TRUE(erster.Lizenzabrechnen());
  // Half of 1000 is 500, raised to the distributor's guarantee of 800, so 200 go to the licensor.
  EXPECT_EQ(erster.fAnteilVerleih.ToText(), QStringLiteral("800.00"));
  // the second is not primed from its row: it continues the first's totals
  QSqlRecord zweiteZeile = Zeile(3);
  // A value that would show at once in the script's result if the second row were read for the
  // totals.
  zweiteZeile.setValue(QStringLiteral("AnteilGesamtBisher"), QStringLiteral("99999.00"));
  settlement::TEinsatz zweiter(zweiteZeile, Script("AnteilLizenzgeber := AnteilGesamtBisher; Handled := True;"), false,
                               summen);
  ASSERT_TRUE(zweiter.Lizenzabrechnen());
  // Six times the engagement's own total of 1000: a share set with Handled is not capped.
  EXPECT_EQ(zweiter.fAnteilLizenzgeber.ToText(), QStringLiteral("6000.00"));
  EXPECT_EQ(summen.AnteilGesamtBisher.ToText(), QStringLiteral("7000.00"));
  EXPECT_EQ(summen.AnteilLizenzgeberBisher.ToText(), QStringLiteral("8200.00"));
  // Derived as the total less the licensor's part, 7000 - 8200, so it can turn negative.
  EXPECT_EQ(summen.AnteilVerleihBisher().ToText(), QStringLiteral("-1200.00"));
}

TEST(LizenzScript, OffersTheVocabularyWithoutAnEngagement)
{
  // Built from a script text alone, without a row: the lists of names must not depend on an
  // engagement being loaded.
  settlement::TEinsatz einsatz(QString{});
  for (const char* name : {"EinsatzID", "Kasse", "BumaSacem", "3D", "Rechnungsbetrag", "TheaterNettoBisher"})
    EXPECT_TRUE(einsatz.ScriptConstantsList().contains(QString::fromLatin1(name))) << name;
  // Names a script may assign are listed apart from those it reads, such as Kasse; the scripts
  // above set Handled and AnteilGesamt.
  for (const char* name : {"Handled", "AnteilGesamt", "Mindestbetrag", "Festanteil", "Bemerkung"})
    EXPECT_TRUE(einsatz.ScriptVariablesList().contains(QString::fromLatin1(name))) << name;
}

// ---- runs on the database ---------------------------------------------------------------------

TEST_F(TLizenzLaufTest, TakesWeeksPaidUpToTheDaySumsTheJournalAndMarksThem)
{
  // One week paid on the run's last day, one a day later and one not paid at all. Only the first
  // may be taken, so the limit includes its day.
  const int bezahlt = Woche(7001, 1, QDate(2031, 3, 31));
  const int spaet = Woche(7002, 1, QDate(2031, 4, 1));
  const int offen = Woche(7003, 1, QDate());
  // The flag is set on all engagements of the film, also on the two the run will not take; the sum
  // of 0 checked below shows that the run clears it on those as well.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 1 WHERE FilmID = ?"), {FilmID});
  ASSERT_TRUE(Lauf(T1)) << Fehler.toStdString();

  // the stamp is the licence date without milliseconds
  const QString stempel = QStringLiteral("2031-04-02 10:15:30");
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(EinsatzID::text, ',') FROM Lizenzabrechnung WHERE "
                                         "EinsatzID IN (?, ?, ?)"),
                          {bezahlt, spaet, offen}),
            QString::number(bezahlt));
  // 934.58 is 1000 less 7 % VAT contained in it, 1000 / 1.07. The net invoice amount is rent plus
  // extra costs less RZ: 500 + 20 - 40 = 480.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', Besucher, TheaterBrutto, TheaterNetto, FilmmieteNetto, "
                                         "FilmmieteBrutto, NebenkostenNetto, RZNetto, VerrechnungBrutto, LMMwStID, "
                                         "LMMwStSatz, RechnungsbetragNetto, RechnungsbetragBrutto, Zeitstempel, "
                                         "Bezahltdatum::date) FROM Lizenzabrechnung WHERE EinsatzID = ?"),
                          {bezahlt}),
            QStringLiteral("100.00 1000.00 934.58 500.00 595.00 20.00 40.00 47.60 1 0.070000 480.00 508.80 %1 "
                           "2031-03-31")
                .arg(stempel));
  // the shared total is the net rent less the film's kind RZ (a deduction); 30 % of it to the licensor
  EXPECT_EQ(Anteile(bezahlt), QStringLiteral("460.00 138.00 322.00 0.00 0.00"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', count(*), min(Lizenzstempel)) FROM Fibu WHERE "
                                         "EinsatzID = ?"),
                          {bezahlt}),
            QStringLiteral("5 ") + stempel);
  // Journal rows of weeks the run passed over must stay unstamped, or a later run could not tell
  // them from settled ones.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID IN (?, ?) AND Lizenzstempel IS NOT NULL"),
                    {spaet, offen}),
            0);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Lizenzdatum::text FROM Einsatz WHERE EinsatzID = ?"), {bezahlt}),
            stempel);
  EXPECT_EQ(
      ExecSQL(QStringLiteral("SELECT count(*) FROM qryEinsatz WHERE EinsatzID = ? AND TBStatusNeu = 8"), {bezahlt}), 1);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT sum(LizBearbeiten) FROM Einsatz WHERE FilmID = ?"), {FilmID}), 0);
  // The totals row repeats the figures of the one week taken. The percentage is worked out from
  // the sums, 138 / 460 = 0.300000, and the closing t is the comparison with the session's user.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', FirmaID, Zeitstempel, Lizenzdatum, GrundWarum, "
                                         "BezahltDatum::date, AnzahlEinsaetze, SummeBesucher, SummeFilmmieteNetto, "
                                         "SummeRZNetto, SummeAnteilGesamt, SummeAnteilLizenzgeber, SummeAnteilVerleih, "
                                         "ProzenteLizenzgeber, LizVerrechnungart, Benutzer = session_user) FROM "
                                         "LizenzabrechnungSummeAE WHERE FilmID = ?"),
                          {FilmID}),
            QStringLiteral("0 %1 %1 Erstübertragung 2031-03-31 1 100 500.00 40.00 460.00 138.00 322.00 0.300000 5 "
                           "t")
                .arg(stempel));
}

TEST_F(TLizenzLaufTest, TheFilmsKindsMakeTheSharedTotal)
{
  const int id = Woche(7001, 1, QDate(2031, 3, 20));
  // Adds 10.00 net to what may be deducted from the rent of 500; whether it is depends on the
  // film's list of kinds.
  Journal(id, 3, 16, "10.00", "11.90", 5); // VPF, a deduction
  struct TFall
  {
    // The film's kinds as a text list. Without any the rent of 500 stands, kind 5 takes off 40 and
    // kind 16 another 10. Blanks, the order and a trailing comma make no difference.
    const char* Arten;
    const char* Gesamt;
  };
  // a trial run each time: the next run takes the week again
  const TFall faelle[] = {{"", "500.00"}, {"5", "460.00"}, {"5, 16", "450.00"}, {"16,5,", "450.00"}};
  int minute = 0;
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Arten);
    Film(QStringLiteral("0.5"), QStringLiteral("0"), QString::fromLatin1(f.Arten), QString());
    // Each run gets a licence date of its own, one minute after the last.
    ASSERT_TRUE(Lauf(T1.addSecs(60 * ++minute), false)) << Fehler.toStdString();
    EXPECT_EQ(
        ExecSQLString(QStringLiteral("SELECT AnteilGesamt::text FROM Lizenzabrechnung WHERE EinsatzID = ?"), {id}),
        QString::fromLatin1(f.Gesamt));
  }
  // Four trial runs have stored their splits but leave no totals row.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM LizenzabrechnungSummeAE WHERE FilmID = ?"), {FilmID}), 0);
}

TEST_F(TLizenzLaufTest, RulePathSplitsInOrderWithRunningTotalsFromEarlierRuns)
{
  // a guarantee of 200 for the distributor takes the film off the fast lane
  Film(QStringLiteral("0.5"), QStringLiteral("300"), QString(), QString());
  const int frueher = Woche(7001, 1, QDate(2031, 3, 10));
  // Paid up to 15 March, so this run settles only the week paid on the 10th and leaves a later run
  // to go on from its totals.
  ASSERT_TRUE(Lauf(T1, true, false, QDate(2031, 3, 15))) << Fehler.toStdString();
  // Total, licensor, distributor, then the running total and the licensor's running part. Half of
  // 500 is 250; the distributor is raised to 300, which leaves 200. On this path the running
  // figures include the week itself.
  EXPECT_EQ(Anteile(frueher), QStringLiteral("500.00 200.00 300.00 500.00 200.00"));
  // Week 2 is created before week 1, so an order by creation instead of by week would swap the
  // running totals.
  const int w2 = Woche(7002, 2, QDate(2031, 3, 20));
  const int w1 = Woche(7002, 1, QDate(2031, 3, 20));
  // The new terms make the licensor's floor 260 against half of 500, which is 250, so 240 remain
  // for the distributor.
  ExecSQLCommand(QStringLiteral("UPDATE Film SET GarantieVerleih = 0, GarantieLizenzgeber = 260 WHERE FilmID = ?"),
                 {FilmID});
  ASSERT_TRUE(Lauf(T2)) << Fehler.toStdString();
  // week 1 before week 2; the totals go on from the earlier run's 500 and 200
  EXPECT_EQ(Anteile(w1), QStringLiteral("500.00 260.00 240.00 1000.00 460.00"));
  EXPECT_EQ(Anteile(w2), QStringLiteral("500.00 260.00 240.00 1500.00 720.00"));
  // The week settled earlier keeps its split although the film's terms have changed since.
  EXPECT_EQ(Anteile(frueher), QStringLiteral("500.00 200.00 300.00 500.00 200.00"));
}

TEST_F(TLizenzLaufTest, AFailingStepLeavesEverythingAsItWas)
{
  // an earlier run, a week paid since, journal rows of it and the flags asking for processing
  const int frueher = Woche(7001, 1, QDate(2031, 3, 10));
  ASSERT_TRUE(Lauf(T1, true, false, QDate(2031, 3, 15))) << Fehler.toStdString();
  Woche(7002, 1, QDate(2031, 3, 20));
  Woche(7002, 2, QDate(2031, 3, 21));
  Woche(7002, 3, QDate(2031, 3, 22));
  Journal(frueher, 3, 5, "1.00", "1.19", 5);
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LizBearbeiten = 1 WHERE FilmID = ?"), {FilmID});
  // Taken once, after all preparation and before the first disturbance, and compared after each
  // case. Stand must therefore not cover what the disturbances themselves change, such as the
  // film's terms.
  const QString vorher = Stand();

  struct TFall
  {
    const char* Wie;
    std::function<void()> Stoeren;
    const char* Fehler;
  };
  const TFall faelle[] = {
      {"a script error at the third engagement",
       [this] {
         // Fails only in week 3, when weeks 1 and 2 have already been split, so there is work for
         // the run to undo.
         Film(QStringLiteral("0.5"), QStringLiteral("0"), QStringLiteral("5"),
              Script("ProzentLizenzgeber := 0.5; if TBWoche = 3 then raise Exception.Create('Woche 3 kaputt');"));
       },
       "Woche 3 kaputt"},
      {"a kind without a column stem",
       [this] {
         // The new kind is stored with a name and a flag only, so it is known but names no columns
         // of the settlement.
         const int art = Insert(QStringLiteral("INSERT INTO Verrechnungart (Verrechnungart, InLiz) VALUES "
                                               "('Ohne Spalten', 1) RETURNING VerrechnungartID"));
         Film(QStringLiteral("0.5"), QStringLiteral("0"), QStringLiteral("5,%1").arg(art), QString());
       },
       "keine Spalten in der Lizenzabrechnung"},
      {"an unknown kind", [this] { Film(QStringLiteral("0.5"), QStringLiteral("0"), QStringLiteral("5,9999"), {}); },
       "keine Spalten in der Lizenzabrechnung"},
      {"a kind list that is no list of numbers",
       [this] { Film(QStringLiteral("0.5"), QStringLiteral("0"), QStringLiteral("5;16"), {}); }, "keine Nummer"},
      {"a failing totals insert",
       [this] {
         // Restores valid terms first, or the run would fail at the kinds and not reach the
         // totals. This case stands last because the loop does not take the broken insert back.
         Film(QStringLiteral("0.5"), QStringLiteral("0"), QStringLiteral("5"), QString());
         BreakInserts(QStringLiteral("LizenzabrechnungSummeAE"));
       },
       "Schritt gestört"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Wie);
    f.Stoeren();
    // Cleared so that the last text below comes from this run and not from the case before.
    StatusTexte.clear();
    EXPECT_FALSE(Lauf(T2));
    // the run raises its failure (Lauf keeps the text) and leaves showing it to its window: this
    // program links none it could show it in
    EXPECT_TRUE(Fehler.contains(QString::fromUtf8(f.Fehler))) << Fehler.toStdString();
    EXPECT_EQ(StatusTexte.last(), QStringLiteral("Liz.abr. Fehler"));
    EXPECT_EQ(Stand(), vorher);
    EXPECT_FALSE(Session().InTransaction());
  }
}

TEST_F(TLizenzLaufTest, RunningOrRecalculatingTwiceGivesTheSameAmounts)
{
  // The guarantee of 100 lies below the distributor's half, 230 of 460, so it changes no share.
  Film(QStringLiteral("0.5"), QStringLiteral("100"), QStringLiteral("5"), QString());
  Woche(7001, 1, QDate(2031, 3, 10));
  Woche(7001, 2, QDate(2031, 3, 12));
  // Includes the running total because that is the figure that would grow if a repeated run
  // counted its own earlier result again.
  const QString anteile = QStringLiteral(
      "SELECT string_agg(concat_ws(':', AnteilGesamt, AnteilLizenzgeber, AnteilGesamtBisher), ',' ORDER BY EinsatzID) "
      "FROM Lizenzabrechnung l JOIN Einsatz e USING (EinsatzID) WHERE e.FilmID = ?");
  // a trial run, then the real one: the same figures
  ASSERT_TRUE(Lauf(T1, false));
  const QString probe = ExecSQLString(anteile, {FilmID});
  ASSERT_TRUE(Lauf(T2));
  EXPECT_EQ(ExecSQLString(anteile, {FilmID}), probe);
  // the trial's stamps were replaced by the run's
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(DISTINCT Lizenzstempel) FROM Fibu JOIN Einsatz USING (EinsatzID) "
                                   "WHERE FilmID = ?"),
                    {FilmID}),
            1);
  // two recalculations of the run
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(Lauf(T2, true, true)) << Fehler.toStdString();
    EXPECT_EQ(ExecSQLString(anteile, {FilmID}), probe);
  }
  // DISTINCT folds equal rows into one, so a single text followed by 3 means that the run and its
  // two recalculations recorded the same sums, 2 × 460 = 920 and half of it. The trial run adds no
  // row.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(DISTINCT concat_ws(' ', Lizenzdatum, AnzahlEinsaetze, "
                                         "SummeAnteilGesamt, SummeAnteilLizenzgeber), ',') || ' / ' || count(*) FROM "
                                         "LizenzabrechnungSummeAE WHERE FilmID = ?"),
                          {FilmID}),
            QStringLiteral("2031-05-04 09:00:00 2 920.00 460.00 / 3"));
}

TEST_F(TLizenzLaufTest, ARecalculationStampsOnlyNewJournalRowsAndRecordsItsOwnTotals)
{
  const int id = Woche(7001, 1, QDate(2031, 3, 10));
  ASSERT_TRUE(Lauf(T2));
  // a late correction of the rent
  Journal(id, 1, 0, "50.00", "59.50", 5);
  // Read straight after the correction was posted, so the highest key is the new row's.
  const int neu = ExecSQL(QStringLiteral("SELECT max(FibuID) FROM Fibu"));
  // The server's time before the recalculation, the lower bound for the new row's stamp. The check
  // allows one second less because a stamp without milliseconds can lie just before it.
  const QDateTime vorher = GetServerDateTime();
  ASSERT_TRUE(Lauf(T2, true, true)) << Fehler.toStdString();
  // The five rows of the first run keep its stamp; a recalculation must not move them to its own
  // time.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Fibu WHERE EinsatzID = ? AND Lizenzstempel = ?"), {id, T2}),
            5);
  EXPECT_GE(ExecSQLDateTime(QStringLiteral("SELECT Lizenzstempel FROM Fibu WHERE FibuID = ?"), {neu}),
            vorher.addSecs(-1));
  // The correction raises the rent to 550; less 40 that is 510, of which 30 % or 153 go to the
  // licensor.
  EXPECT_EQ(Anteile(id), QStringLiteral("510.00 153.00 357.00 0.00 0.00"));
  // the licence date and the marking stay; a second totals row with the recalculation's time
  EXPECT_EQ(ExecSQLDateTime(QStringLiteral("SELECT Lizenzdatum FROM Einsatz WHERE EinsatzID = ?"), {id}), T2);
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(concat_ws(' ', Lizenzdatum, Zeitstempel = Lizenzdatum, "
                                         "GrundWarum, SummeAnteilGesamt), ',' ORDER BY LizenzabrechnungSummeAEID) "
                                         "FROM LizenzabrechnungSummeAE WHERE FilmID = ?"),
                          {FilmID}),
            QStringLiteral("2031-05-04 09:00:00 t Erstübertragung 460.00,2031-05-04 09:00:00 f "
                           "Neuberechnung: Test 510.00"));
}

TEST_F(TLizenzLaufTest, NothingToSettle)
{
  Woche(7001, 1, QDate(2031, 4, 10));
  // False does not mean failure alone: with nothing to settle the run also returns false but
  // leaves the error text empty. A caller has to look at both.
  EXPECT_FALSE(Lauf(T1));
  EXPECT_EQ(StatusTexte.last(), QStringLiteral("Keine Einsätze gefunden"));
  EXPECT_TRUE(Fehler.isEmpty());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM LizenzabrechnungSummeAE WHERE FilmID = ?"), {FilmID}), 0);
  // a recalculation of a licence date without engagements still records that it ran
  EXPECT_FALSE(Lauf(T1, true, true));
  // With a total of 0 there is nothing to divide by, and the percentage is recorded as 0.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', Lizenzdatum, AnzahlEinsaetze, SummeAnteilGesamt, "
                                         "ProzenteLizenzgeber, GrundWarum) FROM LizenzabrechnungSummeAE WHERE FilmID "
                                         "= ?"),
                          {FilmID}),
            QStringLiteral("2031-04-02 10:15:30 0 0.00 0 Neuberechnung: Test"));
}

TEST_F(TLizenzLaufTest, TwoWorkstationsRunningTheSameFilmSettleItOnce)
{
  Woche(7001, 1, QDate(2031, 3, 10));
  Woche(7001, 2, QDate(2031, 3, 12));
  // the other workstation's run holds its transaction open until this one waits on the film
  THoldingSession andere(fDatabase->Params(), [this](TnoxGlobals& session) {
    TLizenzabrechnung lauf(session, 0, FilmID, QDateTime(QDate(2031, 3, 31), QTime(0, 0)), T1,
                           QStringLiteral("Erstübertragung"), true, false);
    // Turns a false result into an exception, so a run that settles nothing in the other session
    // does not pass unnoticed.
    if (!lauf.Execute())
      throw ENoxError(lauf.Fehler());
  });
  // This run waits on the film until the other commits, then finds both weeks already settled and
  // has nothing left.
  EXPECT_FALSE(Lauf(T2));
  andere.Join();
  EXPECT_TRUE(andere.Waited());
  EXPECT_EQ(StatusTexte.last(), QStringLiteral("Keine Einsätze gefunden"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', count(*), min(AnzahlEinsaetze), min(Lizenzdatum)) FROM "
                                         "LizenzabrechnungSummeAE WHERE FilmID = ?"),
                          {FilmID}),
            QStringLiteral("1 2 2031-04-02 10:15:30"));
  // One licence date on both weeks: neither was stamped again by the second run.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(DISTINCT Lizenzdatum) FROM Einsatz WHERE FilmID = ?"), {FilmID}), 1);
}

TEST_F(TLizenzLaufTest, RecalculationListTakesTheFilmsOwnTotalsOldestFirst)
{
  const int andererFilm = Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES "
                                                "('Anderer Film', 'Anderer', 94712, 1) RETURNING FilmID"));
  Woche(7001, 1, QDate(2031, 3, 10));
  ASSERT_TRUE(Lauf(T1, true, false, QDate(2031, 3, 15)));
  Woche(7002, 1, QDate(2031, 3, 20));
  ASSERT_TRUE(Lauf(T2, true, false, QDate(2031, 3, 25)));
  // the other film settled under the same licence date with another paid-until date
  const int fremd = Woche(7003, 1, QDate(2031, 3, 11));
  // The week is moved to the other film after both runs of the first film, so it belongs to
  // neither of them.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET FilmID = ? WHERE EinsatzID = ?"), {andererFilm, fremd});
  {
    TLizenzabrechnung lauf(Session(), 0, andererFilm, QDateTime(QDate(2031, 3, 12), QTime(0, 0)), T1,
                           QStringLiteral("Erstübertragung"), true, false);
    ASSERT_TRUE(lauf.Execute()) << lauf.Fehler().toStdString();
  }
  // Without a date the list holds all of the film's runs. The other film shares T1 but was paid up
  // to 12 March, so a list built by licence date alone would show a third run or the wrong day.
  const QList<settlement::TLizenzLauf> laeufe = LizenzLaeufe(Session(), FilmID, QDateTime(), false);
  ASSERT_EQ(laeufe.size(), 2);
  EXPECT_EQ(laeufe[0].Lizenzdatum, QDateTime(QDate(2031, 4, 2), QTime(10, 15, 30)));
  EXPECT_EQ(laeufe[0].Bezahltdatum.date(), QDate(2031, 3, 15));
  EXPECT_EQ(laeufe[1].Lizenzdatum, T2);
  // Given a licence date and true, the list is narrowed to the run of T2.
  EXPECT_EQ(LizenzLaeufe(Session(), FilmID, T2, true).size(), 1);

  // recalculating both, oldest first, each under its own paid-until date
  TLizenzAnzeige anzeige;
  const TLizenzNeuberechnung ergebnis =
      LizenzabrechnungenNeuBerechnen(Session(), FilmID, QStringLiteral("Neuberechnung: alle"), anzeige, QDateTime());
  EXPECT_EQ(ergebnis.Laeufe, 2);
  EXPECT_TRUE(ergebnis.Fehler.isEmpty()) << ergebnis.Fehler.join(QLatin1Char('|')).toStdString();
  // The filter on the reason leaves out the rows of the original runs. Each recalculation counts 1
  // engagement: the week paid on 20 March stays with the second run and does not slip into the
  // first.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(concat_ws(' ', Lizenzdatum::date, BezahltDatum::date, "
                                         "AnzahlEinsaetze), ',' ORDER BY LizenzabrechnungSummeAEID) FROM "
                                         "LizenzabrechnungSummeAE WHERE FilmID = ? AND GrundWarum LIKE 'Neu%'"),
                          {FilmID}),
            QStringLiteral("2031-04-02 2031-03-15 1,2031-05-04 2031-03-25 1"));
}

// A flat price has its booking from the start, without figures: it is settled once its settlement
// brings the cinema's figures (or it is invoiced). Settled and paid it is taken like any paid week,
// invoice or not; paid while it carries only the booking of its save it waits.
TEST_F(TLizenzLaufTest, AFlatPriceIsTakenOnceItIsSettledAndPaid)
{
  const int bank =
      Insert(QStringLiteral("INSERT INTO Verleihbank (Verleihbank) VALUES ('Hausbank') RETURNING VerleihbankID"));
  // Takes a flat price through its whole life: engagement, saved settlement, then a receipt over
  // the full amount. The three calls differ only in the invoice and in whether the cinema's
  // figures are there.
  const auto festpreis = [&](int tbNr, TRechnungAktion aktion, bool mitZahlen) {
    TEinsatzWoche w;
    w.TBNr = tbNr;
    // No percentage and a guarantee of 400 make the price flat; the same 400 is booked as the
    // guarantee and paid by the receipt.
    w.LMSatz = 0;
    w.LMGarantie = 400;
    const int id = NewEinsatz(w);
    TAbrechnungSpeicherWerte werte;
    werte.Buchung.EinsatzID = id;
    // Without figures both admissions and box office stay 0, which is the state of a booking that
    // has not been settled yet.
    werte.Buchung.Besucher = mitZahlen ? 100 : 0;
    werte.Buchung.Kasse = TnoxBetrag::FromCents(mitZahlen ? 100000 : 0);
    werte.Buchung.Belegdatum = QDateTime(QDate(2031, 3, 15), QTime(0, 0));
    werte.Garantie = TnoxBetrag::FromCents(40000);
    werte.HausID = HausID;
    werte.Aktion = aktion;
    {
      // The block ends this transaction before the payment below opens its own.
      TTransactionScope scope(*noxGlobals);
      AbrechnungSpeichern(*noxGlobals, werte);
      scope.Commit();
    }
    ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ?"), {id});
    // paid in full by a receipt, as the receipt window posts it
    const int eingang = Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, "
                                              "Betrag) VALUES (?, ?, '2031-03-25', 400) RETURNING ZahlungseingangID"),
                               {BetreiberID, bank});
    t_OP op;
    op.EinsatzID = id;
    op.TBAnzeige = QString::number(tbNr);
    op.ZahlungID = 0;
    op.alteZahlung = op.andereZahlung = op.Rechnungsbetrag = op.Verzugszinsbetrag = TnoxBetrag();
    // The whole 400 is paid at once, with no earlier or other payment, so nothing remains open.
    op.dieseZahlung = TnoxBetrag::FromCents(40000);
    TZahlungseingangBuchung buchung;
    buchung.ZahlungseingangID = eingang;
    buchung.VerleihbankID = bank;
    buchung.Belegdatum = buchung.MerkBelegdatum = QDate(2031, 3, 25);
    // The list holds the address of the local op, which therefore has to live until Buchen has
    // returned.
    buchung.AktuellList = {&op};
    TTransactionScope scope(*noxGlobals);
    buchung.Buchen(*noxGlobals);
    scope.Commit();
    return id;
  };
  const int abgerechnet = festpreis(7101, TRechnungAktion::Rechnung, true);
  const int ohneRechnung = festpreis(7102, TRechnungAktion::Keine, true);
  const int ohneZahlen = festpreis(7103, TRechnungAktion::Keine, false);
  const QString zustand = QStringLiteral("SELECT concat_ws(' ', TBStatusNeu, Restbetrag, Bezahltdatum::date) "
                                         "FROM qryEinsatz WHERE EinsatzID = ?");
  EXPECT_EQ(ExecSQLString(zustand, {abgerechnet}), QStringLiteral("6 0.00 2031-03-25"));
  EXPECT_EQ(ExecSQLString(zustand, {ohneRechnung}), QStringLiteral("6 0.00 2031-03-25"));
  // Paid in full on the same day as the others, yet at status 2 instead of 6: payment alone does
  // not make a flat price ready for the licence settlement.
  EXPECT_EQ(ExecSQLString(zustand, {ohneZahlen}), QStringLiteral("2 0.00 2031-03-25"));

  ASSERT_TRUE(Lauf(T1)) << Fehler.toStdString();
  // The third engagement is asked for as well, so its absence from the result shows that it was
  // left waiting. The two taken carry the flat 400 as their net rent.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(EinsatzID::text || ' ' || FilmmieteNetto, ',' "
                                         "ORDER BY EinsatzID) FROM Lizenzabrechnung WHERE EinsatzID IN (?, ?, ?)"),
                          {abgerechnet, ohneRechnung, ohneZahlen}),
            QStringLiteral("%1 400.00,%2 400.00").arg(abgerechnet).arg(ohneRechnung));
  // Having been taken, both move from status 6 to 8, with or without an invoice.
  for (int id : {abgerechnet, ohneRechnung})
    EXPECT_EQ(ExecSQL(QStringLiteral("SELECT TBStatusNeu FROM qryEinsatz WHERE EinsatzID = ?"), {id}), 8);
}

} // namespace lizenzabrechnung_test
