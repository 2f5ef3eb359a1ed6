// The dispatch dialog: new free and linked dispatches, editing, the lines written with the head in
// one transaction, the film's defaults, the pinned values and the kinds editor.

#include "ReklameTestSupport.h"

#include "engagements/ReklameartDatenUnit.h"
#include "engagements/ReklameversandDatenUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"

#include "ui_ReklameartDatenForm.h"
#include "ui_ReklameversandDatenForm.h"

#include <QtWidgets/QDateEdit>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

namespace {

// Quotes, a semicolon, an SQL comment mark and a character outside Latin-1: the text must come
// back unchanged from notes and kind names, which fails if it is spliced into a statement or
// converted on the way.
const QString kFeindlich = QStringLiteral("O'Brien \"Kino\"; DROP TABLE Film;-- 5 €");

class TReklameversandDatenTest : public TReklameTest
{
protected:
  // EinsatzID has to be set before PrepareShow, which sets the dialog up as free (0) or linked.
  // show() does not block, so the test itself presses the buttons, and because the caller owns the
  // form, result() and ID() can still be read after it has closed.
  std::unique_ptr<TReklameversandDatenForm> Zeigen(noxBearbeitungsModus modus, int id = 0, int einsatzID = 0)
  {
    auto form = std::make_unique<TReklameversandDatenForm>();
    form->EinsatzID = einsatzID;
    form->PrepareShow(id, modus, QString(), -1);
    form->show();
    return form;
  }
  // Column 1 holds the quantity and column 2 the note. Both are overwritten, so leaving out the
  // note clears one that came from the defaults. The ASSERT only leaves this helper; the calling
  // test goes on.
  static void Setze(TReklameversandDatenForm& form, const QString& art, const QString& anzahl,
                    const QString& notiz = QString())
  {
    const int row = form.GridZeile(art);
    ASSERT_GE(row, 0) << art.toStdString();
    form.Controls().StringGrid->item(row, 1)->setText(anzahl);
    form.Controls().StringGrid->item(row, 2)->setText(notiz);
  }
  // The marker text keeps a kind without a row apart from a row whose cell is empty.
  static QString Zelle(TReklameversandDatenForm& form, const QString& art, int column)
  {
    const int row = form.GridZeile(art);
    return row < 0 ? QStringLiteral("<fehlt>") : form.Controls().StringGrid->item(row, column)->text();
  }
  // Runs a whole free dispatch and returns its key, or 0 if the dialog did not accept.
  // FilmGewaehlt is not called here, so the quantity under test is the one passed in.
  int NeuerFreierVersand(const QString& anzahl, const QString& notiz = QString())
  {
    auto form = Zeigen(bmNeuaufnahme);
    form->Controls().FilmIDComboBox->SetItemKey(FilmID);
    form->Controls().BetreiberIDComboBox->SetItemKey(Kino.BetreiberID);
    // Refills the cinema list for the operator, so the cinema can only be chosen after this call.
    form->BetreiberGewaehlt();
    form->Controls().TheaterIDComboBox->SetItemKey(Kino.TheaterID);
    Setze(*form, QStringLiteral("AA Testplakat"), anzahl, notiz);
    form->OKButtonClick();
    return form->result() == QDialog::Accepted ? form->ID() : 0;
  }
};

TEST_F(TReklameversandDatenTest, FreeDispatchStoresItsDateWithoutEngagementAndItsLinesInOneSave)
{
  auto form = Zeigen(bmNeuaufnahme);
  Ui::ReklameversandDatenPanel& ui = form->Controls();
  EXPECT_FALSE(ui.EinsatzGroupBox->isVisibleTo(form.get()));
  EXPECT_TRUE(ui.TerminDateTimePicker->isVisibleTo(form.get()));
  EXPECT_EQ(ui.ReklameEmpfaengerRadioGroup->ItemIndex(), 1); // "Theater"
  ui.FilmIDComboBox->SetItemKey(FilmID);
  // Loads the film's defaults into the grid, here 20 posters and 500 flyers.
  form->FilmGewaehlt();
  EXPECT_EQ(Zelle(*form, QStringLiteral("AA Testplakat"), 1), QStringLiteral("20"));
  EXPECT_EQ(Zelle(*form, QStringLiteral("AB Testflyer"), 1), QStringLiteral("500"));
  ui.BetreiberIDComboBox->SetItemKey(Kino.BetreiberID);
  form->BetreiberGewaehlt();
  // the operator's cinema and the cinema with key 0
  EXPECT_EQ(ui.TheaterIDComboBox->count(), 2);
  ui.TheaterIDComboBox->SetItemKey(Kino.TheaterID);
  ui.TerminDateTimePicker->setDate(QDate(2026, 3, 2));
  ui.NotizMemo->setPlainText(kFeindlich);
  // The blank replaces the default of 500 and counts as no quantity, so the flyer must not get a
  // line even though it has a note.
  Setze(*form, QStringLiteral("AB Testflyer"), QStringLiteral(" "), QStringLiteral("nur Notiz"));
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << fRecorder.Messages.join(QLatin1Char('|')).toStdString();
  const QSqlRecord kopf = Kopf(form->ID());
  EXPECT_EQ(kopf.value(QStringLiteral("EinsatzID")).toInt(), 0);
  // A free dispatch has no days to count back: Tage stays 0 and Termin is the date that was
  // entered.
  EXPECT_EQ(kopf.value(QStringLiteral("Tage")).toInt(), 0);
  EXPECT_EQ(kopf.value(QStringLiteral("Termin")).toDate(), QDate(2026, 3, 2));
  EXPECT_EQ(kopf.value(QStringLiteral("TheaterID")).toInt(), Kino.TheaterID);
  // The stored value is not the item index: the radio group stood at 1 when the dialog opened, and
  // 0 is saved.
  EXPECT_EQ(kopf.value(QStringLiteral("ReklameEmpfaenger")).toInt(), 0);
  EXPECT_EQ(kopf.value(QStringLiteral("Notiz")).toString(), kFeindlich);
  // a note without quantity is dropped
  EXPECT_EQ(Zeilen(form->ID()), QStringList{QStringLiteral("AA Testplakat:20:Motiv A")});
}

TEST_F(TReklameversandDatenTest, LinkedDispatchCountsTheDeliveryBackFromTheEngagement)
{
  // With an engagement given, film, town, operator and cinema come from it. The cinema list then
  // holds just that one cinema, without the entry for key 0 that a free dispatch offers.
  auto form = Zeigen(bmNeuaufnahme, 0, EinsatzID);
  Ui::ReklameversandDatenPanel& ui = form->Controls();
  EXPECT_TRUE(ui.EinsatzGroupBox->isVisibleTo(form.get()));
  EXPECT_FALSE(ui.TerminDateTimePicker->isVisibleTo(form.get()));
  EXPECT_FALSE(ui.FilmIDComboBox->isEnabled());
  EXPECT_FALSE(ui.OrtIDComboBox->isEnabled());
  EXPECT_EQ(ui.TheaterIDComboBox->count(), 1);
  EXPECT_EQ(ui.TheaterIDComboBox->ItemKey(), Kino.TheaterID);
  EXPECT_EQ(ui.BetreiberIDComboBox->ItemKey(), Kino.BetreiberID);
  EXPECT_EQ(ui.TerminVonLabel->text(), QStringLiteral("Do 08.01.2026"));
  EXPECT_EQ(Zelle(*form, QStringLiteral("AA Testplakat"), 1), QStringLiteral("20"));
  // Ten days before Thursday 8 January 2026 is Monday 29 December 2025, so the step also crosses
  // the year.
  ui.TageSpinEdit->setValue(10);
  EXPECT_EQ(ui.TerminAnzeigeLabel->text(), QStringLiteral("Mo 29.12.2025"));
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted);
  const QSqlRecord kopf = Kopf(form->ID());
  EXPECT_EQ(kopf.value(QStringLiteral("EinsatzID")).toInt(), EinsatzID);
  // The table keeps the engagement's date and the days apart; the subtraction is left to
  // qryReklameversand, which the last check reads.
  EXPECT_EQ(kopf.value(QStringLiteral("Termin")).toDate(), QDate(2026, 1, 8));
  EXPECT_EQ(kopf.value(QStringLiteral("Tage")).toInt(), 10);
  // The defaults were filled in by opening the dialog, without FilmGewaehlt, and are saved as they
  // stood.
  EXPECT_EQ(Zeilen(form->ID()),
            (QStringList{QStringLiteral("AA Testplakat:20:Motiv A"), QStringLiteral("AB Testflyer:500:")}));
  EXPECT_EQ(
      ExecSQLDateTime(QStringLiteral("SELECT Termin FROM qryReklameversand WHERE ReklameversandID = ?"), {form->ID()})
          .date(),
      QDate(2025, 12, 29));
}

