// The templates over session tables filled in the tests: the dunning letter and
// the account statement over a test table of the dunning table's columns, with the datasets the
// dunning host offers ("Query", "VerleihQuery", "FirmaQuery"), and the monthly evaluation over a
// test table of the settlement table's columns. One letter per operator, its sums, the missing
// settlement, the letterhead with its logo.

#include "documents/engine/GRIMDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxCodes.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "platform/report/Report.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"
#include "support/TestPaths.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

// A system definition by its folder and name, as the delivery files it: "<folder>/<name>".
QString Definition(noxRADOOrdner ordner, const char* name)
{
  // The enum goes in as its number, so the result reads "<number>/Mahnung". Quelle takes it as a
  // relative directory, while Cached and RenderMahnung need a flat file name and turn the slash
  // into a hyphen.
  return QString::number(noxCode(ordner)) + QLatin1Char('/') + QLatin1String(name);
}

// The delivered source of a system definition.
QString Quelle(const QString& folderAndName)
{
  // The result is a directory, not a file: Cached takes Report.fr3 from it and ReadSql takes
  // SQL.txt, so layout and statement come from the same definition.
  return QDir(SourcePath(QStringLiteral("db/rado"))).filePath(folderAndName);
}

// The dunning table's columns in their order; types as the dunning run makes them.
const char* const kMahnungTabelle = R"(CREATE TEMP TABLE tmp_mahnung (
  UnionID integer, Heute date, ZahlungenBeruecksichtigtBis date, EinsatzID integer, TBAnzeige text, ReTBAnzeige text,
  Terminanzeige text, FilmNr integer, TBNr integer, TBWoche integer, TBJahr integer, TerminVon date, Mahnstufe integer,
  TageSeitLetzterMahnung integer, LetzteMahnung timestamp, TBStatusNeu integer, AbrechnungFehlerID integer,
  AbrechnungFehler text, Betreiber text, OrtAnzeige text, Titel text, Ort text, Theater text, Rechnungsbetrag numeric(19,2),
  Zahlung numeric(19,2), Restbetrag numeric(19,2), Mahnkosten numeric(19,2) DEFAULT 0.0,
  BetreiberGuthaben numeric(19,2) DEFAULT 0.0, BetreiberVorkasseKaution numeric(19,2) DEFAULT 0.0,
  Verzugzins numeric(19,2), Verrechnung numeric(19,2), NurAbrechnungFehlt integer DEFAULT 0, TheaterID integer,
  BetreiberID integer, KonzernID integer, NurVerzugzins integer, Adresse varchar(512) DEFAULT '', AdresseID integer,
  AdresseEmpfaenger text, AdresseStrasse text, AdressePLZ text, AdresseOrt text, AnschriftZusatz text,
  AdresseZeile1 varchar(255), AdresseZeile2 varchar(255), AdresseZeile3 varchar(255), AdresseZeile4 varchar(255),
  AdresseZeile5 varchar(255), Konzern text, VerleihID integer, FirmaID integer, VerleihLand text, VerleihLandkuerzel text,
  OP numeric(19,2), OP0 numeric(19,2), OP1 numeric(19,2), OP30 numeric(19,2), OP60 numeric(19,2), OP90 numeric(19,2),
  OP120 numeric(19,2), Schaetzrechnung integer, OPStatus integer, FilmmieteRechnungsbetrag numeric(19,2),
  FilmmieteVerrechnung numeric(19,2), Belegdatum date, Rechnungsnummer integer, VerleihlandID integer,
  Bemerkung varchar(255) DEFAULT '', Kundennummer text, BriefMahnstufe integer))";

// Two operators: Kinowelt with two open invoices and a missing settlement at level 2, Lichtspiele
// Graz abroad with one invoice at level 0 and a credit.
const char* const kMahnungZeilen = R"(INSERT INTO tmp_mahnung (EinsatzID, TBAnzeige, ReTBAnzeige, Terminanzeige,
  TBNr, TBWoche, TBJahr, Mahnstufe, TBStatusNeu, Betreiber, Titel, Ort, Theater, Rechnungsbetrag, Zahlung, Restbetrag,
  Mahnkosten, BetreiberGuthaben, Verzugzins, BetreiberID, AdresseZeile1, AdresseZeile2, AdresseZeile3, AdresseZeile4,
  AdresseZeile5, OP0, OP1, OP30, OP60, OP90, OP120, Belegdatum, ZahlungenBeruecksichtigtBis, Rechnungsnummer, Bemerkung,
  Kundennummer, BriefMahnstufe)
