// The key window, its dialogs and its actions on a small key world.

#include "KDMTestSupport.h"

#include "engagements/KDMDatenUnit.h"
#include "engagements/KDMFilterFormUnit.h"
#include "engagements/KDMFormUnit.h"
#include "engagements/KDMMultiDatenUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/VirtualTableProgressForm.h"
#include "framework/forms/noxAction.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TBSucheImTest.h"
#include "support/TFormServicesRecorder.h"

#include "ui_KDMDatenForm.h"
#include "ui_KDMFilterForm.h"
#include "ui_KDMForm.h"
#include "ui_KDMMultiDatenForm.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableView>

namespace {
// Drives the key window and its dialogs against a test database and compares the colours, lists
// and messages shown with the rows in KDM. Play weeks are counted with Woche(n), where Woche(1) is
// 01.01.2026. Most window tests insert bookings and keys first, open a week with Filtern, pick a
// booking with Waehlen and then trigger an action. Modal dialogs are answered by a driver that
// must exist before the action starts, and message boxes by fRecorder. The dialog tests in the
// middle use Zeigen and do without the window.
const QColor kGruen(0, 128, 0);
// The shown week has a key, but the booking's run is not covered to its end: a key of 2 weeks on a
// booking of 4 is yellow.
const QColor kGelb(255, 255, 0);
// No key for the shown week; a key issued for another cinema does not count.
const QColor kRot(255, 0, 0);
} // namespace

// The window is created after the base set-up and destroyed before the base tear-down, so it lives
// only while the test data it reads is there.
class TKDMFormTest : public TKDMTest
{
protected:
  void SetUp() override
  {
    TKDMTest::SetUp();
    fForm = std::make_unique<TKDMForm>();
  }
  void TearDown() override
  {
    fForm.reset();
    TKDMTest::TearDown();
  }

  // The filter dialog with play week n and the test film, confirmed.
  void Filtern(int n)
  {
    // Has to be set up before the trigger below, which returns only after the modal dialog is
    // closed.
    TModalDriver driver([this, n](TKDMFilterForm* filter) {
      filter->Controls().SpielwocheSelectionFrame->SetInitialDate(Woche(n));
      filter->Controls().SpielwocheSelectionFrame->SetStartOffset(1);
      filter->Controls().FilmComboBox->SetItemKey(FilmID);
      filter->Controls().AuswahlRadioGroup->SetItemIndex(0);
      filter->OKButtonClick();
    });
    fForm->FilterAction->trigger();
    // A failed ASSERT leaves only this helper, not the calling test, so the test's own checks
    // still run afterwards.
    ASSERT_TRUE(driver.Shown());
    ASSERT_EQ(fForm->fSpielwoche, Woche(n));
  }

  // Row numbers change with sorting and filtering, so tests look a booking up again instead of
  // keeping its row. The first match counts, and -1 means the booking is not listed.
  int Zeile(int tbNr) const
  {
    for (int row = 0; row < fForm->EinsatzAnzahl(); ++row)
      if (fForm->EinsatzZeile(row).value(QStringLiteral("TBNr")).toInt() == tbNr)
        return row;
    return -1;
  }
  // Setting the current index is what the window reacts to: the key list and fTBNr follow it, and
  // the actions on a single booking work on this row.
  void Waehlen(int tbNr)
  {
    const int row = Zeile(tbNr);
    ASSERT_GE(row, 0);
    fForm->EinsatzGrid()->setCurrentIndex(fForm->EinsatzGrid()->model()->index(row, 2));
  }
  // Counts in the database and not in the window, so it also shows what was written for rows that
  // are not selected.
  static int Schluesselzahl(int tbNr)
  {
    return ExecSQL(QStringLiteral("SELECT count(*) FROM KDM WHERE TBNr = ?"), {tbNr});
  }

  TFormServicesRecorder fRecorder;
  std::unique_ptr<TKDMForm> fForm;
};

