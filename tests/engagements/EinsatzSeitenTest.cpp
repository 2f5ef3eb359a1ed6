/*
 * Drives the engagement detail pages against a database and reads back what they show. The fixture
 * saves two engagements of different bookings. A typical test then adds rows by SQL, builds a
 * TEinsatzSeiten on the session, calls ZeigeEinsatz with an id and looks up labels or lists on the
 * pages by object name. Rows have to be in place before ZeigeEinsatz(id, true), because the tests
 * expect that call to fill the pages. Messages and errors raised on the way land in the fixture's
 * Recorder. Two tests also call Tagesinformationen directly to check how daily figures are added
 * up.
 */
#include "EinsatzRecordTestSupport.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "engagements/EinsatzSeitenRegeln.h"
#include "engagements/EinsatzSeitenUnit.h"
#include "engagements/KategorieEinsatzZuordnenDatenUnit.h"
#include "framework/util/noxBetrag.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QTreeWidget>

namespace {

// One engagement of booking 100 (series with a note, categories on engagement and series) and one
// of booking 200 in a series of its own.
class TEinsatzSeitenTest : public TEinsatzRecordTest
{
protected:
  // The order matters: the series rows come into being when NewEinsatz saves, so their ids can be
  // fetched only afterwards. For booking 100 a single UPDATE ... RETURNING both sets the series
  // note and yields the id. Booking 200 keeps its series without that note, which lets tests tell
  // the two series apart.
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    Kino = NewKino(1);
    Erster = NewEinsatz(Kino, 100, 1, 2026, QDate(2026, 1, 1));
    Zweiter = NewEinsatz(Kino, 200, 1, 2026, QDate(2026, 1, 1));
    // the engagement's save made the series
    Serie100 = Insert(QStringLiteral("UPDATE EinsatzSerie SET Notiz = 'Seriennotiz<br/>zwei' WHERE TBNr = 100 AND "
                                     "TBJahr = 2026 RETURNING EinsatzSerieID"));
    Serie200 = Insert(QStringLiteral("SELECT EinsatzSerieID FROM EinsatzSerie WHERE TBNr = 200 AND TBJahr = 2026"));
  }

  // Looks a label up by object name anywhere below the page. The check is an EXPECT because
  // gtest's ASSERT macros need a function returning void. A missing label therefore records a
  // failure and returns an empty string, so a caller's isEmpty() may still hold while the test as
  // a whole fails.
  QString LabelText(QWidget* page, const char* name) const
  {
    auto* label = page->findChild<QLabel*>(QLatin1String(name));
    EXPECT_NE(label, nullptr) << name;
    return label ? label->text() : QString();
  }

  // The tests use group 7 for categories of a series and group 6 for categories of a single
  // engagement; the wrong group would put the category in the other dialog's domain.
  static int NewKategorie(const QString& name, int gruppe)
  {
    return Insert(
        QStringLiteral("INSERT INTO Kategorie (Kategorie, KategorienGruppeID) VALUES (?, ?) RETURNING KategorieID"),
        {name, gruppe});
  }
  // ZuordnungID takes either an engagement id or a series id, and Typ is 0 in both cases. What the
  // number refers to follows from the group of the category, so the caller has to pass an id that
  // matches that group.
  static void Zuordnen(int kategorie, int zuordnung)
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (KategorieID, ZuordnungID, Typ) VALUES (?, ?, 0)"),
                   {kategorie, zuordnung});
  }
  // Joins the names alphabetically with commas. The group filter is needed because an engagement
  // and a series may carry the same number in ZuordnungID. With no assignment string_agg yields
  // NULL, which callers compare with an empty QString.
  static QString Kategorien(int zuordnung, int gruppe)
  {
    return ExecSQLString(
        QStringLiteral("SELECT string_agg(k.Kategorie, ',' ORDER BY k.Kategorie) FROM KategorieZuordnung z "
                       "JOIN Kategorie k ON k.KategorieID = z.KategorieID "
                       "WHERE z.ZuordnungID = ? AND k.KategorienGruppeID = ?"),
        {zuordnung, gruppe});
  }

  TKino Kino;
  int Erster = 0;
  int Zweiter = 0;
  int Serie100 = 0;
  int Serie200 = 0;
  // gtest builds a new fixture object for each test, so messages and errors recorded by one test
  // do not carry over into the next.
  TFormServicesRecorder Recorder;
};

} // namespace