VALUES
  (11, '11-1/26', '11-1/26', '01.01.2026 - 07.01.2026', 11, 1, 2026, 2, 5, 'Kinowelt Berlin GmbH', 'Die Brücke am Fluss',
   'Berlin', 'Kinowelt Alexanderplatz', 1500.00, 500.00, 1000.00, 5.00, 0, -12.34, 1, 'Kinowelt Berlin GmbH',
   'Buchhaltung', 'Alexanderplatz 1', '10178 Berlin', '', 0, 0, 1000.00, 0, 0, 0, '2026-03-10', '2026-03-08', 101, '', '40711', 2),
  (12, '12-1/26', '12-1/26', '08.01.2026 - 14.01.2026', 12, 1, 2026, 2, 5, 'Kinowelt Berlin GmbH', 'Grüße aus Köln',
   'Berlin', 'Kinowelt Alexanderplatz', 250.50, 0, 250.50, 5.00, 0, 0, 1, 'Kinowelt Berlin GmbH', 'Buchhaltung',
   'Alexanderplatz 1', '10178 Berlin', '', 0, 250.50, 0, 0, 0, 0, '2026-03-10', '2026-03-08', 102, '', '40711', 2),
  (13, '13-2/26', '', '15.01.2026 - 21.01.2026', 13, 2, 2026, 2, 3, 'Kinowelt Berlin GmbH', 'Ohne Abrechnung',
   'Berlin', 'Kinowelt Alexanderplatz', 0, 0, 0, 5.00, 0, 0, 1, 'Kinowelt Berlin GmbH', 'Buchhaltung',
   'Alexanderplatz 1', '10178 Berlin', '', 0, 0, 0, 0, 0, 0, '2026-03-10', '2026-03-08', NULL, 'Abrechnung angemahnt', '40711', 2),
  (21, '21-1/26', '21-1/26', '01.02.2026 - 07.02.2026', 21, 1, 2026, 0, 5, 'Lichtspiele Graz', 'Der Zauberer',
   'Graz', 'Lichtspiele Graz', 800.00, 0, 800.00, 0, 120.00, 0, 2, 'Lichtspiele Graz', 'Annenstraße 5', '8020 Graz',
   '', 'ÖSTERREICH', 800.00, 0, 0, 0, 0, 0, '2026-03-10', '2026-03-08', 201, '', '50200', 0))";

// The rows of a statement into a dataset; numeric values as their exact text.
void Fill(TReportTable& table, const QString& sql, const QVariantList& params = {})
{
  // The column names come from the result's record before the first row is fetched, so a statement
  // without rows still gives the dataset its fields.
  QSqlQuery query = noxGlobals->Run(sql, params);
  const QSqlRecord record = query.record();
  QStringList fields;
  for (int i = 0; i < record.count(); ++i)
    fields << record.fieldName(i);
  table.SetFields(fields);
  // Values are appended by position, in the order in which the field list was built; a change to
  // one loop has to be matched in the other.
  while (query.next()) {
    QVariantList values;
    for (int i = 0; i < fields.size(); ++i)
      values << query.value(i);
    table.AppendRow(values);
  }
}

