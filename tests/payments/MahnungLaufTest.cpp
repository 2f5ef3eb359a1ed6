// The dunning run: the condition of every choice, the dunning table (address lines, remarks, credit),
// the level raise with its 14-day rule, the fees per operator, and the run in PDF mode and in
// print-job mode with its one job per operator, also when a letter fails or two workstations run it,
// and what the stored letter asks for, and the write-back that leaves alone what another workstation
// changed meanwhile.

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"

#include "platform/report/PdfProbe.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"
#include "support/MahnbriefText.h"

#include "MahnungFixture.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <optional>
#include <utility>

namespace {

TEST(TBuildMahnungSQLTest, KindsChoicesAndCountryGroupsInTheirOrder)
{
  struct TFall
  {
    const char* Name;
    TMahnungAuswahl Auswahl;
    const char* Where;
  };
  const char* const kOffen = " AND ( ( OPStatus > 0 AND Restbetrag > 0 ) OR ( TBStatusNeu = 3 ) OR TBStatusNeu = 7 ) ";
  const TFall faelle[] = {
      {"kind 0, due only", {}, nullptr},
      {"kind 0 with items not yet due", {.NichtFaellige = true}, " WHERE EinsatzID > 0 "},
      {"kind 1", {.Art = 1}, " WHERE EinsatzID > 0  AND TBStatusNeu = 3"},
      {"kind 2, due only",
       {.Art = 2},
       " WHERE EinsatzID > 0  AND ( TBStatusNeu = 5 OR TBStatusNeu =7 OR TBStatusNeu =4 )  AND (OPStatus > 0 OR "
       "TBStatusNeu = 7) "},
      {"kind 2 with items not yet due",
       {.Art = 2, .NichtFaellige = true},
       " WHERE EinsatzID > 0  AND ( TBStatusNeu = 5 OR TBStatusNeu =7 OR TBStatusNeu =4 ) "},
      {"kind 3 with items not yet due", {.Art = 3, .NichtFaellige = true}, " WHERE EinsatzID > 0 "},
      {"every choice",
       {.NichtFaellige = true,
        .FirmaID = 1,
        .VerleihID = 4,
        .FilmID = 7,
        .KonzernID = 0,
        .BetreiberID = 3,
        .VerleihlandKey = 2},
       " WHERE EinsatzID > 0  AND FirmaID = 1 AND VerleihID = 4 AND FilmID = 7 AND KonzernID = 0 AND BetreiberID = 3 "
       "AND VerleihlandID = 2"},
      {"no film chosen is film 0", {.NichtFaellige = true, .FilmID = 0}, " WHERE EinsatzID > 0 "},
      {"group D/A",
       {.NichtFaellige = true, .VerleihlandKey = 10001},
       " WHERE EinsatzID > 0  AND VerleihlandID IN(0,1,2)"},
      {"group D/A/CH",
       {.NichtFaellige = true, .VerleihlandKey = 10002},
       " WHERE EinsatzID > 0  AND VerleihlandID IN(0,1,2,4)"},
      {"group not D/A",
       {.NichtFaellige = true, .VerleihlandKey = 10003},
       " WHERE EinsatzID > 0  AND VerleihlandID NOT IN(0,1,2)"},
      {"group not D/A/CH",
       {.NichtFaellige = true, .VerleihlandKey = 10004},
       " WHERE EinsatzID > 0  AND VerleihlandID NOT IN(0,1,2,4)"},
      {"group not D",
       {.NichtFaellige = true, .VerleihlandKey = 10005},
       " WHERE EinsatzID > 0  AND VerleihlandID NOT IN(0,1)"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    const QString erwartet =
        f.Where ? QString::fromUtf8(f.Where) : QStringLiteral(" WHERE EinsatzID > 0 ") + QString::fromLatin1(kOffen);
    EXPECT_EQ(BuildMahnungSQL(f.Auswahl), erwartet);
  }
  EXPECT_EQ(VerleihlandGruppeText(10002), QStringLiteral("Deutschland/Österreich/Schweiz"));
  EXPECT_TRUE(VerleihlandGruppeText(3).isEmpty());
}

class TMahnungTabelleTest : public TMahnungFixture
{
protected:
  static QVariantList Zeile(int einsatzID, const QString& spalten)
  {
    return ExecSQLRow(*noxGlobals,
                      QStringLiteral("SELECT ") + spalten + QStringLiteral(" FROM tmp_mahnung WHERE EinsatzID = ?"),
                      {einsatzID});
  }
};

TEST_F(TMahnungTabelleTest, AddressLinesRemarksAndTheDateOfPaymentsConsidered)
{
  const int mitZusatz = NeuerBetreiber(QStringLiteral("Zusatz GmbH"), QStringLiteral("Buchhaltung\r\n"));
  const int ohneZusatz = NeuerBetreiber(QStringLiteral("Ohne Zusatz KG"));
  const int fehlt = NeuerEinsatz(mitZusatz, TZustand::AbrechnungFehlt);
  const int offen = NeuerEinsatz(ohneZusatz, TZustand::OffenFaellig);
  TTempTableData::Instance().CreateMahnungTempTable(QStringLiteral("WHERE FilmID = ") + QString::number(FilmID),
                                                    QDate(2026, 3, 8), false);
  const QString spalten =
      QStringLiteral("AdresseZeile1, AdresseZeile2, AdresseZeile3, AdresseZeile4, Bemerkung, NurAbrechnungFehlt, "
                     "ZahlungenBeruecksichtigtBis, Belegdatum = current_date, Betreiber");
  const QString plzOrt =
      QStringLiteral("10115 ")
      + ExecSQLString(QStringLiteral("SELECT Ort FROM Ort WHERE OrtID = (SELECT min(OrtID) FROM Ort WHERE OrtID > 0)"));
  EXPECT_EQ(Zeile(fehlt, spalten),
            (QVariantList{QStringLiteral("Zusatz GmbH"), QStringLiteral("Buchhaltung\r\n"), QStringLiteral("Mahnweg 1"),
                          plzOrt, QStringLiteral("Abrechnung fehlt"), 1, QDate(2026, 3, 8), true,
                          QStringLiteral("Zusatz GmbH")}));
  // an operator without supplement keeps street and town on its letter
  const QVariantList ohne = Zeile(offen, spalten);
  EXPECT_EQ(ohne.at(1).toString(), QStringLiteral("Mahnweg 1"));
  EXPECT_TRUE(ohne.at(2).toString().startsWith(QStringLiteral("10115 ")));
  EXPECT_EQ(ohne.at(3).toString(), QString());
  EXPECT_EQ(ohne.at(4).toString(), QString());
  EXPECT_EQ(ohne.at(5).toInt(), 0);
}

TEST_F(TMahnungTabelleTest, CreditKindKeepsOnlyOperatorsWithCredit)
{
  const int ohneEingang = NeuerBetreiber(QStringLiteral("Ohne Eingang"));
  const int nullGuthaben = NeuerBetreiber(QStringLiteral("Null Guthaben"));
  const int mitGuthaben = NeuerBetreiber(QStringLiteral("Mit Guthaben"));
  const int a = NeuerEinsatz(ohneEingang, TZustand::OffenFaellig);
  const int b = NeuerEinsatz(nullGuthaben, TZustand::OffenFaellig);
  const int c = NeuerEinsatz(mitGuthaben, TZustand::OffenFaellig);
  // kind 1 sums to 0.00 for one, 25.50 for the other; prepayments of kind 2 are no credit
  // the database keeps a receipt's rest as its amount less what is allocated: none here
  const auto eingang = [](int betreiber, const char* rest, int art) {
    ExecSQLCommand(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Belegdatum, Betrag, ZahlungseingangArtID) "
                                  "VALUES (?, current_date, CAST(? AS numeric), ?)"),
                   {betreiber, QString::fromLatin1(rest), art});
  };

