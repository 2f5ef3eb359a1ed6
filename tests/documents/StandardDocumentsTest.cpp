// The print-job documents delivered as system definitions of folder 800010, rendered the way the
// print-job window renders them: the definition written to the template cache with the shared
// letterhead and footer, then the report host over one job of the demo data. What a cinema
// receives is read back from the PDF: title, address, amounts in German form, VAT breakdown,
// reverse charge where it is due and nowhere else, pages that are not blank and a logo that is
// drawn.

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/TBFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/core/TBDruckUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace {

constexpr int kDruckauftraege = 800010;
constexpr double kDpi = 50.0;

// The logo box of the letterhead: 50 × 17 mm at the right of the 20 mm left margin, 10 mm down.
QRect LogoBox()
{
  const double px = kDpi / 25.4;
  return QRect(qRound(145 * px), qRound(10 * px), qRound(50 * px), qRound(17 * px));
}

class TStandardDocumentsTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    ASSERT_TRUE(fDir.isValid());
    TTBForm::ResetFontWarning();
  }
  void TearDown() override
  {
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // The template file of a definition of folder 800010 as the cache holds it before a rendering.
  static QString CachedTemplate(const QString& name)
  {
    const int id =
        ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? AND RADOQueryName = ?"),
                   {kDruckauftraege, name});
    EXPECT_GT(id, 0) << name.toStdString();
    TGRIMData::Instance().DownloadRADOQueryFiles(id);
    return QDir(TGRIMData::CacheFolder(QStringLiteral("Fast")))
        .filePath(QString::number(id) + kReportTemplateExtension);
  }

  // A job of kind `art` for engagement `einsatz`, addressed to the cinema.
  static int NewJob(int einsatz, int art)
  {
    return ExecSQLInt(
        QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 0, ?) RETURNING TBDruckID"),
        {einsatz, art});
  }

  static int DemoJob(int einsatz, int art)
  {
    const int id = ExecSQLInt(QStringLiteral("SELECT min(TBDruckID) FROM TBDruck WHERE EinsatzID = ? AND Art = ?"),
                              {einsatz, art});
    EXPECT_GT(id, 0) << "kein Demo-Druckauftrag der Art " << art << " zu Einsatz " << einsatz;
    return id;
  }

  // Renders job `job` with template `name`; the PDF's path, empty when the host failed.
  QString Render(const QString& name, int job)
  {
    const QString out = fDir.filePath(QStringLiteral("%1-%2.pdf").arg(name).arg(job));
    TTBForm host;
    if (!host.ExecuteReport(CachedTemplate(name), out,
                            QStringLiteral("SELECT * FROM qryTBDruck WHERE TBDruckID = %1").arg(job)))
      return QString();
    return out;
  }

  // Every page carries ink, the logo box when the distributor or else the company has a logo;
  // the first page kept for the developer's eye.
  static void ExpectPagesDrawn(const QString& pdf, const QString& shot, bool logo)
  {
    const int pages = PdfPages(pdf).size();
    ASSERT_GT(pages, 0);
    for (int page = 1; page <= pages; ++page) {
      const QImage image = PdfPageImage(pdf, page, static_cast<int>(kDpi));
      ASSERT_FALSE(image.isNull());
      EXPECT_GT(InkShare(image), 0.002) << "Seite " << page << " ist leer";
      if (page == 1) {
        EXPECT_EQ(InkShare(image, LogoBox()) > 0.01, logo) << "Logo erwartet: " << logo;
      }
    }
    KeepScreenshot(PdfPageImage(pdf, 1, 60), QStringLiteral("templates-") + shot + QStringLiteral(".png"));
  }

  static QString AddressOf(int job, const char* column)
  {
    return ExecSQLString(QStringLiteral("SELECT %1 FROM qryTBDruck WHERE TBDruckID = ?").arg(QLatin1String(column)),
                         {job});
  }

  static bool HasLogo(int job)
  {
    return ExecSQLInt(QStringLiteral(
                          "SELECT count(*) FROM TBDruck d LEFT JOIN Verleih v ON v.VerleihID = d.VerleihID "
                          "JOIN Verleih f ON f.VerleihID = COALESCE(d.FirmaID, (SELECT min(VerleihID) FROM Verleih "
                          "WHERE IsActiveFirma = 1)) WHERE d.TBDruckID = ? AND COALESCE(v.Logo, f.Logo) IS NOT NULL"),
                      {job})
           > 0;
  }

  // The company that issues the job: its own, else the active one.
  static QString Firma(int job)
  {
    return ExecSQLString(
        QStringLiteral("SELECT VName FROM Verleih WHERE VerleihID = COALESCE((SELECT FirmaID FROM TBDruck "
                       "WHERE TBDruckID = ?), (SELECT min(VerleihID) FROM Verleih WHERE IsActiveFirma = 1))"),
        {job});
  }

  QTemporaryDir fDir;
  TFormServicesRecorder fRecorder;
};