// Runs delivered definitions against hand-made rows. ReadSql gives the statement, Cached the
// layout, and RenderMahnung joins the two with the company data into a PDF in fDir. The monthly
// test does these steps itself because it needs just one dataset.
class TPendingTemplatesTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // A fatal failure here keeps the test body from running, but GoogleTest still calls TearDown.
    ASSERT_TRUE(fDir.isValid());
    // the letterhead and footer where the cache keeps them
    TGRIMData::Instance().DownloadInternalReportTemplates();
  }
  void TearDown() override
  {
    // Clears what the test left in the user data folder before the base class takes down its own
    // part, the reverse of the order in SetUp.
    DeleteFolderTree(GetUserDataFolder());
    TDatabaseTest::TearDown();
  }

  // The pending template copied into the template cache beside the shared parts.
  static QString Cached(const QString& folderAndName)
  {
    // replace changes the string it is called on, hence the copy of the name. "<number>/Mahnung"
    // becomes "<number>-Mahnung" plus the template extension, so definitions from different
    // folders with the same name do not collide in the cache.
    const QString target =
        QDir(TGRIMData::CacheFolder(QStringLiteral("Fast")))
            .filePath(QString(folderAndName).replace(QLatin1Char('/'), QLatin1Char('-')) + kReportTemplateExtension);
    // QFile::copy does not overwrite, so a copy from an earlier render has to go first. The result
    // is not checked because having no old copy is a normal case.
    QFile::remove(target);
    // ASSERT macros cannot be used in a function that returns a value, so a failed copy is
    // recorded and the path is returned all the same.
    EXPECT_TRUE(QFile::copy(QDir(Quelle(folderAndName)).filePath(QStringLiteral("Report.fr3")), target));
    return target;
  }

  // As the dunning host renders: the letter rows, the distributor and the company.
  QString RenderMahnung(const QString& folderAndName)
  {
    // The caller has to create and fill tmp_mahnung first. The three tables are handed to the
    // report by address, so they are declared before it and outlive the export.
    TReportTable rows, verleih, firma;
    Fill(rows, ReadSql(folderAndName));
    Fill(verleih, QStringLiteral("SELECT * FROM procVerleihdaten(1, 1)"));
    // The aliases give the company columns the names the dataset is to offer. The left join keeps
    // the company row when VOrtID finds no Ort, and COALESCE then falls back to the town text
    // stored in Verleih.
    Fill(firma, QStringLiteral("SELECT v.VerleihID AS FirmaID, v.VName AS Firma, v.VStrasse AS Strasse, v.VPlz AS PLZ, "
                               "COALESCE(o.Ort, v.VOrt) AS Ort, v.VTel AS Tel, v.VFax AS Fax, v.VBank AS Bank, "
                               "v.VIBAN AS IBAN, v.VBIC AS BIC, v.StNr, v.UStNr, v.Logo FROM Verleih v "
                               "LEFT JOIN Ort o ON o.OrtID = v.VOrtID WHERE v.VerleihID = 1"));
    TReport report = TReport::FromFile(Cached(folderAndName));
    report.AddDataset(QStringLiteral("Query"), &rows);
    report.AddDataset(QStringLiteral("VerleihQuery"), &verleih);
    report.AddDataset(QStringLiteral("FirmaQuery"), &firma);
    report.SetVariable(QStringLiteral("ReportTitel"), QStringLiteral("Mahnung/Kontoauszug"));
    report.SetVariable(QStringLiteral("ReportBeschreibung"), QStringLiteral("Mahnung/Kontoauszug"));
    // The slash is replaced here too, since it would point into a subfolder that fDir does not
    // have.
    const QString out =
        fDir.filePath(QString(folderAndName).replace(QLatin1Char('/'), QLatin1Char('-')) + QStringLiteral(".pdf"));
    report.ExportPdf(out);
    return out;
  }

  // Returns the delivered statement without surrounding white space. If the file cannot be opened,
  // the failure is recorded and the text is empty.
  static QString ReadSql(const QString& folderAndName)
  {
    QFile file(QDir(Quelle(folderAndName)).filePath(QStringLiteral("SQL.txt")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll()).trimmed();
  }

  // Takes the rendered PDFs and deletes itself with its content at the end of the test; GoogleTest
  // builds a new fixture object for each test.
  QTemporaryDir fDir;
};

