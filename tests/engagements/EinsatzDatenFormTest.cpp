// The engagement dialog on screen: opened as its callers open it, filled by choosing town, cinema
// and screen, saved with OK; a refused entry keeps the dialog open with what was typed; the lock of
// a printed flat price; the automatic-prolongation notice.

#include "EinsatzDatenTestSupport.h"

#include "engagements/EinsatzDatenUnitV2.h"
#include "engagements/EinsatzTheaterWechselUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxRadioGroup.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/script/noxDefinitionList.h"
#include "shell/ScriptDatenUnit.h"

#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "ui_EinsatzDatenFormV2.h"

#include <QtCore/QDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QTreeWidget>

namespace {

// Plays the engagement dialog as a user does and checks three things: what the controls show, what
// was said or asked, and what reached the database. Tests open the form through Oeffnen, or
// OeffnenAktiv where focus and keys matter, then fill it with Waehle for a pick or Tippe for
// typing, and finish with OK, Escape, close or cancel. Recorder is shared by form and test: it
// collects messages and questions, and a test must put its Answers there before the action that
// asks. Tests on an existing engagement first store one with Speichern and open it by its key.
class TEinsatzDatenFormTest : public TEinsatzDatenTest
{
protected:
  // Opens the dialog as the engagement window will: mode, row and the booking values.
  std::unique_ptr<TEinsatzDatenFormV2> Oeffnen(noxBearbeitungsModus modus, int id = -1)
  {
    auto form = std::make_unique<TEinsatzDatenFormV2>();
    // A new booking comes with -1 and keeps the form's own booking values; only an existing row
    // has a number, week and year to hand over.
    if (id > 0) {
      QSqlQuery row =
          noxGlobals->Run(QStringLiteral("SELECT TBNr, TBWoche, TBJahr FROM Einsatz WHERE EinsatzID = ?"), {id});
      // The query stands before its first record until next() is called, so the values below could
      // not be read without it.
      row.next();
      form->TBNr = row.value(0).toInt();
      // A prolongation is opened for the week after the row's own: from week 1 the form gets 2,
      // and that is the week ProlongationOpensTheNextWeek later finds stored.
      form->TBWoche = row.value(1).toInt() + (modus == bmProlongation ? 1 : 0);
      form->TBJahr = row.value(2).toInt();
    }
    form->PrepareShow(id, modus, QString(), -1);
    form->show();
    return form;
  }

  // Returns nothing because ASSERT_GE can only be used in a void function. A failed assertion
  // leaves this helper alone; the calling test goes on.
  static void Waehle(TnoxComboBox* box, int key)
  {
    // The database key is the item's data, so the entry is found whatever its text or position.
    const int index = box->findData(key);
    ASSERT_GE(index, 0) << box->objectName().toStdString() << " " << key;
    box->setCurrentIndex(index);
    // Qt emits activated only for a choice by the user, not for setCurrentIndex, so the signal is
    // sent by hand; otherwise whatever the dialog hangs on it would not run.
    Q_EMIT box->activated(index);
  }

  // Opened as the user meets it: the active window, keys go to the focused control.
  std::unique_ptr<TEinsatzDatenFormV2> OeffnenAktiv(noxBearbeitungsModus modus)
  {
    auto form = Oeffnen(modus);
    form->activateWindow();
    // EXPECT instead of ASSERT, since the function returns the form. An inactive window would give
    // its controls no real focus, and leaving a field would then go unnoticed.
    EXPECT_TRUE(QTest::qWaitForWindowActive(form.get()));
    return form;
  }

