// The invoice and the credit note as the cinema receives them: engagements settled and invoiced by
// the settlement save, printed by the print run (rendered with the template of their kind and
// country, stored, marked printed), read back from the PDF. An invoice states the basis of its film
// rent (film, play dates, cinema and screen, admissions, takings, the deductions of the cinema's
// country, the basis, rate and guarantee, or the flat price) so that the film rent it charges
// follows from what it prints; advertising is a line of its own; a credit note names the invoice
// it cancels by the number that invoice printed.

#include "documents/printjobs/DruckjobPipelineUnit.h"
#include "documents/reports/TBFormUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/core/TBDruckUnit.h"
#include "support/GeldWelt.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QRegularExpression>

#include <optional>

namespace {

// the demo's cinema in Zurich
constexpr int kZuerich = 13;
constexpr int kMwSt7 = 1;
constexpr int kMwSt19 = 5;
constexpr int kMwSt20 = 6;

class TRechnungsdruck : public TGeldWelt
{
protected:
  void SetUp() override
  {
    TGeldWelt::SetUp();
    TTBForm::ResetFontWarning();
    Beleg = Heute.addDays(-30);
  }
  void TearDown() override
  {
    DeleteFolderTree(GetUserDataFolder());
    TGeldWelt::TearDown();
  }

  // Prints the engagement's unprinted document of kind `art` as the print run does: renders it
  // with the template of its kind and country, stores it and marks it printed. The text of its
  // PDF, read as a person reads it; the page is kept for the developer's eye as `bild`.
  QString Drucken(int einsatzID, int art, const QString& bild)
  {
    const int job = ExecSQLInt(QStringLiteral("SELECT max(TBDruckID) FROM TBDruck WHERE EinsatzID = ? AND Art = ? "
                                              "AND Datum IS NULL"),
                               {einsatzID, art});
    EXPECT_GT(job, 0) << "kein ungedruckter Beleg der Art " << art;
    QVariantList params;
    CreateDruckjobTempTable(Session(), static_cast<noxDruckart>(art), EinzelnerJobWhere(job, params), false, false,
                            params);
    TDruckjobPipeline pipeline(Session());
    const QList<TDruckjob> jobs = pipeline.Jobs(QStringLiteral("AdresseEmpfaenger"));
    QString fehler;
    int markiert = 0;
    EXPECT_TRUE(pipeline.CreateDocuments(jobs, true, fehler)) << fehler.toStdString();
    EXPECT_TRUE(pipeline.MarkAsPrinted(jobs, markiert, fehler)) << fehler.toStdString();
    EXPECT_EQ(markiert, 1);
    EXPECT_TRUE(Dienste.Messages.isEmpty()) << Dienste.Messages.join(QLatin1Char('|')).toStdString();
    const QString pdf = TDruckjobPipeline::PdfFile(job);
    KeepScreenshot(PdfPageImage(pdf, 1, 80), bild + QStringLiteral(".png"));
    // pdftotext reads the narrow gap of "19 %" as none
    return PdfText(pdf).simplified().replace(QStringLiteral(" %"), QStringLiteral("%"));
  }

  // What the print-job view says of the engagement's invoice: cinema, town, screen, play dates.
  QString Von(int einsatzID, const char* spalte)
  {
    return ExecSQLString(
        QStringLiteral("SELECT %1 FROM qryTBDruck WHERE EinsatzID = ? AND Art = 8").arg(QLatin1String(spalte)),
        {einsatzID});
  }

