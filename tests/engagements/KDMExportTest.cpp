// The key list export per key depot, with a recording double in place of the query engine.

#include "KDMTestSupport.h"

#include "engagements/KDMDruckenUnitV2.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxTypes.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/SpielwocheUnit.h"
#include "support/TFormServicesRecorder.h"

#include "ui_KDMDruckenFormV2.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <vector>

// Runs the export dialog on real database rows and checks what reaches the report engine and what
// is written back to KDM. SetUp creates three key depots and replaces ExecRADO, so a list request
// ends up in Auftraege, followed by an exception if Fehlschlag matches. A test inserts bookings
// and keys, calls Anzeigen for a week, then Dialog, and afterwards reads tmp_kdmexport through
// Export or starts Ausfuehren, where true means preview. Booking numbers must lie between 9000 and
// 9999, because Anzeigen and Gestempelt look at that range only.
class TKDMExportTest : public TKDMTest
{
protected:
  void SetUp() override
  {
    TKDMTest::SetUp();
    // Taken from today's date because the dialog prints only for the current or next play week;
    // with a fixed date the printing tests would fail once that week had passed.
    Aktuell = AktuellerSpielwochenbeginn(1).date();
    // Without an address and with Versandart 0 the dialog offers this depot as PDF, and one such
    // depot is enough to block a run over all depots.
    PDFLager =
        Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, Versandart, Digital) VALUES ('KDM Papier', 0, 1) "
                              "RETURNING FilmlagerID"));
    MailLager = Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, Versandart, EMail, Digital) VALUES "
                                      "('KDM Post', 1, 'kdm@post.example', 1) RETURNING FilmlagerID"));
    // A second address, so that one run can produce two lists and one of them can fail.
    ZweitesMailLager = Insert(QStringLiteral("INSERT INTO Filmlager (Filmlager, Versandart, EMail, Digital) VALUES "
                                             "('KDM Zentrale', 1, 'kdm@zentrale.example', 1) RETURNING FilmlagerID"));
    noxGlobals->Run(QStringLiteral("UPDATE Film SET KDMLagerID = ? WHERE FilmID = ?"), {MailLager, FilmID});
    // The order is stored before the failure check, so Auftraege also counts lists that fail.
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Auftraege.push_back(auftrag);
      // QString::contains is true for an empty string, so without the isEmpty test every list
      // would fail.
      if (!Fehlschlag.isEmpty() && auftrag.SQLWhere.contains(Fehlschlag))
        throw ENoxError(QStringLiteral("Vorlage fehlerhaft"));
      return QStringLiteral("/tmp/KDM Liste.pdf");
    };
  }
  void TearDown() override
  {
    // The function installed in SetUp captures this, so it is removed before the fixture goes
    // away.
    ResetReportServices();
    TKDMTest::TearDown();
  }

  // A booking of whole weeks from `von` of `film` in version `fassung`.
  void BuchungAb(int tbNr, const QDate& von, int wochen, int film, int fassung)
  {
    // The year of the first day holds for the whole booking, also for weeks that start after New
    // Year.
    const int jahr = von.year();
    Insert(
        QStringLiteral("INSERT INTO EinsatzSerie (TBNr, TBJahr, FassungID) VALUES (?, ?, ?) RETURNING EinsatzSerieID"),
        {tbNr, jahr, fassung});
    // Week w + 1 covers seven days: w = 1 gives TBWoche 2 from day 7 to day 13 after the start.
    for (int w = 0; w < wochen; ++w)
      Insert(
          QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                         "TerminVon, TerminBis, LMSatz) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0.5) RETURNING EinsatzID"),
          {tbNr, w + 1, jahr, film, Kino.TheaterID, Kino.HausID, Kino.BetreiberID, von.addDays(7 * w),
           von.addDays(7 * w + 6)});
  }
  // A key of this test's booking: it names the booking's own year, which a later week of the booking
  // (around New Year) does not share.
  int SchluesselAb(int tbNr, const QDate& woche, int wochen, int art)
  {
    // The year is read from EinsatzSerie, so BuchungAb must have run for this number; otherwise
    // the SELECT is empty and no key is inserted. For a booking from 31.12.2026, a key for
    // 07.01.2027 still gets 2026.
    return Insert(QStringLiteral("INSERT INTO KDM (TBNr, TBJahr, Spielwoche, Wochen, Art, Drucken) "
                                 "SELECT ?, s.TBJahr, ?, ?, ?, 1 FROM EinsatzSerie s WHERE s.TBNr = ? RETURNING KDMID"),
                  {tbNr, woche, wochen, art, tbNr});
  }
  // FilmNr is derived from the depot, so two films of the same depot in one test would share a
  // number. An invalid QVariant as defaultCpl is stored as NULL.
  int Film(const QString& titel, int kdmLager, const QVariant& defaultCpl)
  {
    return Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID, KDMLagerID, Default_CPL_UUID) "
                                 "VALUES (?, ?, ?, 1, ?, ?) RETURNING FilmID"),
                  {titel, titel, 5000 + kdmLager, kdmLager, defaultCpl});
  }
  // The table is built before the status is updated for the same week. A test calls this after its
  // inserts and before Dialog.
  void Anzeigen(const QDate& woche)
  {
    // this test's bookings only, not the demo film's of the current week
    KDMEinsatzTabelleErzeugen(KDMSpielwocheSQLWhere(woche)
                              + QStringLiteral(" AND qryEinsatz.TBNr BETWEEN 9000 AND 9999"));
    UpdateKDMStatus(woche);
  }
  // fSpielwoche has to be set before Vorbereiten, which prepares the dialog for that week.
  std::unique_ptr<TKDMDruckenFormV2> Dialog(const QDate& woche)
  {
    auto dialog = std::make_unique<TKDMDruckenFormV2>();
    dialog->fSpielwoche = woche;
    dialog->Vorbereiten();
    return dialog;
  }
  // The column is put into the text because a placeholder cannot stand for a column name. A
  // missing row gives the marker text, which keeps it apart from a row whose column is NULL.
  static QVariant Export(int kdmID, const char* spalte)
  {
    QSqlQuery query = noxGlobals->Run(
        QStringLiteral("SELECT %1 FROM tmp_kdmexport WHERE id_kdm = ?").arg(QLatin1String(spalte)), {kdmID});
    return query.next() ? query.value(0) : QVariant(QStringLiteral("<keine Zeile>"));
  }
  static int Gestempelt()
  {
    return ExecSQL(
        QStringLiteral("SELECT count(*) FROM KDM WHERE Druckdatum IS NOT NULL AND TBNr BETWEEN 9000 AND 9999"));
  }

  TFormServicesRecorder fRecorder;
  QDate Aktuell;
  int PDFLager = 0;
  int MailLager = 0;
  int ZweitesMailLager = 0;
  // Grows over the whole test and is not cleared between runs, so the expected sizes are running
  // totals.
  std::vector<TRADOAuftrag> Auftraege;
  // Part of the SQLWhere of the list that shall fail; empty lets all lists succeed.
  QString Fehlschlag;
};

