// The lists of the module print folders and the terms of business, each run through the export
// run as its print dialog runs it: a PDF with the caller's title, the rows of the demo data and a
// page count; a list longer than a page repeats its header and counts "Seite 1 von 2".

#include "ReportRunTestSupport.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/FormServicesUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace {

class TModuleListsTest : public TReportRunTest
{
protected:
  // Runs the definition `name` of `folder` with the caller's WHERE clause; the PDF's path.
  QString Print(int folder, const QString& name, const QString& where = QString())
  {
    const int id =
        ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = ? AND RADOQueryName = ?"),
                   {folder, name});
    EXPECT_GT(id, 0) << name.toStdString();
    QString path = fDir.filePath(name + QStringLiteral(".pdf"));
    TFormServicesRecorder recorder;
    const bool ok = TGRIMData::Instance().ExecRADO(id, name, QStringLiteral("Auswahl: alle"), QString(), where,
                                                   QString(), path, QString(), QString(), QString(), true, true,
                                                   QString(), noxReportForm::None, nullptr);
    EXPECT_TRUE(ok) << TGRIMData::Instance().LastErrorMessage().toStdString()
                    << recorder.Messages.join(' ').toStdString();
    EXPECT_TRUE(QFileInfo::exists(path)) << name.toStdString();
    return path;
  }
};

struct TListCase
{
  int Folder;
  const char* Name;
  const char* Where;
  QStringList Expected; // besides title and subtitle
};

TEST_F(TModuleListsTest, EveryModuleListPrintsTheDemoRowsWithTitleAndPageCount)
{
  // the demo's journal lines and advertising dispatches are replaced: two of each
  // (the journal keeps its lines for good: they go past its triggers)
  ExecSQLCommand(QStringLiteral("SET session_replication_role = replica"));
  ExecSQLCommand(QStringLiteral("DELETE FROM Fibu"));
  ExecSQLCommand(QStringLiteral("SET session_replication_role = DEFAULT"));
  ExecSQLCommand(QStringLiteral(
      "INSERT INTO Fibu (EinsatzID, LaufNr, Belegdatum, Buchungsdatum, Buchungsperiode, GruppeID, BelegartID, BelegID, "
      "Konto, Gegenkonto, NettoBetrag, MwSt, BruttoBetrag, Notiz) VALUES "
      "(4, 1, '2026-02-03', '2026-02-03', 202602, 1, 1, 3, 10001, 8400, 5290.40, 1005.18, 6295.58, 'Rechnung 3'), "
      "(5, 2, '2026-02-03', '2026-02-03', 202602, 1, 1, 4, 10002, 8338, 2875.00, 0, 2875.00, 'Rechnung 4 Österreich')"));
  ExecSQLCommand(QStringLiteral("DELETE FROM Reklameversand"));
  ExecSQLCommand(
      QStringLiteral("INSERT INTO Reklameversand (FilmID, TheaterID, BetreiberID) VALUES (1, 2, 1), (1, 3, 1)"));
  const QString betreiber = ExecSQLString(
      QStringLiteral("SELECT Betreiber FROM qryBetreiber WHERE BetreiberID > 0 ORDER BY Betreiber LIMIT 1"));
  const QString theater =
      ExecSQLString(QStringLiteral("SELECT Theater FROM qryTheater WHERE TheaterID > 0 ORDER BY Theater LIMIT 1"));
  const QString konzern =
      ExecSQLString(QStringLiteral("SELECT Konzern FROM qryKonzern WHERE KonzernID > 0 ORDER BY Konzern LIMIT 1"));
  const QString kontakt =
      ExecSQLString(QStringLiteral("SELECT Kontakt FROM qryKontakt WHERE KontaktID > 0 ORDER BY Kontakt LIMIT 1"));
  const QString film = ExecSQLString(QStringLiteral("SELECT Kurztitel FROM qryBoxoffice ORDER BY Spielwoche LIMIT 1"));
  const QList<TListCase> cases = {
      {800014, "Boxofficeliste", "", {QStringLiteral("Spielwoche ab"), QStringLiteral("Besucher"), film.left(20)}},
      {800015,
       "Journalliste",
       "",
       {QStringLiteral("Buchungsperiode 202602"), QStringLiteral("Rechnung 4 Österreich"),
        QStringLiteral("Summe Filmmiete: 2 Buchung(en) 8.165,40 1.005,18 9.170,58"),
        QStringLiteral("Saldo der Forderungen 9.170,58")}},
      {800016, "Zahlungseingangsliste", "", {QStringLiteral("Zahlungseingänge"), QStringLiteral("Betrag €")}},
      {800017, "Reklameversandliste", "", {QStringLiteral("Gesamt: 2 Sendungen")}},
      {800018, "Filmliste", "", {QStringLiteral("Filme")}},
      {800020, "Konzernliste", "", {konzern.left(20)}},
      // the placeholder rows of key 0 are no chain, operator, cinema or contact
      {800021, "Betreiberliste", "", {betreiber.left(20), QStringLiteral("Deutschland")}},
      {800022, "Theaterliste", "", {theater.left(20)}},
      {800039, "Kontaktliste", "", {kontakt.left(20)}},
      {800007,
       "AGBs",
       "",
       {QStringLiteral("Allgemeine Geschäftsbedingungen"), QStringLiteral("Mirandol Filmverleih GmbH"),
        QStringLiteral("§ 5 Zahlung und Verzug")}},
  };
  for (const TListCase& c : cases) {
    const QString name = QString::fromLatin1(c.Name);
    SCOPED_TRACE(name.toStdString());
    const QString pdf = Print(c.Folder, name, QString::fromLatin1(c.Where));
    const QString text = PdfText(pdf).simplified();
    QStringList expected = c.Expected;
    // the page count the footer states is the number of pages printed
    expected << QStringLiteral("Seite 1 von %1").arg(PdfPages(pdf).size());
    if (c.Folder != 800007)
      expected << name;
    // the film list of the film browser predates these lists and prints no subtitle
    if (c.Folder != 800007 && c.Folder != 800018)
      expected << QStringLiteral("Auswahl: alle");
    for (const QString& e : expected)
      EXPECT_TRUE(text.contains(e)) << "fehlt: " << e.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("(kein Theater)"))
                 || text.contains(QStringLiteral("(ohne Zahlungseingang)")));
    const QImage page = PdfPageImage(pdf, 1);
    EXPECT_GT(InkShare(page), 0.002);
    KeepScreenshot(PdfPageImage(pdf, 1, 60), QStringLiteral("templates-list-") + name + QStringLiteral(".png"));
  }
}