TEST_F(TKDMFormTest, FilterListsThePlayWeekWithCoverageColoursAndCounters)
{
  Buchung(101, 1, 6, Kino);
  Schluessel(101, 1, 6);
  Buchung(102, 1, 6, Kino);
  Schluessel(102, 3, 1, 0, 1);
  Buchung(103, 1, 6, Kino);
  Buchung(104, 1, 6, Kino);
  // The key covers all six weeks but names another cinema, so the row has to stay red.
  Schluessel(104, 1, 6, 0, 0, AnderesKino.TheaterID);
  Filtern(3);
  ASSERT_EQ(fForm->EinsatzAnzahl(), 4);
  EXPECT_EQ(fForm->StatusFarbe(Zeile(101)), kGruen);
  EXPECT_EQ(fForm->StatusFarbe(Zeile(102)), kGelb);
  EXPECT_EQ(fForm->StatusFarbe(Zeile(103)), kRot);
  EXPECT_EQ(fForm->StatusFarbe(Zeile(104)), kRot);
  EXPECT_EQ(fForm->ExportFarbe(Zeile(102)), QColor(0, 255, 255));
  // The booking starts in week 1 and runs six weeks, so the filtered week 3 is its third.
  EXPECT_EQ(fForm->EinsatzText(Zeile(101), 6), QStringLiteral("TBWoche 3/6"));
  EXPECT_EQ(fForm->Anzahlen().Gruen, 1);
  // Bookings 103 and 104: one without a key, one with a key for the wrong cinema.
  EXPECT_EQ(fForm->Anzahlen().Rot, 2);
  EXPECT_EQ(fForm->Controls().RotLabel->text(), QStringLiteral("Kein Schlüssel für die aktuelle Spielwoche: 2"));
  EXPECT_TRUE(fForm->Controls().FilterLabel->text().startsWith(QStringLiteral("Verleih: <alle Verleihe>, Film: ")));
  // the key list follows the current row
  Waehlen(104);
  ASSERT_EQ(fForm->KDMAnzahl(), 1);
  EXPECT_EQ(fForm->fTBNr, QStringLiteral("104,,2026"));
}

TEST_F(TKDMFormTest, WeekEditRewritesANumberAndRefusesOtherText)
{
  Buchung(501, 1, 6, Kino);
  // Starts one week later than 501, so in play week 4 it is in its third week and 501 in its
  // fourth. That difference lets the week filter separate them.
  Buchung(502, 2, 5, Kino);
  Filtern(4);
  ASSERT_EQ(fForm->EinsatzAnzahl(), 2);
  fForm->Controls().WocheEdit->setText(QStringLiteral("4"));
  fForm->RequeryEinsatzList();
  // A bare number is completed to a comparison and written back into the field.
  EXPECT_EQ(fForm->Controls().WocheEdit->text(), QStringLiteral("= 4"));
  ASSERT_EQ(fForm->EinsatzAnzahl(), 1);
  EXPECT_EQ(fForm->EinsatzZeile(0).value(QStringLiteral("TBNr")).toInt(), 501);
  fForm->Controls().WocheEdit->setText(QStringLiteral("x4"));
  fForm->RequeryEinsatzList();
  // Text that is no condition colours the field and leaves the last valid list in place.
  EXPECT_EQ(fForm->Controls().WocheEdit->palette().color(QPalette::Base), QColor(255, 204, 204));
  EXPECT_EQ(fForm->EinsatzAnzahl(), 1); // the list stays as it was
  fForm->Controls().WocheEdit->setText(QString());
  fForm->RequeryEinsatzList();
  // An empty field becomes a condition that every week number meets, so both bookings return.
  EXPECT_EQ(fForm->Controls().WocheEdit->text(), QStringLiteral("> 0"));
  EXPECT_EQ(fForm->EinsatzAnzahl(), 2);
}

TEST_F(TKDMFormTest, SortOrdersApplyAfterChangingTheList)
{
  Buchung(601, 1, 1, Kino);
  Buchung(602, 1, 1, Kino);
  const int abend = Insert(QStringLiteral("INSERT INTO Vorstellungsart (Vorstellungsart) VALUES ('Aaa-Abend') "
                                          "RETURNING VorstellungsartID"));
  const int matinee = Insert(QStringLiteral("INSERT INTO Vorstellungsart (Vorstellungsart) VALUES ('Zzz-Matinee') "
                                            "RETURNING VorstellungsartID"));
  // The names run against the booking numbers: 601 gets the last one and 602 the first, so sorting
  // by name must turn the list round.
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET VorstellungsartID = ? WHERE TBNr = 601"), {matinee});
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET VorstellungsartID = ? WHERE TBNr = 602"), {abend});
  Filtern(1);
  EXPECT_EQ(fForm->EinsatzZeile(0).value(QStringLiteral("TBNr")).toInt(), 601);
  // Changing the selection has to sort the list by itself; no requery is called here.
  fForm->Controls().SortComboBox->setCurrentIndex(3);
  EXPECT_EQ(fForm->EinsatzZeile(0).value(QStringLiteral("TBNr")).toInt(), 602);
  EXPECT_EQ(fForm->EinsatzText(0, 9), QStringLiteral("Aaa-Abend"));
}