  eingang(nullGuthaben, "10.00", 1);
  eingang(nullGuthaben, "-10.00", 1);
  eingang(nullGuthaben, "40.00", 2);
  eingang(mitGuthaben, "25.50", 1);
  const QString where = QStringLiteral("WHERE FilmID = ") + QString::number(FilmID);
  TTempTableData::Instance().CreateMahnungTempTable(where, QDate::currentDate(), false);
  // no receipt is no credit: 0, so that the statement's balance is never empty
  EXPECT_EQ(Zeile(a, QStringLiteral("BetreiberGuthaben::text, BetreiberVorkasseKaution::text")),
            (QVariantList{QStringLiteral("0.00"), QStringLiteral("0.00")}));
  EXPECT_EQ(Zeile(b, QStringLiteral("BetreiberGuthaben::text, BetreiberVorkasseKaution::text")),
            (QVariantList{QStringLiteral("0.00"), QStringLiteral("40.00")}));
  TTempTableData::Instance().CreateMahnungTempTable(where, QDate::currentDate(), true);
  // no receipt at all is no credit either
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM tmp_mahnung")), 1);
  EXPECT_EQ(Zeile(c, QStringLiteral("BetreiberGuthaben::text")).at(0).toString(), QStringLiteral("25.50"));
}

TEST_F(TMahnungTabelleTest, LevelsRiseOncePerRunByTheFourteenDayRule)
{
  const int betreiber = NeuerBetreiber(QStringLiteral("Stufen GmbH"));
  struct TFall
  {
    const char* Name;
    TZustand Zustand;
    int Stufe;
    int TageHer; // -1: never dunned
    int MitZeitraum;
    int OhneZeitraum;
  };
  const TFall faelle[] = {
      {"never dunned", TZustand::OffenFaellig, 0, -1, 1, 1},
      {"13 days ago", TZustand::OffenFaellig, 2, 13, 2, 3},
      {"14 days ago", TZustand::OffenFaellig, 2, 14, 3, 3},
      {"level without date", TZustand::OffenFaellig, 1, -1, 1, 2},
      {"settlement missing", TZustand::AbrechnungFehlt, 0, -1, 1, 1},
      {"overpaid is never raised", TZustand::Ueberbezahlt, 1, 30, 1, 1},
  };
  QList<int> ids;
  for (const TFall& f : faelle)
    ids << NeuerEinsatz(betreiber, f.Zustand, f.Stufe, f.TageHer < 0 ? QVariant() : VorTagen(f.TageHer));
  for (const bool zeitraum : {true, false}) {
    SetMahnkosten(Session(), QStringLiteral("WHERE FilmID = ") + QString::number(FilmID), QDate::currentDate(), 0, true,
                  zeitraum);
    for (int i = 0; i < ids.size(); ++i) {
      SCOPED_TRACE(std::string(faelle[i].Name) + (zeitraum ? " with 14 days" : " without"));
      EXPECT_EQ(Zeile(ids[i], QStringLiteral("Mahnstufe")).at(0).toInt(),
                zeitraum ? faelle[i].MitZeitraum : faelle[i].OhneZeitraum);
    }
  }
  // the table only: the engagements keep their levels
  EXPECT_EQ(Mahnstufe(ids[1]), 2);
}