// The chain window prints its current operator only: the caller's WHERE clause narrows the list.
TEST_F(TModuleListsTest, CallersWhereClauseNarrowsTheList)
{
  const int id = ExecSQLInt(QStringLiteral("SELECT min(BetreiberID) FROM qryBetreiber WHERE BetreiberID > 0"));
  const QString name = ExecSQLString(QStringLiteral("SELECT Betreiber FROM qryBetreiber WHERE BetreiberID = ?"), {id});
  const QString pdf =
      Print(800021, QStringLiteral("Betreiberliste"), QStringLiteral(" WHERE BetreiberID = %1").arg(id));
  const QString text = PdfText(pdf).simplified();
  EXPECT_TRUE(text.contains(name.left(20)));
  EXPECT_TRUE(text.contains(QStringLiteral("Gesamt: 1 Betreiber"))) << text.toStdString();
}

// Seventy contacts fill two pages: the header stands on both, the count on each says "von 2".
TEST_F(TModuleListsTest, ListOfTwoPagesRepeatsItsHeaderAndCountsPages)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO Kontakt (Kontakt, Tel) SELECT 'Zählkontakt ' || lpad(n::text, 3, '0'), "
                                "'030 ' || n FROM generate_series(1, 70) n"));
  const QString pdf = Print(800039, QStringLiteral("Kontaktliste"));
  const QStringList pages = PdfPages(pdf);
  ASSERT_EQ(pages.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const QString page = pages[i].simplified();
    EXPECT_TRUE(page.contains(QStringLiteral("Seite %1 von 2").arg(i + 1))) << page.toStdString();
    EXPECT_TRUE(page.contains(QStringLiteral("Kontakt Anrede Telefon")));
    EXPECT_GT(InkShare(PdfPageImage(pdf, i + 1)), 0.002);
  }
  EXPECT_TRUE(pages[0].contains(QStringLiteral("Zählkontakt 001")));
  EXPECT_TRUE(pages[1].contains(QStringLiteral("Zählkontakt 070")));
  KeepScreenshot(PdfPageImage(pdf, 2, 60), QStringLiteral("templates-list-Kontaktliste-2.png"));
}

} // namespace