TEST_F(TKDMExportTest, ExportTableDropsKeysWithoutPlayDaysAndFallsBackToTheFilmsCpl)
{
  const int eigene =
      Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungTypID) VALUES ('eigene', 2) RETURNING FassungID"));
  const int leere =
      Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungTypID) VALUES ('leer', 2) RETURNING FassungID"));
  const int ohne =
      Insert(QStringLiteral("INSERT INTO Fassung (Fassung, FassungTypID) VALUES ('ohne', 2) RETURNING FassungID"));
  const int film = Film(QStringLiteral("CPL-Film"), MailLager, QStringLiteral("urn:film"));
  // The three cases of a version's CPL: its own value, an empty string and NULL. The checks below
  // expect the film's value for the empty string, but NULL for NULL.
  noxGlobals->Run(
      QStringLiteral("INSERT INTO FilmFassung (FilmID, FassungID, Anzahl, CPL_UUID) VALUES (?, ?, 1, 'urn:eigen'), "
                     "(?, ?, 1, ''), (?, ?, 1, NULL)"),
      {film, eigene, film, leere, film, ohne});
  BuchungAb(9001, Aktuell, 2, film, eigene);
  BuchungAb(9002, Aktuell, 1, film, leere);
  BuchungAb(9003, Aktuell, 1, film, ohne);
  const int a = SchluesselAb(9001, Aktuell, 1, 0);
  const int verkuerzt = SchluesselAb(9001, Aktuell.addDays(14), 1, 1); // the booking no longer plays then
  const int spieltage = SchluesselAb(9001, Aktuell.addDays(7), 1, 2);
  const int b = SchluesselAb(9002, Aktuell, 1, 0);
  const int c = SchluesselAb(9003, Aktuell, 1, 0);
  Anzeigen(Aktuell);
  auto dialog = Dialog(Aktuell);
  // Booking 9001 plays on days 0 to 13 counted from Aktuell; this key starts on day 14, so it must
  // have no export row.
  EXPECT_EQ(Export(verkuerzt, "id_kdm").toString(), QStringLiteral("<keine Zeile>"));
  // The key's week runs from day 7 to day 13. With Art 2 the period gains a day at both ends,
  // which gives day 6 to day 14.
  EXPECT_EQ(Export(spieltage, "key_start_date").toDate(), Aktuell.addDays(6));
  EXPECT_EQ(Export(spieltage, "key_end_date").toDate(), Aktuell.addDays(14));
  EXPECT_EQ(Export(a, "CPL_UUID").toString(), QStringLiteral("urn:eigen"));
  EXPECT_EQ(Export(b, "CPL_UUID").toString(), QStringLiteral("urn:film"));
  EXPECT_TRUE(Export(c, "CPL_UUID").isNull());
  EXPECT_EQ(Export(a, "id_cinema").toInt(), Kino.TheaterID);
  EXPECT_GT(Export(a, "booking_id").toInt(), 0);
}