TEST_F(TEinsatzSeitenTest, NotesOfEveryLevelAndTheWatchdogOnlyForAdministrators)
{
  ExecSQLCommand(
      QStringLiteral("UPDATE Einsatz SET Notiz = 'Erste<br/>Zeile', Versandnotiz = 'Kurier' WHERE EinsatzID = ?"),
      {Erster});
  ExecSQLCommand(QStringLiteral("INSERT INTO Watchdog (EinsatzID, Meldung) VALUES (?, 'Garantie fehlt')"), {Erster});
  // Each pass builds its own TEinsatzSeiten after the administrator flag is set, so the second
  // pass cannot show text left from the first.
  for (bool admin : {false, true}) {
    Session().SetUserIsAdmin(admin);
    TEinsatzSeiten seiten(nullptr, Session());
    seiten.ZeigeEinsatz(Erster, true);
    const QString lang = LabelText(seiten.NotizPage(), "NotizLangLabel");
    // The <br/> inside the stored note must arrive as a line feed, which the pre-wrap style
    // renders as a break, while the <br/> tags between heading and text remain markup.
    EXPECT_TRUE(lang.contains(QStringLiteral("pre-wrap\"><b>Notiz:</b><br/>Erste\nZeile<br/><br/>")))
        << lang.toStdString();
    EXPECT_LT(lang.indexOf(QStringLiteral("<b>Versand:</b>")), lang.indexOf(QStringLiteral("<b>Seriennotiz:</b>")));
    EXPECT_TRUE(lang.contains(QStringLiteral("Seriennotiz\nzwei")));
    // Comparing the search result with the flag covers both directions: the watchdog text must be
    // absent for a normal user and present for an administrator.
    EXPECT_EQ(lang.contains(QStringLiteral("<b>Watchdog:</b><br/>Garantie fehlt")), admin) << admin;
    // The closing </div> straight after the dispatch note is part of the expected text, so nothing
    // may follow it in the short label: neither the series note nor the watchdog message.
    EXPECT_TRUE(
        LabelText(seiten.DetailPage(), "NotizKurzLabel")
            .contains(QStringLiteral("<b>Notiz:</b><br/>Erste\nZeile<br/><b>Versand:</b><br/>Kurier<br/></div>")));
  }
  EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TEinsatzSeitenTest, DetailDataOnlyWhenAskedForAndEmptyForNoRow)
{
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Notiz = 'Da' WHERE EinsatzID = ?"), {Erster});
  TEinsatzSeiten seiten(nullptr, Session());
  // With false the engagement becomes the current one, but the note label stays empty until it is
  // shown again with true.
  seiten.ZeigeEinsatz(Erster, false);
  EXPECT_EQ(seiten.EinsatzID(), Erster);
  EXPECT_TRUE(LabelText(seiten.NotizPage(), "NotizLangLabel").isEmpty());
  seiten.ZeigeEinsatz(Erster, true);
  EXPECT_FALSE(LabelText(seiten.NotizPage(), "NotizLangLabel").isEmpty());
  // An id without a row is shown right after a filled display, so this also proves that the
  // earlier id and note are cleared and not just left unset.
  seiten.ZeigeEinsatz(999999, true);
  EXPECT_EQ(seiten.EinsatzID(), 0);
  EXPECT_TRUE(LabelText(seiten.NotizPage(), "NotizLangLabel").isEmpty());
  EXPECT_TRUE(seiten.HistoryText().isEmpty());
  seiten.HistoryAnzeigen();
  // Comparing the whole list also shows that none of the calls before HistoryAnzeigen raised a
  // message.
  EXPECT_EQ(Recorder.Messages, QStringList{QStringLiteral("Keine History vorhanden")});
}

