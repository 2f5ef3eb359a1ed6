// "FFA - Filter": the periods of the "Monat:" list, the session table tmp_FFA built from the journal
// for a quarter (admissions and takings of the period and up to its end, 2D and 3D, countries 0 and
// 1 only, films without entries in the period left out), and the dialog: what it hands the query
// engine, when it builds the table anew, the warning for an open period and a failing build.

#include "engagements/EinsatzRecordTestSupport.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/VerleihFilmFrame.h"
#include "settlement/FFADruckenUnit.h"
#include "support/ExpectThrow.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include "ui_FFAFilterForm.h"

#include <QtWidgets/QPushButton>

#include <vector>

namespace {

// ---- without database ---------------------------------------------------------------------------

TEST(FFAPeriode, EntriesGiveModeNameTextAndBookingPeriods)
{
  struct TFall
  {
    int Jahr, ID;
    int Modus;
    const char* Name;
    const char* Text;
    int Buchungsmonat;
    const char* Bedingung;
    int Monat, Quartal, Halbjahr; // for the closing check
  };
  const TFall faelle[] = {
      {2024, 3, 1, "Monat", "Monat 3/2024", 202403, " B = 202403 ", 3, 0, 0},
      {2024, 102, 2, "Quartal", "Quartal 2/2024", 202406, " (B >= 202404 AND B <= 202406) ", 0, 2, 0},
      {2024, 104, 2, "Quartal", "Quartal 4/2024", 202412, " (B >= 202410 AND B <= 202412) ", 0, 4, 0},
      {2025, 1001, 3, "Halbjahr", "Halbjahr 1/2025", 202506, " (B >= 202501 AND B <= 202506) ", 0, 0, 1},
      {2025, 1002, 3, "Halbjahr", "Halbjahr 2/2025", 202512, " (B >= 202507 AND B <= 202512) ", 0, 0, 2},
      {2023, 10000, 4, "Jahr", "Jahr 2023", 202312, " (B >= 202301 AND B <= 202312) ", 12, 0, 0},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Text);
    const TFFAPeriode p = FFAPeriode(f.Jahr, f.ID);
    EXPECT_EQ(p.Modus, f.Modus);
    EXPECT_EQ(p.Name, QString::fromLatin1(f.Name));
    EXPECT_EQ(p.Text, QString::fromLatin1(f.Text));
    EXPECT_EQ(p.Buchungsmonat(), f.Buchungsmonat);
    EXPECT_EQ(p.Bedingung(QStringLiteral("B")), QString::fromLatin1(f.Bedingung));
    EXPECT_EQ(p.Laufend(QStringLiteral("B")), QStringLiteral(" B <= %1 ").arg(f.Buchungsmonat));
    EXPECT_EQ(std::tuple(p.Monat, p.Quartal, p.Halbjahr), std::tuple(f.Monat, f.Quartal, f.Halbjahr));
  }
  // every entry of the list is a period, and nothing else is
  EXPECT_EQ(FFAPeriodenEintraege().size(), 19);
  for (const auto& [text, id] : FFAPeriodenEintraege())
    EXPECT_NO_THROW(FFAPeriode(2024, id)) << text.toStdString();
  for (int id : {0, 13, 100, 105, 1003, 9999})
    ExpectThrowsWithMessage<ENoxError>([id] { FFAPeriode(2024, id); },
                                       QStringLiteral("Unbekannter Zeitraum: %1").arg(id));
  EXPECT_EQ(FFAUntertitel(FFAPeriode(2024, 102), QString()), QStringLiteral("Quartal 2/2024"));
  EXPECT_EQ(FFAUntertitel(FFAPeriode(2024, 102), QStringLiteral("Nordlicht")),
            QStringLiteral("Quartal 2/2024, Nordlicht"));
}

// ---- on the database ----------------------------------------------------------------------------