TEST_F(TKDMFormTest, InvoiceSearchStaysWithinTheInvoiceYear)
{
  Buchung(701, 1, 2, Kino);
  Buchung(702, 3, 2, Kino);
  // Both bookings carry invoice number 17 and TBJahr 2026; only the year of Belegdatum tells them
  // apart.
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 17, Belegdatum = DATE '2025-12-30' "
                                 "WHERE TBNr = 701 AND TBWoche = 2"));
  noxGlobals->Run(QStringLiteral("UPDATE Einsatz SET Rechnungsnummer = 17, Belegdatum = DATE '2026-02-02' "
                                 "WHERE TBNr = 702 AND TBWoche = 1"));
  struct TFall
  {
    int Jahr;
    int TBNr;
    QDate Spielwoche;
  };
  // The search must land on the week that carries the invoice: the second week of 701 is Woche(2),
  // the first week of 702 is Woche(3).
  for (const TFall& fall : {TFall{2025, 701, Woche(2)}, TFall{2026, 702, Woche(3)}}) {
    SCOPED_TRACE(fall.Jahr);
    TTBNrEingabe eingabe;
    eingabe.ReNr = 17;
    eingabe.ReJahr = fall.Jahr;
    ASSERT_TRUE(fForm->Suchen(eingabe));
    // A search sets mode 1, in which stepping through the weeks stays within the booking found.
    EXPECT_EQ(fForm->fFilterModus, 1);
    EXPECT_EQ(fForm->fSpielwoche, fall.Spielwoche);
    ASSERT_GE(fForm->EinsatzAnzahl(), 1);
    EXPECT_EQ(fForm->EinsatzZeile(0).value(QStringLiteral("TBNr")).toInt(), fall.TBNr);
  }
  TTBNrEingabe fehlt;
  // No invoice 17 is dated 2024, so the search fails and the list of the last successful search
  // has to remain.
  fehlt.ReNr = 17;
  fehlt.ReJahr = 2024;
  EXPECT_FALSE(fForm->Suchen(fehlt));
  EXPECT_EQ(fRecorder.Messages.value(0),
            QStringLiteral("Rechnungsnummer 17 nicht vorhanden oder keine digitale Fassung"));
  EXPECT_EQ(fForm->fSpielwoche, Woche(3)); // the list stays
}

TEST_F(TKDMFormTest, SearchWithoutDigitalVersionIsReported)
{
  Buchung(801, 1, 2, Kino);
  // Without a WHERE clause, so no version is left that the search accepts as digital.
  noxGlobals->Run(QStringLiteral("UPDATE Fassung SET FassungTypID = 1"));
  TTBNrEingabe eingabe;
  eingabe.TBNr = 801;
  eingabe.TBJahr = 2026;
  EXPECT_FALSE(fForm->Suchen(eingabe));
  // No week was entered, and the message shows it as 0.
  EXPECT_EQ(fRecorder.Messages.value(0), QStringLiteral("801-0/2026 nicht vorhanden oder keine digitale Fassung"));
  EXPECT_FALSE(fForm->ListeOffen());
}