TEST_F(TEinsatzSeitenTest, DocumentListNeverShowsDunningLettersAndListsNewestFirst)
{
  const int gedruckt =
      Insert(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) VALUES (?, 0, 2, "
                            "'2026-01-05 10:00') RETURNING TBDruckID"),
             {Erster});
  // A job without Datum counts as not yet printed. It is inserted after the printed one and is
  // expected at the top of the list.
  const int offen =
      Insert(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art) VALUES (?, 1, 3) RETURNING TBDruckID"),
             {Erster});
  // a dunning letter holds an operator's key that equals the engagement's id: printed and not
  for (const char* datum : {"NULL", "'2026-01-06'"})
    ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) VALUES (?, 0, 10, %1)")
                       .arg(QLatin1String(datum)),
                   {Erster});
  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(Erster, true);
  auto* liste = seiten.DokumentPage()->findChild<QListWidget*>(QStringLiteral("DokumentListView"));
  ASSERT_NE(liste, nullptr);
  // Four rows carry this engagement's id, and the two with Art 10 must be left out. The count is
  // an ASSERT because item(0) and item(1) would be null pointers in a shorter list.
  ASSERT_EQ(liste->count(), 2);
  EXPECT_EQ(liste->item(0)->data(Qt::UserRole).toInt(), offen);
  EXPECT_EQ(liste->item(1)->data(Qt::UserRole).toInt(), gedruckt);
  // The unprinted job's text ends with the recipient, so no date line may follow it, whereas the
  // printed one ends with its date on a second line.
  EXPECT_TRUE(liste->item(0)->text().endsWith(QStringLiteral(" - Betreiber")));
  EXPECT_TRUE(liste->item(1)->text().endsWith(QStringLiteral("\r\n05.01.2026")));

  // Enter on the current item without a selection opens nothing; with it, the job is opened
  liste->setCurrentItem(liste->item(0), QItemSelectionModel::NoUpdate);
  liste->clearSelection();
  QTest::keyClick(liste, Qt::Key_Return);
  EXPECT_TRUE(Recorder.Messages.isEmpty());
  liste->item(0)->setSelected(true);
  QTest::keyClick(liste, Qt::Key_Return);
  // Exactly one message is expected for the key press. It is cleared afterwards so that the
  // indexes used further down count from the direct calls.
  ASSERT_EQ(Recorder.Messages.size(), 1);
  Recorder.Messages.clear();

  // an unprinted job is refused; a printed one is not shown while the documents cannot be read
  seiten.DokumentOeffnen(offen);
  seiten.DokumentOeffnen(gedruckt);
  ASSERT_EQ(Recorder.Messages.size(), 2);
  EXPECT_EQ(Recorder.Messages[0], QStringLiteral("Das Dokument wurde noch nicht gedruckt bzw. gespeichert und kann "
                                                 "daher nicht angezeigt werden."));
  EXPECT_EQ(Recorder.Messages[1], QStringLiteral("Das Anzeigen von Dokumenten ist noch nicht verfügbar."));
}

TEST_F(TEinsatzSeitenTest, BatchMasterStatementAddsUpTheDaysOfItsBatch)
{
  const int master = Insert(QStringLiteral("INSERT INTO Abrechnung (EinsatzID, IstStapelMaster) VALUES (?, 1) "
                                           "RETURNING AbrechnungID"),
                            {Erster});
  // The master belongs to its own batch. Its id is known only after the insert, so the reference
  // to itself needs this second statement.
  ExecSQLCommand(QStringLiteral("UPDATE Abrechnung SET StapelmasterID = AbrechnungID WHERE AbrechnungID = ?"),
                 {master});
  const int glied =
      Insert(QStringLiteral("INSERT INTO Abrechnung (StapelmasterID) VALUES (?) RETURNING AbrechnungID"), {master});
  // A statement outside the batch on the same date. Its figures are so large that they would spoil
  // the sums at once if the batch were not filtered.
  const int fremd = Insert(QStringLiteral("INSERT INTO Abrechnung DEFAULT VALUES RETURNING AbrechnungID"));
  const QString tag =
      QStringLiteral("INSERT INTO Tagesinformation (AbrechnungID, Datum, Besucher, Kasse, Vorstellungen) "
                     "VALUES (?, ?, ?, ?, ?)");
  // Amounts are passed as decimal strings, so no binary rounding gets in before the cents are
  // compared.
  ExecSQLCommand(tag, {master, QDate(2026, 1, 1), 10, QStringLiteral("80.00"), 2});
  ExecSQLCommand(tag, {glied, QDate(2026, 1, 1), 5, QStringLiteral("40.50"), 1});
  ExecSQLCommand(tag, {glied, QDate(2026, 1, 2), 7, QStringLiteral("56.00"), 2});
  ExecSQLCommand(tag, {fremd, QDate(2026, 1, 1), 1000, QStringLiteral("9000.00"), 9});

  const QList<TTagesinformation> stapel = Tagesinformationen(master, true);
  // Three batch rows fall on two dates, so two days come back. For 1 January the master and the
  // member add up: 10 + 5 = 15 visitors, 80.00 + 40.50 = 120.50 or 12050 cents, and 2 + 1 = 3
  // shows.
  ASSERT_EQ(stapel.size(), 2);
  EXPECT_EQ(stapel[0].Datum, QDate(2026, 1, 1));
  EXPECT_EQ(stapel[0].Besucher.toInt(), 15);
  EXPECT_EQ(TnoxBetrag::FromVariant(stapel[0].Kasse).Cents(), 12050);
  EXPECT_EQ(stapel[0].Vorstellungen.toInt(), 3);
  // The week total runs over the merged days: 15 + 7 = 22 visitors, 120.50 + 56.00 = 176.50 and 3
  // + 2 = 5 shows.
  EXPECT_EQ(TheaterWoche(stapel).Gesamt, QStringLiteral("<p align=\"center\"><b>Gesamt</b></p><p align=\"right\"><b>22"
                                                        "</b></p><p align=\"right\"><b>176,50</b></p>"
                                                        "<p align=\"right\"><b>5</b></p>"));
  // a single statement shows its own days only
  ASSERT_EQ(Tagesinformationen(master, false).size(), 1);
  EXPECT_EQ(Tagesinformationen(master, false)[0].Besucher.toInt(), 10);
}