  QDate Beleg;
  TFormServicesRecorder Dienste;
};

// A German amount as printed ("1.234,56", "-3,00") as an amount.
std::optional<TnoxBetrag> Gedruckt(const QString& text)
{
  QString zahl = text;
  zahl.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = false;
  zahl.toDouble(&ok);
  return ok ? std::optional<TnoxBetrag>(TnoxBetrag::FromText(zahl)) : std::nullopt;
}

// The first amount the pattern captures in the text; none when it is not printed.
std::optional<TnoxBetrag> Betrag(const QString& text, const QString& muster)
{
  const QRegularExpressionMatch m = QRegularExpression(muster).match(text);
  return m.hasMatch() ? Gedruckt(m.captured(1)) : std::nullopt;
}

constexpr const char* kZahl = "(-?[\\d.]+,\\d\\d)";

// The film rent that follows from what the invoice prints: the flat price, or basis × rate unless
// the guarantee is larger.
std::optional<TnoxBetrag> FilmmieteAusGrundlage(const QString& text)
{
  if (const auto festpreis = Betrag(text, QStringLiteral("Festpreis %1 €").arg(QLatin1String(kZahl))))
    return festpreis;
  const auto basis = Betrag(text, QStringLiteral("Bemessungsgrundlage %1 €").arg(QLatin1String(kZahl)));
  const QRegularExpressionMatch satz = QRegularExpression(QStringLiteral("Leihmiete ([\\d,]+)%")).match(text);
  if (!basis || !satz.hasMatch())
    return std::nullopt;
  const TnoxSatz rate = TnoxSatz::FromDezimal(
      TnoxDezimal::FromText(QString(satz.captured(1)).replace(QLatin1Char(','), QLatin1Char('.'))).Shifted(-2));
  const TnoxBetrag miete = *basis * rate;
  const auto garantie = Betrag(text, QStringLiteral("Garantie %1 €").arg(QLatin1String(kZahl)));
  return garantie && *garantie > miete ? *garantie : miete;
}

struct TRechnungsfall
{
  const char* Name;
  int Theater;
  double Satz;
  const char* Garantie;
  int MwStID;
  const char* Reklame;
  // what the settlement booked
  const char* Kasse;
  const char* MwStEnthalten;
  const char* FFA;
  bool FFAausNetto;
  const char* VgnSt;
  const char* AKM;
  int Besucher;
  QStringList Grundlage; // the basis lines as printed, label and value
  QStringList Fehlt;     // what this invoice does not print
};

TEST_F(TRechnungsdruck, TheInvoiceStatesTheBasisItsFilmRentFollowsFrom)
{
  const QList<TRechnungsfall> faelle = {
      // the levy is taken from the net, yet the rent's basis subtracts it
      {"Berlin, FFA aus Netto",
       kDeutschland,
       0.5,
       "200.00",
       kMwSt19,
       "20.00",
       "2380.00",
       "155.70",
       "66.73",
       true,
       "0",
       "0",
       214,
       {QStringLiteral("Besucher 214"), QStringLiteral("Kasse (brutto) 2.380,00 €"),
        QStringLiteral("abzgl. enthaltene MwSt. 155,70 €"), QStringLiteral("abzgl. FFA 66,73 €"),
        QStringLiteral("Bemessungsgrundlage 2.157,57 €"), QStringLiteral("Leihmiete 50%"),
        QStringLiteral("Garantie 200,00 €"), QStringLiteral("Reklame 19% 20,00 3,80 23,80"),
        QStringLiteral("Ihre USt-IdNr. DE123456789"), QStringLiteral("Ihre USt-IdNr.: DE123456789")},
       {QStringLiteral("Nebenkosten"), QStringLiteral("Festpreis"), QStringLiteral("Vergnügungssteuer"),
        QStringLiteral("UID")}},
      // Austria's levies, the German invoice for Austria: the cinema's VAT id in the head and the VAT
      // breakdown in one wording, as on the German invoice
      {"Graz",
       kOesterreich,
       0.45,
       "0",
       kMwSt20,
       "0",
       "3200.00",
       "0",
       "0",
       false,
       "290.91",
       "48.00",
       380,
       {QStringLiteral("Besucher 380"), QStringLiteral("Kasse (brutto) 3.200,00 €"),
        QStringLiteral("abzgl. Vergnügungssteuer 290,91 €"), QStringLiteral("abzgl. AKM 48,00 €"),
        QStringLiteral("Bemessungsgrundlage 2.861,09 €"), QStringLiteral("Leihmiete 45%"),
        QStringLiteral("Ihre USt-IdNr. ATU12345678"), QStringLiteral("Ihre USt-IdNr.: ATU12345678")},
       {QStringLiteral("Garantie"), QStringLiteral("abzgl. FFA"), QStringLiteral("enthaltene MwSt."),
        QStringLiteral("Reklame"), QStringLiteral("UID")}},
      // the guarantee is larger than basis × rate: the rent is the guarantee
      {"Garantie greift",
       kDeutschland,
       0.475,
       "1500.00",
       kMwSt19,
       "0",
       "2000.00",
       "130.84",
       "0",
       false,
       "0",
       "0",
       180,
       {QStringLiteral("Bemessungsgrundlage 1.869,16 €"), QStringLiteral("Leihmiete 47,5%"),
        QStringLiteral("Garantie 1.500,00 €"), QStringLiteral("Filmmiete 19% 1.500,00")},
       {QStringLiteral("abzgl. FFA")}},
      {"Festpreis",
       kDeutschland,
       0,
       "300.00",
       kMwSt7,
       "0",
       "800.00",
       "0",
       "0",
       false,
       "0",
       "0",
       95,
       {QStringLiteral("Besucher 95"), QStringLiteral("Kasse (brutto) 800,00 €"), QStringLiteral("Festpreis 300,00 €")},
       {QStringLiteral("Bemessungsgrundlage"), QStringLiteral("Leihmiete")}},
  };
  int nummer = 9800;
  for (const TRechnungsfall& f : faelle) {
    SCOPED_TRACE(f.Name);
    const int einsatz = Einsatz(f.Theater, f.Satz, f.Garantie, f.MwStID, f.Reklame);
    TGeldAbrechnung a;
    a.Kasse = f.Kasse;
    a.MwStEnthalten = f.MwStEnthalten;
    a.FFA = f.FFA;
    a.FFAausNetto = f.FFAausNetto;
    a.VgnSt = f.VgnSt;
    a.AKM = f.AKM;
    a.Besucher = f.Besucher;
    a.Rechnungsnummer = ++nummer;
    a.Belegdatum = Beleg;
    Abrechnen(einsatz, a);
    const QString text = Drucken(einsatz, 8, QStringLiteral("rechnung-") + QString::number(nummer));

    QStringList erwartet = f.Grundlage;
    erwartet << QStringLiteral("Rechnung") << QStringLiteral("Abrechnungsgrundlage")
             << QStringLiteral("Rechnungs-Nr. %1/%2").arg(nummer).arg(Beleg.toString(QStringLiteral("yy")))
             << QStringLiteral("Der Weg des Geldes")
             << QStringLiteral("%1 – %2 (1. Spielwoche)")
                    .arg(Von(einsatz, "to_char(TerminVon, 'DD.MM.YYYY')"),
                         Von(einsatz, "to_char(TerminBis, 'DD.MM.YYYY')"))
             << Von(einsatz, "Theater") + QStringLiteral(", ") + Von(einsatz, "TheaterOrt")
             << QStringLiteral("Saal ") + Von(einsatz, "Haus");
    for (const QString& e : erwartet)
      EXPECT_TRUE(text.contains(e)) << "fehlt: " << e.toStdString() << "\n" << text.toStdString();
    for (const QString& e : f.Fehlt)
      EXPECT_FALSE(text.contains(e)) << "steht da: " << e.toStdString();

    // the cinema computes the rent from the printed basis and finds the invoice's film rent line,
    // which is the engagement's computed rent
    const auto gerechnet = FilmmieteAusGrundlage(text);
    const auto berechnet = Betrag(text, QStringLiteral("Filmmiete \\d+% %1").arg(QLatin1String(kZahl)));
    ASSERT_TRUE(gerechnet && berechnet) << text.toStdString();
    EXPECT_EQ(gerechnet->ToText(), berechnet->ToText());
    EXPECT_EQ(berechnet->ToText(),
              ExecSQLString(QStringLiteral("SELECT Filmmiete::text FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz}));
  }
  GeldStimmt("nach dem Druck");
}

// The credit note names the invoice it cancels by the number that invoice printed, with its date,
// and takes back the invoice's lines on the basis the invoice stated. Its own number is named as a
// credit note's; nothing was paid, so it says that the claim is cancelled and credits nothing.
TEST_F(TRechnungsdruck, TheCreditNoteNamesTheInvoiceItCancels)
{
  const int einsatz = Einsatz(kDeutschland, 0.5, "0", kMwSt19, "20.00");
  TGeldAbrechnung a;
  a.Kasse = "1190.00";
  a.MwStEnthalten = "77.85";
  a.Rechnungsnummer = 9811;
  a.Belegdatum = Beleg;
  Abrechnen(einsatz, a);
  const QString rechnung = Drucken(einsatz, 8, QStringLiteral("rechnung-storniert"));
  const QRegularExpressionMatch nummer = QRegularExpression(QStringLiteral("Rechnungs-Nr\\. (\\S+)")).match(rechnung);
  ASSERT_TRUE(nummer.hasMatch()) << rechnung.toStdString();
  const QString jahr = Beleg.toString(QStringLiteral("yy"));
  EXPECT_EQ(nummer.captured(1), QStringLiteral("9811/") + jahr);

  a.Aktion = TRechnungAktion::Stornorechnung;
  a.Rechnungsnummer = 9812;
  a.Belegdatum = Beleg.addDays(2);
  Abrechnen(einsatz, a);
  EXPECT_EQ(Stand(einsatz), QStringLiteral("0.00/0.00"));
  const QString gutschrift = Drucken(einsatz, 11, QStringLiteral("gutschrift"));
  const QString tb = Von(einsatz, "TBAnzeige");
  const QStringList erwartet = {
      QStringLiteral("Stornorechnung (Gutschrift)"),
      QStringLiteral("Gutschrift-Nr. 9812/") + jahr,
      QStringLiteral("Storno zu Re.-Nr. ") + nummer.captured(1),
      QStringLiteral("mit dieser Gutschrift stornieren wir unsere Rechnung Nr. %1 vom %2 zum Termin %3 in voller Höhe.")
          .arg(nummer.captured(1), Beleg.toString(QStringLiteral("dd.MM.yyyy")), tb),
      QStringLiteral("Bemessungsgrundlage 1.112,15 €"),
      QStringLiteral("Filmmiete 19% -556,08 -105,66 -661,74"),
      QStringLiteral("Reklame 19% -20,00 -3,80 -23,80"),
      QStringLiteral("Unsere Forderung aus der Rechnung ist damit aufgehoben. Sie haben nichts zu zahlen.")};
  for (const QString& e : erwartet)
    EXPECT_TRUE(gutschrift.contains(e)) << "fehlt: " << e.toStdString() << "\n" << gutschrift.toStdString();
  for (const QString& falsch :
       {QStringLiteral("Rechnungs-Nr."), QStringLiteral("gutgeschrieben"), QStringLiteral("Konto gut")})
    EXPECT_FALSE(gutschrift.contains(falsch)) << falsch.toStdString() << "\n" << gutschrift.toStdString();
  // the invoice printed the same basis and the lines with the opposite sign
  EXPECT_TRUE(rechnung.contains(QStringLiteral("Bemessungsgrundlage 1.112,15 €")));
  EXPECT_TRUE(rechnung.contains(QStringLiteral("Filmmiete 19% 556,08 105,66 661,74")));
  EXPECT_FALSE(rechnung.contains(QStringLiteral("Storno")));
  GeldStimmt("nach der Gutschrift");
}

// A credit note of an invoice the cinema has partly paid credits what was paid, and only that.
TEST_F(TRechnungsdruck, ACreditNoteCreditsWhatWasPaid)
{
  const int einsatz = Einsatz(kDeutschland, 0.5, "0", kMwSt19, "20.00");
  TGeldAbrechnung a;
  a.Kasse = "1190.00";
  a.MwStEnthalten = "77.85";
  a.Rechnungsnummer = 9821;
  a.Belegdatum = Beleg;
  Abrechnen(einsatz, a);
  Drucken(einsatz, 8, QStringLiteral("rechnung-bezahlt"));
  EinsatzBezahlen(einsatz, Beleg.addDays(1), "300.00", "0", QStringLiteral("RE 9821"));
  a.Aktion = TRechnungAktion::Stornorechnung;
  a.Rechnungsnummer = 9822;
  a.Belegdatum = Beleg.addDays(2);
  Abrechnen(einsatz, a);
  const QString gutschrift = Drucken(einsatz, 11, QStringLiteral("gutschrift-bezahlt"));
  EXPECT_TRUE(gutschrift.contains(QStringLiteral("Unsere Forderung aus der Rechnung ist damit aufgehoben. Ihre "
                                                 "Zahlungen über 300,00 € schreiben wir Ihrem Konto gut.")))
      << gutschrift.toStdString();
  EXPECT_FALSE(gutschrift.contains(QStringLiteral("nichts zu zahlen")));
  GeldStimmt("nach der Gutschrift einer bezahlten Rechnung");
}

// A cinema in Switzerland gets the English invoice, which states the basis in English words and
// numbers, with the levies of its country.
TEST_F(TRechnungsdruck, TheEnglishInvoiceStatesItsBasisInEnglish)
{
  const int einsatz = Einsatz(kZuerich, 0.45, "0", kMwSt7, "10.00");
  TGeldAbrechnung a;
  a.Kasse = "4000.00";
  a.Theaterabgaben = "120.00";
  a.Besucher = 1380;
  a.Rechnungsnummer = 9821;
  a.Belegdatum = Beleg;
  Abrechnen(einsatz, a);
  const QString text = Drucken(einsatz, 8, QStringLiteral("invoice-english"));
  const QStringList erwartet = {QStringLiteral("Invoice no. 9821/") + Beleg.toString(QStringLiteral("yy")),
                                QStringLiteral("Basis of the rental"),
                                QStringLiteral("Film Der Weg des Geldes"),
                                QStringLiteral("(week 1)"),
                                QStringLiteral("Cinema ") + Von(einsatz, "Theater") + QStringLiteral(", ")
                                    + Von(einsatz, "TheaterOrt"),
                                QStringLiteral("Screen ") + Von(einsatz, "Haus"),
                                QStringLiteral("Admissions 1,380"),
                                QStringLiteral("Box office (gross) 4,000.00 €"),
                                QStringLiteral("less cinema levies 120.00 €"),
                                QStringLiteral("Rental basis 3,880.00 €"),
                                QStringLiteral("Rental rate 45%"),
                                QStringLiteral("Rental Fee 7% 1,746.00"),
                                QStringLiteral("Advertising 7% 10.00")};
  for (const QString& e : erwartet)
    EXPECT_TRUE(text.contains(e)) << "fehlt: " << e.toStdString() << "\n" << text.toStdString();
  for (const QString& e : {QStringLiteral("Bemessungsgrundlage"), QStringLiteral("Reklame")})
    EXPECT_FALSE(text.contains(e)) << "steht da: " << e.toStdString();
  GeldStimmt("nach dem Druck");
}

} // namespace
