// "Einsatzliste - Filter": the WHERE text over qryEinsatzliste for one and several play weeks, the
// subtitle, the week the dialog opens on, and "Report" handing title, subtitle and WHERE to the
// query engine (the seam recorded) or saying that nothing was found.

#include "EinsatzRecordTestSupport.h"
#include "engagements/EinsatzlisteDruckenUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/VerleihFilmFrame.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include "ui_EinsatzlisteFilterFormV2.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QSpinBox>

#include <vector>

namespace {

// The literals below are written for this date: D-4 is 28 April, D+10 is 12 May, D+7 and D+14 are
// the next two Thursdays. Moving D means rewriting every expected string.
const QDate D(2030, 5, 2); // a Thursday

// ---- without database ---------------------------------------------------------------------------

TEST(EinsatzlisteSQLWhere, OneWeekAndSeveralWeeks)
{
  TEinsatzlisteAuswahl a;
  a.Spielwoche = D;
  // One week is matched by its key and also by the start date. Both bounds are exclusive, so
  // starts from 29 April (D-3) to 11 May (D+9) pass.
  EXPECT_EQ(EinsatzlisteSQLWhere(a),
            QStringLiteral(" WHERE (TerminVon > DATE '2030-04-28' AND TerminVon < DATE '2030-05-12' AND Spielwoche = "
                           "DATE '2030-05-02' )  AND  1=1 "));
  // From two weeks on the start date no longer counts and the key range is inclusive. The last
  // Thursday is D + 7 * (3 - 1), that is 16 May.
  a.AnzahlWochen = 3;
  EXPECT_EQ(EinsatzlisteSQLWhere(a), QStringLiteral(" WHERE (Spielwoche >= DATE '2030-05-02' AND Spielwoche <= DATE "
                                                    "'2030-05-16' )  AND  1=1 "));
}

// The whole text is compared, so the order of the conditions and even their blanks are fixed here.
TEST(EinsatzlisteSQLWhere, ChoicesInTheirOrder)
{
  TEinsatzlisteAuswahl a;
  a.Spielwoche = D;
  a.AnzahlWochen = 2;
  a.FirmaID = 1;
  a.VerleihID = 3;
  a.FilmID = 7;
  a.BezirkID = 4;
  a.BearbeiterID = 5;
  a.VerleihlandID = 1;
  a.KonzernID = 2;
  a.VPFFirmaID = 6;
  // A depot's key, unlike the two constants used further down, limits the subquery to that depot.
  a.EDelivery = 9;
  a.NurErsteSpielwoche = true;
  // The list goes into IN(...) just as it is written here, without quoting or reordering.
  a.ErlaubteVerleihIDs = QStringLiteral("3,8");
  // This has the shape the version frame's SQLWhere() delivers. It starts with a condition that
  // holds for every row, so it can follow " AND " even when no version is chosen.
  a.Fassung = QStringLiteral(" 1=1  AND FassungTypID = 2");
  EXPECT_EQ(
      EinsatzlisteSQLWhere(a),
      QStringLiteral(" WHERE (Spielwoche >= DATE '2030-05-02' AND Spielwoche <= DATE '2030-05-09' )  AND FirmaID "
                     "= 1 AND VerleihID = 3 AND FilmID = 7 AND BezirkID = 4 AND BearbeiterID = 5 AND VerleihlandID "
                     "= 1 AND KonzernID = 2 AND VPFFirmaID = 6 AND EinsatzID IN  (SELECT EinsatzID FROM "
                     "qryEdelivery_Einsatz WHERE qryEdelivery_Einsatz.FilmlagerID = 9) AND TBWoche = 1  AND "
                     "VerleihID IN(3,8) AND  1=1  AND FassungTypID = 2"));
  // "all films" is 0: it restricts nothing, as the other "all" choices and a hidden chain
  TEinsatzlisteAuswahl alle;
  alle.Spielwoche = D;
  alle.KonzernID = 2;
  // The chain key 2 stays set; being hidden alone must keep it out of the condition.
  alle.KonzernSichtbar = false;
  EXPECT_FALSE(EinsatzlisteSQLWhere(alle).contains(QStringLiteral("FilmID")));
  EXPECT_FALSE(EinsatzlisteSQLWhere(alle).contains(QStringLiteral("KonzernID")));
  alle.EDelivery = TEinsatzlisteAuswahl::kKeineEDelivery;
  EXPECT_TRUE(EinsatzlisteSQLWhere(alle).contains(
      QStringLiteral(" AND EinsatzID NOT IN  (SELECT EinsatzID FROM qryEdelivery_Einsatz)")));
  alle.EDelivery = TEinsatzlisteAuswahl::kNurEDelivery;
  EXPECT_TRUE(EinsatzlisteSQLWhere(alle).contains(
      QStringLiteral(" AND EinsatzID IN  (SELECT EinsatzID FROM qryEdelivery_Einsatz)")));
}

TEST(EinsatzlisteUntertitel, WeeksDistributorAndVersions)
{
  // The number in brackets counts the weeks after the first: 2 weeks read "+ 1 Woche" with a blank
  // and the singular, 3 weeks "+2 Wochen" without the blank. Empty texts leave no comma behind.
  EXPECT_EQ(EinsatzlisteUntertitel(D, 1, QString(), QString(), QString()), QStringLiteral("Spielwoche 02.05.2030"));
  EXPECT_EQ(EinsatzlisteUntertitel(D, 2, QString(), QString(), QString()),
            QStringLiteral("Spielwoche 02.05.2030(+ 1 Woche)"));
  EXPECT_EQ(EinsatzlisteUntertitel(D, 3, QStringLiteral("Nordlicht"), QStringLiteral("Digital"), QStringLiteral("OV")),
            QStringLiteral("Spielwoche 02.05.2030(+2 Wochen), Nordlicht, Digital, OV"));
}

TEST(EinsatzlisteStart, ThursdayAndFridayOpenOnThisWeekOtherDaysOnTheNext)
{
  // Offset is in weeks, counted from the last Thursday up to and including Heute. Wednesday 1 May
  // goes back to 25 April and one week on gives 2 May; Saturday 4 May goes back to 2 May and one
  // week on gives 9 May.
  const struct
  {
    QDate Heute;
    int Offset;
    QDate Woche;
  } faelle[] = {
      {QDate(2030, 5, 1), 1, D},                 // Wednesday: the week starting tomorrow
      {QDate(2030, 5, 2), 0, D},                 // Thursday
      {QDate(2030, 5, 3), 0, D},                 // Friday
      {QDate(2030, 5, 4), 1, QDate(2030, 5, 9)}, // Saturday
      {QDate(2030, 5, 6), 1, QDate(2030, 5, 9)}, // Monday
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Heute.toString(Qt::ISODate).toStdString());
    EXPECT_EQ(EinsatzlisteStartOffset(f.Heute), f.Offset);
    EXPECT_EQ(EinsatzlisteStartSpielwoche(f.Heute), f.Woche);
  }
}