struct TDocumentCase
{
  const char* Vorlage;
  int Einsatz;
  int Art;
  bool Neu; // no demo job of this kind: made for the test
  QStringList Expected;
  QStringList Absent;
};

TEST_F(TStandardDocumentsTest, EveryDocumentRendersOverItsDemoJobWithTitleAddressAndAmounts)
{
  const QString reverse = QStringLiteral("Reverse Charge");
  const QList<TDocumentCase> cases = {
      {"StandardTBGross",
       4,
       0,
       false,
       {QStringLiteral("Terminbestätigung"), QStringLiteral("unterschrieben zurück")},
       {reverse}},
      {"StandardTB", 3, 1, true, {QStringLiteral("Terminbestätigung")}, {reverse, QStringLiteral("unterschrieben")}},
      {"StandardTB", 6, 3, false, {QStringLiteral("Terminänderung"), QStringLiteral("Änderung Ihres Termins")}, {}},
      {"StandardTB", 7, 4, false, {QStringLiteral("Stornierung des Termins"), QStringLiteral("storniert")}, {}},
      {"StandardTB", 6, 6, false, {QStringLiteral("Terminbestätigung zum Festpreis")}, {}},
      {"IntTBDe",
       5,
       1,
       true,
       {QStringLiteral("Terminbestätigung"), QStringLiteral("USt-IdNr.")},
       {QStringLiteral("UID")}},
      {"IntTB",
       5,
       1,
       true,
       {QStringLiteral("Booking Confirmation"), QStringLiteral("Kind regards"), QStringLiteral("Page 1 of 1")},
       {}},
      {"StandardRechnung",
       4,
       2,
       false,
       {QStringLiteral("Abrechnungskorrektur"), QStringLiteral("5.210,40"),
        QStringLiteral("Die Aufschlüsselung des Mehrwertsteuerbetrags")},
       // the Austrian company of this job has no bank account: the request to pay names none
       {reverse, QStringLiteral("Konto IBAN")}},
      {"StandardRechnung",
       4,
       8,
       false,
       // the basis of the film rent: film, play dates, cinema and screen, admissions, takings, rate
       {QStringLiteral("Rechnung"), QStringLiteral("Filmmiete"), QStringLiteral("5.210,40"),
        QStringLiteral("€ MwSt. zu 19% aus"), QStringLiteral("Rechnungsbetrag"), QStringLiteral("Bitte überweisen Sie"),
        QStringLiteral("Abrechnungsgrundlage"), QStringLiteral("Film Die letzte Vorstellung"),
        QStringLiteral("Spielzeit 15.01.2026 – 21.01.2026 (1. Spielwoche)"),
        QStringLiteral("Kino Alpenlicht München, München"), QStringLiteral("Saal Kino 1"),
        QStringLiteral("Besucher 1.210"), QStringLiteral("Kasse (brutto) 12.100,12 €"),
        QStringLiteral("Leihmiete 47,5"), QStringLiteral("Garantie 150,00 €"), QStringLiteral("Reklame")},
       {reverse, QStringLiteral("Gutschrift"), QStringLiteral("Nebenkosten")}},
      {"StandardRechnung",
       8,
       9,
       false,
       {QStringLiteral("Schätzrechnung"), QStringLiteral("4.180,25"), QStringLiteral("auf unser Konto IBAN DE")},
       {reverse}},
      // the cancellation invoice is a credit note: its lines and VAT totals negated
      {"StandardRechnung",
       2,
       11,
       false,
       {QStringLiteral("Stornorechnung (Gutschrift)"), QStringLiteral("-3.120,00"), QStringLiteral("Gutschrift-Nr."),
        QStringLiteral("Sie haben nichts zu zahlen."),
        // the demo credit note names the printed invoice it cancels
        QStringLiteral("stornieren wir unsere Rechnung Nr. 2/26 vom 27.01.2026 zum Termin 1-2/26 in voller Höhe."),
        QStringLiteral("Storno zu Re.-Nr. 2/26")},
       {reverse, QStringLiteral("Bitte überweisen Sie"), QStringLiteral("gutgeschrieben"),
        QStringLiteral("Rechnungs-Nr.")}},
      {"StandardVerzugszins",
       1,
       7,
       false,
       {QStringLiteral("Verzugszinsen"), QStringLiteral("18,40 €"), QStringLiteral("5 % p.a.")},
       {QStringLiteral("-18,40")}},
      // Vienna, an operator with a VAT id, invoiced without VAT from Germany: reverse charge
      {"IntRechnungDe",
       5,
       8,
       false,
       {QStringLiteral("Steuerschuldnerschaft des Leistungsempfängers, Reverse Charge. Ihre USt-IdNr.:"),
        QStringLiteral("Ihre USt-IdNr. ATU12345678"), QStringLiteral("2.875,00")},
       {QStringLiteral("UID")}},
      {"IntRechnung",
       5,
       8,
       false,
       {QStringLiteral("Invoice"), QStringLiteral("Rental Fee"), QStringLiteral("2,875.00"),
        QStringLiteral("Basis of the rental"), QStringLiteral("Admissions 710"),
        QStringLiteral("Box office (gross) 6,388.88 €"), QStringLiteral("Rental basis 6,388.88 €"),
        QStringLiteral("VAT due to the recipient, Reverse Charge. Your VAT No.:"),
        QStringLiteral("VAT amount breaks down as follows:")},
       {QStringLiteral("Filmmiete")}},
  };
  for (const TDocumentCase& c : cases) {
    const QString vorlage = QString::fromLatin1(c.Vorlage);
    SCOPED_TRACE(QStringLiteral("%1, Art %2").arg(vorlage).arg(c.Art).toStdString());
    const int job = c.Neu ? NewJob(c.Einsatz, c.Art) : DemoJob(c.Einsatz, c.Art);
    fRecorder.Messages.clear();
    const QString pdf = Render(vorlage, job);
    ASSERT_FALSE(pdf.isEmpty()) << fRecorder.Messages.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(QLatin1Char('|')).toStdString();
    const QString text = PdfText(pdf).simplified();
    QStringList expected = c.Expected;
    // the recipient's address, the letterhead's distributor and the footer's bank account
    expected << AddressOf(job, "AdresseEmpfaenger").simplified() << AddressOf(job, "AdresseStrasse").simplified()
             << AddressOf(job, "AdresseOrt").simplified() << Firma(job) << QStringLiteral("IBAN");
    // a booking document states what was booked: film, play dates and screen
    if (QList<int>{0, 1, 3, 4, 6}.contains(c.Art))
      expected << AddressOf(job, "Titel") << AddressOf(job, "to_char(TerminVon, 'DD.MM.YYYY')")
               << AddressOf(job, "to_char(TerminBis, 'DD.MM.YYYY')") << AddressOf(job, "Haus");
    for (const QString& e : expected)
      EXPECT_TRUE(text.contains(e)) << "fehlt: " << e.toStdString() << "\n" << text.toStdString();
    for (const QString& a : c.Absent)
      EXPECT_FALSE(text.contains(a)) << "steht da: " << a.toStdString();
    ExpectPagesDrawn(pdf, QStringLiteral("%1-art%2").arg(vorlage).arg(c.Art), HasLogo(job));
  }
}

