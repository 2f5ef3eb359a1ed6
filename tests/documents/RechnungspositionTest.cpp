// The invoice lines of a settled engagement and their VAT totals: film rent, advertising, SPIO and
// freight at the film-rent rate, one line per settlement item at its own rate, and totals per rate
// that add up to the invoice amount the database computed, to the cent, also where rounding each
// line on its own would drift. Then one invoice queued and rendered by the print pipeline, read
// back from its PDF.

#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "documents/reports/TBFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/TBDruckUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QRegularExpression>

namespace {

// Demo data: cinema 2 in Berlin; VAT keys 0 (0 %), 1 (7 %), 5 (19 %), 6 (20 %).
constexpr int kTheaterBerlin = 2;
constexpr int kMwSt0 = 0;
constexpr int kMwSt7 = 1;
constexpr int kMwSt19 = 5;
constexpr int kMwSt20 = 6;
// Kinds of settlement item.
constexpr int kVerzugszins = 3;
constexpr int kRZ = 5;
constexpr int kFreikarten = 12;
constexpr int kDiverses = 13;
constexpr int kZuschlag3D = 17;

// A settlement item: the signed gross amount the cinema keeps (negative: a surcharge).
struct TPosten
{
  const char* Brutto;
  int MwStID;
  int Art;
};

// The terms of an engagement and what its settlement booked; no booking: not yet settled.
struct TAbrechnung
{
  const char* Satz = "0";
  const char* Garantie = "0";
  const char* Kasse = "0";
  const char* MwStEnthalten = "0";
  const char* FFA = "0";
  const char* Spio = "0";
  const char* Reklame = "0";
  const char* Fracht = "0";
  int MwStID = kMwSt19;
  bool Abgerechnet = true;
  QList<TPosten> Posten = {};
};

class TRechnungspositionTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    TTBForm::ResetFontWarning();
  }
  void TearDown() override
  {
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // The engagement with its booking and items, as the settlement stores them; the database
  // computes its amounts.
  int Abrechnen(const TAbrechnung& a)
  {
    const int einsatz = ExecSQLInt(
        QStringLiteral(
            "INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, TerminVon, TerminBis, "
            "LMSatz, LMGarantie, Spio, Reklame, Fracht, LMMwStID, Rechnungsnummer, Belegdatum) "
            "SELECT ?, 1, 2026, 1, t.TheaterID, (SELECT min(HausID) FROM Haus h WHERE h.TheaterID = t.TheaterID), "
            "t.BetreiberID, '2026-03-05', '2026-03-11', ?::numeric, ?::numeric, ?::numeric, ?::numeric, ?::numeric, ?, "
            "?, '2026-03-16' FROM Theater t WHERE t.TheaterID = ? RETURNING EinsatzID"),
        {950 + ++fNummer, a.Satz, a.Garantie, a.Spio, a.Reklame, a.Fracht, a.MwStID, 4700 + fNummer, kTheaterBerlin});
    if (a.Abgerechnet)
      ExecSQLCommand(QStringLiteral("INSERT INTO Buchung (EinsatzID, Belegdatum, Besucher, Kasse, MwStEnthalten, FFA) "
                                    "VALUES (?, '2026-03-16', 100, ?::numeric, ?::numeric, ?::numeric)"),
                     {einsatz, a.Kasse, a.MwStEnthalten, a.FFA});
    for (const TPosten& p : a.Posten)
      ExecSQLCommand(QStringLiteral("INSERT INTO Verrechnung (EinsatzID, Belegdatum, BruttoBetrag, MwStID, "
                                    "VerrechnungartID) VALUES (?, '2026-03-16', ?::numeric, ?, ?)"),
                     {einsatz, p.Brutto, p.MwStID, p.Art});
    return einsatz;
  }

  static QString Wert(const QString& sql, int einsatz) { return ExecSQLString(sql, {einsatz}); }

  int fNummer = 0;
  TFormServicesRecorder fRecorder;
};

struct TFall
{
  const char* Name;
  TAbrechnung Abrechnung;
  // the lines in their order, "name net VAT gross", and the totals per rate, "rate net VAT"
  const char* Zeilen;
  const char* Summen;
};