// Film A plays in 2D and 3D in Germany, in 2D in a cinema without country and in Austria; film B,
// of another distributor, in Germany; film C only before the quarter, film D only in Austria.
class TFFATest : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    // the demo's journal would add its own films (its lines are kept for good: they go past the
    // journal's triggers)
    ExecSQLCommand(QStringLiteral("SET session_replication_role = replica"));
    ExecSQLCommand(QStringLiteral("DELETE FROM Fibu WHERE GruppeID IN (5, 6)"));
    ExecSQLCommand(QStringLiteral("SET session_replication_role = DEFAULT"));
    Nordlicht = Insert(QStringLiteral("INSERT INTO Verleih (VName, VKurzname, IsVerleih, FFANr) VALUES "
                                      "('Nordlicht Filmverleih GmbH', 'Nordlicht', 1, 17) RETURNING VerleihID"));
    FilmA = FilmID;
    FilmB = NeuerFilm(QStringLiteral("Zz Bernstein"), 97101, Nordlicht);
    FilmC = NeuerFilm(QStringLiteral("Zz Chor"), 97102, 1);
    FilmD = NeuerFilm(QStringLiteral("Zz Donau"), 97103, 1);
    const TKino de = NewKino(1), ohne = NewKino(0), at = NewKino(2);
    const int a2D = Woche(de, FilmA, 9801, 1), a3D = Woche(de, FilmA, 9802, 2), a0 = Woche(ohne, FilmA, 9803, 1),
              aAT = Woche(at, FilmA, 9804, 1), b = Woche(de, FilmB, 9805, 1), c = Woche(de, FilmC, 9806, 1),
              d = Woche(at, FilmD, 9807, 1);
    const struct
    {
      int Einsatz, Gruppe, Periode;
      const char* Betrag;
      const char* Datum;
    } buchungen[] = {
        {a2D, 5, 202403, "100", "2024-03-28"},     {a2D, 5, 202404, "200", "2024-04-10"},
        {a2D, 5, 202406, "50", "2024-06-28"},      {a2D, 6, 202403, "1000.00", "2024-03-28"},
        {a2D, 6, 202405, "1800.50", "2024-05-15"}, {a3D, 5, 202405, "30", "2024-05-15"},
        {a3D, 6, 202405, "420.25", "2024-05-15"},  {a3D, 6, 202407, "99.00", "2024-07-02"},
        {a0, 5, 202405, "20", "2024-05-20"},       {a0, 6, 202405, "190.00", "2024-05-20"},
        {aAT, 5, 202405, "777", "2024-06-30"},     {aAT, 6, 202405, "7770.00", "2024-06-30"},
        {b, 5, 202404, "50", "2024-04-11"},        {b, 6, 202404, "500.00", "2024-04-11"},
        {c, 5, 202401, "80", "2024-01-20"},        {c, 6, 202401, "700.00", "2024-01-20"},
        {d, 5, 202405, "60", "2024-05-20"},        {d, 6, 202405, "600.00", "2024-05-20"},
    };
    for (const auto& z : buchungen)
      Buchen(z.Einsatz, z.Gruppe, z.Periode, QString::fromLatin1(z.Betrag), QString::fromLatin1(z.Datum));
    A2D = a2D;
  }

  static int NeuerFilm(const QString& titel, int nr, int verleih)
  {
    return Insert(QStringLiteral("INSERT INTO Film (Titel, Kurztitel, FilmNr, VerleihID) VALUES (?, ?, ?, ?) "
                                 "RETURNING FilmID"),
                  {QString(titel + QStringLiteral(" (Langtitel)")), titel, nr, verleih});
  }
  // One week of the film in the cinema, in a 2D (FassungID 1) or 3D version (2).
  static int Woche(const TKino& kino, int film, int tbNr, int fassung)
  {
    const QDate von(2024, 4, 4);
    const int id = Insert(
        QStringLiteral("INSERT INTO Einsatz (TBNr, TBWoche, TBJahr, FilmID, TheaterID, HausID, BetreiberID, "
                       "TerminVon, TerminBis, LMSatz) VALUES (?, 1, 2024, ?, ?, ?, ?, ?, ?, 0.5) RETURNING EinsatzID"),
        {tbNr, film, kino.TheaterID, kino.HausID, kino.BetreiberID, von, von.addDays(6)});
    ExecSQLCommand(QStringLiteral("UPDATE EinsatzSerie SET FassungID = ? WHERE TBNr = ? AND TBJahr = 2024"),
                   {fassung, tbNr});
    return id;
  }
  // A line as the journal booked it while its month was open: past the check of closed periods,
  // which the tests close to keep the report's warning away.
  static void Buchen(int einsatz, int gruppe, int periode, const QString& betrag, const QString& datum)
  {
    ExecSQLCommand(QStringLiteral("SET session_replication_role = replica"));
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, Buchungsperiode, BruttoBetrag, "
                                  "Buchungsdatum) VALUES (?, ?, ?, ?::numeric, ?::date)"),
                   {einsatz, gruppe, periode, betrag, datum});
    ExecSQLCommand(QStringLiteral("SET session_replication_role = DEFAULT"));
  }
  static void Aufbauen(const TFFAPeriode& periode, int verleih = 0, int film = 0)
  {
    for (const QString& anweisung : FFATabelleAnweisungen(periode, verleih, film))
      ExecSQLStatement(anweisung);
  }
  // The rows of tmp_FFA by short title, or the row of one film.
  static QString Filme()
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(Kurztitel, ',' ORDER BY Kurztitel) FROM tmp_FFA"));
  }
  static QString Zahlen(int film)
  {
    return ExecSQLString(
        QStringLiteral("SELECT concat_ws(' ', SummeMonat, SummeGesamt, BesucherMonat, BesucherGesamt, KasseMonat, "
                       "KasseGesamt, '2D', BesucherMonat2D, BesucherGesamt2D, KasseMonat2D, KasseGesamt2D, '3D', "
                       "BesucherMonat3D, BesucherGesamt3D, KasseMonat3D, KasseGesamt3D) FROM tmp_FFA WHERE FilmID = ?"),
        {film});
  }

  int Nordlicht = 0, FilmA = 0, FilmB = 0, FilmC = 0, FilmD = 0, A2D = 0;
};