TEST_F(TEinsatzSeitenTest, WithoutAStatementTheCinemaBlockShowsHeadingsOnlyAndBoxOfficeWeekIsShown)
{
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Boxoffice = 1 WHERE FilmID = ?"), {FilmID});
  // Days left out of the insert stay without figures. The totals checked below come from Thursday
  // and Monday: 40 + 12 = 52 visitors and 320.00 + 96.50 = 416.50.
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, KasseDo, BesMo, KasseMo, FehlerMo) "
                                "VALUES (?, 40, 320.00, 12, 96.50, 'X')"),
                 {Erster});
  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(Erster, true);
  QWidget* page = seiten.BoxofficePage();
  EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("TheaterAbrechnungHinweisLabel")), nullptr);
  EXPECT_EQ(LabelText(page, "TheaterMoLabel"), QStringLiteral("<p align=\"center\"><b>Montag</b></p>"));
  EXPECT_TRUE(LabelText(page, "TheaterGesamtLabel").isEmpty());
  EXPECT_TRUE(LabelText(page, "TLMSatzWertLabel").isEmpty());
  EXPECT_TRUE(LabelText(page, "TKasseWertLabel").isEmpty());
  EXPECT_TRUE(LabelText(page, "BoxofficeDoLabel").contains(QStringLiteral(">40<")));
  // The error mark is appended to Monday's visitor count for display, yet the 12 still enters the
  // sum of 52.
  EXPECT_TRUE(LabelText(page, "BoxofficeMoLabel").contains(QStringLiteral("12X")));
  EXPECT_EQ(LabelText(page, "SummeBesucherDBLabel"), QStringLiteral("52"));
  EXPECT_EQ(LabelText(page, "SummeKasseDBLabel"), QStringLiteral("416,50"));
  // the legacy status 0 of a new engagement hides the distributor's figures
  EXPECT_TRUE(page->findChild<QWidget*>(QStringLiteral("VerleihZahlenPanel"))->isHidden());
}