  // The user clicks into the control, types over its text and leaves it with Tab.
  static void Tippe(QWidget* feld, const QString& text)
  {
    feld->setFocus(Qt::OtherFocusReason);
    // Lets pending focus events arrive before the text is selected, so that they cannot change the
    // selection afterwards.
    QApplication::processEvents();
    // With all text selected, the first key replaces it. A combo box passed here must be editable,
    // as only then does it have a line edit.
    if (auto* box = qobject_cast<QComboBox*>(feld))
      box->lineEdit()->selectAll();
    else if (auto* edit = qobject_cast<QLineEdit*>(feld))
      edit->selectAll();
    // In "Brücke" the ü (U+00FC) takes the second branch: its upper case Ü is U+00DC, which is
    // also the value of Qt's key for it, and the text sent along stays the small ü. The other five
    // letters are plain key clicks.
    for (const QChar zeichen : text) {
      // the test library knows keys for ASCII only; an umlaut comes as its key with its text
      if (zeichen.unicode() < 0x80)
        QTest::keyClick(feld, char(zeichen.unicode()));
      else
        QTest::sendKeyEvent(QTest::Click, feld, Qt::Key(zeichen.toUpper().unicode()), QString(zeichen), Qt::NoModifier);
    }
    // Leaving the field completes the entry, so callers can check its effects directly after
    // Tippe.
    QTest::keyClick(feld, Qt::Key_Tab);
  }
};

// A new user types film and town instead of picking them: the film's rate and guarantee are taken
// and the town's cinemas listed as a pick does, and the booking carries both terms.
TEST_F(TEinsatzDatenFormTest, TypedFilmAndTownActLikePickedOnes)
{
  auto form = OeffnenAktiv(bmNeuaufnahme);
  Ui::EinsatzDatenPanel* ui = form->Panel();
  Tippe(ui->XFilmComboBox, QStringLiteral("Brücke"));
  EXPECT_EQ(ui->XFilmComboBox->ItemKey(), FilmID);
  EXPECT_EQ(ui->XLMSatzEdit->text(), QStringLiteral("45,0"));
  EXPECT_EQ(ui->XLMGarantieEdit->text(), QStringLiteral("150,00"));
  Tippe(ui->XOrtComboBox, QStringLiteral("Würzburg"));
  EXPECT_EQ(ui->XOrtComboBox->ItemKey(), OrtID);
  // Cinema and screen are never touched in this test; both keys must follow from the town alone.
  EXPECT_EQ(ui->XTheaterComboBox->ItemKey(), TheaterID);
  EXPECT_EQ(ui->XHausComboBox->ItemKey(), HausID);
  KeepScreenshot(*form, QStringLiteral("engdialog-getippt.png"));

  form->OKButton()->click();
  // A visible form after OK means the entry was refused; the recorded messages are printed then,
  // as they hold the reason.
  EXPECT_FALSE(form->isVisible()) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  ASSERT_GT(form->ID(), 0);
  QSqlQuery row = noxGlobals->Run(
      QStringLiteral("SELECT LMSatz, LMGarantie, TheaterID FROM Einsatz WHERE EinsatzID = ?"), {form->ID()});
  ASSERT_TRUE(row.next());
  // The dialog shows the rate in percent, the row holds a fraction: 45,0 is 0.45, or 450000
  // millionths. Likewise 150,00 is 15000 cents. Both are compared as exact types, without rounding
  // in a double.
  EXPECT_EQ(TnoxSatz::FromVariant(row.value(0)), TnoxSatz::FromMillionths(450000));
  EXPECT_EQ(TnoxBetrag::FromVariant(row.value(1)), TnoxBetrag::FromCents(15000));
  EXPECT_EQ(row.value(2).toInt(), TheaterID);
}

// A pick applies once: leaving the box afterwards does not apply it again (outside a new booking
// the film stays, and says so once).
TEST_F(TEinsatzDatenFormTest, LeavingAfterAPickAppliesNothingMore)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  // The film must differ from the booked one, or the pick would be no change and nothing would be
  // refused.
  const int anderer = ExecSQL(QStringLiteral("SELECT FilmID FROM qryFilm WHERE Aktiv = 1 AND FilmID <> ? ORDER BY "
                                             "FilmID LIMIT 1"),
                              {FilmID});
  ASSERT_GT(anderer, 0);
  auto form = Oeffnen(bmBearbeitung, id);
  form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Ui::EinsatzDatenPanel* ui = form->Panel();
  ASSERT_TRUE(ui->XFilmComboBox->isEnabled());
  // Drops whatever was said while opening, so that the comparison at the end counts only the
  // messages of the pick and of leaving the box.
  Recorder->Messages.clear();
  ui->XFilmComboBox->setFocus(Qt::OtherFocusReason);
  QApplication::processEvents();
  Waehle(ui->XFilmComboBox, anderer);
  QTest::keyClick(ui->XFilmComboBox, Qt::Key_Tab);
  // The whole list is compared: if Tab applied the pick a second time, the same sentence would
  // stand there twice and the test would fail.
  EXPECT_EQ(Recorder->Messages, QStringList{QStringLiteral("Der Film darf nur in einer Neuaufnahme geändert werden")});
}