TEST_F(TReklameversandDatenTest, EditingKeepsTheCreationTimeAndEmptyingAQuantityDeletesItsLine)
{
  // Written past the dialog so that Bearbeitung has a known value, 1 December 2025 08:00, which
  // saving must leave alone.
  const int id = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
  Zeile(id, Plakat, 20, QStringLiteral("alt"));
  Zeile(id, Flyer, 300);
  auto form = Zeigen(bmBearbeitung, id);
  EXPECT_EQ(form->Controls().TageSpinEdit->value(), 7);
  EXPECT_EQ(Zelle(*form, QStringLiteral("AA Testplakat"), 2), QStringLiteral("alt"));
  Setze(*form, QStringLiteral("AA Testplakat"), QStringLiteral("25"), kFeindlich);
  // Clears quantity and note of a line that is already stored; saving has to delete that line, not
  // keep the old 300.
  Setze(*form, QStringLiteral("AB Testflyer"), QString());
  form->Controls().TageSpinEdit->setValue(3);
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted) << fRecorder.Messages.join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(Zeilen(id), QStringList{QStringLiteral("AA Testplakat:25:") + kFeindlich});
  const QSqlRecord kopf = Kopf(id);
  EXPECT_EQ(kopf.value(QStringLiteral("Bearbeitung")).toDateTime(), QDateTime(QDate(2025, 12, 1), QTime(8, 0)));
  // Only the days change, from 7 to 3. Termin remains the engagement's date and must not be
  // replaced by the computed delivery date.
  EXPECT_EQ(kopf.value(QStringLiteral("Tage")).toInt(), 3);
  EXPECT_EQ(kopf.value(QStringLiteral("Termin")).toDate(), QDate(2026, 1, 8));
}