TEST_F(TEinsatzSeitenTest, TheEngagementsImportedStatementIsShownWithItsDays)
{
  // The figures are consistent with one another, so derived labels can be checked. Ancillary costs
  // are SPIO 2.50 + advertising 10.00 + freight 7.50 = 20.00, with the trailer amount of 1.00 kept
  // apart. Net is the film rental 1001.92 + 20.00 = 1021.92, and adding 71.53 VAT gives 1093.45,
  // the same as the stored invoice amount. Changing one value here means recalculating the
  // expected texts below.
  const int abrechnung = Insert(
      QStringLiteral("INSERT INTO Abrechnung (EinsatzID, FilmID, TB, TerminVon, TerminBis, LMSatz, MwStSatz, Garantie, "
                     "SPIO, Reklame, Fracht, Trailer, Besucher, Kasse, MwStEnthalten, FFA, TheaterNetto, Filmmiete, "
                     "MwSt, Rechnungsbetrag, RZ, RZ2, RZ2P, IKZ, Freikarten, Rechnungsnummer) "
                     "VALUES (?, ?, '100-1/26', '2026-01-01', '2026-01-07', 0.5, 0.07, 100, 2.5, 10, 7.5, 1, 260, "
                     "2210.40, 144.60, 61.97, 2003.83, 1001.92, 71.53, 1093.45, 8, 0, 0, 0, 3, 'K-2026-17') "
                     "RETURNING AbrechnungID"),
      {Erster, FilmID});
  const QString tag =
      QStringLiteral("INSERT INTO Tagesinformation (AbrechnungID, Datum, Besucher, Kasse, Vorstellungen) "
                     "VALUES (?, ?, ?, ?, ?)");
  // Thursday and the Monday after
  ExecSQLCommand(tag, {abrechnung, QDate(2026, 1, 1), 160, QStringLiteral("1360.40"), 4});
  // The two days add up to the statement's own totals: 160 + 100 = 260 visitors and 1360.40 +
  // 850.00 = 2210.40.
  ExecSQLCommand(tag, {abrechnung, QDate(2026, 1, 5), 100, QStringLiteral("850.00"), 3});

  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(Erster, true);
  QWidget* page = seiten.BoxofficePage();
  const std::pair<const char*, const char*> erwartet[] = {
      {"TTBWertLabel", "100-1/26"},
      {"TRechnungsnummerWertLabel", "K-2026-17"},
      {"TTerminAnzeigeKurzWertLabel", "01.01. - 07.01.26"},
      {"TLMSatzWertLabel", "50,00%"},
      {"TGarantieWertLabel", "100,00"},
      {"TTrailerWertLabel", "1,00"},
      {"TBesucherWertLabel", "260"},
      {"TKasseWertLabel", "2.210,40"},
      {"TMwStEnthaltenWertLabel", "144,60"},
      {"TTheaterNettoWertLabel", "2.003,83"},
      {"TNebenkostenWertLabel", "20,00"},
      {"TNettoWertLabel", "1.021,92"},
      {"TMwStSatzWertLabel", "7,0%"},
      {"TMwStWertLabel", "71,53"},
      {"TBruttoWertLabel", "1.093,45"},
      {"TRechnungsbetragWertLabel", "1.093,45"},
      {"TRZWertLabel", "8,00"},
      {"TRZ2PWertLabel", "0,0 %"},
      {"TFreikartenWertLabel", "3"},
  };
  for (const auto& [label, text] : erwartet)
    EXPECT_EQ(LabelText(page, label), QString::fromUtf8(text)) << label;
  EXPECT_EQ(LabelText(page, "TTitelAnzeigeWertLabel"),
            ExecSQLString(QStringLiteral("SELECT Titel FROM Film WHERE FilmID = ?"), {FilmID}));
  EXPECT_TRUE(LabelText(page, "TheaterDoLabel").contains(QStringLiteral(">160<")))
      << LabelText(page, "TheaterDoLabel").toStdString();
  EXPECT_TRUE(LabelText(page, "TheaterMoLabel").contains(QStringLiteral(">100<")))
      << LabelText(page, "TheaterMoLabel").toStdString();
  EXPECT_EQ(LabelText(page, "TheaterDiLabel"), QStringLiteral("<p align=\"center\"><b>Dienstag</b></p>"));
  // The week total prints 2210,40 without a thousands separator, whereas the statement's label
  // shows the same amount as 2.210,40.
  EXPECT_EQ(LabelText(page, "TheaterGesamtLabel"),
            QStringLiteral("<p align=\"center\"><b>Gesamt</b></p><p align=\"right\"><b>260</b></p>"
                           "<p align=\"right\"><b>2210,40</b></p><p align=\"right\"><b>7</b></p>"));
  // The page gets its preferred size but at least 1000 by 640. Pending events are processed after
  // show() so that layout and painting happen before the picture is taken.
  page->resize(page->sizeHint().expandedTo(QSize(1000, 640)));
  page->show();
  QApplication::processEvents();
  KeepScreenshot(*page, QStringLiteral("EinsatzSeitenTheaterAbrechnung.png"));
  page->hide();

  // the next engagement has none: nothing of the first remains
  seiten.ZeigeEinsatz(Zweiter, true);
  // The page pointer from the first engagement is still used here: ZeigeEinsatz is expected to
  // refill the existing page, so values not overwritten would remain visible.
  EXPECT_TRUE(LabelText(page, "TKasseWertLabel").isEmpty());
  EXPECT_TRUE(LabelText(page, "TTBWertLabel").isEmpty());
  EXPECT_TRUE(LabelText(page, "TheaterGesamtLabel").isEmpty());
  EXPECT_EQ(LabelText(page, "TheaterDoLabel"), QStringLiteral("<p align=\"center\"><b>Donnerstag</b></p>"));
  EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TEinsatzSeitenTest, BoxOfficeViewHasTheColumnsOfTheDetailPage)
{
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Boxoffice = 1 WHERE FilmID = ?"), {FilmID});
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesFr, KasseFr) VALUES (?, 3, 24.00)"), {Erster});
  // BoxofficeStatus is selected without being compared; naming it is enough to make the query fail
  // if the view lacks the column.
  QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT BesFr, KasseFr, FehlerFr, BesSa, SummeBesucher, SummeKasse, "
                                                 "BoxofficeStatus FROM qryBoxoffice WHERE EinsatzID = ?"),
                                  {Erster});
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toInt(), 3);
  EXPECT_EQ(row.value(2).toString(), QString());
  // A day without figures has to stay NULL and not turn into 0, while the sums must still count
  // Friday's 3 visitors and 24.00 despite the NULL days around it.
  EXPECT_TRUE(row.value(3).isNull());
  EXPECT_EQ(row.value(4).toInt(), 3);
  EXPECT_EQ(TnoxBetrag::FromVariant(row.value(5)).Cents(), 2400);
}