TEST_F(TPendingTemplatesTest, DunningLetterPerOperatorWithItsSumsAndMissingSettlement)
{
  // The table has to exist before the rows go in. Both texts hold UTF-8 umlauts or may come to
  // hold them, hence fromUtf8.
  ExecSQLCommand(QString::fromUtf8(kMahnungTabelle));
  ExecSQLCommand(QString::fromUtf8(kMahnungZeilen));
  const QString pdf = RenderMahnung(Definition(noxRADOOrdner::MahnungenKontoauszuege, "Mahnung"));
  const QStringList pages = PdfPages(pdf);
  // Fatal, because the pages are read by index below. Four rows for two operators have to give two
  // one-page letters.
  ASSERT_EQ(pages.size(), 2);
  // simplified turns line breaks and runs of blanks into one blank, so a label and its amount can
  // be looked up as one string.
  const QString kinowelt = pages[0].simplified();
  // The Graz row carries a credit of 120.00, yet its letter asks for the full 800,00; the account
  // statement is where the credit is deducted.
  const QString graz = pages[1].simplified();
  // The first invoice shows 1000.00 - 12.34 = 987,66, and with 250.50 the open sum is 1.238,16.
  // Interest of 12.34 and the fee of 5.00 bring it to 1.255,50. The fee stands in all three rows
  // but counts once per letter. Level 2 prints as "1. Mahnung", level 0 as "Zahlungserinnerung".
  // The date 08.03.2026 is ZahlungenBeruecksichtigtBis, as Belegdatum is two days later.
  const QStringList expected = {QStringLiteral("1. Mahnung"),
                                QStringLiteral("40711"),
                                QStringLiteral("Buchhaltung"),
                                QStringLiteral("Alexanderplatz 1"),
                                QStringLiteral("Die Brücke am Fluss"),
                                QStringLiteral("Grüße aus Köln"),
                                QStringLiteral("987,66"),
                                QStringLiteral("Abrechnung fehlt"),
                                QStringLiteral("Abrechnung angemahnt"),
                                QStringLiteral("Summe offene Beträge 1.238,16 €"),
                                QStringLiteral("Verzugszinsen 12,34 €"),
                                QStringLiteral("Mahngebühr 5,00 €"),
                                QStringLiteral("Zu zahlen 1.255,50 €"),
                                QStringLiteral("08.03.2026"),
                                QStringLiteral("Seite 1 von 1"),
                                QStringLiteral("Mirandol Filmverleih GmbH")};
  for (const QString& e : expected)
    EXPECT_TRUE(kinowelt.contains(e)) << "fehlt: " << e.toStdString() << "\n" << kinowelt.toStdString();
  // The film belongs to the second operator, so finding it here would mean that the rows were not
  // split by operator.
  EXPECT_FALSE(kinowelt.contains(QStringLiteral("Der Zauberer")));
  // each operator's letter counts its own pages
  for (const QString& e : {QStringLiteral("Zahlungserinnerung"), QStringLiteral("ÖSTERREICH"),
                           QStringLiteral("Zu zahlen 800,00 €"), QStringLiteral("Seite 1 von 1")})
    EXPECT_TRUE(graz.contains(e)) << "fehlt: " << e.toStdString() << "\n" << graz.toStdString();
  for (int page = 1; page <= 2; ++page) {
    const QImage image = PdfPageImage(pdf, page);
    // Text can be extracted even from a page that draws badly, so the rendered picture is measured
    // as well; this low limit rules out a blank page.
    EXPECT_GT(InkShare(image), 0.002);
    // Pixels per millimetre at 50 dpi, about 1.97. It has to match the resolution of the image
    // above, or the rectangle below measures another part of the page.
    const double px = 50 / 25.4;
    // The logo's place in the letterhead: 145 mm from the left, 10 mm from the top, 50 by 17 mm,
    // which is a rectangle of 98 by 33 pixels at (285, 20). It is checked on both letters.
    EXPECT_GT(InkShare(image, QRect(qRound(145 * px), qRound(10 * px), qRound(50 * px), qRound(17 * px))), 0.01);
  }
  KeepScreenshot(PdfPageImage(pdf, 1, 60), QStringLiteral("templates-Mahnung.png"));
}