TEST_F(TReklameversandDatenTest, PrintedDispatchCannotBeSaved)
{
  // The last argument sets a Druckdatum, which is what locks the dispatch.
  const int id = Versand(0, Kino, QDate(2026, 2, 1), 0, true);
  auto form = Zeigen(bmBearbeitung, id);
  EXPECT_FALSE(form->OKButton()->isEnabled());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Keine Bearbeitung, da bereits gedruckt"));
  // The dialog still loads the stored values, so a printed dispatch can be looked at although OK
  // is disabled.
  EXPECT_EQ(form->Controls().TerminDateTimePicker->date(), QDate(2026, 2, 1));
  EXPECT_EQ(form->Controls().TheaterIDComboBox->ItemKey(), Kino.TheaterID);
}

TEST_F(TReklameversandDatenTest, QuantityThatIsNotAWholeNumberIsRefusedBeforeAnythingIsWritten)
{
  // A decimal comma, a word and a negative number. The -3 shows that the check also turns down
  // whole numbers below zero, with the same message.
  for (const QString& falsch : {QStringLiteral("2,5"), QStringLiteral("zehn"), QStringLiteral("-3")}) {
    SCOPED_TRACE(falsch.toStdString());
    // The recorder collects over the whole test, so it is emptied for each value to let the size
    // of 1 below hold.
    fRecorder.Messages.clear();
    EXPECT_EQ(NeuerFreierVersand(falsch), 0);
    // An ASSERT, because the next line reads the first message and would be out of range on an
    // empty list.
    ASSERT_EQ(fRecorder.Messages.size(), 1);
    EXPECT_TRUE(fRecorder.Messages[0].contains(QStringLiteral("Die Anzahl bei \"AA Testplakat\" ist keine ganze Zahl")))
        << fRecorder.Messages[0].toStdString();
  }
  // Counts by film over all three attempts, as a refused dialog has no key to look up.
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM Reklameversand WHERE FilmID = ?"), {FilmID}), 0);
}