TEST_F(TMahnungTabelleTest, FeesFollowTheHighestLevelOfTheOperatorAfterTheRaise)
{
  const int dreiUndVier = NeuerBetreiber(QStringLiteral("Drei und Vier"));
  const int wirdDrei = NeuerBetreiber(QStringLiteral("Wird Drei"));
  const int zwei = NeuerBetreiber(QStringLiteral("Zwei"));
  const int a3 = NeuerEinsatz(dreiUndVier, TZustand::OffenFaellig, 3, VorTagen(2));
  const int a4 = NeuerEinsatz(dreiUndVier, TZustand::OffenFaellig, 4, VorTagen(2));
  const int a0 = NeuerEinsatz(dreiUndVier, TZustand::AbrechnungFehlt);
  const int b = NeuerEinsatz(wirdDrei, TZustand::OffenFaellig, 2, VorTagen(20));
  const int c = NeuerEinsatz(zwei, TZustand::OffenFaellig, 2, VorTagen(3));
  SetMahnkosten(Session(), QStringLiteral("WHERE FilmID = ") + QString::number(FilmID), QDate::currentDate(), 0, true,
                true);
  for (const auto& [id, gebuehr] : {std::pair{a3, "15.00"}, {a4, "15.00"}, {a0, "15.00"}, {b, "10.00"}, {c, "0.00"}})
    EXPECT_EQ(Zeile(id, QStringLiteral("Mahnkosten::text")).at(0).toString(), QString::fromLatin1(gebuehr)) << id;
}

class TMahnungLaufTest : public TMahnungFixture
{
protected:
  static int Jobs(int betreiberID)
  {
    return ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art = 10 AND Datum IS NULL AND EinsatzID = ?"),
                      {betreiberID});
  }
  static QByteArray JobPdf(int betreiberID)
  {
    QSqlQuery q = noxGlobals->Run(
        QStringLiteral("SELECT DokumentPDF FROM TBDruck WHERE Art = 10 AND Datum IS NULL AND EinsatzID = ?"),
        {betreiberID});
    return q.next() ? q.value(0).toByteArray() : QByteArray();
  }
};

std::string MahnBetragText(const TnoxBetrag& betrag)
{
  return betrag.ToText().toStdString();
}