TEST_F(TPendingTemplatesTest, AccountStatementShowsBalanceAndAgeOfTheOpenItems)
{
  // The same rows as for the dunning letter, so the two templates can be compared on equal
  // figures.
  ExecSQLCommand(QString::fromUtf8(kMahnungTabelle));
  ExecSQLCommand(QString::fromUtf8(kMahnungZeilen));
  const QString pdf = RenderMahnung(Definition(noxRADOOrdner::MahnungenKontoauszuege, "Kontoauszug"));
  const QStringList pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 2);
  // For Graz the credit is deducted here: 800.00 - 120.00 = 680,00.
  const QString graz = pages[1].simplified();
  for (const QString& e : {QStringLiteral("Kontoauszug"), QStringLiteral("Summe offene Posten 800,00 €"),
                           QStringLiteral("Guthaben aus Zahlungseingängen 120,00 €"), QStringLiteral("Saldo 680,00 €"),
                           QStringLiteral("Nicht fällig:"), QStringLiteral("120 Tage:")})
    EXPECT_TRUE(graz.contains(e)) << "fehlt: " << e.toStdString() << "\n" << graz.toStdString();
  // The balance is 1000.00 + 250.50 = 1.250,50. Neither the interest of 12.34 nor the fee of 5.00
  // from the dunning letter enters it.
  EXPECT_TRUE(pages[0].simplified().contains(QStringLiteral("Saldo 1.250,50 €"))) << pages[0].toStdString();
  // The variables passed by RenderMahnung contain the word "Mahnung", so this also shows that
  // their text does not reach the page. The remark "Abrechnung angemahnt" does not match, as the
  // search is for the exact word part.
  EXPECT_FALSE(pages[0].contains(QStringLiteral("Mahnung")));
  KeepScreenshot(PdfPageImage(pdf, 2, 60), QStringLiteral("templates-Kontoauszug.png"));
}

TEST_F(TPendingTemplatesTest, MonthlyEvaluationSumsTheSettlements)
{
  // Only the seven columns listed here exist, and the insert below names none, so its values
  // follow this order.
  ExecSQLCommand(
      QStringLiteral("CREATE TEMP TABLE tmp_AbrechnungenBuH (EinsatzID integer, Besucher integer, Kasse numeric(19,2), "
                     "FilmmieteNetto numeric(19,2), Rechnungsbetrag numeric(19,2), Zahlung numeric(19,2), "
                     "Restbetrag numeric(19,2))"));
  ExecSQLCommand(
      QStringLiteral("INSERT INTO tmp_AbrechnungenBuH VALUES (1, 1200, 9600.50, 4320.23, 5141.07, 5141.07, 0), "
                     "(2, 310, 2480.00, 1116.00, 1328.04, 1000.00, 328.04)"));
  // Declared before the report, which gets its address and reads it during the export.
  TReportTable rows;
  const QString monatsauswertung = Definition(noxRADOOrdner::Monatsauswertung, "Monatsauswertung");
  Fill(rows, ReadSql(monatsauswertung));
  TReport report = TReport::FromFile(Cached(monatsauswertung));
  report.AddDataset(QStringLiteral("Query"), &rows);
  report.SetVariable(QStringLiteral("ReportTitel"), QStringLiteral("Monatsauswertung"));
  // The table has no date column, so the month on the page can come only from this variable.
  report.SetVariable(QStringLiteral("ReportBeschreibung"), QStringLiteral("März 2026"));
  const QString pdf = fDir.filePath(QStringLiteral("Monat.pdf"));
  report.ExportPdf(pdf);
  // The total line is matched as one string, which also fixes the column order: 1200 + 310 = 1.510
  // visitors, 9600.50 + 2480.00 = 12.080,50, 4320.23 + 1116.00 = 5.436,23, 5141.07 + 1328.04 =
  // 6.469,11, 5141.07 + 1000.00 = 6.141,07 and 0 + 328.04 = 328,04.
  const QString text = PdfText(pdf).simplified();
  for (const QString& e : {QStringLiteral("März 2026"),
                           QStringLiteral("Gesamt: 2 Einsätze 1.510 12.080,50 5.436,23 6.469,11 6.141,07 328,04"),
                           QStringLiteral("Seite 1 von 1")})
    EXPECT_TRUE(text.contains(e)) << "fehlt: " << e.toStdString() << "\n" << text.toStdString();
}

} // namespace
