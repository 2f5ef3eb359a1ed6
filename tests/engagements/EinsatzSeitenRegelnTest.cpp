/*
 * Checks the rules that turn engagement data into display texts, visibility choices and category
 * changes, using literal values without a database or a window. Note sources go in as one struct
 * and come back as a long and a short HTML text. Daily figures, given as a list or as a record's
 * columns, come back as cells indexed from Monday to Sunday. Category ticks are compared with
 * their earlier state and yield the IDs to add and remove plus a hint. The cases keep no shared
 * state and can run in any order.
 */
#include "engagements/EinsatzSeitenRegeln.h"
#include "shell/KategorieZuordnungDatenUnit.h"

#include <gtest/gtest.h>

#include <QtSql/QSqlField>
#include <QtSql/QSqlRecord>

namespace {

// Gives each note a distinct text, so a missing or misplaced one shows in the result. The
// administrator flag keeps its default, which the Watchdog case relies on being false. The breaks
// inside Notiz and Watchdog are there because the two are treated differently.
TEinsatzNotizQuellen AlleNotizen()
{
  TEinsatzNotizQuellen q;
  q.Notiz = QStringLiteral("N1<br/>N2");
  q.Versandnotiz1 = QStringLiteral("V");
  q.Ruecknotiz = QStringLiteral("R");
  q.Boxofficenotiz = QStringLiteral("B");
  q.Abrechnungnotiz = QStringLiteral("A");
  q.Seriennotiz = QStringLiteral("S");
  q.InfoText = QStringLiteral("I");
  q.Watchdog = QStringLiteral("W<br/>x");
  return q;
}

} // namespace

TEST(EinsatzNotizen, LongAndShortFormInTheFixedOrderWithLineBreaks)
{
  TEinsatzNotizQuellen q = AlleNotizen();
  q.Administrator = true;
  const TEinsatzNotizTexte t = EinsatzNotizen(q);
  // The break inside Notiz becomes CR LF, while the one inside Watchdog stays as HTML.
  EXPECT_EQ(t.Lang, QStringLiteral("<b>Notiz:</b><br/>N1\r\nN2<br/><br/><b>Versand:</b><br/>V<br/><br/>"
                                   "<b>Rücklauf:</b><br/>R<br/><br/><b>Boxoffice:</b><br/>B<br/><br/>"
                                   "<b>Abrechnung:</b><br/>A<br/><br/><b>Seriennotiz:</b><br/>S<br/><br/>"
                                   "<b>Info:</b><br/>I<br/><br/><b>Watchdog:</b><br/>W<br/>x<br/><br/>"));
  // The short form keeps three of the notes and leaves Watchdog out even for an administrator. One
  // break follows Notiz and Versand, two follow Info.
  EXPECT_EQ(t.Kurz, QStringLiteral("<b>Notiz:</b><br/>N1\r\nN2<br/><b>Versand:</b><br/>V<br/>"
                                   "<b>Info:</b><br/>I<br/><br/>"));
}

TEST(EinsatzNotizen, WatchdogOnlyForAdministratorsAndEmptyNotesLeftOut)
{
  const TEinsatzNotizTexte user = EinsatzNotizen(AlleNotizen());
  EXPECT_FALSE(user.Lang.contains(QStringLiteral("Watchdog")));
  // With Watchdog as the sole source, the same object gives an empty text until the flag is set;
  // no heading may appear before that.
  TEinsatzNotizQuellen nurWatchdog;
  nurWatchdog.Watchdog = QStringLiteral("W");
  EXPECT_TRUE(EinsatzNotizen(nurWatchdog).Lang.isEmpty());
  nurWatchdog.Administrator = true;
  EXPECT_EQ(EinsatzNotizen(nurWatchdog).Lang, QStringLiteral("<b>Watchdog:</b><br/>W<br/><br/>"));
  EXPECT_TRUE(EinsatzNotizen(nurWatchdog).Kurz.isEmpty());
}