// The stored letter asks for what the cinema owes: the engagements' remainders, which hold the
// interest on arrears booked with the receipts, and the fee. Each row shows its open amount without
// that interest, the interest follows as one positive line, and rows, interest and fee add up to
// "Zu zahlen"; a row whose settlement is missing shows the payment made on it ahead, for it counts
// in the sums; each row's interest stands on a line of its own below it. The letter's level and
// title follow the highest level of its items, as the fee does, and its header names the operator's
// customer number. The figures are read from the PDF and compared with the engagements' computed
// amounts, the interest posted and the journal.
TEST_F(TMahnungLaufTest, TheLetterAsksForTheRemaindersWithTheirInterestAndTheFee)
{
  const int betreiber = NeuerBetreiber(QStringLiteral("Zins Kino GmbH"));
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Kundennummer = 40711 WHERE BetreiberID = ?"), {betreiber});
  const QDate heute = GetServerDate();
  // each invoices 119,00; the second rises to level 3 in the run, which costs a fee of 10,00, while
  // the first letter row rises to level 1 only
  const int unbezahlt = NeuerEinsatz(betreiber, TZustand::OffenFaellig);
  const int teilweise = NeuerEinsatz(betreiber, TZustand::OffenFaellig, 2, VorTagen(20));
  const int nurZins = NeuerEinsatz(betreiber, TZustand::OffenFaellig);
  const int fehlt = NeuerEinsatz(betreiber, TZustand::AbrechnungFehlt);
  const int vorausbezahlt = NeuerEinsatz(betreiber, TZustand::AbrechnungFehlt);
  Zahlen(vorausbezahlt, heute.addDays(-5), "30.00");
  Zahlen(teilweise, heute.addDays(-5), "50.00", "18.40");
  Zahlen(nurZins, heute.addDays(-5), "119.00", "2.35");
  TMahnungLaufOptionen o = Optionen();
  o.Druckjobs = true;
  o.MahnstufeErhoehen = true;
  const TMahnungLaufErgebnis lauf = MahnungLaufen(Session(), o);
  ASSERT_EQ(lauf.Druckjobs, 1) << lauf.Uebersprungen.join(u'\n').toStdString();
  const QByteArray pdf = JobPdf(betreiber);
  if (const QString ablage = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ablage.isEmpty()) {
    QDir().mkpath(ablage);
    QFile datei(QDir(ablage).filePath(QStringLiteral("mahnung-zinsen.pdf")));
    if (datei.open(QIODevice::WriteOnly))
      datei.write(pdf);
  }
  const TMahnbrief brief = MahnbriefLesen(pdf);
  ASSERT_TRUE(brief.Fehler.isEmpty()) << brief.Fehler.join(u'\n').toStdString();
  EXPECT_EQ(brief.Kunde, QStringLiteral("40711"));
  EXPECT_EQ(brief.Mahnstufe, 3);
  EXPECT_EQ(brief.Titel, QStringLiteral("2. Mahnung"));

  const auto tb = [](int einsatzID) {
    return ExecSQLString(QStringLiteral("SELECT TBAnzeigeKurz FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID});
  };
  const struct
  {
    int EinsatzID;
    const char* Zins; // posted with the receipt
  } zeilen[] = {{teilweise, "18.40"}, {unbezahlt, "0"}, {nurZins, "2.35"}, {vorausbezahlt, "0"}};
  TnoxBetrag restbetraege;
  TnoxBetrag zinsen;
  TnoxBetrag offen;
  for (const auto& z : zeilen) {
    const QString nummer = tb(z.EinsatzID);
    SCOPED_TRACE(nummer.toStdString());
    const QVariantList e = ExecSQLRow(*noxGlobals,
                                      QStringLiteral("SELECT Restbetrag::text, COALESCE(Verzugszins, 0)::text "
                                                     "FROM qryEinsatz WHERE EinsatzID = ?"),
                                      {z.EinsatzID});
    const TnoxBetrag rest = TnoxBetrag::FromText(e.at(0).toString());
    const TnoxBetrag zins = TnoxBetrag::FromText(QString::fromLatin1(z.Zins));
    // the engagement holds the interest posted, and its remainder includes it
    EXPECT_EQ(MahnBetragText(-TnoxBetrag::FromText(e.at(1).toString())), MahnBetragText(zins));
    ASSERT_TRUE(brief.Zeilen.contains(nummer));
    EXPECT_EQ(MahnBetragText(brief.Zeilen.value(nummer)), MahnBetragText(rest - zins));
    EXPECT_EQ(MahnBetragText(brief.Rechnungsbetraege.value(nummer) - brief.Zahlungen.value(nummer)),
              MahnBetragText(brief.Zeilen.value(nummer)));
    // its interest on a line of its own, none where there is none
    EXPECT_EQ(brief.ZeilenZinsen.contains(nummer), zins != TnoxBetrag());
    EXPECT_EQ(MahnBetragText(brief.ZeilenZinsen.value(nummer)), MahnBetragText(zins));
    restbetraege += rest;
    zinsen += zins;
    offen += brief.Zeilen.value(nummer);
  }
  EXPECT_EQ(brief.Zeilen.size(), 4);
  EXPECT_EQ(MahnBetragText(brief.Zeilen.value(tb(vorausbezahlt))), "-30.00");
  EXPECT_EQ(brief.OhneBetrag, QStringList{tb(fehlt)});
  EXPECT_EQ(MahnBetragText(brief.Zinsen), "20.75");
  EXPECT_EQ(MahnBetragText(brief.Zinsen), MahnBetragText(zinsen));
  EXPECT_EQ(MahnBetragText(brief.Gebuehr), "10.00");
  EXPECT_EQ(MahnBetragText(brief.SummeOffen), MahnBetragText(offen));
  // 87,40 + 119,00 + 2,35 owed, 30,00 paid ahead, and the fee
  EXPECT_EQ(MahnBetragText(brief.ZuZahlen), "188.75");
  EXPECT_EQ(MahnBetragText(brief.ZuZahlen), MahnBetragText(restbetraege + brief.Gebuehr));
  EXPECT_EQ(MahnBetragText(brief.SummeOffen + brief.Zinsen + brief.Gebuehr), MahnBetragText(brief.ZuZahlen));
  // what the journal says the operator owes: invoices and items as journalled, less the payments
  const QString journal =
      ExecSQLString(QStringLiteral("SELECT (COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID IN (1, 2)), 0) "
                                   "- COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID = 3), 0) "
                                   "- COALESCE(sum(BruttoBetrag) FILTER (WHERE GruppeID = 4), 0))::text "
                                   "FROM Fibu WHERE EinsatzID IN (?, ?, ?, ?, ?)"),
                    {teilweise, unbezahlt, nurZins, fehlt, vorausbezahlt});
  EXPECT_EQ(MahnBetragText(brief.ZuZahlen - brief.Gebuehr), MahnBetragText(TnoxBetrag::FromText(journal)));
}

TEST_F(TMahnungLaufTest, EmptySelectionRendersAndWritesNothing)
{
  TMahnungLaufOptionen o = Optionen();
  o.MahnstufeErhoehen = true;
  const TMahnungLaufErgebnis e = MahnungLaufen(Session(), o);
  EXPECT_EQ(e.Zeilen, 0);
  EXPECT_TRUE(e.PdfDatei.isEmpty());
  o.VorlageID = 0;
  EXPECT_THROW(MahnungLaufen(Session(), o), ENoxError);
}

TEST_F(TMahnungLaufTest, PdfModeWritesTheRaisedLevelsBackOnlyAfterTheLetterWasRendered)
{
  const int betreiber = NeuerBetreiber(QStringLiteral("PDF Kino GmbH"));
  const int einsatz = NeuerEinsatz(betreiber, TZustand::OffenFaellig, 1, VorTagen(20));
  TMahnungLaufOptionen o = Optionen();
  o.MahnstufeErhoehen = true;
  // a failing template: nothing is shown, nothing written back
  TGRIMData::Instance().Steps.MahnungReport = [](const QString&, const QString&, const QString&, int, int) -> bool {
    throw ENoxError(QStringLiteral("Die Vorlage ist beschädigt."));
  };
  EXPECT_THROW(MahnungLaufen(Session(), o), ENoxError);
  EXPECT_EQ(Mahnstufe(einsatz), 1);
  // a host that succeeds without writing a file (its statement found no rows) raises nothing either
  TGRIMData::Instance().Steps.MahnungReport = [](const QString&, const QString&, const QString&, int, int) {
    return true;
  };
  EXPECT_THROW(MahnungLaufen(Session(), o), ENoxError);
  EXPECT_EQ(Mahnstufe(einsatz), 1);

  InstallMahnungForm();
  QStringList status;
  o.Status = [&status](const QString& text) { status << text; };
  const TMahnungLaufErgebnis e = MahnungLaufen(Session(), o);
  EXPECT_EQ(e.Zeilen, 1);
  QFile pdf(e.PdfDatei);
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_TRUE(pdf.readAll().startsWith("%PDF"));
  EXPECT_EQ(Mahnstufe(einsatz), 2);
  EXPECT_TRUE(ExecSQLInt(QStringLiteral("SELECT (LetzteMahnung::date = current_date)::int FROM Einsatz "
                                        "WHERE EinsatzID = ?"),
                         {einsatz}));
  EXPECT_EQ(status, (QStringList{QStringLiteral("1 Einsätze"), QStringLiteral("Erhöhe Mahnstufen...")}));
  EXPECT_EQ(Jobs(betreiber), 0);
}

TEST_F(TMahnungLaufTest, PrintJobModeStoresOneJobPerOperatorAndReplacesItOnTheNextRun)
{
  const int a = NeuerBetreiber(QStringLiteral("Alpha Kino"));
  const int b = NeuerBetreiber(QStringLiteral("Beta Kino"));
  const int ea = NeuerEinsatz(a, TZustand::OffenFaellig);
  const int eb = NeuerEinsatz(b, TZustand::AbrechnungFehlt);
  TMahnungLaufOptionen o = Optionen();
  o.Druckjobs = true;
  o.MahnstufeErhoehen = true;
  o.Auswahl.Art = 0;
  QStringList statements;
  TGRIMSteps& steps = TGRIMData::Instance().Steps;
  const auto host = steps.MahnungReport;
  steps.MahnungReport = [&](const QString& t, const QString& out, const QString& sql, int firma, int verleih) {
    statements << sql;
    // no company or distributor chosen: the host gets 0 for both
    EXPECT_EQ(firma, 0);
    EXPECT_EQ(verleih, 0);
    return host(t, out, sql, firma, verleih);
  };
  TMahnungLaufErgebnis e = MahnungLaufen(Session(), o);
  EXPECT_EQ(e.Druckjobs, 2);
  EXPECT_TRUE(e.Uebersprungen.isEmpty());
  ASSERT_EQ(statements.size(), 2);
  EXPECT_TRUE(statements[0].contains(QStringLiteral("WHERE tmp_mahnung.BetreiberID = ") + QString::number(a)));
  QSqlQuery job = noxGlobals->Run(
      QStringLiteral("SELECT EinsatzID, TBEmpfaenger, Art2, TBVersandart, VerrechnungID, Kompression, "
                     "DokumentDatum::date = current_date, VerleihID IS NULL, FirmaID IS NULL, Drucktext "
                     "FROM TBDruck WHERE Art = 10 AND EinsatzID = ?"),
      {b});
  ASSERT_TRUE(job.next());
  EXPECT_EQ(job.value(0).toInt(), b);
  EXPECT_EQ(job.value(1).toInt(), b);
  EXPECT_EQ(job.value(2).toInt(), 0);
  EXPECT_EQ(job.value(3).toInt(), 2); // the operator's dispatch kind for dunning letters
  EXPECT_EQ(job.value(4).toInt(), 0);
  EXPECT_EQ(job.value(5).toInt(), 0);
  EXPECT_TRUE(job.value(6).toBool());
  EXPECT_TRUE(job.value(7).toBool());
  EXPECT_TRUE(job.value(8).toBool());
  EXPECT_EQ(job.value(9).toString(), QString());
  EXPECT_EQ(Mahnstufe(ea), 1);
  EXPECT_EQ(Mahnstufe(eb), 1);
  const QByteArray erstes = JobPdf(a);
  EXPECT_TRUE(erstes.startsWith("%PDF"));

  // the next run without printing replaces the document of the unprinted job
  o.Zeitraum14 = false;
  e = MahnungLaufen(Session(), o);
  EXPECT_EQ(e.Druckjobs, 2);
  EXPECT_EQ(Jobs(a), 1);
  EXPECT_EQ(Jobs(b), 1);
  EXPECT_EQ(Mahnstufe(ea), 2);
  EXPECT_NE(JobPdf(a), erstes);
  EXPECT_TRUE(JobPdf(a).startsWith("%PDF"));
}

TEST_F(TMahnungLaufTest, AFailedLetterGivesThatOperatorNoJobAndNoRaise)
{
  const int a = NeuerBetreiber(QStringLiteral("Alpha Kino"));
  const int b = NeuerBetreiber(QStringLiteral("Beta Kino"));
  const int c = NeuerBetreiber(QStringLiteral("Gamma Kino"));
  const int ea = NeuerEinsatz(a, TZustand::OffenFaellig);
  const int eb = NeuerEinsatz(b, TZustand::OffenFaellig);
  const int ec = NeuerEinsatz(c, TZustand::OffenFaellig);
  struct TFall
  {
    const char* Name;
    std::function<bool(const QString& out)> Fehler; // the failing render for operator b
    const char* Grund;
  };
  const TFall faelle[] = {
      {"the host fails", [](const QString&) -> bool { throw ENoxError(QStringLiteral("Vorlage defekt")); },
       "Beta Kino: Vorlage defekt"},
      {"the host writes nothing", [](const QString&) { return true; },
       "Beta Kino: die Vorlage lieferte keine Datensätze"},
      {"the host writes an empty file",
       [](const QString& out) {
         QFile leer(out);
         return leer.open(QIODevice::WriteOnly);
       },
       "Beta Kino: die Vorlage lieferte keine Datensätze"},
  };
  TGRIMSteps& steps = TGRIMData::Instance().Steps;
  const auto host = steps.MahnungReport;
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    ExecSQLCommand(QStringLiteral("DELETE FROM TBDruck WHERE Art = 10 AND EinsatzID IN (?, ?, ?)"), {a, b, c});
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Mahnstufe = 0, LetzteMahnung = NULL WHERE FilmID = ?"), {FilmID});
    steps.MahnungReport = [&](const QString& t, const QString& out, const QString& sql, int firma, int verleih) {
      if (sql.contains(QStringLiteral("BetreiberID = ") + QString::number(b)))
        return f.Fehler(out);
      return host(t, out, sql, firma, verleih);
    };
    TMahnungLaufOptionen o = Optionen();
    o.Druckjobs = true;
    o.MahnstufeErhoehen = true;
    const TMahnungLaufErgebnis e = MahnungLaufen(Session(), o);
    EXPECT_EQ(e.Druckjobs, 2);
    EXPECT_EQ(e.Uebersprungen, QStringList{QString::fromUtf8(f.Grund)});
    EXPECT_EQ(Jobs(b), 0);
    EXPECT_EQ(Mahnstufe(eb), 0);
    // the operators before and after it get their own letters
    EXPECT_EQ(Jobs(a), 1);
    EXPECT_EQ(Jobs(c), 1);
    EXPECT_EQ(Mahnstufe(ea), 1);
    EXPECT_EQ(Mahnstufe(ec), 1);
    EXPECT_NE(JobPdf(a), JobPdf(c));
  }
  EXPECT_TRUE(MahnungUebersprungenText({QStringLiteral("Beta Kino: Vorlage defekt")})
                  .endsWith(QStringLiteral("\nBeta Kino: Vorlage defekt")));
}

TEST_F(TMahnungLaufTest, TwoWorkstationsLeaveOneUnprintedJobPerOperator)
{
  const int a = NeuerBetreiber(QStringLiteral("Alpha Kino"));
  NeuerEinsatz(a, TZustand::OffenFaellig);
  TMahnungLaufOptionen o = Optionen();
  o.Druckjobs = true;
  MahnungLaufen(Session(), o);
  {
    const std::unique_ptr<TnoxGlobals> andere = NewSession();
    // the query engine reads the program's session: the other workstation's program is that one
    const TUseSession arbeitsplatz(*andere);
    MahnungLaufen(*andere, o);
  }
  EXPECT_EQ(Jobs(a), 1);
  // what the database holds to, whoever writes: a second unprinted letter of the same key is refused,
  // one of another kind or once printed is not
  const QString insert = QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Art2, Datum) "
                                        "VALUES (?, ?, 10, ?, ?)");
  const QVariant ungedruckt(QMetaType::fromType<QDateTime>());
  {
    TTransactionScope t(*noxGlobals);
    EXPECT_THROW(ExecSQLCommand(insert, {a, a, 0, ungedruckt}), std::exception);
  }
  ExecSQLCommand(insert, {a, a, 2, ungedruckt});
  ExecSQLCommand(
      QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE Art = 10 AND Art2 = 0 AND EinsatzID = ?"), {a});
  MahnungLaufen(Session(), o);
  EXPECT_EQ(Jobs(a), 2);
}