// "Suche" (F2): the one booking-number dialog; cancel leaves the window as it was, one Enter on a
// number shows the play week of that week of the booking.
TEST_F(TKDMFormTest, SearchActionShowsTheWeekOneEnterNamesAndCancelKeepsTheWindow)
{
  Buchung(911, 2, 3, Kino);
  TTBSucheImTest suche;
  // Like the modal driver, this is armed before the trigger and held in a variable until the
  // dialog has been answered.
  auto abbrechen = TTBSucheImTest::Abbrechen(QStringLiteral("911 2 2026"));
  fForm->SucheAction->trigger();
  ASSERT_TRUE(abbrechen->Shown());
  // The number typed before cancelling is valid, so a list opened here could only come from an
  // ignored cancel.
  EXPECT_FALSE(fForm->ListeOffen());

  auto eingabe = TTBSucheImTest::Eingeben(QStringLiteral("911 2 2026"));
  fForm->SucheAction->trigger();
  ASSERT_TRUE(eingabe->Shown());
  EXPECT_EQ(fForm->fFilterModus, 1);
  // The booking starts in play week 2, so its second week is play week 3.
  EXPECT_EQ(fForm->fSpielwoche, Woche(3));
  ASSERT_GE(fForm->EinsatzAnzahl(), 1);
  EXPECT_EQ(fForm->EinsatzZeile(0).value(QStringLiteral("TBNr")).toInt(), 911);
  EXPECT_TRUE(fRecorder.Messages.isEmpty()) << fRecorder.Messages.join(QStringLiteral(" / ")).toStdString();
}

TEST_F(TKDMFormTest, PreviousWeekAfterFilterMovesTheWeekAfterSearchDoesNothing)
{
  Buchung(901, 2, 3, Kino);
  Filtern(2);
  Waehlen(901);
  fForm->ChangeSpielwoche(-1);
  EXPECT_EQ(fForm->fSpielwoche, Woche(1));
  // Booking 901 does not play in week 1, so there is no row left that could stay current.
  EXPECT_FALSE(fForm->EinsatzGrid()->currentIndex().isValid());
  TTBNrEingabe eingabe;
  eingabe.TBNr = 901;
  eingabe.TBJahr = 2026;
  ASSERT_TRUE(fForm->Suchen(eingabe));
  // No week was entered, so the search shows the booking's first one.
  EXPECT_EQ(fForm->fSpielwoche, Woche(2));
  fForm->ChangeSpielwoche(-1);
  // After a search, the steps follow the booking's weeks. Woche(2) is its first, so going back
  // changes nothing, while going forward leads to its second week.
  EXPECT_EQ(fForm->fSpielwoche, Woche(2));
  fForm->ChangeSpielwoche(1);
  EXPECT_EQ(fForm->fSpielwoche, Woche(3));
  EXPECT_EQ(fForm->AktuelleZeile().value(QStringLiteral("TBWoche")).toInt(), 2);
}

// ---- the key period dialog -------------------------------------------------------------------

class TKDMDatenFormTest : public TKDMDatenDialogTest
{};

TEST_F(TKDMDatenFormTest, NewKeyProposesTheWeekAfterTheLastKeyOrTheWholeRun)
{
  Buchung(1001, 1, 6, Kino);
  Schluessel(1001, 1, 3);
  Buchung(1002, 1, 6, Kino);
  auto mitSchluesseln = Zeigen(1001, bmNeuaufnahme);
  EXPECT_EQ(mitSchluesseln->Spielwoche(), Woche(4));
  // The proposed length is not cut to the rest of the run: only weeks 4 to 6 are free here, yet 4
  // is proposed.
  EXPECT_EQ(mitSchluesseln->Controls().WochenSpinEdit->value(), 4);
  auto ohne = Zeigen(1002, bmNeuaufnahme);
  EXPECT_EQ(ohne->Spielwoche(), Woche(1));
  EXPECT_EQ(ohne->Controls().WochenSpinEdit->value(), 6);
  // The last of six weeks starts on 05.02.2026 and ends six days later, on 11.02.2026.
  EXPECT_EQ(ohne->Controls().DatumBisLabel->text(), KDMTagLang(Woche(6).addDays(6)));
}

TEST_F(TKDMDatenFormTest, TwoWeeksForceWholePlayWeeks)
{
  Buchung(1101, 1, 6, Kino);
  Schluessel(1101, 1, 5);
  auto form = Zeigen(1101, bmNeuaufnahme);
  Ui::KDMDatenPanel& ui = form->Controls();
  ui.WochenSpinEdit->setValue(1);
  // The choice at index 2 is open to a key of one week only, so the length is set to 1 first.
  ui.ArtRadioGroup->SetItemIndex(2);
  EXPECT_EQ(ui.DatumBisLabel->text(), QStringLiteral("Spieltage (+1)"));
  ui.WochenSpinEdit->setValue(2);
  // Raising the length must reset the choice as well as lock it; otherwise the locked group would
  // keep a value that two weeks do not allow.
  EXPECT_EQ(ui.ArtRadioGroup->ItemIndex(), 0);
  EXPECT_FALSE(ui.ArtRadioGroup->isEnabled());
  ui.WochenSpinEdit->setValue(1);
  EXPECT_TRUE(ui.ArtRadioGroup->isEnabled());
}