TEST(EinsatzSeitenRegeln, SettlementNotesCategoriesAndNotice)
{
  // A line break within the note becomes a space, so "a\r\nb" reads "a b", and the discount's
  // decimal point becomes a comma.
  EXPECT_EQ(AbrechnungNotizText(3, QStringLiteral("Kasse fehlt"), QStringLiteral("a\r\nb"), QStringLiteral("12.50")),
            QStringLiteral("Abrechnungsfehler: Kasse fehlt<br/>a b<br/>Skonto berechnet: 12,50<br/>"));
  // Code 0 suppresses the error text although "x" is passed, and a discount of 0.00 adds no line.
  EXPECT_TRUE(AbrechnungNotizText(0, QStringLiteral("x"), QString(), QStringLiteral("0.00")).isEmpty());
  EXPECT_EQ(KategorienText(QStringLiteral("S1, S2"), QStringLiteral("E")),
            QStringLiteral("<b>Kategorien:</b><br/>S1, S2<br/>E"));
  // Unlike the notes, the categories keep their heading when there is nothing to list.
  EXPECT_EQ(KategorienText(QString(), QString()), QStringLiteral("<b>Kategorien:</b><br/>"));
  const QString hinweis = DokumentHinweisText(QDate(2026, 3, 1));
  // A date in 2026 has to name 2025 in both places, with no placeholder left over.
  EXPECT_EQ(hinweis.count(QStringLiteral("vor 2025 ")), 2);
  EXPECT_FALSE(hinweis.contains(QStringLiteral("[JAHR]")));
}

TEST(EinsatzSeitenRegeln, CinemaWeekPutsDaysUnderTheirWeekdayAndTotalsThem)
{
  const TWochenLabels leer = LeereTheaterWoche();
  EXPECT_EQ(leer.Tage[0], QStringLiteral("<p align=\"center\"><b>Montag</b></p>"));
  EXPECT_EQ(leer.Tage[6], QStringLiteral("<p align=\"center\"><b>Sonntag</b></p>"));
  EXPECT_TRUE(leer.Gesamt.isEmpty());
  // A week without days has an empty total, not a row of zeros.
  EXPECT_TRUE(TheaterWoche({}).Gesamt.isEmpty());

  // Thursday 3.12.2026 and Saturday 5.12.2026
  const TWochenLabels woche = TheaterWoche(
      {{QDate(2026, 12, 3), 120, QStringLiteral("960.50"), 4}, {QDate(2026, 12, 5), 80, QStringLiteral("640.25"), 3}});
  // Thursday is index 3 and Saturday index 5, counted from Monday as 0. Friday has no entry and
  // must equal the empty week's cell. The totals are 120 + 80 = 200, 960.50 + 640.25 = 1600,75 and
  // 4 + 3 = 7.
  EXPECT_TRUE(woche.Tage[3].startsWith(QStringLiteral("<p align=\"center\"><b>Donnerstag</b></p>")));
  EXPECT_TRUE(woche.Tage[3].contains(QStringLiteral(">120<")));
  EXPECT_TRUE(woche.Tage[5].contains(QStringLiteral(">80<")));
  EXPECT_EQ(woche.Tage[4], leer.Tage[4]);
  EXPECT_EQ(woche.Gesamt, QStringLiteral("<p align=\"center\"><b>Gesamt</b></p><p align=\"right\"><b>200</b></p>"
                                         "<p align=\"right\"><b>1600,75</b></p><p align=\"right\"><b>7</b></p>"));
}