// A run given another workstation's session does all its work there: the dunning table, the fees,
// the letters and the raised levels, while this session has not even the table. The report
// services get that session; the program's own refuse any but the program's session, before
// anything is built.
TEST_F(TMahnungLaufTest, ARunOnAnotherSessionDoesItsWorkThere)
{
  const int betreiber = NeuerBetreiber(QStringLiteral("Sitzung Kino"));
  const int einsatz = NeuerEinsatz(betreiber, TZustand::OffenFaellig, 2, VorTagen(20));
  const std::unique_ptr<TnoxGlobals> andere = NewSession();
  const auto tabelleDa = [](TnoxGlobals& session) {
    return ExecSQLInt(session, QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = 'tmp_mahnung' "
                                              "AND relnamespace = pg_my_temp_schema()"));
  };
  TMahnungLaufOptionen o = Optionen();
  o.MahnstufeErhoehen = true;

  // the program's services: the query engine reads the program's session only
  ExpectThrowsWithMessage<ENoxError>(
      [&] { MahnungLaufen(*andere, o); },
      QStringLiteral("Mahnungen lassen sich nur in der Sitzung des Programms erstellen."));
  EXPECT_EQ(tabelleDa(*andere), 0);
  EXPECT_EQ(Mahnstufe(einsatz), 2);

  // the other workstation's program: its query engine reads its own session
  TnoxReportServices& dienste = noxReportServices();
  QList<const TnoxGlobals*> sitzungen;
  dienste.CreateMahnungTempTable = [&](TnoxGlobals& session, const QString& where, const QDate& bis, bool guthaben) {
    sitzungen << &session;
    const TUseSession programm(session);
    TTempTableData::Instance().CreateMahnungTempTable(where, bis, guthaben);
  };
  dienste.ExecuteMahnung = [&](TnoxGlobals& session, int vorlage, const QString& datei, const QString& where, int firma,
                               int verleih, bool laden) {
    sitzungen << &session;
    const TUseSession programm(session);
    TGRIMData::Instance().ExecuteMahnung(vorlage, datei, where, firma, verleih, laden);
  };
  for (const bool druckjobs : {false, true}) {
    SCOPED_TRACE(druckjobs ? "print-job mode" : "PDF mode");
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Mahnstufe = 2, LetzteMahnung = localtimestamp - interval "
                                  "'20 days' WHERE EinsatzID = ?"),
                   {einsatz});
    sitzungen.clear();
    o.Druckjobs = druckjobs;
    const TMahnungLaufErgebnis e = MahnungLaufen(*andere, o);
    EXPECT_EQ(e.Zeilen, 1);
    EXPECT_EQ(e.Druckjobs, druckjobs ? 1 : 0);
    EXPECT_EQ(e.PdfDatei.isEmpty(), druckjobs);
    EXPECT_EQ(sitzungen, (QList<const TnoxGlobals*>{andere.get(), andere.get()}));
    EXPECT_EQ(tabelleDa(*andere), 1);
    EXPECT_EQ(tabelleDa(Session()), 0);
    EXPECT_EQ(ExecSQLString(*andere, QStringLiteral("SELECT string_agg(Mahnkosten::text, ',') FROM tmp_mahnung")),
              QStringLiteral("10.00"));
    EXPECT_EQ(Mahnstufe(einsatz), 3);
    EXPECT_EQ(Jobs(betreiber), druckjobs ? 1 : 0);
  }
}