TEST_F(TKDMExportTest, OnlyListsThatWereProducedAreStampedAndOnlyOnYes)
{
  // The second film belongs to the other mail depot, so the two keys fall into two lists.
  const int zweiter = Film(QStringLiteral("Zentrale-Film"), ZweitesMailLager, QVariant());
  BuchungAb(9101, Aktuell, 1, FilmID, FassungID);
  BuchungAb(9102, Aktuell, 1, zweiter, FassungID);
  const int post = SchluesselAb(9101, Aktuell, 1, 0);
  const int zentrale = SchluesselAb(9102, Aktuell, 1, 0);
  Anzeigen(Aktuell);
  auto dialog = Dialog(Aktuell);
  ASSERT_TRUE(dialog->DruckenEnabled());
  // "Nein": the lists went out, the keys stay unmarked
  fRecorder.Answers = {false};
  dialog->Ausfuehren(false);
  // One order for each depot that has keys in this week; the paper depot has none and gets no
  // list.
  ASSERT_EQ(Auftraege.size(), 2U);
  EXPECT_EQ(Auftraege.front().ReportForm, noxReportForm::Versandliste);
  EXPECT_EQ(Auftraege.front().EMailTo, QStringLiteral("kdm@post.example"));
  EXPECT_EQ(fRecorder.Questions.value(0),
            QStringLiteral("KDM - Export: Sollen die KDMs als exportiert gekennzeichnet werden?"));
  EXPECT_EQ(Gestempelt(), 0);
  // the central depot's list fails: only the other depot's key is marked
  Fehlschlag = QStringLiteral("id_kdm_host = ") + QString::number(ZweitesMailLager);
  fRecorder.Answers = {true};
  dialog->Ausfuehren(false);
  // The question was answered with yes, yet only the key whose list was produced gets a
  // Druckdatum. The first run left both unmarked, so both were exported again.
  EXPECT_EQ(Gestempelt(), 1);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT ExportTheaterID FROM KDM WHERE KDMID = ?"), {post}), Kino.TheaterID);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM KDM WHERE KDMID = ? AND Druckdatum IS NULL"), {zentrale}), 1);
  // Two entries after two runs: the run whose list failed is logged as well.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Protokoll WHERE Titel = ?"),
                    {QStringLiteral("Druck der KDM - Liste für Filmlager KDM Zentrale")}),
            2);
}