// ---- on the database ----------------------------------------------------------------------------

class Einsatzliste : public TEinsatzRecordTest
{
protected:
  void SetUp() override
  {
    TEinsatzRecordTest::SetUp();
    // Emptying the table leaves only the rows a test inserts itself, so exact id lists and "Keine
    // Daten gefunden." can be expected.
    ExecSQLCommand(QStringLiteral("TRUNCATE Einsatz CASCADE"));
    fCaches->Preload(nullptr);
    fCaches->FillGlobals();
    fRecorder = std::make_unique<TFormServicesRecorder>();
    // Stands in for the query engine: the job is kept for the test to inspect, and its own file
    // path is returned as the result, so no report is produced.
    noxReportServices().ExecRADO = [this](const TRADOAuftrag& auftrag) {
      fAuftraege.push_back(auftrag);
      return auftrag.Filepath;
    };
  }
  void TearDown() override
  {
    // The dialog goes first, while the services and the recorder it may use still exist. The
    // services must be reset before the fixture dies, because the ExecRADO lambda holds `this`.
    fForm.reset();
    ResetReportServices();
    fRecorder.reset();
    TEinsatzRecordTest::TearDown();
  }

  // Engagement weeks around D in country 1; `sw` forces the play-week key past its trigger, as rows
  // written by other programs may have it.
  int Woche(const TKino& kino, int tbNr, const QDate& von, const QDate& sw = {})
  {
    const int id = NewEinsatz(kino, tbNr, 1, 2030, von);
    // Without `sw` the key stays as the insert left it. With it a row can start on D-3 and still
    // carry the key D, which separates the test on the start from the test on the key.
    if (sw.isValid()) {
      ExecSQLCommand(QStringLiteral("ALTER TABLE Einsatz DISABLE TRIGGER trg_einsatz_spielwoche"));
      ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET SW = ? WHERE EinsatzID = ?"), {sw, id});
      // The switch applies to the whole table, so it has to be back on before the next engagement
      // is inserted.
      ExecSQLCommand(QStringLiteral("ALTER TABLE Einsatz ENABLE TRIGGER trg_einsatz_spielwoche"));
    }
    return id;
  }