// A run over many operators writes only to those it asks for money or a missing settlement: an
// operator whose remainders and fee come to 0,00 or less gets neither a letter nor a raise, and the
// run names it. An operator with only a missing settlement gets a letter that asks for it and
// for no amount.
TEST_F(TMahnungLaufTest, OperatorsWithNothingToPayGetNoLetterAndNoRaise)
{
  const QDate heute = GetServerDate();
  // 119,00 due on one engagement, 119,00 paid too much on another
  const int ausgeglichen = NeuerBetreiber(QStringLiteral("Ausgeglichen Kino"));
  const int faelligAusgeglichen = NeuerEinsatz(ausgeglichen, TZustand::OffenFaellig);
  Zahlen(NeuerEinsatz(ausgeglichen, TZustand::OffenFaellig), heute.addDays(-5), "238.00");
  const int guthaben = NeuerBetreiber(QStringLiteral("Guthaben Kino"));
  NeuerEinsatz(guthaben, TZustand::Ueberbezahlt);
  const int fehlt = NeuerBetreiber(QStringLiteral("Fehlt Kino"));
  const int einsatzFehlt = NeuerEinsatz(fehlt, TZustand::AbrechnungFehlt);
  const int offen = NeuerBetreiber(QStringLiteral("Offen Kino"));
  const int einsatzOffen = NeuerEinsatz(offen, TZustand::OffenFaellig);
  TMahnungLaufOptionen o = Optionen();
  o.Druckjobs = true;
  o.MahnstufeErhoehen = true;
  const TMahnungLaufErgebnis lauf = MahnungLaufen(Session(), o);
  EXPECT_EQ(lauf.OhneForderung, (QStringList{QStringLiteral("Ausgeglichen Kino"), QStringLiteral("Guthaben Kino")}));
  EXPECT_TRUE(lauf.Uebersprungen.isEmpty()) << lauf.Uebersprungen.join(u'\n').toStdString();
  EXPECT_EQ(lauf.Druckjobs, 2);
  const struct
  {
    int Betreiber;
    int Jobs;
  } faelle[] = {{ausgeglichen, 0}, {guthaben, 0}, {fehlt, 1}, {offen, 1}};
  for (const auto& f : faelle)
    EXPECT_EQ(Jobs(f.Betreiber), f.Jobs) << f.Betreiber;
  EXPECT_EQ(Mahnstufe(faelligAusgeglichen), 0);
  EXPECT_EQ(Mahnstufe(einsatzFehlt), 1);
  EXPECT_EQ(Mahnstufe(einsatzOffen), 1);

  const TMahnbrief brief = MahnbriefLesen(JobPdf(offen));
  EXPECT_TRUE(brief.Fehler.isEmpty()) << brief.Fehler.join(u'\n').toStdString();
  EXPECT_EQ(MahnBetragText(brief.ZuZahlen), "119.00");
  // the letter for the missing settlement asks for it, and for no amount
  const TMahnbrief nurAbrechnung = MahnbriefLesen(JobPdf(fehlt));
  EXPECT_TRUE(nurAbrechnung.Fehler.isEmpty()) << nurAbrechnung.Fehler.join(u'\n').toStdString();
  EXPECT_FALSE(nurAbrechnung.MitSummen);
  EXPECT_EQ(nurAbrechnung.OhneBetrag,
            QStringList{
                ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryMahnung WHERE EinsatzID = ?"), {einsatzFehlt})});
  QString fehler;
  const QString text = MahnbriefPdfText(JobPdf(fehlt), fehler).simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("Bitte senden Sie uns die fehlenden Abrechnungen innerhalb von 10 Tagen.")))
      << text.toStdString();
  EXPECT_FALSE(text.contains(QStringLiteral("überweisen")));
  EXPECT_EQ(MahnungOhneForderungText(lauf.OhneForderung),
            QStringLiteral("Für folgende Betreiber wurde keine Mahnung erstellt, weil nichts zu zahlen ist und keine "
                           "Abrechnung fehlt:\nAusgeglichen Kino\nGuthaben Kino"));
}