TEST(EinsatzSeitenRegeln, BoxOfficeWeekReadsEachDayItsOwnColumns)
{
  QSqlRecord row;
  // The record has columns for Thursday and Monday only, so the function must cope with five days
  // whose columns are absent.
  for (const char* name : {"BesDo", "KasseDo", "FehlerDo", "BesMo", "KasseMo", "FehlerMo"})
    row.append(QSqlField(QLatin1String(name), QMetaType(QMetaType::QString)));
  row.setValue(QStringLiteral("BesDo"), 11);
  row.setValue(QStringLiteral("KasseDo"), QStringLiteral("99.00"));
  row.setValue(QStringLiteral("FehlerDo"), QStringLiteral("F"));
  row.setValue(QStringLiteral("BesMo"), 7);
  const std::array<QString, 7> woche = BoxofficeWoche(row);
  EXPECT_TRUE(woche[3].contains(QStringLiteral("Donnerstag")));
  // The error mark is appended directly to the count, 11 and F giving 11F; Monday has no mark set,
  // so its 7 stands alone.
  EXPECT_TRUE(woche[3].contains(QStringLiteral("11F")));
  EXPECT_TRUE(woche[0].contains(QStringLiteral("Montag")));
  EXPECT_TRUE(woche[0].contains(QStringLiteral(">7<")));
  EXPECT_FALSE(woche[4].contains(QStringLiteral("11")));
}

TEST(EinsatzSeitenRegeln, CountryBlockLegacyStatusInfoAndVPF)
{
  struct TFall
  {
    int Land;
    TLaenderBlock Block;
  };
  // Country 0 is handled like 1, and both 3 and 17 fall into the block with deductions.
  for (const TFall& fall :
       {TFall{0, TLaenderBlock::Deutschland}, TFall{1, TLaenderBlock::Deutschland},
        TFall{2, TLaenderBlock::Oesterreich}, TFall{3, TLaenderBlock::Abzuege}, TFall{17, TLaenderBlock::Abzuege}})
    EXPECT_EQ(LaenderBlock(fall.Land), fall.Block) << fall.Land;
  for (int status : {0, 1, 3})
    EXPECT_FALSE(VerleihAbrechnungSichtbar(status)) << status;
  for (int status : {2, 4, 5})
    EXPECT_TRUE(VerleihAbrechnungSichtbar(status)) << status;
  EXPECT_EQ(EinsatzInfoText(1, false), QStringLiteral("Prolongiert"));
  EXPECT_EQ(EinsatzInfoText(0, false), QString());
  EXPECT_EQ(EinsatzInfoText(0, true), QStringLiteral("Abgeschlossen"));
  // A null value must not be read as 0, which would give an empty text as two lines above; it
  // counts as closed.
  EXPECT_EQ(EinsatzInfoText(QVariant(), false), QStringLiteral("Abgeschlossen"));
  EXPECT_EQ(VPFZeile(2, QStringLiteral("Firma"), QStringLiteral("Schema")), QStringLiteral("Firma Schema"));
  // Any company and scheme passed along are ignored for value 1, and a dash takes their place.
  EXPECT_EQ(VPFZeile(1, QStringLiteral("Firma"), QStringLiteral("Schema")), QStringLiteral("-"));
}

TEST(KategorieAenderung, NoChangeAndAddOneRemoveAnother)
{
  // The third value is the tick as it stands now, the fourth the tick before. Both entries agree
  // here, one off and one on, so neither list gets an ID.
  const QList<TKategorieDaten> unveraendert = {{10, QStringLiteral("A"), false, false},
                                               {11, QStringLiteral("B"), true, true}};
  const TKategorieAenderung keine = KategorieAenderung(unveraendert);
  EXPECT_TRUE(keine.Abgewaehlt.isEmpty());
  EXPECT_TRUE(keine.Angewaehlt.isEmpty());
  // The hint still holds the separator between its two lines when nothing changed, so an empty
  // hint cannot serve as the sign for that; the two ID lists can.
  EXPECT_EQ(keine.HintString, QStringLiteral("\r\n"));

  const TKategorieAenderung wechsel =
      KategorieAenderung({{10, QStringLiteral("A"), true, false}, {11, QStringLiteral("B"), false, true}});
  // Category 10 went from off to on and 11 from on to off, so each ID lands in exactly one list.
  EXPECT_EQ(wechsel.Abgewaehlt, QList<int>{11});
  EXPECT_EQ(wechsel.Angewaehlt, QList<int>{10});
  EXPECT_EQ(wechsel.HintString, QStringLiteral("Anwählen: A\r\nAbwählen: B"));
}