TEST_F(TKDMDatenFormTest, EditingAKeyFollowedByAnotherKeepsItsLength)
{
  Buchung(1201, 1, 6, Kino);
  const int erster = Schluessel(1201, 1, 2);
  const int letzter = Schluessel(1201, 3, 2);
  // The keys cover weeks 1 to 2 and 3 to 4. A longer first key would run into the second, while
  // nothing follows the last one.
  EXPECT_FALSE(Zeigen(1201, bmBearbeitung, erster)->Controls().WochenSpinEdit->isEnabled());
  EXPECT_TRUE(Zeigen(1201, bmBearbeitung, letzter)->Controls().WochenSpinEdit->isEnabled());
}

TEST_F(TKDMDatenFormTest, SavedKeyHasNoManualDatesAndIsRememberedForTheNext)
{
  Buchung(1301, 1, 6, Kino);
  auto form = Zeigen(1301, bmNeuaufnahme);
  form->Controls().WochenSpinEdit->setValue(3);
  form->OKButtonClick();
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Spielwoche, Wochen, Art, Drucken, DatumVon IS NULL, "
                                                   "DatumBis IS NULL FROM KDM WHERE TBNr = 1301"));
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toDate(), Woche(1));
  EXPECT_EQ(query.value(1).toInt(), 3);
  EXPECT_EQ(query.value(2).toInt(), 0);
  EXPECT_EQ(query.value(3).toInt(), 1);
  // The period is stored as start week and number of weeks only; DatumVon and DatumBis stay NULL.
  EXPECT_TRUE(query.value(4).toBool());
  EXPECT_TRUE(query.value(5).toBool());
  auto naechster = Zeigen(1301, bmNeuaufnahme);
  EXPECT_EQ(naechster->Spielwoche(), Woche(4));
  // The length of the key saved before is proposed again. The new start follows from that key too:
  // three weeks from week 1 lead to week 4.
  EXPECT_EQ(naechster->Controls().WochenSpinEdit->value(), 3);
}

// ---- actions that write keys -----------------------------------------------------------------

TEST_F(TKDMFormTest, CreateDeleteAndResetKeysRefreshTheRow)
{
  Buchung(1401, 1, 6, Kino);
  Filtern(1);
  Waehlen(1401);
  // Accepts the dialog's proposal unchanged. For a booking without keys that is the whole run,
  // which is why the row turns green.
  TModalDriver neu([](TKDMDatenForm* dialog) { dialog->OKButtonClick(); });
  fForm->NeuaufnahmeAction->trigger();
  ASSERT_TRUE(neu.Shown());
  EXPECT_EQ(Schluesselzahl(1401), 1);
  EXPECT_EQ(fForm->StatusFarbe(Zeile(1401)), kGruen);
  EXPECT_EQ(fForm->KDMAnzahl(), 1);
  // reset the export mark
  const int kdmID = fForm->KDMZeile(0).value(QStringLiteral("KDMID")).toInt();
  // Puts the key into the exported state directly in the database, so the reset has something to
  // clear.
  noxGlobals->Run(QStringLiteral("UPDATE KDM SET Druckdatum = localtimestamp, ExportTheaterID = ? WHERE KDMID = ?"),
                  {AnderesKino.TheaterID, kdmID});
  fRecorder.Answers = {true};
  fForm->NeuExportierenAction->trigger();
  EXPECT_EQ(fRecorder.Questions.value(0),
            QStringLiteral("Schlüssel bearbeiten: Export zurücksetzen für den Schlüssel ") + QString::number(kdmID));
  // After the reset Druckdatum is NULL, but ExportTheaterID is 0 and not NULL.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM KDM WHERE Druckdatum IS NULL AND ExportTheaterID = 0 "
                                   "AND KDMID = ?"),
                    {kdmID}),
            1);
  // "No" keeps the key, "Yes" deletes it
  fRecorder.Answers = {false};
  fForm->LoeschenAction->trigger();
  EXPECT_EQ(Schluesselzahl(1401), 1);
  fRecorder.Answers = {true};
  fForm->LoeschenAction->trigger();
  // Read with last() because earlier steps have already recorded questions.
  EXPECT_EQ(fRecorder.Questions.last(), QStringLiteral("Achtung: Letzten Schlüssel löschen?"));
  EXPECT_EQ(Schluesselzahl(1401), 0);
  // The colour must change without a new filter, so the action has to refresh the row itself.
  EXPECT_EQ(fForm->StatusFarbe(Zeile(1401)), kRot);
}