TEST_F(TFFATest, QuarterTableHoldsPeriodAndRunningFiguresPerFilm)
{
  Aufbauen(FFAPeriode(2024, 102));
  // C has entries only before the quarter, D only in Austria
  EXPECT_EQ(Filme(), QStringLiteral("Brücke,Zz Bernstein"));
  // Austria's 777 and the July takings are not counted; March counts only up to the period's end
  EXPECT_EQ(Zahlen(FilmA), QStringLiteral("300 400 300 400 2410.75 3410.75 2D 270 370 1990.50 2990.50 "
                                          "3D 30 30 420.25 420.25"));
  EXPECT_EQ(Zahlen(FilmB), QStringLiteral("50 50 50 50 500.00 500.00 2D 50 50 500.00 500.00 3D 0 0 0.00 0.00"));
  // the distributor's short name and film-board number; the active company
  const QString firma =
      ExecSQLString(QStringLiteral("SELECT concat_ws('|', VerleihID, VName) FROM Verleih WHERE IsActiveFirma = 1"));
  const QString verleih =
      ExecSQLString(QStringLiteral("SELECT concat_ws('|', VKurzname, FFANr) FROM Verleih WHERE VerleihID = 1"));
  const QString zeile = QStringLiteral(
      "SELECT concat_ws('|', Buchungsmonat, Periode, PeriodeModus, PeriodeName, Buchungsdatum, Verleih, VLC, FilmNr, "
      "Titel, FirmaID, Firma) FROM tmp_FFA WHERE FilmID = ?");
  EXPECT_EQ(
      ExecSQLString(zeile, {FilmA}),
      QStringLiteral("202406|Quartal 2/2024|2|Quartal|2024-06-28|%1|4711|Die Brücke am Fluss|%2").arg(verleih, firma));
  EXPECT_EQ(ExecSQLString(zeile, {FilmB}),
            QStringLiteral("202406|Quartal 2/2024|2|Quartal|2024-04-11|Nordlicht|17|97101|Zz Bernstein (Langtitel)|%1")
                .arg(firma));
  // the figures are whole numbers and exact amounts
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws(' ', pg_typeof(SummeMonat), pg_typeof(KasseGesamt3D)) "
                                         "FROM tmp_FFA LIMIT 1")),
            QStringLiteral("integer numeric"));

  struct TFall
  {
    const char* Wie;
    int Jahr, Periode, Verleih;
    bool NurFilmB;
    const char* Filme;
  };
  const TFall faelle[] = {
      {"ein Verleih", 2024, 102, 1, false, "Brücke"},
      {"der andere Verleih", 2024, 102, -1, false, "Zz Bernstein"},
      {"ein Film", 2024, 102, 0, true, "Zz Bernstein"},
      {"ein Monat", 2024, 1, 0, false, "Zz Chor"},
      {"das Jahr", 2024, 10000, 0, false, "Brücke,Zz Bernstein,Zz Chor"},
      {"ein Zeitraum ohne Buchungen", 2023, 10000, 0, false, ""},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Wie);
    // a second build replaces the first
    Aufbauen(FFAPeriode(f.Jahr, f.Periode), f.Verleih < 0 ? Nordlicht : f.Verleih, f.NurFilmB ? FilmB : 0);
    EXPECT_EQ(Filme(), QString::fromUtf8(f.Filme));
  }
  // the delivered template reads the table, with the dialog's condition before its order
  Aufbauen(FFAPeriode(2024, 10000));
  const QString vorlage = ExecSQLString(QStringLiteral(
      "SELECT SQLNoContext FROM RADOQuery WHERE RADOFolderID = 800005 AND RADOQueryName = 'FFA Meldung'"));
  ASSERT_TRUE(vorlage.contains(QStringLiteral(" ORDER BY "))) << vorlage.toStdString();
  const QString gelesen =
      QString(vorlage).replace(QStringLiteral(" ORDER BY "), kFFAWhere + QStringLiteral(" ORDER BY "));
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT string_agg(Kurztitel, ',') FROM (") + gelesen + QStringLiteral(") AS v")),
      QStringLiteral("Brücke,Zz Bernstein,Zz Chor"));
  EXPECT_EQ(Zahlen(FilmA), QStringLiteral("400 400 400 400 3509.75 3509.75 2D 370 370 2990.50 2990.50 "
                                          "3D 30 30 519.25 519.25"));
}