// Dates that no calendar has are said at once, naming the field; the text stays for correction.
TEST_F(TEinsatzDatenFormTest, ImpossibleDatesAreSaidAndKept)
{
  struct TFall
  {
    // True types into the end date, false into the start date.
    bool Ende;
    const char* Text;
    const char* Meldung; // empty: taken
  };
  // The first two texts have the right shape but name no day of the calendar. 01.01.2150 is a real
  // day and fails only by the range of years, which its message adds in brackets.
  const TFall faelle[] = {
      {false, "32.13.2026", "Ungültiges Datum im Feld „Termin“: „32.13.2026“"},
      {false, "31.02.2026", "Ungültiges Datum im Feld „Termin“: „31.02.2026“"},
      {false, "01.01.2150",
       "Ungültiges Datum im Feld „Termin“: „01.01.2150“ (das Jahr muss zwischen 1900 und 2100 liegen)"},
      {false, "05.03.2026", ""},
      {true, "31.02.2026", "Ungültiges Datum im Feld „Termin bis“: „31.02.2026“"},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Text);
    Recorder->Messages.clear();
    // Each case gets a fresh dialog, so a refused text cannot reach the next one. The messages are
    // cleared before it opens, so a message on opening would also count.
    auto form = OeffnenAktiv(bmNeuaufnahme);
    Ui::EinsatzDatenPanel* ui = form->Panel();
    QWidget* feld = fall.Ende ? static_cast<QWidget*>(ui->XTerminBisEdit) : ui->XTerminVonComboBox;
    // Read before typing, as the end date is what a start date entry may move.
    const QString vorher = ui->XTerminBisEdit->text();
    Tippe(feld, QString::fromLatin1(fall.Text));
    const QString text = fall.Ende ? ui->XTerminBisEdit->text() : ui->XTerminVonComboBox->currentText();
    const QString meldung = QString::fromUtf8(fall.Meldung);
    if (meldung.isEmpty()) {
      EXPECT_TRUE(Recorder->Messages.isEmpty()) << Recorder->Messages.join(QLatin1Char('|')).toStdString();
      // A start date that is taken carries the end with it: 05.03. plus 6 days is 11.03., seven
      // days counting both ends. This branch fits start dates only; an accepted end date would
      // need its own expectation.
      EXPECT_EQ(ui->XTerminBisEdit->text(), QStringLiteral("11.03.2026"));
      continue;
    }
    EXPECT_EQ(Recorder->Messages, QStringList{meldung});
    EXPECT_EQ(text, QString::fromLatin1(fall.Text));
    // A refused start must leave the end where it was. For the end field itself the comparison
    // makes no sense, since the typed text has replaced the old one.
    if (!fall.Ende) {
      EXPECT_EQ(ui->XTerminBisEdit->text(), vorher);
    }
    // Tab had asked to move on, so focus here shows that the dialog held the user at the wrong
    // date.
    EXPECT_TRUE(feld->hasFocus());
  }
}

// Escape and the close button ask before typed entries are lost: "Nein" keeps the dialog with its
// entries, "Ja" leaves without writing. Untouched, or left with "Abbrechen", it closes at once.
TEST_F(TEinsatzDatenFormTest, LeavingWithTypedEntriesAsksFirst)
{
  // Taken before any dialog opens and compared after discarding, to show that the abandoned
  // entries left no trace in the database.
  const QString vorher = Stand();
  {
    auto form = OeffnenAktiv(bmNeuaufnahme);
    QTest::keyClick(form->Panel()->XNotizEdit, Qt::Key_Escape);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(Recorder->Questions.isEmpty());
  }
  auto form = OeffnenAktiv(bmNeuaufnahme);
  Ui::EinsatzDatenPanel* ui = form->Panel();
  Tippe(ui->XFilmComboBox, QStringLiteral("Brücke"));
  Tippe(ui->XNotizEdit, QStringLiteral("bitte zurückrufen"));
  // The answer "Nein" has to be ready before Escape is pressed, because the question comes up
  // while the key is handled.
  Recorder->Answers = {false};
  QTest::keyClick(ui->XNotizEdit, Qt::Key_Escape);
  EXPECT_EQ(Recorder->Questions, QStringList{QStringLiteral("Schließen: Änderungen verwerfen?")});
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(ui->XNotizEdit->text(), QStringLiteral("bitte zurückrufen"));
  EXPECT_EQ(ui->XFilmComboBox->ItemKey(), FilmID);

  Recorder->Answers = {true};
  form->close();
  EXPECT_FALSE(form->isVisible());
  // Questions is not cleared in between, so 2 means one for Escape and one for close(). The same
  // number after the cancel button below proves that it did not ask.
  EXPECT_EQ(Recorder->Questions.size(), 2);
  EXPECT_EQ(Stand(), vorher);

  auto abbrechen = OeffnenAktiv(bmNeuaufnahme);
  Tippe(abbrechen->Panel()->XNotizEdit, QStringLiteral("weg damit"));
  abbrechen->CancelButton()->click();
  EXPECT_FALSE(abbrechen->isVisible());
  EXPECT_EQ(Recorder->Questions.size(), 2);
}