// A run whose only operator owes 0,00 renders nothing, raises nothing and says why.
TEST_F(TMahnungLaufTest, ARunWhoseOnlyOperatorOwesNothingWritesNoLetter)
{
  const int betreiber = NeuerBetreiber(QStringLiteral("Ausgeglichen Kino"));
  const int faellig = NeuerEinsatz(betreiber, TZustand::OffenFaellig, 1, VorTagen(20));
  Zahlen(NeuerEinsatz(betreiber, TZustand::OffenFaellig), GetServerDate().addDays(-5), "238.00");
  for (const bool druckjobs : {false, true}) {
    SCOPED_TRACE(druckjobs ? "print-job mode" : "PDF mode");
    TMahnungLaufOptionen o = Optionen();
    o.Druckjobs = druckjobs;
    o.MahnstufeErhoehen = true;
    const TMahnungLaufErgebnis lauf = MahnungLaufen(Session(), o);
    EXPECT_EQ(lauf.Zeilen, 0);
    EXPECT_TRUE(lauf.PdfDatei.isEmpty());
    EXPECT_EQ(lauf.Druckjobs, 0);
    EXPECT_EQ(lauf.OhneForderung, QStringList{QStringLiteral("Ausgeglichen Kino")});
    EXPECT_EQ(Jobs(betreiber), 0);
    EXPECT_EQ(Mahnstufe(faellig), 1);
  }
}