TEST_F(TKDMFormTest, PresetAppliesToTheRowAndRefusesCinemaChange)
{
  Buchung(1501, 1, 6, Kino);
  Buchung(1502, 1, 1, Kino);
  // The second week plays in another cinema, which makes 1502 a booking with a change of cinema.
  NewEinsatz(AnderesKino, 1502, 2, 2026, Woche(2));
  Filtern(1);
  TModalDriver vorgabe([](TKDMMultiDatenForm* dialog) {
    // Longer than either booking, so that the cut to the length of the run can be seen below.
    dialog->Controls().WochenSpinEdit->setValue(8);
    dialog->Controls().OKButton->click();
  });
  fForm->EinstellungenAction->trigger();
  ASSERT_TRUE(vorgabe.Shown());
  EXPECT_EQ(fForm->Controls().VorgabeLabel->text(),
            QStringLiteral("8 Woche(n) gültig<BR>Nicht länger als Prol.<BR>Ganze Spielwoche<BR> bei Einsätzen weniger "
                           "als ganze Woche<BR>Mit Export<BR>"));
  Waehlen(1502);
  fForm->AnwendenActionExecute();
  EXPECT_EQ(fRecorder.Messages.value(0),
            QStringLiteral("Kann nicht erzeugt werden, da der Einsatz in wechselnden Thaatern spielt."));
  // The refusal must come before anything is written, also for the week in the first cinema.
  EXPECT_EQ(Schluesselzahl(1502), 0);
  Waehlen(1501);
  fForm->AnwendenActionExecute();
  // The preset asks for 8 weeks, the booking runs 6, and the key is cut to 6.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT Wochen FROM KDM WHERE TBNr = 1501")), 6);
  EXPECT_EQ(fForm->StatusFarbe(Zeile(1501)), kGruen);
}

TEST_F(TKDMFormTest, PresetForAllSkipsCinemaChangesAndTellsSo)
{
  Buchung(1601, 1, 4, Kino);
  Buchung(1602, 1, 1, Kino);
  NewEinsatz(AnderesKino, 1602, 2, 2026, Woche(2));
  Buchung(1603, 1, 2, Kino);
  Filtern(1);
  fForm->MultiDatenForm()->Controls().WochenSpinEdit->setValue(2);
  // Set by hand because the preset dialog is not confirmed in this test; only its length is
  // changed.
  fForm->fAnwendenEnabled = true;
  fRecorder.Answers = {true};
  fForm->AlleAnwendenActionExecute();
  EXPECT_EQ(Schluesselzahl(1601), 1);
  // A booking that cannot be served is skipped, and the one after it still gets its key.
  EXPECT_EQ(Schluesselzahl(1602), 0);
  EXPECT_EQ(Schluesselzahl(1603), 1);
  EXPECT_EQ(fRecorder.Messages.value(0),
            QStringLiteral("Es konnte nicht für alle Einsätze KDMs erzeugt werden, weil wechselnde Theater oder nicht "
                           "fortlaufende Spielwochen vorliegen."));
  EXPECT_EQ(fForm->StatusFarbe(Zeile(1603)), kGruen);
  // The preset of 2 weeks covers half of this booking's 4 weeks but the whole run of 1603, hence
  // yellow here and green there.
  EXPECT_EQ(fForm->StatusFarbe(Zeile(1601)), kGelb);
}