// Checks the defaults before anything is chosen, then what film and town each change, and last the
// stored row. The order matters, since the picks overwrite some of the defaults.
TEST_F(TEinsatzDatenFormTest, NewEngagementFromTheDialog)
{
  auto form = Oeffnen(bmNeuaufnahme);
  Ui::EinsatzDatenPanel* ui = form->Panel();
  EXPECT_TRUE(Recorder->Errors.isEmpty()) << Recorder->Errors.join(QStringLiteral(" / ")).toStdString();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("TB"));
  EXPECT_EQ(form->TitelLabel()->text(), QStringLiteral("Neuaufnahme"));
  ASSERT_EQ(ui->XTerminVonComboBox->count(), 25);
  // The sixth of the 25 dates is preselected, which leaves five entries before it and nineteen
  // after it.
  EXPECT_EQ(ui->XTerminVonComboBox->currentIndex(), 5);
  // The start is read from the box instead of being fixed here; the end (six days later, for 7
  // playing days) and the stored TerminVon are both measured against it.
  const QDate von = QDate::fromString(ui->XTerminVonComboBox->currentText(), QStringLiteral("dd.MM.yyyy"));
  EXPECT_EQ(ui->XTerminBisEdit->text(), von.addDays(6).toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_EQ(ui->XSpieltageEdit->text(), QStringLiteral("7"));
  EXPECT_EQ(ui->XVorstellungenEdit->text(), QStringLiteral("3"));
  // The guarantee before a film is known. Picking the film below replaces it with the film's own
  // 150,00.
  EXPECT_EQ(ui->XLMGarantieEdit->text(), QStringLiteral("100,00"));
  EXPECT_EQ(ui->XFassungComboBox->ItemKey(), 3);
  EXPECT_TRUE(ui->XInVersandlisteCheckBox->isChecked());
  EXPECT_TRUE(ui->XPrintRadioGroup->isVisible());
  // The cinema list stays empty until a town is chosen.
  EXPECT_EQ(ui->XTheaterComboBox->count(), 0);

  Waehle(ui->XFilmComboBox, FilmID);
  EXPECT_EQ(ui->XLMSatzEdit->text(), QStringLiteral("45,0"));
  EXPECT_EQ(ui->XLMGarantieEdit->text(), QStringLiteral("150,00"));
  EXPECT_TRUE(ui->FassungFehltLabel->isVisible()); // the film has no row for version 3
  Waehle(ui->XOrtComboBox, OrtID);
  EXPECT_EQ(ui->XTheaterComboBox->ItemKey(), TheaterID);
  EXPECT_EQ(ui->XHausComboBox->ItemKey(), HausID);
  EXPECT_EQ(ui->XHausComboBox->currentText(), QStringLiteral("Saal 1 (200 Pl.)"));
  KeepScreenshot(*form, QStringLiteral("engdialog-neu.png"));

  form->OKButton()->click();
  EXPECT_FALSE(form->isVisible()) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  ASSERT_GT(form->ID(), 0);
  QSqlQuery row = noxGlobals->Run(
      QStringLiteral("SELECT TBWoche, TerminVon, HausID, LMSatz FROM Einsatz WHERE EinsatzID = ?"), {form->ID()});
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toInt(), 1);
  EXPECT_EQ(row.value(1).toDate(), von);
  EXPECT_EQ(row.value(2).toInt(), HausID);
  EXPECT_DOUBLE_EQ(row.value(3).toDouble(), 0.45);
}