  // Runs the condition against the real view, so a column name that is wrong in the text shows up
  // here. The order by id lets the tests list the expected rows in the order they inserted them.
  static QList<int> Gefunden(const QString& where)
  {
    QList<int> ids;
    QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT EinsatzID FROM qryEinsatzliste ") + where
                                      + QStringLiteral(" ORDER BY EinsatzID"));
    while (query.next())
      ids << query.value(0).toInt();
    return ids;
  }

  // The dialog is created on the first call only, so a test can insert its rows and reload the
  // caches before anything is read. Later calls return the same dialog with its choices intact.
  TEinsatzlisteFilterFormV2& Form()
  {
    if (!fForm) {
      fForm = std::make_unique<TEinsatzlisteFilterFormV2>();
      fForm->show();
    }
    return *fForm;
  }
  void WocheWaehlen(const QDate& woche)
  {
    // Setting the text moves no focus, so the handler for leaving the field is called by hand to
    // make the picker take over the typed date.
    TSpielwocheSelectionFrame* picker = Form().Controls().SpielwocheSelectionFrame;
    picker->SpielwocheComboBox()->setEditText(woche.toString(QStringLiteral("dd.MM.yyyy")));
    picker->SpielwocheComboBoxExitChange(picker->SpielwocheComboBox());
  }

  std::unique_ptr<TFormServicesRecorder> fRecorder;
  std::unique_ptr<TEinsatzlisteFilterFormV2> fForm;
  std::vector<TRADOAuftrag> fAuftraege;
};

TEST_F(Einsatzliste, OneWeekKeepsTheStartNearTheThursdayThreeWeeksTakeEveryWeekKey)
{
  const TKino kino = NewKino(1);
  const int drin = Woche(kino, 1, D);
  // Starts on 29 April, just inside the lower bound of 28 April.
  const int vierTageVorher = Woche(kino, 2, D.addDays(-3), D);
  // 27 April lies before the bound, so one week leaves it out although its key is D.
  const int fuenfTageVorher = Woche(kino, 3, D.addDays(-5), D);
  // 12 May equals the exclusive upper bound and is out as well for one week. Three weeks look at
  // the key alone and take this row and the one before it.
  const int zehnTageNach = Woche(kino, 4, D.addDays(10), D);
  const int zweite = Woche(kino, 5, D.addDays(7));
  const int dritte = Woche(kino, 6, D.addDays(14));
  const int vierte = Woche(kino, 7, D.addDays(21));
  const int vorher = Woche(kino, 8, D.addDays(-7));
  // These two must stay out of both results: their weeks, 23 May and 25 April, lie outside 2 to 16
  // May.
  Q_UNUSED(vierte);
  Q_UNUSED(vorher);
  TEinsatzlisteAuswahl a;
  a.Spielwoche = D;
  EXPECT_EQ(Gefunden(EinsatzlisteSQLWhere(a)), (QList<int>{drin, vierTageVorher}));
  a.AnzahlWochen = 3;
  EXPECT_EQ(Gefunden(EinsatzlisteSQLWhere(a)),
            (QList<int>{drin, vierTageVorher, fuenfTageVorher, zehnTageNach, zweite, dritte}));
}

TEST_F(Einsatzliste, DialogOpensOnTheWeekOfTheServerDateWithItsDefaults)
{
  TEinsatzlisteFilterFormV2& form = Form();
  Ui::EinsatzlisteFilterFormV2& ui = form.Controls();
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Einsatzliste - Filter"));
  // The expected week is worked out from the server's date, so the test holds on whatever weekday
  // it runs.
  EXPECT_EQ(ui.SpielwocheSelectionFrame->NormDate(), EinsatzlisteStartSpielwoche(GetServerDate()));
  EXPECT_EQ(ui.AnzahlWochenSpinEdit->value(), 1);
  EXPECT_FALSE(ui.NurErsteSpielwocheCheckBox->isChecked());
  EXPECT_EQ(ui.VerleihlandComboBox->ItemKey(), 1);
  EXPECT_FALSE(ui.KonzernIDComboBox->isHidden());
  for (TnoxComboBox* combo :
       {ui.BezirkComboBox, ui.KonzernIDComboBox, ui.BearbeiterComboBox, ui.VPFFirmaComboBox, ui.EDeliveryComboBox}) {
    SCOPED_TRACE(combo->objectName().toStdString());
    EXPECT_EQ(combo->currentIndex(), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("<keine Auswahl>"));
  }
  // the two fixed e-delivery entries before the depots
  ASSERT_GE(ui.EDeliveryComboBox->count(), 3);
  EXPECT_EQ(ui.EDeliveryComboBox->itemText(1), QStringLiteral("- Keine E-Delivery"));
  EXPECT_EQ(ui.EDeliveryComboBox->itemText(2), QStringLiteral("- Nur E-Delivery"));
  // the templates of folder 800004, the first chosen
  ASSERT_GT(ui.FormularComboBox->count(), 0);
  EXPECT_EQ(ui.FormularComboBox->currentText(), QStringLiteral("Einsatzliste"));
  KeepScreenshot(form, QStringLiteral("crit-einsatzliste-filter.png"));
}