TEST_F(TKDMExportTest, AllDepotsAtOnceOnlyWhenEveryDepotReceivesMail)
{
  const int papier = Film(QStringLiteral("Papier-Film"), PDFLager, QVariant());
  BuchungAb(9201, Aktuell, 1, FilmID, FassungID);
  BuchungAb(9202, Aktuell, 1, papier, FassungID);
  SchluesselAb(9201, Aktuell, 1, 0);
  SchluesselAb(9202, Aktuell, 1, 0);
  Anzeigen(Aktuell);
  auto dialog = Dialog(Aktuell);
  // Index 0 stands for all depots, followed by the two that have keys here; the second mail depot
  // has none and is not offered.
  ASSERT_EQ(dialog->Controls().FilmlagerComboBox->count(), 3);
  EXPECT_EQ(dialog->Controls().FilmlagerComboBox->itemText(1), QStringLiteral("KDM Papier (PDF)"));
  EXPECT_EQ(dialog->Controls().FilmlagerComboBox->itemText(2), QStringLiteral("KDM Post (E-Mail)"));
  dialog->Ausfuehren(false);
  // The check comes before the first list, so the depot with mail gets nothing either.
  EXPECT_TRUE(Auftraege.empty());
  EXPECT_TRUE(fRecorder.Messages.value(0).startsWith(QStringLiteral("Für einige Filmlager ist kein E-Mail verfügbar")));
  // one depot at a time is allowed, and a preview of all at any time
  dialog->Controls().FilmlagerComboBox->setCurrentIndex(1);
  fRecorder.Answers = {true};
  dialog->Ausfuehren(false);
  ASSERT_EQ(Auftraege.size(), 1U);
  EXPECT_TRUE(Auftraege.front().EMailTo.isEmpty());
  dialog->Controls().FilmlagerComboBox->setCurrentIndex(0);
  dialog->Ausfuehren(true);
  // One order from the single depot before, one from the preview.
  ASSERT_EQ(Auftraege.size(), 2U);
  EXPECT_EQ(Auftraege.back().ReportForm, noxReportForm::VersandlisteVorschau);
  EXPECT_TRUE(Auftraege.back().Filepath.endsWith(QStringLiteral("Vorschau - Alle Filmlager.tmp")));
}

TEST_F(TKDMExportTest, TwoWeeksAheadOnlyPreviewIsPossible)
{
  BuchungAb(9301, Aktuell.addDays(14), 1, FilmID, FassungID);
  SchluesselAb(9301, Aktuell.addDays(14), 1, 0);
  Anzeigen(Aktuell.addDays(14));
  auto dialog = Dialog(Aktuell.addDays(14));
  EXPECT_FALSE(dialog->DruckenEnabled());
  EXPECT_FALSE(dialog->Controls().DruckenButton->isEnabled());
  EXPECT_EQ(dialog->Controls().StatusLabel->text(),
            QStringLiteral("Drucken/E-Mail ist nur für die aktuelle oder nächste Spielwoche möglich."));
  // Called directly although the button is disabled: the method itself has to refuse the run, not
  // just the button.
  dialog->Ausfuehren(false);
  EXPECT_TRUE(Auftraege.empty());
  dialog->Ausfuehren(true);
  EXPECT_EQ(Auftraege.size(), 1U);
  EXPECT_EQ(dialog->Controls().SpielwocheLabel->text(), Aktuell.addDays(14).toString(QStringLiteral("dd.MM.yyyy")));
}