TEST_F(TEinsatzSeitenTest, HistoryTextFromTheBackupSchema)
{
  // This update is the change the log must report later as "lmsatz: 0,45 (0,5)", with the new
  // value first and the previous one in brackets.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMSatz = 0.45 WHERE EinsatzID = ?"), {Erster});
  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(Erster, false);
  const QString text = seiten.HistoryText();
  const QString stern(60, QLatin1Char('*'));
  EXPECT_TRUE(text.startsWith(QStringLiteral("Erstellung: "))) << text.toStdString();
  EXPECT_TRUE(text.section(QStringLiteral("\r\n"), 0, 0).endsWith(QLatin1Char(')')));
  EXPECT_TRUE(text.contains(stern + QStringLiteral("\r\nProtokoll für Einsatz 100-1/26 (ID: ") + QString::number(Erster)
                            + QStringLiteral(")\r\nSpieltermin ")));
  EXPECT_TRUE(text.contains(QStringLiteral("Titel Die Brücke am Fluss\r\n")));
  const int einsatz = text.indexOf(QStringLiteral("Änderungen in der Tabelle Einsatz:\r\n\r\n"));
  const int buchung = text.indexOf(QStringLiteral("Änderungen in der Tabelle Buchung:\r\n\r\n"));
  const int zahlung = text.indexOf(QStringLiteral("Änderungen in der Tabelle Zahlung:\r\n\r\n"));
  // indexOf gives -1 for a missing heading. Stopping here unless the three headings appear in this
  // order guarantees that the slice taken below has a positive length.
  ASSERT_GT(einsatz, 0);
  ASSERT_GT(buchung, einsatz);
  ASSERT_GT(zahlung, buchung);
  // The search is limited to the text between the first two headings, so a match under another
  // table would not count.
  EXPECT_TRUE(text.mid(einsatz, buchung - einsatz).contains(QStringLiteral("lmsatz: 0,45 (0,5)")))
      << text.mid(einsatz, buchung - einsatz).toStdString();
  EXPECT_TRUE(text.mid(buchung).contains(QStringLiteral("keine vorhanden")));
}