TEST_F(TRechnungspositionTest, LinesAndVatTotalsAddUpToTheInvoiceAmountToTheCent)
{
  const QList<TFall> faelle = {
      // side costs hold advertising, SPIO and freight: each is invoiced once, on a line of its own
      // under its own name
      {"Reklame, SPIO und Fracht je einmal",
       {.Satz = "0.5", .Kasse = "2000", .Spio = "10", .Reklame = "15", .Fracht = "25"},
       "Filmmiete 1000.00 190.00 1190.00|Reklame 15.00 2.85 17.85|SPIO 10.00 1.90 11.90|Fracht 25.00 4.75 29.75",
       "19.0000 1050.00 199.50"},
      // 100.02 + 0.02 + 0.02 at 19 %: each line rounded alone gives 19.00, the net total 19.01
      {"Mietzeilen runden auf die Nettosumme",
       {.Garantie = "100.02", .Spio = "0.02", .Fracht = "0.02"},
       "Filmmiete 100.02 19.00 119.02|SPIO 0.02 0.01 0.03|Fracht 0.02 0.00 0.02",
       "19.0000 100.06 19.01"},
      // a deduction and a surcharge at the rent's rate and an item at a second rate
      {"Abzug, Zuschlag und zweiter Satz",
       {.Satz = "0.5",
        .Kasse = "2000",
        .Posten = {{"11.90", kMwSt19, kRZ}, {"-59.50", kMwSt19, kDiverses}, {"10.70", kMwSt7, kFreikarten}}},
       "Filmmiete 1000.00 190.00 1190.00|RZ -10.00 -1.90 -11.90|Diverses 50.00 9.50 59.50|"
       "Freikarten -10.00 -0.70 -10.70",
       "7.0000 -10.00 -0.70|19.0000 1040.00 197.60"},
      // a surcharge of 0.03 at 19 % holds 0.00 VAT, although 100.03 × 19 % rounds to 19.01; VAT of
      // exactly half a cent (0.03 at 20 %) rounds away from zero on both signs
      {"Posten runden für sich",
       {.Garantie = "100",
        .Posten = {{"-0.03", kMwSt19, kDiverses}, {"0.03", kMwSt20, kRZ}, {"-0.03", kMwSt20, kDiverses}}},
       "Filmmiete 100.00 19.00 119.00|Diverses 0.03 0.00 0.03|RZ -0.02 -0.01 -0.03|Diverses 0.02 0.01 0.03",
       "19.0000 100.03 19.00|20.0000 0.00 0.00"},
      // not yet settled: no rent and no freight, but the interest already booked
      {"nicht abgerechnet",
       {.Satz = "0.5", .Fracht = "25", .Abgerechnet = false, .Posten = {{"-18.40", kMwSt0, kVerzugszins}}},
       "Verzugzins 18.40 0.00 18.40",
       "0.0000 18.40 0.00"},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Name);
    const int einsatz = Abrechnen(f.Abrechnung);
    EXPECT_EQ(Wert(QStringLiteral("SELECT string_agg(Rechnungsposition || ' ' || NettoBetrag || ' ' || MwSt || ' ' || "
                                  "BruttoBetrag, '|' ORDER BY UNIONID) FROM qryRechnungsposition WHERE EinsatzID = ?"),
                   einsatz),
              QString::fromUtf8(f.Zeilen));
    EXPECT_EQ(Wert(QStringLiteral("SELECT string_agg(MwStSatz || ' ' || Netto || ' ' || MwSt, '|' ORDER BY MwStSatz) "
                                  "FROM qryTBMwStSummen WHERE EinsatzID = ?"),
                   einsatz),
              QString::fromUtf8(f.Summen));
    const QString rechnungsbetrag =
        Wert(QStringLiteral("SELECT Rechnungsbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), einsatz);
    EXPECT_EQ(Wert(QStringLiteral("SELECT sum(Netto + MwSt)::text FROM qryTBMwStSummen WHERE EinsatzID = ?"), einsatz),
              rechnungsbetrag);
    // the rent's lines carry the VAT the settlement computed, the items their own ids and rates
    EXPECT_EQ(Wert(QStringLiteral("SELECT COALESCE(sum(MwSt), 0)::numeric(18,2)::text FROM qryRechnungsposition "
                                  "WHERE EinsatzID = ? AND VerrechnungID = 0"),
                   einsatz),
              Wert(QStringLiteral("SELECT MwSt::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), einsatz));
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryRechnungsposition r JOIN Verrechnung v "
                                        "ON v.VerrechnungID = r.VerrechnungID JOIN MwSt m ON m.MwStID = v.MwStID "
                                        "WHERE r.EinsatzID = ? AND r.MwStID = v.MwStID AND r.MwStSatz = m.MwStSatz"),
                         {einsatz}),
              f.Abrechnung.Posten.size());
  }
}

// A settlement with side costs, a deduction, two surcharges and two VAT rates, queued as an invoice
// and rendered by the print pipeline: every line is printed, and the VAT breakdown adds up to the
// invoice amount.
TEST_F(TRechnungspositionTest, RenderedInvoiceShowsEveryLineAndItsVatBreakdownAddsUpToTheInvoiceAmount)
{
  // basis 8,560 − 560 − 240 = 7,760 at 47.5 %: 3,686.00; VAT on 3,773.50 is 716.965, rounded 716.97
  const int einsatz = Abrechnen({.Satz = "0.475",
                                 .Kasse = "8560",
                                 .MwStEnthalten = "560",
                                 .FFA = "240",
                                 .Spio = "12.50",
                                 .Reklame = "45",
                                 .Fracht = "30",
                                 .Posten = {{"119.00", kMwSt19, kRZ},
                                            {"-53.50", kMwSt7, kZuschlag3D},
                                            {"21.40", kMwSt7, kFreikarten},
                                            {"-23.80", kMwSt19, kDiverses}}});
  ASSERT_EQ(Wert(QStringLiteral("SELECT Rechnungsbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), einsatz),
            QStringLiteral("4427.37"));
  ASSERT_TRUE(InsertTBDruck(einsatz, 0, TBEmpfaengerBetreiber, noxDruckart::Rechnung, QString()));
  const int job =
      ExecSQLInt(QStringLiteral("SELECT TBDruckID FROM TBDruck WHERE EinsatzID = ? AND Art = 8"), {einsatz});

  QVariantList params;
  CreateDruckjobTempTable(Session(), noxDruckart::Rechnung, EinzelnerJobWhere(job, params), false, false, params);
  TDruckjobPipeline pipeline(Session());
  const QList<TDruckjob> jobs = pipeline.Jobs(QStringLiteral("AdresseEmpfaenger"));
  ASSERT_EQ(jobs.size(), 1);
  QString fehler;
  ASSERT_TRUE(pipeline.CreateDocuments(jobs, true, fehler)) << fehler.toStdString();
  EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(QLatin1Char('|')).toStdString();
  const QString pdf = TDruckjobPipeline::PdfFile(job);
  // pdftotext reads the narrow gap of "7 %" as none
  const QString text = PdfText(pdf).simplified().replace(QStringLiteral(" %"), QStringLiteral("%"));
  KeepScreenshot(PdfPageImage(pdf, 1, 90), QStringLiteral("rechnung-zeilen.png"));

  const QStringList zeilen = {
      QStringLiteral("Filmmiete 19% 3.686,00 700,34 4.386,34"),
      QStringLiteral("Reklame 19% 45,00 8,55 53,55"),
      QStringLiteral("SPIO 19% 12,50 2,38 14,88"),
      QStringLiteral("Fracht 19% 30,00 5,70 35,70"),
      QStringLiteral("RZ 19% -100,00 -19,00 -119,00"),
      QStringLiteral("3D-Zuschlag 7% 50,00 3,50 53,50"),
      QStringLiteral("Freikarten 7% -20,00 -1,40 -21,40"),
      QStringLiteral("Diverses 19% 20,00 3,80 23,80"),
      QStringLiteral("Rechnungsbetrag 4.427,37 €"),
  };
  for (const QString& zeile : zeilen)
    EXPECT_TRUE(text.contains(zeile)) << "fehlt: " << zeile.toStdString() << "\n" << text.toStdString();

  // "697,97€ MwSt. zu 19% aus 3.693,50€": net plus VAT over the rates is the invoice amount
  const QRegularExpression satz(QStringLiteral("(-?[\\d.]+,\\d\\d)€ MwSt\\. zu (\\d+)% aus (-?[\\d.]+,\\d\\d)€"));
  auto cents = [](QString betrag) { return betrag.remove(QLatin1Char('.')).remove(QLatin1Char(',')).toLongLong(); };
  QStringList saetze;
  qint64 summe = 0;
  for (auto it = satz.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    saetze << m.captured(2);
    summe += cents(m.captured(1)) + cents(m.captured(3));
  }
  EXPECT_EQ(saetze, (QStringList{QStringLiteral("7"), QStringLiteral("19")}));
  EXPECT_EQ(summe, 442737);
}

} // namespace