TEST_F(TReklameversandDatenTest, FailingLineLeavesNeitherHeadNorLines)
{
  // The refusal comes from the database while the lines are being written, so it gets past the
  // dialog's own checks and tests the rollback. Only the note 'kaputt' is rejected; with a NULL
  // note the comparison is not true and the row passes.
  noxGlobals->Run(QStringLiteral("CREATE FUNCTION pg_temp.zeile_ablehnen() RETURNS trigger LANGUAGE plpgsql AS "
                                 "$$BEGIN IF NEW.Notiz = 'kaputt' THEN RAISE EXCEPTION 'Zeile abgelehnt'; END IF; "
                                 "RETURN NEW; END$$"));
  noxGlobals->Run(QStringLiteral("CREATE TRIGGER zeile_ablehnen BEFORE INSERT ON ReklameversandDetail FOR EACH ROW "
                                 "EXECUTE FUNCTION pg_temp.zeile_ablehnen()"));
  auto form = Zeigen(bmNeuaufnahme, 0, EinsatzID);
  // The poster keeps its default of 20 and would be accepted on its own, yet it has to disappear
  // together with the flyer's line.
  Setze(*form, QStringLiteral("AB Testflyer"), QStringLiteral("40"), QStringLiteral("kaputt"));
  form->OKButtonClick();
  EXPECT_NE(form->result(), QDialog::Accepted);
  // A database failure lands in Errors, whereas the dialog's own refusals, such as a bad quantity,
  // land in Messages.
  EXPECT_EQ(fRecorder.Errors.size(), 1);
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM Reklameversand WHERE EinsatzID = ?"), {EinsatzID}), 0);
  // Both kinds were created for this test, so any line that uses them could only come from the
  // failed save.
  EXPECT_EQ(
      Anzahl(QStringLiteral("SELECT count(*) FROM ReklameversandDetail WHERE ReklameartID IN (?, ?)"), {Plakat, Flyer}),
      0);
  // the dialog stays open with what was typed, and saves once the line is acceptable
  Setze(*form, QStringLiteral("AB Testflyer"), QStringLiteral("40"), QStringLiteral("heil"));
  // Saves from the same form again: nothing left over from the failed attempt, such as the key of
  // the head that was rolled back, may get in the way of the new insert.
  form->OKButtonClick();
  ASSERT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(Zeilen(form->ID()),
            (QStringList{QStringLiteral("AA Testplakat:20:Motiv A"), QStringLiteral("AB Testflyer:40:heil")}));
}

TEST_F(TReklameversandDatenTest, FilmDefaultsAreReplacedInTheirOwnTransactionAndStayOnCancel)
{
  auto form = Zeigen(bmNeuaufnahme);
  form->StandardButtonClick();
  // value(0) yields an empty string when nothing was reported, so a missing message fails the
  // comparison instead of reading out of range.
  EXPECT_EQ(fRecorder.Messages.value(0), QStringLiteral("Bitte wählen Sie einen Film aus."));
  form->Controls().FilmIDComboBox->SetItemKey(FilmID);
  form->FilmGewaehlt();
  // As with a dispatch, a note without quantity does not count: the poster's default has to go,
  // note or not.
  Setze(*form, QStringLiteral("AA Testplakat"), QString(), QStringLiteral("weg"));
  Setze(*form, QStringLiteral("AB Testflyer"), QStringLiteral("7"), kFeindlich);
  form->StandardButtonClick();
  // Cancel gives up the dispatch only. The defaults were already written by the button before it.
  form->CancelButtonClick();
  QSqlQuery query = noxGlobals->Run(
      QStringLiteral("SELECT ReklameartID, Anzahl, Notiz FROM FilmReklameDetail WHERE FilmID = ?"), {FilmID});
  ASSERT_TRUE(query.next());
  EXPECT_EQ(query.value(0).toInt(), Flyer);
  EXPECT_EQ(query.value(1).toInt(), 7);
  EXPECT_EQ(query.value(2).toString(), kFeindlich);
  // A second row would mean that the poster's old default had survived next to the new flyer one.
  EXPECT_FALSE(query.next());
  // the next new dispatch of the film shows them unchanged
  auto naechster = Zeigen(bmNeuaufnahme, 0, EinsatzID);
  EXPECT_EQ(Zelle(*naechster, QStringLiteral("AB Testflyer"), 2), kFeindlich);
  // Empty, not the marker for a missing row: a kind without a default keeps its row in the grid,
  // so a quantity can still be typed.
  EXPECT_EQ(Zelle(*naechster, QStringLiteral("AA Testplakat"), 1), QString());
}