// One dialog is refused and then accepted, which shows that a refusal leaves it usable and its
// other entries intact.
TEST_F(TEinsatzDatenFormTest, RefusedEntryKeepsTheDialogAndWhatWasTyped)
{
  auto form = Oeffnen(bmNeuaufnahme);
  Ui::EinsatzDatenPanel* ui = form->Panel();
  Waehle(ui->XFilmComboBox, FilmID);
  Waehle(ui->XOrtComboBox, OrtID);
  ui->XLMSatzEdit->setText(QStringLiteral("100,5"));
  ui->XNotizEdit->setText(QStringLiteral("bitte zurückrufen"));
  // Taken after filling and before OK, so the comparison covers exactly the refused attempt.
  const QString vorher = Stand();
  form->OKButton()->click();
  EXPECT_TRUE(form->isVisible());
  // value(0) gives an empty string if nothing was said, so a missing message fails the comparison
  // instead of reading past the list.
  EXPECT_EQ(Recorder->Messages.value(0), QStringLiteral("Leihmiete größer als 100"));
  EXPECT_EQ(ui->XLMSatzEdit->text(), QStringLiteral("100,5"));
  EXPECT_EQ(ui->XNotizEdit->text(), QStringLiteral("bitte zurückrufen"));
  EXPECT_EQ(Stand(), vorher);

  // The limit itself is allowed: 100 passes where 100,5 did not.
  ui->XLMSatzEdit->setText(QStringLiteral("100"));
  form->OKButton()->click();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Notiz FROM Einsatz WHERE EinsatzID = ?"), {form->ID()}),
            QStringLiteral("bitte zurückrufen"));
}

// A rate of 0 with a guarantee makes the engagement a flat price. Once its print has a date, the
// fields that define the deal are locked, while guarantee and screen stay open.
TEST_F(TEinsatzDatenFormTest, PrintedFlatPriceLocksItsAmounts)
{
  TEinsatzEingabe festpreis = Neu(kDonnerstag);
  festpreis.LMSatz = QStringLiteral("0");
  const int id = Speichern(festpreis);
  ASSERT_GT(id, 0);
  // The print is dated before the dialog opens, because the form already reports FestpreisGedruckt
  // right after opening.
  ExecSQLCommand(QStringLiteral("UPDATE TBDruck SET Datum = localtimestamp WHERE EinsatzID = ?"), {id});
  auto form = Oeffnen(bmBearbeitung, id);
  Ui::EinsatzDatenPanel* ui = form->Panel();
  EXPECT_EQ(form->TitelLabel()->text(), QStringLiteral("Bearbeitung: 1-1/31"));
  EXPECT_TRUE(form->Druck().FestpreisGedruckt);
  EXPECT_TRUE(ui->GedrucktLabel->isVisible());
  // The list type is written out because the controls are of different classes; a bare braced list
  // of their pointers would have no common type to deduce.
  for (QWidget* gesperrt : std::initializer_list<QWidget*>{
           ui->XFilmComboBox, ui->XOrtComboBox, ui->XTheaterComboBox, ui->XTerminVonComboBox, ui->XTerminBisEdit,
           ui->XLMSatzEdit, ui->XLMMwStComboBox, ui->XSPIOEdit, ui->XReklameEdit, ui->XFrachtEdit})
    EXPECT_FALSE(gesperrt->isEnabled()) << gesperrt->objectName().toStdString();
  EXPECT_TRUE(ui->XLMGarantieEdit->isEnabled());
  EXPECT_TRUE(ui->XHausComboBox->isEnabled());
  EXPECT_EQ(ui->XLMSatzEdit->text(), QStringLiteral("0,0"));
  EXPECT_EQ(ui->XLMGarantieEdit->text(), QStringLiteral("150,00"));
  EXPECT_EQ(ui->XSeriennotizEdit->text(), QStringLiteral("Kopie vom Lager Nord"));
  KeepScreenshot(*form, QStringLiteral("engdialog-bearbeitung-festpreis.png"));

  // the guarantee stays open: a new price is saved without touching the booking
  ui->XLMGarantieEdit->setText(QStringLiteral("180,00"));
  form->OKButton()->click();
  EXPECT_FALSE(form->isVisible()) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  // Cast to text in the database, so the amount is compared to the cent and with a decimal point,
  // whereas the dialog writes a comma.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT LMGarantie::text FROM Einsatz WHERE EinsatzID = ?"), {id}),
            QStringLiteral("180.00"));
  // A second posting for the changed price would make this 2.
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Buchung WHERE EinsatzID = ?"), {id}), 1);
}