class TFFADialogTest : public TFFATest
{
protected:
  void SetUp() override
  {
    TFFATest::SetUp();
    fCaches->Preload(nullptr);
    fCaches->FillGlobals();
    Vorlage = ExecSQL(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800005 "
                                     "AND RADOQueryName = 'FFA Meldung'"));
    Andere = Insert(QStringLiteral("INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, SQLNoContext, UseReport) "
                                   "VALUES ('FFA Meldung kurz', 800005, 'SELECT * FROM tmp_FFA', 1) "
                                   "RETURNING RADOQueryID"));
    // every period up to the end of 2024 is closed
    ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = '2025-01-01'"));
    Recorder = std::make_unique<TFormServicesRecorder>();
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      Auftraege.push_back(auftrag);
      Gedruckt << Zahlen(FilmA);
      return auftrag.Filepath;
    };
    Form = std::make_unique<TFFAFilterFormV2>();
    Form->show();
  }
  void TearDown() override
  {
    Form.reset();
    ResetReportServices();
    Recorder.reset();
    TFFATest::TearDown();
  }
  Ui::FFAFilterForm& Ui() { return Form->Controls(); }
  void Zeitraum(int jahr, int periode)
  {
    Ui().JahrComboBox->setCurrentIndex(Ui().JahrComboBox->findData(jahr));
    Ui().MonatComboBox->setCurrentIndex(Ui().MonatComboBox->findData(periode));
  }
  bool Gewarnt() const
  {
    return noxGlobals->ZRLog()
        .join(QLatin1Char('\n'))
        .contains(QStringLiteral("ACHTUNG! Buchungszeitraum ist nicht abgeschlossen."));
  }

  int Vorlage = 0, Andere = 0;
  std::unique_ptr<TFormServicesRecorder> Recorder;
  std::vector<TRADOAuftrag> Auftraege;
  QStringList Gedruckt; // film A's figures as each run found them
  std::unique_ptr<TFFAFilterFormV2> Form;
};