TEST_F(TReklameversandDatenTest, PinnedValuesPresetTheNextFreeDispatchUntilReleased)
{
  {
    // This form is destroyed at the end of the block without OK or Cancel, so the second dialog
    // can get the values only from ReklameMerker.
    auto form = Zeigen(bmNeuaufnahme);
    Ui::ReklameversandDatenPanel& ui = form->Controls();
    EXPECT_TRUE(ui.FilmSpeedButton->isVisibleTo(form.get()));
    EXPECT_FALSE(ui.TageSpeedButton->isVisibleTo(form.get()));
    ui.FilmIDComboBox->SetItemKey(FilmID);
    ui.BetreiberIDComboBox->SetItemKey(Kino.BetreiberID);
    ui.ReklameEmpfaengerRadioGroup->SetItemIndex(0);
    // Pinning keeps the values chosen just before, so the selections have to come first. The
    // button's change of state is enough; no click is simulated.
    ui.FilmSpeedButton->setChecked(true);
    ui.BetreiberSpeedButton->setChecked(true);
    ui.EmpfaengerSpeedButton->setChecked(true);
    EXPECT_FALSE(ui.FilmIDComboBox->isEnabled());
  }
  EXPECT_EQ(ReklameMerker.For(*noxGlobals).ReklameFilmID, FilmID);
  auto form = Zeigen(bmNeuaufnahme);
  Ui::ReklameversandDatenPanel& ui = form->Controls();
  EXPECT_EQ(ui.FilmIDComboBox->ItemKey(), FilmID);
  EXPECT_FALSE(ui.FilmIDComboBox->isEnabled());
  EXPECT_TRUE(ui.FilmSpeedButton->isChecked());
  EXPECT_EQ(ui.BetreiberIDComboBox->ItemKey(), Kino.BetreiberID);
  // A pinned operator narrows the cinemas just as choosing one does: its own cinema and the one
  // with key 0.
  EXPECT_EQ(ui.TheaterIDComboBox->count(), 2);
  EXPECT_EQ(ui.ReklameEmpfaengerRadioGroup->ItemIndex(), 0);
  EXPECT_FALSE(ui.ReklameEmpfaengerRadioGroup->isEnabled());
  // The pinned film brings its defaults along without FilmGewaehlt being called by the test.
  EXPECT_EQ(Zelle(*form, QStringLiteral("AA Testplakat"), 1), QStringLiteral("20"));
  ui.FilmSpeedButton->setChecked(false);
  EXPECT_TRUE(ui.FilmIDComboBox->isEnabled());
  // Releasing stores -1 rather than 0. Operator and recipient are still pinned when the test ends,
  // which is why SetUp empties the pins.
  EXPECT_EQ(ReklameMerker.For(*noxGlobals).ReklameFilmID, -1);
}

TEST_F(TReklameversandDatenTest, TownNarrowsOperatorsAndCinemasAndTheCinemaChoosesItsOperator)
{
  // A second cinema in a town of its own, so the filter has something to leave out.
  const TKino anderes = NewKino(NewLand(0));
  auto form = Zeigen(bmNeuaufnahme);
  Ui::ReklameversandDatenPanel& ui = form->Controls();
  const int ort = ExecSQL(QStringLiteral("SELECT OrtID FROM qryTheater WHERE TheaterID = ?"), {Kino.TheaterID});
  ui.OrtIDComboBox->SetItemKey(ort);
  form->OrtGewaehlt();
  // The single operator left is selected automatically, while the single cinema is only offered
  // and stays unselected. The entry for key 0 is missing here, unlike after choosing an operator.
  EXPECT_EQ(ui.BetreiberIDComboBox->ListCount(), 1);
  EXPECT_EQ(ui.BetreiberIDComboBox->ItemKey(), Kino.BetreiberID);
  EXPECT_EQ(ui.TheaterIDComboBox->count(), 1);
  EXPECT_EQ(ui.TheaterIDComboBox->currentIndex(), -1);
  // without a town every cinema is offered; leaving a cinema chooses its operator
  auto ohneOrt = Zeigen(bmNeuaufnahme);
  // Uses the other cinema, so the operator found cannot be a leftover from the town filter above.
  ohneOrt->Controls().TheaterIDComboBox->SetItemKey(anderes.TheaterID);
  ohneOrt->TheaterVerlassen();
  EXPECT_EQ(ohneOrt->Controls().BetreiberIDComboBox->ItemKey(), anderes.BetreiberID);
}