// Amounts appear with the euro sign and in German form, the German footer counts its pages.
TEST_F(TStandardDocumentsTest, InvoiceShowsTotalsWithEuroSignAndGermanPageCount)
{
  const QString pdf = Render(QStringLiteral("StandardRechnung"), DemoJob(4, 8));
  ASSERT_FALSE(pdf.isEmpty());
  const QString text = PdfText(pdf).simplified();
  const QString brutto = ExecSQLString(QStringLiteral(
      "SELECT replace(replace(replace(to_char(sum(BruttoBetrag), 'FM999,999,990.00'), ',', '#'), '.', ','), '#', '.') "
      "FROM qryRechnungsposition WHERE EinsatzID = 4"));
  EXPECT_TRUE(text.contains(QStringLiteral("Rechnungsbetrag ") + brutto + QStringLiteral(" €"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von 1")));
}

// The invoice asks for payment by the engagement's due date, the day interest, dunning and the
// direct debit count from, whatever a fixed term from the document date would give.
TEST_F(TStandardDocumentsTest, TheInvoiceNamesTheDueDateTheProgramCountsFrom)
{
  const struct
  {
    const char* Vorlage;
    int Einsatz;
  } cases[] = {{"StandardRechnung", 4}, {"IntRechnungDe", 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Vorlage);
    // 20 days after the document date: neither 14 days nor the day a term would give
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Zahlungstermin = Belegdatum::date + 20 WHERE EinsatzID = ?"),
                   {c.Einsatz});
    const QString faellig = ExecSQLString(
        QStringLiteral("SELECT to_char(Zahlungstermin, 'DD.MM.YYYY') FROM Einsatz WHERE EinsatzID = ?"), {c.Einsatz});
    const QString pdf = Render(QString::fromLatin1(c.Vorlage), DemoJob(c.Einsatz, 8));
    ASSERT_FALSE(pdf.isEmpty());
    const QString text = PdfText(pdf).simplified();
    EXPECT_TRUE(text.contains(QStringLiteral("Bitte überweisen Sie den Rechnungsbetrag bis zum ") + faellig))
        << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("innerhalb von 14 Tagen"))) << text.toStdString();
  }
}