TEST_F(TEinsatzDatenFormTest, ProlongationOpensTheNextWeek)
{
  const int id = Speichern(Neu(kDonnerstag));
  ASSERT_GT(id, 0);
  auto form = Oeffnen(bmProlongation, id);
  Ui::EinsatzDatenPanel* ui = form->Panel();
  EXPECT_EQ(form->TitelLabel()->text(), QStringLiteral("Prolongation: 1-1/31"));
  EXPECT_EQ(ui->XTerminVonComboBox->currentText(), kDonnerstag.addDays(7).toString(QStringLiteral("dd.MM.yyyy")));
  // Day 7 to day 13 after the first start is again a full week of seven days, directly following
  // the first.
  EXPECT_EQ(ui->XTerminBisEdit->text(), kDonnerstag.addDays(13).toString(QStringLiteral("dd.MM.yyyy")));
  EXPECT_FALSE(ui->XFilmComboBox->isEnabled());
  EXPECT_FALSE(ui->XVerleihlandComboBox->isEnabled());
  // The guarantee of the first week, 150,00, is not carried over into the prolongation.
  EXPECT_EQ(ui->XLMGarantieEdit->text(), QStringLiteral("0,00"));
  EXPECT_EQ(ui->XInVersandlisteCheckBox->text(), QStringLiteral("Prolongation In Versandliste anzeigen"));
  // "..." offers the cinemas of the operator: a second cinema of the same operator in the town
  const int adresse = ExecSQL(QStringLiteral("SELECT AdresseID FROM Theater WHERE TheaterID = ?"), {TheaterID});
  // Operator and address are those of the first cinema, so the new one belongs to the same
  // operator in the same town and has to appear in the choice.
  const int zweites =
      Insert(QStringLiteral("INSERT INTO Theater (Theater, BetreiberID, AdresseID) VALUES ('Atrium', ?, ?) "
                            "RETURNING TheaterID"),
             {BetreiberID, adresse});
  // The cinema's only screen, so the dialog can settle on it without a further pick, as checked
  // after the change.
  const int saal =
      Insert(QStringLiteral("INSERT INTO Haus (TheaterID, Haus) VALUES (?, 'Studio') RETURNING HausID"), {zweites});
  ASSERT_TRUE(ui->TheaterWechselnButton->isVisible());
  {
    // The driver must exist before the button is clicked, since the click opens a modal dialog and
    // the lambda has to operate it from inside.
    TModalDriver wechsel([zweites](TEinsatzTheaterWechselForm* dialog) {
      // The row is found by the key kept in the user data of its first column, so the test does
      // not depend on the order of the cinemas.
      for (int row = 0; row < dialog->Grid()->rowCount(); ++row)
        if (dialog->Grid()->item(row, 0)->data(Qt::UserRole).toInt() == zweites)
          dialog->Grid()->setCurrentCell(row, 3);
      dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    ui->TheaterWechselnButton->click();
    // Tells a dialog that never opened apart from one in which the wrong cinema was taken.
    ASSERT_TRUE(wechsel.Shown());
  }
  EXPECT_EQ(ui->XTheaterComboBox->ItemKey(), zweites);
  EXPECT_EQ(ui->XHausComboBox->ItemKey(), saal);
  form->OKButton()->click();
  EXPECT_FALSE(form->isVisible()) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  QSqlQuery row = noxGlobals->Run(QStringLiteral("SELECT TBWoche, TheaterID, HausID FROM Einsatz WHERE EinsatzID = ?"),
                                  {form->ID()});
  ASSERT_TRUE(row.next());
  EXPECT_EQ(row.value(0).toInt(), 2);
  EXPECT_EQ(row.value(1).toInt(), zweites);
  EXPECT_EQ(row.value(2).toInt(), saal);
}

TEST_F(TEinsatzDatenFormTest, CloningAProlongationStartsFromWeekOne)
{
  const int woche1 = Speichern(Neu(kDonnerstag));
  ASSERT_GT(woche1, 0);
  // The second week gets 40 and 0,00 on purpose. They differ from the film's 45,0 and 150,00, so
  // the values found in the copy can only come from the reset to week 1, not from the copied row.
  TEinsatzEingabe folge = Als(Neu(kDonnerstag.addDays(7)), bmProlongation, woche1);
  folge.LMSatz = QStringLiteral("40");
  folge.LMGarantie = QStringLiteral("0,00");
  const int woche2 = Speichern(folge);
  ASSERT_GT(woche2, 0);
  auto form = Oeffnen(bmKlonung, woche2);
  Ui::EinsatzDatenPanel* ui = form->Panel();
  EXPECT_EQ(form->TitelLabel()->text(), QStringLiteral("Neuer Einsatz in Woche 1 durch Kopieren"));
  EXPECT_EQ(Recorder->Messages.value(0), QStringLiteral("Sie kopieren eine Prolongation.\n\r\n\rWerte für Leihmiete, "
                                                        "Garantie, Nebenkosten u.Ä. werden auf Woche 1 initialisiert"));
  EXPECT_EQ(ui->XLMSatzEdit->text(), QStringLiteral("45,0"));
  EXPECT_EQ(ui->XLMGarantieEdit->text(), QStringLiteral("150,00"));
  EXPECT_TRUE(ui->XSeriennotizEdit->text().isEmpty());
  // The copy is a new engagement, so its film may be changed, unlike in a prolongation; the
  // Verleihland box stays locked in both.
  EXPECT_TRUE(ui->XFilmComboBox->isEnabled());
  EXPECT_FALSE(ui->XVerleihlandComboBox->isEnabled());

  Recorder->Answers = {true}; // the screen is booked in that week already
  form->OKButton()->click();
  EXPECT_FALSE(form->isVisible()) << Recorder->Messages.join(QStringLiteral(" / ")).toStdString();
  QSqlQuery row =
      noxGlobals->Run(QStringLiteral("SELECT TBNr, TBWoche, LMSatz FROM Einsatz WHERE EinsatzID = ?"), {form->ID()});
  ASSERT_TRUE(row.next());
  // Number 2 and week 1 show an engagement of its own, not a third week added to number 1.
  EXPECT_EQ(row.value(0).toInt(), 2);
  EXPECT_EQ(row.value(1).toInt(), 1);
  EXPECT_DOUBLE_EQ(row.value(2).toDouble(), 0.45);
}

TEST_F(TEinsatzDatenFormTest, AutomaticProlongationNoticeAndItsSwitch)
{
  // Switched on before the dialog opens. The notice still stays hidden at first, as the default of
  // 7 days fills just one week.
  noxGlobals->SetAutoProlongation(true);
  auto form = Oeffnen(bmNeuaufnahme);
  Ui::EinsatzDatenPanel* ui = form->Panel();
  EXPECT_FALSE(ui->AutoProlongationPanel->isVisible());
  ui->XSpieltageEdit->setText(QStringLiteral("21"));
  // setText does not emit editingFinished, so it is sent by hand to make the dialog recalculate.
  Q_EMIT ui->XSpieltageEdit->editingFinished();
  EXPECT_TRUE(ui->AutoProlongationPanel->isVisible());
  // 21 days are three weeks; the first is the engagement itself, which leaves 2 to prolong.
  EXPECT_EQ(ui->AutoProlongationLabel->text(), QStringLiteral("Einsatz wird automatisch 2 Wochen prolongiert"));
  ui->AutoProlongationAusButton->click();
  // The button turns off the setting itself and not just the notice in this dialog.
  EXPECT_FALSE(noxGlobals->AutoProlongation());
  EXPECT_FALSE(ui->AutoProlongationPanel->isVisible());
}

// The script editor lists the dialog's own names first: the dialog, the controls a script reaches
// with the kind of each, the engagement's key and the four defaults; then what every data dialog
// offers.
TEST_F(TEinsatzDatenFormTest, TheScriptEditorListsTheDialogsNamesBeforeTheCommonOnes)
{
  auto form = Oeffnen(bmNeuaufnahme);
  // Declared after the form, and so destroyed before it: the editor is given pointers to the
  // form's scripter and definition list.
  TScriptDatenForm editor;
  editor.SetPascalScripter(&form->PascalScripter());
  editor.SetScriptDefinitionList(&form->ScriptDefinitionList());
  QTreeWidget* liste = editor.ListView();
  ASSERT_EQ(liste->topLevelItemCount(), form->ScriptDefinitionList().Count());
  // Gives -1 for a name that is missing and also for one listed twice, so each name looked up this
  // way must appear exactly once.
  const auto stelle = [liste](const QString& name) {
    const QList<QTreeWidgetItem*> gefunden = liste->findItems(name, Qt::MatchExactly, 0);
    return gefunden.size() == 1 ? liste->indexOfTopLevelItem(gefunden[0]) : -1;
  };
  // Joins the second and third column with a bar: "TForm|" is the kind TForm with no description.
  // A name not found gives an empty string without the bar, which none of the expected values
  // equals.
  const auto zeile = [liste, &stelle](const char* name) {
    const int i = stelle(QString::fromLatin1(name));
    return i < 0 ? QString() : liste->topLevelItem(i)->text(1) + u'|' + liste->topLevelItem(i)->text(2);
  };
  EXPECT_EQ(zeile("EinsatzDatenForm"), QStringLiteral("TForm|"));
  EXPECT_EQ(zeile("EinsatzID"),
            QStringLiteral("integer|Aktueller Einsatz. Achtung bei Neuaufnahme und Prolongation nicht gesetzt!"));
  EXPECT_EQ(zeile("GarantieDefault"), QStringLiteral("real|Defaultwert für Garantie bei Prolongationen"));
  EXPECT_EQ(zeile("SPIODefault"), QStringLiteral("real|Defaultwert für SPIO"));
  EXPECT_EQ(zeile("FrachtDefault"), QStringLiteral("real|Defaultwert für Fracht"));
  EXPECT_EQ(zeile("ReklameDefault"), QStringLiteral("real|Defaultwert für Reklame"));
  // each control under the kind it is
  const char* controls[] = {
      "FilmComboBox",  "OrtComboBox",      "TheaterComboBox", "HausComboBox",    "TerminVonComboBox",
      "TerminBisEdit", "LMSatzEdit",       "LMGarantieEdit",  "SpieltageEdit",   "VorstellungenEdit",
      "SPIOEdit",      "FrachtEdit",       "ReklameEdit",     "FassungComboBox", "FoerderkopieComboBox",
      "NotizEdit",     "VersandnotizEdit", "PrintRadioGroup", "LMMwStComboBox"};
  for (const char* name : controls) {
    SCOPED_TRACE(name);
    // Scripts use the names without the X that the form's controls carry: FilmComboBox is the
    // control XFilmComboBox.
    QObject* control = form->findChild<QObject*>(QStringLiteral("X") + QString::fromLatin1(name));
    ASSERT_NE(control, nullptr);
    // The expected kind is taken from the control's actual class, so the list must follow if a
    // control is exchanged for another class.
    const QString art = qobject_cast<TnoxComboBox*>(control)     ? QStringLiteral("ComboBox")
                        : qobject_cast<TnoxEdit*>(control)       ? QStringLiteral("Edit")
                        : qobject_cast<TnoxRadioGroup*>(control) ? QStringLiteral("RadioGroup")
                                                                 : QString();
    EXPECT_EQ(zeile(name), art + u'|');
  }
  // the dialog's own names come before those of every data dialog
  const QList<TnoxDefinition> eintraege(form->ScriptDefinitionList().Items().begin(),
                                        form->ScriptDefinitionList().Items().end());
  // Searches the definition list itself, not the tree shown, and gives the position of the first
  // match or -1.
  const auto index = [&eintraege](const char* name) {
    for (qsizetype i = 0; i < eintraege.size(); ++i)
      if (eintraege[i].name == QLatin1String(name))
        return i;
    // The type is spelled out because both returns of the lambda must have the same type, and i is
    // a qsizetype.
    return qsizetype(-1);
  };
  EXPECT_EQ(index("EinsatzDatenForm"), 0);
  // A missing common name would give -1 and fail here. That ReklameDefault is present was already
  // shown by its row above, so the comparison has a real position to measure against.
  EXPECT_GT(index("Bearbeitungsmodus"), index("ReklameDefault"));
  EXPECT_GT(index("onOk"), index("ReklameDefault"));
}

} // namespace