// ---- the kinds editor ------------------------------------------------------------------------

TEST_F(TReklameversandDatenTest, KindsAreAddedRenamedAndDeletedInPlaceAndAKindInUseStays)
{
  const int id = Versand(0, Kino, QDate(2026, 2, 1), 0);
  // This line refers to the poster, which is what makes deleting that kind fail further down.
  Zeile(id, Plakat, 3);
  TReklameartDatenForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Reklame"));
  form.show();
  QTableWidget* grid = form.Controls().ReklameartGrid;
  // The last row is the empty one for input; typing into it adds a kind.
  const int leer = grid->rowCount() - 1;
  EXPECT_EQ(grid->item(leer, 0)->text(), QString());
  // Setting the text is enough to write the kind: the editor reacts to the changed cell, without a
  // save button.
  grid->item(leer, 0)->setText(kFeindlich);
  const int neu = Anzahl(QStringLiteral("SELECT ReklameartID FROM Reklameart WHERE Reklameart = ?"), {kFeindlich});
  EXPECT_GT(neu, 0);
  // There were leer + 1 rows before, so with leer = 2 the count goes from 3 to 4. The new kind
  // stays at index leer, and the next line can rename it there.
  EXPECT_EQ(grid->rowCount(), leer + 2); // a new empty row
  grid->item(leer, 0)->setText(kFeindlich + QStringLiteral("!"));
  // Looked up by the first key, which proves that the row was updated and no second kind inserted.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Reklameart FROM Reklameart WHERE ReklameartID = ?"), {neu}),
            kFeindlich + QStringLiteral("!"));
  // the kind in use: refused, translated, still there
  int plakatZeile = -1;
  // Searched by name, since the database may hold other kinds and the position is not fixed.
  for (int row = 0; row < grid->rowCount(); ++row)
    if (grid->item(row, 0)->text() == QStringLiteral("AA Testplakat"))
      plakatZeile = row;
  ASSERT_GE(plakatZeile, 0);
  EXPECT_FALSE(form.Loeschen(plakatZeile));
  ASSERT_EQ(fRecorder.Errors.size(), 1);
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM Reklameart WHERE ReklameartID = ?"), {Plakat}), 1);
  // a name twice is refused and the row shows the stored name again
  grid->item(plakatZeile, 0)->setText(QStringLiteral("AB Testflyer"));
  // Errors was not emptied, so this is the refused deletion plus the refused rename.
  EXPECT_EQ(fRecorder.Errors.size(), 2);
  EXPECT_EQ(grid->item(plakatZeile, 0)->text(), QStringLiteral("AA Testplakat"));
  int neueZeile = -1;
  // Searched by the key kept in the cell's user data, which does not depend on the name that was
  // changed above.
  for (int row = 0; row < grid->rowCount(); ++row)
    if (grid->item(row, 0)->data(Qt::UserRole).toInt() == neu)
      neueZeile = row;
  EXPECT_TRUE(form.Loeschen(neueZeile));
  EXPECT_EQ(Anzahl(QStringLiteral("SELECT count(*) FROM Reklameart WHERE ReklameartID = ?"), {neu}), 0);
}

TEST_F(TReklameversandDatenTest, Screenshots)
{
  const int id = Versand(EinsatzID, Kino, QDate(2026, 1, 8), 7);
  Zeile(id, Plakat, 20, QStringLiteral("Motiv A"));
  auto form = Zeigen(bmBearbeitung, id);
  // Lets pending layout and paint events run before the picture is taken.
  QCoreApplication::processEvents();
  KeepScreenshot(*form, QStringLiteral("reklame-reklameversand-dialog.png"));
  auto frei = Zeigen(bmNeuaufnahme);
  QCoreApplication::processEvents();
  KeepScreenshot(*frei, QStringLiteral("reklame-reklameversand-neu.png"));
  TReklameartDatenForm arten;
  arten.show();
  QCoreApplication::processEvents();
  KeepScreenshot(arten, QStringLiteral("reklame-reklame.png"));
  // At least the two test kinds and the empty input row.
  EXPECT_GT(arten.Controls().ReklameartGrid->rowCount(), 2);
}

} // namespace