// A cinema in Germany gets no country line; the Austrian one ends its address with its country.
TEST_F(TStandardDocumentsTest, CountryLineOnlyForAddressesAbroad)
{
  const struct
  {
    int Einsatz;
    bool Ausland;
  } cases[] = {{4, false}, {5, true}};
  const double pt = 72.0 / 25.4;
  for (const auto& c : cases) {
    const int job = DemoJob(c.Einsatz, 8);
    const QString land = AddressOf(job, "AdresseLand");
    ASSERT_FALSE(land.isEmpty());
    const QString pdf = Render(QStringLiteral("StandardRechnung"), job);
    ASSERT_FALSE(pdf.isEmpty());
    // the words in the address window: 20 to 105 mm from the left, 43 to 70 mm from the top
    bool inWindow = false;
    for (const TPdfWord& word : WordsNamed(PdfWords(pdf), land))
      inWindow = inWindow || (word.Page == 1 && word.XMax < 105 * pt && word.YMin > 43 * pt && word.YMax < 70 * pt);
    EXPECT_EQ(inWindow, c.Ausland) << land.toStdString();
  }
}

// Jobs of one run each start their own pages with their own letter.
TEST_F(TStandardDocumentsTest, SeveralJobsInOneRunEachGetTheirOwnLetter)
{
  const int deutsch = DemoJob(4, 8);
  const int wien = DemoJob(5, 8);
  const QString out = fDir.filePath(QStringLiteral("Lauf.pdf"));
  TTBForm host;
  ASSERT_TRUE(
      host.ExecuteReport(CachedTemplate(QStringLiteral("StandardRechnung")), out,
                         QStringLiteral("SELECT * FROM qryTBDruck WHERE TBDruckID IN (%1, %2) ORDER BY TBDruckID")
                             .arg(deutsch)
                             .arg(wien)));
  const QStringList pages = PdfPages(out);
  ASSERT_EQ(pages.size(), 2);
  EXPECT_TRUE(pages[0].contains(AddressOf(deutsch, "AdresseEmpfaenger")));
  EXPECT_FALSE(pages[0].contains(QStringLiteral("Reverse Charge")));
  EXPECT_TRUE(pages[1].contains(AddressOf(wien, "AdresseEmpfaenger")));
  EXPECT_TRUE(pages[1].simplified().contains(QStringLiteral("Reverse Charge")));
  // every letter counts its own pages, not those of the run
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Seite 1 von 1")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Seite 1 von 1")));
}

// The country lookup finds the delivered documents by kind and distribution country.
TEST_F(TStandardDocumentsTest, CountryLookupFindsTheDeliveredTemplates)
{
  const struct
  {
    noxDruckart Art;
    int Land;
    const char* Name;
  } cases[] = {
      {noxDruckart::TBgross, 1, "StandardTBGross"},          {noxDruckart::TBklein, 1, "StandardTB"},
      {noxDruckart::Terminaenderung, 2, "IntTBDe"},          {noxDruckart::Storno, 4, "IntTB"},
      {noxDruckart::Rechnung, 1, "StandardRechnung"},        {noxDruckart::Rechnung, 2, "IntRechnungDe"},
      {noxDruckart::Schaetzrechnung, 4, "IntRechnung"},      {noxDruckart::Stornorechnung, 2, "StandardRechnung"},
      {noxDruckart::Verzugszinsen, 2, "StandardVerzugszins"}};
  for (const auto& c : cases) {
    const int id = TGRIMData::Instance().GetRADOQueryIDAusDruckart(c.Art, c.Land);
    EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT RADOQueryName FROM RADOQuery WHERE RADOQueryID = ?"), {id}),
              QString::fromLatin1(c.Name))
        << static_cast<int>(c.Art) << "/" << c.Land;
  }
}

} // namespace