TEST_F(TFFADialogTest, OpensOnTheServersMonthAndPrintsTheTableThroughTheChosenTemplate)
{
  const QDate heute = GetServerDate();
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("FFA - Filter"));
  EXPECT_EQ(Ui().MonatComboBox->currentData().toInt(), heute.month());
  ASSERT_EQ(Ui().JahrComboBox->count(), 9);
  EXPECT_EQ(Ui().JahrComboBox->itemData(0).toInt(), heute.year());
  EXPECT_EQ(Ui().JahrComboBox->itemData(8).toInt(), heute.year() - 8);
  EXPECT_EQ(Ui().JahrComboBox->currentIndex(), 0);
  // the templates of the folder by name, the first chosen; the company row is not offered
  ASSERT_GT(Vorlage, 0);
  ASSERT_EQ(Ui().FormularComboBox->count(), 2);
  EXPECT_EQ(Ui().FormularComboBox->currentData().toInt(), Vorlage);
  EXPECT_TRUE(Ui().VerleihFilmFrame->FirmaIDComboBox()->isHidden());
  EXPECT_TRUE(Ui().ReportButton->isDefault());
  EXPECT_TRUE(Form->Dirty());

  Zeitraum(2024, 102);
  Ui().VerleihFilmFrame->SetVerleihID(1);
  KeepScreenshot(*Form, QStringLiteral("ffa-filter.png"));
  // the title bar's help button opens the manual
  EXPECT_TRUE(Form->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
  Ui().ReportButton->click();
  ASSERT_EQ(Auftraege.size(), 1u) << Recorder->Errors.join(QLatin1Char('|')).toStdString();
  const TRADOAuftrag& a = Auftraege.front();
  EXPECT_EQ(a.RADOQueryID, Vorlage);
  EXPECT_EQ(a.Title, QStringLiteral("FFA Meldung"));
  EXPECT_EQ(a.Subtitle, QStringLiteral("Quartal 2/2024, ")
                            + ExecSQLString(QStringLiteral("SELECT VName FROM Verleih WHERE VerleihID = 1")));
  EXPECT_EQ(a.SQLWhere, QStringLiteral(" WHERE  (SummeMonat <> 0 or KasseMonat <> 0.0) "));
  EXPECT_TRUE(a.SQLSelect.isEmpty() && a.SQLOrderBy.isEmpty() && a.SQLKomplett.isEmpty());
  EXPECT_TRUE(a.Filepath.endsWith(QStringLiteral(".pdf"))) << a.Filepath.toStdString();
  EXPECT_TRUE(a.Open);
  EXPECT_TRUE(a.DownloadTemplateFiles);
  EXPECT_TRUE(a.EMailTo.isEmpty() && a.DBLog == nullptr);
  EXPECT_EQ(Filme(), QStringLiteral("Brücke"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Buchungsmonat FROM tmp_FFA")), 202406);
  EXPECT_FALSE(Form->Dirty());
  EXPECT_TRUE(Ui().ReportButton->isEnabled());
  EXPECT_FALSE(Gewarnt());
}

TEST_F(TFFADialogTest, AnotherTemplatePrintsTheSameTableAndAnyOtherChoiceBuildsItAnew)
{
  Zeitraum(2024, 102);
  Ui().ReportButton->click();
  // a late entry of the quarter: only a new build shows it
  Buchen(A2D, 5, 202405, QStringLiteral("5"), QStringLiteral("2024-05-31"));
  Ui().FormularComboBox->setCurrentIndex(Ui().FormularComboBox->findData(Andere));
  EXPECT_FALSE(Form->Dirty());
  Ui().ReportButton->click();
  ASSERT_EQ(Auftraege.size(), 2u);
  EXPECT_EQ(Auftraege.back().RADOQueryID, Andere);
  EXPECT_EQ(Gedruckt[1], Gedruckt[0]);

  const auto neu = [&](const char* wie, const std::function<void()>& aendern) {
    SCOPED_TRACE(wie);
    aendern();
    EXPECT_TRUE(Form->Dirty());
    Ui().ReportButton->click();
    EXPECT_FALSE(Form->Dirty());
  };
  neu("Jahr", [&] { Zeitraum(2023, 102); });
  EXPECT_EQ(Filme(), QString());
  neu("Zeitraum", [&] { Zeitraum(2024, 1001); });
  EXPECT_EQ(Gedruckt.back(), QStringLiteral("405 405 405 405 3410.75 3410.75 2D 375 375 2990.50 2990.50 "
                                            "3D 30 30 420.25 420.25"));
  neu("Verleih", [&] { Ui().VerleihFilmFrame->SetVerleihID(Nordlicht); });
  EXPECT_EQ(Filme(), QStringLiteral("Zz Bernstein"));
  neu("Film", [&] {
    Ui().VerleihFilmFrame->SetVerleihID(0);
    Ui().VerleihFilmFrame->SetFilmID(FilmA);
  });
  EXPECT_EQ(Filme(), QStringLiteral("Brücke"));
  EXPECT_EQ(Auftraege.size(), 6u);
}

TEST_F(TFFADialogTest, AnOpenPeriodIsWarnedAboutAndStillPrinted)
{
  struct TFall
  {
    int Jahr, Periode;
    bool Warnung;
  };
  // closed up to 31.12.2024
  const TFall faelle[] = {{2024, 12, false}, {2024, 10000, false}, {2025, 1, true}, {2025, 101, true}};
  for (const TFall& f : faelle) {
    SCOPED_TRACE(std::to_string(f.Jahr) + "/" + std::to_string(f.Periode));
    noxGlobals->ZRLog().clear();
    const size_t vorher = Auftraege.size();
    Zeitraum(f.Jahr, f.Periode);
    Ui().ReportButton->click();
    EXPECT_EQ(Gewarnt(), f.Warnung);
    EXPECT_EQ(Auftraege.size(), vorher + 1);
  }
}

TEST_F(TFFADialogTest, AFailingBuildIsShownPrintsNothingAndIsTriedAgain)
{
  Zeitraum(2024, 102);
  // the name is taken by something that is not a table: the first statement fails
  ExecSQLCommand(QStringLiteral("CREATE TEMP VIEW tmp_FFA AS SELECT 1 AS Kurztitel"));
  EXPECT_FALSE(Form->ReportButtonClick());
  EXPECT_TRUE(Auftraege.empty());
  ASSERT_EQ(Recorder->Errors.size(), 1);
  EXPECT_TRUE(Form->Dirty());
  EXPECT_TRUE(Ui().ReportButton->isEnabled());

  ExecSQLCommand(QStringLiteral("DROP VIEW tmp_FFA"));
  EXPECT_TRUE(Form->ReportButtonClick());
  ASSERT_EQ(Auftraege.size(), 1u);
  EXPECT_EQ(Filme(), QStringLiteral("Brücke,Zz Bernstein"));
}

TEST_F(TFFADialogTest, WithoutTemplateTheEngineIsAskedWithNone)
{
  ExecSQLCommand(QStringLiteral("DELETE FROM RADOQuery WHERE RADOFolderID = 800005"));
  TFFAFilterFormV2 leer;
  leer.show();
  EXPECT_EQ(leer.Controls().FormularComboBox->count(), 0);
  leer.Controls().ReportButton->click();
  ASSERT_EQ(Auftraege.size(), 1u);
  // the engine answers a negative id with "Bitte Vorlage auswählen!"
  EXPECT_LT(Auftraege.front().RADOQueryID, 0);
}

} // namespace