TEST_F(TEinsatzSeitenTest, SeriesCategoryRepeatedAfterMovingAppliesToTheOtherSeries)
{
  const int a = NewKategorie(QStringLiteral("Sommerkino"), 7);
  const int b = NewKategorie(QStringLiteral("Festival"), 7);
  // Both series start with Festival and without Sommerkino, so the repeat has one category to add
  // and one to remove on the second series.
  Zuordnen(b, Serie100);
  Zuordnen(b, Serie200);
  TEinsatzSeiten seiten(nullptr, Session());
  bool wiederholen = false;
  QString hint;
  int aktualisiert = 0;
  QObject::connect(&seiten, &TEinsatzSeiten::WiederholenGeaendert, [&](bool enabled, const QString& text) {
    wiederholen = enabled;
    hint = text;
  });
  QObject::connect(&seiten, &TEinsatzSeiten::ListeAktualisieren, [&] { ++aktualisiert; });
  seiten.KategorieWiederholen(); // nothing remembered yet
  EXPECT_EQ(aktualisiert, 0);

  seiten.ZeigeEinsatz(Erster, true);
  {
    // The driver has to exist before KategorieSerie is called, because its callback operates the
    // modal dialog while that call is still running.
    TModalDriver driver([&](TKategorieEinsatzZuordnenDatenForm* dialog) {
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kategorien für Einsatzserie"));
      EXPECT_TRUE(dialog->SetChecked(a, true));
      EXPECT_TRUE(dialog->SetChecked(b, false));
      dialog->OKButtonClick();
    });
    seiten.KategorieSerie();
    EXPECT_TRUE(driver.Shown());
  }
  EXPECT_TRUE(wiederholen);
  // The hint names just the differences made in the dialog, split into categories ticked and
  // unticked.
  EXPECT_EQ(hint, QStringLiteral("Anwählen: Sommerkino\r\nAbwählen: Festival"));
  EXPECT_EQ(aktualisiert, 1);
  EXPECT_EQ(seiten.LetzteKategorieArt(), TEinsatzSeiten::TKategorieArt::Serie);
  EXPECT_EQ(Kategorien(Serie100, 7), QStringLiteral("Sommerkino"));

  seiten.ZeigeEinsatz(Zweiter, true);
  seiten.KategorieWiederholen();
  // Repeating carries out both halves of the remembered change on the series of the engagement now
  // shown: Sommerkino is added and Festival is removed.
  EXPECT_EQ(Kategorien(Serie200, 7), QStringLiteral("Sommerkino"));
  EXPECT_EQ(aktualisiert, 2);
  // again on the same series: no second assignment
  seiten.KategorieWiederholen();
  // Counting rows reveals a duplicate assignment; the count of 1 also confirms that Festival has
  // not come back.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM KategorieZuordnung WHERE ZuordnungID = ?"), {Serie200}), 1);
  EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TEinsatzSeitenTest, EngagementCategoryRepeatUsesTheEngagementAndShowsInTheLabel)
{
  const int a = NewKategorie(QStringLiteral("Premiere"), 6);
  const int serie = NewKategorie(QStringLiteral("Reihe"), 7);
  // This series category is left untouched in the dialog below. It serves to show that a repeat
  // does not carry it over to the other booking.
  Zuordnen(serie, Serie100);
  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(Erster, true);
  {
    TModalDriver driver([&](TKategorieEinsatzZuordnenDatenForm* dialog) {
      EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Kategorien für Einsatz"));
      dialog->SetChecked(a, true);
      dialog->OKButtonClick();
    });
    seiten.KategorieEinsatz();
  }
  // Shown again so that the label is read after the assignment. Series categories come before
  // those of the engagement: Reihe precedes Premiere although the alphabet would put it last.
  seiten.ZeigeEinsatz(Erster, true);
  EXPECT_EQ(LabelText(seiten.DetailPage(), "KategorienLabel"),
            QStringLiteral("<b>Kategorien:</b><br/>Reihe<br/>Premiere"));
  seiten.ZeigeEinsatz(Zweiter, true);
  seiten.KategorieWiederholen();
  // The repeat remembers which kind of category was changed, so it writes to the engagement's own
  // id and leaves the series of booking 200 empty.
  EXPECT_EQ(Kategorien(Zweiter, 6), QStringLiteral("Premiere"));
  EXPECT_EQ(Kategorien(Serie200, 7), QString());
}