// Every row of the letter names its cinema, town and play dates whole, wrapped where they do not
// fit; a missing settlement is said once per row, also where the row shows a payment made ahead.
TEST_F(TMahnungLaufTest, EachMissingSettlementIsSaidOnceAndTheCinemaIsPrintedWhole)
{
  ExecSQLCommand(QStringLiteral("UPDATE Theater SET Theater = 'Filmtheater am Schlossplatz, Annenkino "
                                "Innenstadt' WHERE TheaterID = 9"));
  const int betreiber = NeuerBetreiber(QStringLiteral("Lang Kino"));
  const int fehlt = NeuerEinsatz(betreiber, TZustand::AbrechnungFehlt);
  const int vorausbezahlt = NeuerEinsatz(betreiber, TZustand::AbrechnungFehlt);
  Zahlen(vorausbezahlt, GetServerDate().addDays(-5), "30.00");
  NeuerEinsatz(betreiber, TZustand::OffenFaellig);
  TMahnungLaufOptionen o = Optionen();
  o.Druckjobs = true;
  ASSERT_EQ(MahnungLaufen(Session(), o).Druckjobs, 1);
  QString fehler;
  const QString text = MahnbriefPdfText(JobPdf(betreiber), fehler).simplified();
  ASSERT_TRUE(fehler.isEmpty()) << fehler.toStdString();
  if (const QString ablage = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ablage.isEmpty()) {
    QDir().mkpath(ablage);
    QFile datei(QDir(ablage).filePath(QStringLiteral("mahnung-lang.pdf")));
    if (datei.open(QIODevice::WriteOnly))
      datei.write(JobPdf(betreiber));
  }
  EXPECT_EQ(text.count(QStringLiteral("Abrechnung fehlt")), 2) << text.toStdString();
  // every row plays in the same cinema on the same dates: its whole text is read
  const QString kino = ExecSQLString(
      QStringLiteral(
          "SELECT Theater || ', ' || Ort || ' (' || Terminanzeige || ')' FROM qryMahnung WHERE EinsatzID = ?"),
      {fehlt});
  EXPECT_TRUE(text.contains(kino)) << "fehlt: " << kino.toStdString() << "\n" << text.toStdString();
  // and drawn whole: no word of it runs on under the amounts, where a line cut off at its box would
  // continue unseen
  QTemporaryDir dir;
  const QString datei = QDir(dir.path()).filePath(QStringLiteral("brief.pdf"));
  QFile pdf(datei);
  ASSERT_TRUE(pdf.open(QIODevice::WriteOnly));
  pdf.write(JobPdf(betreiber));
  pdf.close();
  const QList<TPdfWord> worte = PdfWords(datei);
  const double betraege = (20 + 94) * 72.0 / 25.4; // left margin and the amounts' column, in points
  for (const QString& wort : kino.split(QLatin1Char(' '))) {
    if (wort.size() < 4)
      continue;
    const QList<TPdfWord> gefunden = WordsNamed(worte, wort);
    EXPECT_EQ(gefunden.size(), 3) << wort.toStdString();
    for (const TPdfWord& w : gefunden)
      EXPECT_LE(w.XMax, betraege) << wort.toStdString();
  }
}

// While the letters are rendered another workstation sets one engagement's level by hand and pays
// another in full, and it holds a third's level change open until the run's write-back waits for
// it. In both modes those three keep what the other workstation wrote and are named once the run
// is done; the untouched engagement rises.
TEST_F(TMahnungLaufTest, TheWriteBackLeavesEngagementsChangedMeanwhileAndNamesThem)
{
  const QDate heute = GetServerDate();
  for (const bool druckjobs : {false, true}) {
    SCOPED_TRACE(druckjobs ? "print-job mode" : "PDF mode");
    const int betreiber = NeuerBetreiber(druckjobs ? QStringLiteral("Job Kino") : QStringLiteral("PDF Kino"));
    // each at level 1, last dunned 20 days ago: the run raises each to 2
    const int bleibt = NeuerEinsatz(betreiber, TZustand::OffenFaellig, 1, VorTagen(20));
    const int vonHand = NeuerEinsatz(betreiber, TZustand::OffenFaellig, 1, VorTagen(20));
    const int bezahlt = NeuerEinsatz(betreiber, TZustand::OffenFaellig, 1, VorTagen(20));
    const int gehalten = NeuerEinsatz(betreiber, TZustand::OffenFaellig, 1, VorTagen(20));
    const auto tb = [](int einsatzID) {
      return ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryMahnung WHERE EinsatzID = ?"), {einsatzID});
    };
    const QStringList geaendert{tb(vonHand), tb(bezahlt), tb(gehalten)};

    std::optional<THoldingSession> andere;
    TGRIMSteps& steps = TGRIMData::Instance().Steps;
    const auto host = steps.MahnungReport;
    steps.MahnungReport = [&](const QString& t, const QString& out, const QString& sql, int firma, int verleih) {
      if (!andere) {
        const std::unique_ptr<TnoxGlobals> arbeitsplatz = NewSession();
        {
          const TUseSession anderer(*arbeitsplatz);
          ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Mahnstufe = 5 WHERE EinsatzID = ?"), {vonHand});
          Zahlen(bezahlt, heute, "119.00");
        }
        andere.emplace(fDatabase->Params(), [&](TnoxGlobals& session) {
          session.Run(QStringLiteral("UPDATE Einsatz SET Mahnstufe = 0, LetzteMahnung = NULL WHERE EinsatzID = ?"),
                      {gehalten});
        });
      }
      return host(t, out, sql, firma, verleih);
    };
    TMahnungLaufOptionen o = Optionen();
    o.Auswahl.BetreiberID = betreiber;
    o.MahnstufeErhoehen = true;
    o.Druckjobs = druckjobs;
    const TMahnungLaufErgebnis e = MahnungLaufen(Session(), o);
    steps.MahnungReport = host;
    ASSERT_TRUE(andere);
    andere->Join();
    EXPECT_TRUE(andere->Waited());

    EXPECT_EQ(e.Druckjobs, druckjobs ? 1 : 0);
    EXPECT_EQ(e.NichtErhoeht, geaendert);
    EXPECT_EQ(Mahnstufe(bleibt), 2);
    EXPECT_EQ(Mahnstufe(vonHand), 5);
    EXPECT_EQ(Mahnstufe(bezahlt), 1);
    EXPECT_EQ(Mahnstufe(gehalten), 0);
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz WHERE EinsatzID IN (?, ?, ?, ?) "
                                        "AND LetzteMahnung::date = current_date"),
                         {bleibt, vonHand, bezahlt, gehalten}),
              1);
  }
  EXPECT_EQ(MahnstufenNichtErhoehtText({QStringLiteral("1-1/20"), QStringLiteral("2-1/20")}),
            QStringLiteral("Die Mahnstufen folgender Einsätze wurden nicht erhöht, weil sie inzwischen an einem "
                           "anderen Arbeitsplatz geändert oder bezahlt wurden:\n1-1/20\n2-1/20"));
}

} // namespace