TEST_F(TKDMFormTest, DatabaseFailureInTheLoopKeepsEarlierKeysAndClosesTheProgress)
{
  Buchung(1701, 1, 2, Kino);
  Buchung(1702, 1, 2, Kino);
  Buchung(1703, 1, 2, Kino);
  // The trigger rejects the middle one of three bookings, so the test sees both what came before
  // the failure and what would come after it.
  noxGlobals->Run(
      QStringLiteral("CREATE FUNCTION fnKDMTestFehler() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                     "IF NEW.TBNr = 1702 THEN RAISE EXCEPTION 'Schlüssel abgelehnt'; END IF; RETURN NEW; END $$"));
  noxGlobals->Run(QStringLiteral("CREATE TRIGGER KDMTestFehler BEFORE INSERT ON KDM FOR EACH ROW EXECUTE FUNCTION "
                                 "fnKDMTestFehler()"));
  Filtern(1);
  fForm->MultiDatenForm();
  fForm->fAnwendenEnabled = true;
  fRecorder.Answers = {true};
  fForm->AlleAnwendenActionExecute();
  // A PostgreSQL error undoes the open transaction back to its last savepoint, so the first key
  // survives only if it was secured before the second insert.
  EXPECT_EQ(Schluesselzahl(1701), 1);
  // The loop ends at the first database error instead of going on with the next booking.
  EXPECT_EQ(Schluesselzahl(1703), 0);
  ASSERT_EQ(fRecorder.Errors.size(), 1);
  EXPECT_TRUE(fRecorder.Errors.first().contains(QStringLiteral("Schlüssel abgelehnt")));
  // The progress window has to be gone after an error too, and the grid must have its model.
  EXPECT_EQ(fForm->findChild<TVirtualTableProgressForm*>(), nullptr);
  EXPECT_NE(fForm->EinsatzGrid()->model(), nullptr);
  EXPECT_EQ(fForm->StatusFarbe(Zeile(1701)), kGruen);
}

TEST_F(TKDMFormTest, FillingAllGapsAsksAndWritesKeysWithoutExport)
{
  Buchung(1801, 1, 6, Kino);
  Schluessel(1801, 1, 1, 0, 1);
  Buchung(1802, 1, 6, Kino); // covered: no gap
  Schluessel(1802, 1, 6);
  Filtern(3);
  QString frage;
  // Takes the place of the confirmation box: it keeps the text for the check below and answers
  // yes.
  fForm->LueckenFrage = [&frage](const QString& html) {
    frage = html;
    return true;
  };
  fForm->LueckenActionExecute();
  EXPECT_TRUE(frage.contains(QStringLiteral("Alle Lücken bis zur laufenden Spielwoche (")));
  QSqlQuery query =
      noxGlobals->Run(QStringLiteral("SELECT Spielwoche, Drucken FROM KDM WHERE TBNr = 1801 ORDER BY Spielwoche"));
  ASSERT_TRUE(query.next());
  // The second call is deliberate: the first row is the key of week 1 that existed before, the
  // second is the one just written.
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toDate(), Woche(2));
  // Keys that fill a gap are written with Drucken 0, unlike those saved in the key dialog, which
  // get 1.
  EXPECT_EQ(query.value(1).toInt(), 0);
  EXPECT_EQ(Schluesselzahl(1802), 1);
  EXPECT_EQ(fForm->StatusFarbe(Zeile(1801)), kGruen);
}

// What the key dialog remembers lasts one session: a new session starts it afresh.
TEST(KDMDialogMerkerTest, NewSessionResetsTheKeyDialogMemory)
{
  // Stays alive to the end of the test, so the second session is a different object at a different
  // address.
  auto first = std::make_unique<TnoxGlobals>();
  KDMDialogMerker.For(*first) = TKDMDialogMerker{6, false, 2};
  EXPECT_EQ(KDMDialogMerker.For(*first).Wochen, 6);
  TnoxGlobals session;
  // The values of a fresh session differ in all three fields from those stored above, so a memory
  // carried over would show in each check.
  EXPECT_EQ(KDMDialogMerker.For(session).Wochen, 0);
  EXPECT_TRUE(KDMDialogMerker.For(session).Exportieren);
  EXPECT_EQ(KDMDialogMerker.For(session).Art, 0);
}

TEST(KDMLuecke, ReferenceIsTheThursdayOnOrBeforeTodayNotBeforeTheShownWeek)
{
  // Wednesday the 14th goes back six days to Thursday the 8th, and a Thursday stays as it is.
  EXPECT_EQ(KDMLueckeBezugsdatum(QDate(2026, 1, 14), QDate(2026, 1, 1)), QDate(2026, 1, 8));  // Wednesday
  EXPECT_EQ(KDMLueckeBezugsdatum(QDate(2026, 1, 15), QDate(2026, 1, 1)), QDate(2026, 1, 15)); // Thursday
  // The Thursday before would be the 8th, but the shown week starts on the 15th, and the later
  // date wins.
  EXPECT_EQ(KDMLueckeBezugsdatum(QDate(2026, 1, 14), QDate(2026, 1, 15)), QDate(2026, 1, 15));
}

// ---- pictures ----------------------------------------------------------------------------------

TEST_F(TKDMFormTest, Screenshots)
{
  // The bookings are chosen to give the picture different rows in week 3: a key for the whole run,
  // one for that week only, none at all, and one that ended before.
  Buchung(1901, 1, 6, Kino);
  Schluessel(1901, 1, 6, 0, 1);
  Buchung(1902, 1, 6, Kino);
  Schluessel(1902, 3, 1);
  Buchung(1903, 2, 4, AnderesKino);
  Buchung(1904, 1, 6, Kino);
  Schluessel(1904, 1, 1);
  Filtern(3);
  Waehlen(1901);
  fForm->resize(1280, 640);
  fForm->show();
  // Lets pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  KeepScreenshot(*fForm, QStringLiteral("kdm-schluesselverwaltung.png"));
  TKDMFilterForm* filter = fForm->FilterForm();
  filter->show();
  KeepScreenshot(*filter, QStringLiteral("kdm-einsatz-filtern.png"));
  // The dialog comes from the window as a plain pointer and is used again later, so it is hidden,
  // not deleted.
  filter->hide();
  TKDMMultiDatenForm* vorgabe = fForm->MultiDatenForm();
  vorgabe->SetSpielwoche(Woche(3));
  vorgabe->show();
  KeepScreenshot(*vorgabe, QStringLiteral("kdm-schluessel-erzeugen.png"));
  vorgabe->hide();
  TKDMDatenForm daten;
  // The booking has to be set before PrepareShow, which fills the dialog from it.
  daten.TBNr = 1904;
  daten.TBJahr = 2026;
  daten.PrepareShow(0, bmNeuaufnahme, QString(), 0);
  daten.show();
  QCoreApplication::processEvents();
  KeepScreenshot(daten, QStringLiteral("kdm-daten.png"));
  EXPECT_FALSE(daten.Controls().SpielwocheLabel->text().isEmpty());
}

// The demo keys on the dispo book's film, in the current play week (week 3 of its run).
TEST_F(TKDMFormTest, DemoKeysShowEveryCoverage)
{
  // Cast to a timestamp because the helper reads a date with time; only the date part is used.
  const QDate woche = ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche()::timestamp")).date();
  TModalDriver driver([woche](TKDMFilterForm* filter) {
    filter->Controls().SpielwocheSelectionFrame->SetInitialDate(woche);
    filter->Controls().SpielwocheSelectionFrame->SetStartOffset(1);
    filter->Controls().FilmComboBox->SetItemKey(360);
    filter->OKButtonClick();
  });
  fForm->FilterAction->trigger();
  ASSERT_EQ(fForm->fSpielwoche, woche);
  struct TFall
  {
    int TBNr;
    QColor Farbe;
  };
  for (const TFall& fall : {TFall{3601, kGruen}, TFall{3604, kGelb}, TFall{3602, kRot}, TFall{3606, kRot}}) {
    SCOPED_TRACE(fall.TBNr);
    // Stops on a missing demo booking, which would otherwise pass row -1 to StatusFarbe.
    ASSERT_GE(Zeile(fall.TBNr), 0);
    EXPECT_EQ(fForm->StatusFarbe(Zeile(fall.TBNr)), fall.Farbe);
  }
  EXPECT_EQ(fForm->ExportFarbe(Zeile(3604)), QColor(0, 255, 255));
  EXPECT_EQ(fForm->EinsatzZeile(Zeile(3606)).value(QStringLiteral("Theaterwechsel")).toInt(), 1);
  // A booking that does not play in this week has no row: Zeile gives -1, and EinsatzZeile answers
  // that with an empty record.
  EXPECT_EQ(fForm->EinsatzZeile(Zeile(3605)), QSqlRecord()); // week 3 missing
}