TEST_F(TEinsatzSeitenTest, PagesOfAFullEngagementForThePictures)
{
  Session().SetUserIsAdmin(true);
  ExecSQLCommand(QStringLiteral("UPDATE Film SET Boxoffice = 1 WHERE FilmID = ?"), {FilmID});
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Notiz = 'Plakate kommen<br/>am Montag', "
                                "Versandnotiz = 'Kopie per Kurier' WHERE EinsatzID = ?"),
                 {Erster});
  ExecSQLCommand(QStringLiteral("INSERT INTO Watchdog (EinsatzID, Meldung) VALUES (?, 'Garantie fehlt')"), {Erster});
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, KasseDo, BesFr, KasseFr, BesSa, KasseSa) "
                                "VALUES (?, 40, 320.00, 55, 440.00, 90, 720.00)"),
                 {Erster});
  // One statement inserts two jobs, a printed one and an open one, which is why the engagement's
  // id is bound twice.
  ExecSQLCommand(QStringLiteral("INSERT INTO TBDruck (EinsatzID, TBEmpfaenger, Art, Datum) VALUES (?, 0, 2, "
                                "'2026-01-05 10:00'), (?, 1, 3, NULL)"),
                 {Erster, Erster});
  Zuordnen(NewKategorie(QStringLiteral("Premiere"), 6), Erster);
  Zuordnen(NewKategorie(QStringLiteral("Sommerreihe"), 7), Serie100);
  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(Erster, true);
  EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(QLatin1Char('\n')).toStdString();
  const std::pair<QWidget*, const char*> seitenBilder[] = {{seiten.DetailPage(), "engpages-detail.png"},
                                                           {seiten.NotizPage(), "engpages-notizen.png"},
                                                           {seiten.DokumentPage(), "engpages-dokumente.png"},
                                                           {seiten.BoxofficePage(), "engpages-boxoffice.png"}};
  // The pages are shown and hidden one after the other. The pictures are not compared here; what
  // this test asserts is that loading a fully filled engagement recorded no errors.
  for (const auto& [page, name] : seitenBilder) {
    page->resize(page->sizeHint().expandedTo(QSize(1000, 640)));
    page->show();
    QApplication::processEvents();
    KeepScreenshot(*page, QLatin1String(name));
    page->hide();
  }
}

TEST_F(TEinsatzSeitenTest, DemoBookingShowsNotesCategoriesBatchDaysAndHistory)
{
  Session().SetUserIsAdmin(true);
  // Unlike the other tests this one relies on booking 6201 being in the database already, since
  // the fixture does not create it. The ASSERT stops the test if no id is found, before the pages
  // are asked for it.
  const int woche1 = ExecSQL(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 6201 AND TBWoche = 1"));
  ASSERT_GT(woche1, 0);
  TEinsatzSeiten seiten(nullptr, Session());
  seiten.ZeigeEinsatz(woche1, true);
  const QString lang = LabelText(seiten.NotizPage(), "NotizLangLabel");
  for (const char* kopf : {"Notiz:", "Versand:", "Rücklauf:", "Boxoffice:", "Abrechnung:", "Seriennotiz:"})
    EXPECT_TRUE(lang.contains(QStringLiteral("<b>") + QString::fromUtf8(kopf) + QStringLiteral("</b>"))) << kopf;
  EXPECT_EQ(LabelText(seiten.DetailPage(), "KategorienLabel"),
            QStringLiteral("<b>Kategorien:</b><br/>Regiegespräch<br/>Open Air"));
  const int master = ExecSQL(QStringLiteral("SELECT AbrechnungID FROM Abrechnung WHERE EinsatzID = ?"), {woche1});
  const QList<TTagesinformation> tage = Tagesinformationen(master, true);
  // The batch has to yield seven merged days; the ASSERT protects the access to the first one.
  ASSERT_EQ(tage.size(), 7);
  EXPECT_EQ(tage[0].Besucher.toInt(), 154);
  // The change is logged with the new figure first, so the visitor count went from 1240 to 1244.
  EXPECT_TRUE(seiten.HistoryText().contains(QStringLiteral("besucher: 1244 (1240)")));
  EXPECT_TRUE(Recorder.Errors.isEmpty()) << Recorder.Errors.join(QLatin1Char('\n')).toStdString();
}