TEST_F(Einsatzliste, LeavingAChangedCountryReloadsItsDistrictsAndThePlayWeekCountry)
{
  const int land = NewLand(1);
  NewKino(land);
  // SetUp filled the caches before this country existed; they are loaded again before the dialog
  // opens so that it can offer it.
  fCaches->Preload(nullptr);
  TEinsatzlisteFilterFormV2& form = Form();
  Ui::EinsatzlisteFilterFormV2& ui = form.Controls();
  // The change alone only empties the districts. They are loaded when the field is left, which the
  // test triggers by calling the handler.
  ui.VerleihlandComboBox->SetItemKey(land);
  EXPECT_LE(ui.BezirkComboBox->count(), 1); // emptied on the change
  form.VerleihlandComboBoxExitChange();
  // The entry for no choice and the new country's one district.
  ASSERT_EQ(ui.BezirkComboBox->count(), 2);
  EXPECT_EQ(ui.BezirkComboBox->currentIndex(), 0);
  EXPECT_EQ(ui.BezirkComboBox->itemText(1), QStringLiteral("Nord"));
  EXPECT_EQ(ui.SpielwocheSelectionFrame->LandID(), land);
  EXPECT_TRUE(form.SQLWhere().contains(QStringLiteral(" AND VerleihlandID = %1").arg(land)));
}

TEST_F(Einsatzliste, ReportWithoutFilmHandsTitleSubtitleAndWhereToTheQueryEngine)
{
  const TKino kino = NewKino(1);
  Woche(kino, 1, D);
  // 16 May is the last Thursday of three weeks from D, so this row sits on the inclusive upper
  // bound and the job's condition must find both rows.
  Woche(kino, 2, D.addDays(14));
  TEinsatzlisteFilterFormV2& form = Form();
  WocheWaehlen(D);
  form.Controls().AnzahlWochenSpinEdit->setValue(3);
  ASSERT_EQ(form.Controls().VerleihFilmFrame->FilmID(), 0);
  ASSERT_TRUE(form.OKButtonClick()) << fRecorder->Messages.join(' ').toStdString();
  ASSERT_EQ(fAuftraege.size(), 1u);
  const TRADOAuftrag& auftrag = fAuftraege.front();
  EXPECT_EQ(auftrag.Title, QStringLiteral("Einsatzliste"));
  EXPECT_EQ(auftrag.Subtitle, QStringLiteral("Spielwoche 02.05.2030(+2 Wochen)"));
  // Asked again after the click, the dialog must give the same condition, so running the report
  // may not alter the choices.
  EXPECT_EQ(auftrag.SQLWhere, form.SQLWhere());
  EXPECT_FALSE(auftrag.SQLWhere.contains(QStringLiteral("FilmID")));
  EXPECT_EQ(Gefunden(auftrag.SQLWhere).size(), 2);
  // The template's key travels as the data of the chosen entry, not as its title.
  EXPECT_EQ(auftrag.RADOQueryID, form.Controls().FormularComboBox->currentData().toInt());
  EXPECT_TRUE(auftrag.SQLSelect.isEmpty());
  EXPECT_TRUE(auftrag.SQLOrderBy.isEmpty());
  EXPECT_TRUE(auftrag.Filepath.endsWith(QStringLiteral(".pdf")));
  EXPECT_TRUE(auftrag.Open);
  EXPECT_TRUE(auftrag.DownloadTemplateFiles);
  EXPECT_EQ(auftrag.ReportForm, noxReportForm::None);
  EXPECT_EQ(fRecorder->Messages, QStringList());
  // the dialog stays open for the next list
  EXPECT_TRUE(form.isVisible());
}

TEST_F(Einsatzliste, NothingFoundSaysSoAndRunsNothing)
{
  const TKino kino = NewKino(1);
  // The only engagement lies one week after the chosen one, so the check before the report finds
  // no row.
  Woche(kino, 1, D.addDays(7));
  TEinsatzlisteFilterFormV2& form = Form();
  WocheWaehlen(D);
  EXPECT_FALSE(form.OKButtonClick());
  EXPECT_EQ(fRecorder->Messages, QStringList{QStringLiteral("Keine Daten gefunden.")});
  EXPECT_TRUE(fAuftraege.empty());
  // "Nur erste Spielwoche" drops the prolongation weeks
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET TBWoche = 2"));
  // The week now matches, which leaves the check box as the only thing that can exclude the row:
  // TBWoche is 2 and the filter asks for 1.
  WocheWaehlen(D.addDays(7));
  form.Controls().NurErsteSpielwocheCheckBox->setChecked(true);
  EXPECT_FALSE(form.OKButtonClick());
  form.Controls().NurErsteSpielwocheCheckBox->setChecked(false);
  EXPECT_TRUE(form.OKButtonClick());
  // One job in all: the two refused clicks before it handed nothing to the engine.
  EXPECT_EQ(fAuftraege.size(), 1u);
}

} // namespace
