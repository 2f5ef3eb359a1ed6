// The day entry: the admission-price warnings, the days coloured and focused for a Thursday week,
// the panels in the order of the play week, and a save that writes only the figures.

#include "BoxofficeTestSupport.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "settlement/BoxofficeDatenFormUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"

#include <QtTest/QTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

// Tests the price warning and the focus rule as plain functions, then the day-entry dialog against
// a test database. The dialog tests create an engagement, hand its key to the form and set up a
// TModalDriver before calling ShowMe, which returns only when the dialog has closed. Day indices
// count from Thursday 0 to Wednesday 6 throughout, whatever order the panels stand in. What the
// dialog did is read from its widgets, from the recorded messages, or by SQL from table Boxoffice.
TEST(BoxofficePreisTest, WarnsBelow2Comma5Below5AndAbove25)
{
  // The figures are texts as a user would type them, so the cases also cover the reading of German
  // numbers. An empty Warnung means that no warning is due.
  struct TFall
  {
    const char* Besucher;
    const char* Kasse;
    const char* Warnung;
  };
  // The price is takings divided by admissions: 740 / 300 is about 2.47. The two lower limits
  // include their own value (250 / 100 and 500 / 100 still warn), the upper one does not (250 / 10
  // passes). A price of 2.47 is also under 5, yet only the text for the lowest limit may come
  // back. Without admissions there is nothing to divide by, and zero takings give no warning
  // either.
  const TFall faelle[] = {
      {"300", "740", "Achtung! Eintrittspreis unter 2.5 EUR"}, // 2,47
      {"100", "250", "Achtung! Eintrittspreis unter 2.5 EUR"}, // exactly 2,50
      {"100", "450", "Achtung! Eintrittspreis unter 5 EUR"},   // 4,50
      {"100", "500", "Achtung! Eintrittspreis unter 5 EUR"},   // exactly 5
      {"100", "500,01", ""},                                   // just above 5
      {"10", "260", "Achtung! Eintrittspreis über 25 EUR"},    // 26
      {"10", "250", ""},                                       // exactly 25
      {"1.000", "12.345,60", ""},                              // German groups and decimals
      {"", "260", ""},                                         // no admissions
      {"0", "260", ""},                                        // zero admissions
      {"10", "0", ""},                                         // no takings
  };
  for (const TFall& fall : faelle)
    EXPECT_EQ(BoxofficePreisWarnung(QString::fromUtf8(fall.Besucher), QString::fromUtf8(fall.Kasse)),
              QString::fromUtf8(fall.Warnung))
        << fall.Besucher << " / " << fall.Kasse;
}

// The focus belongs on the day after the last filled one while that day is still played, otherwise
// on the first played day. Being empty is not a condition for the fallback: with Friday to Sunday
// all filled the answer is Friday again.
TEST(BoxofficeFokusTest, FirstEmptyDayAfterTheLastFilledWithinThePlayedDays)
{
  const QDate freitag(2031, 3, 7);
  const QDate sonntag(2031, 3, 9);
  struct TFall
  {
    // Indexed by weekday from Thursday, not by the days of the engagement.
    std::array<bool, 7> Gefuellt;
    int Fokus;
  };
  // Thursday 0 ... Wednesday 6; played Friday (1) to Sunday (3)
  const TFall faelle[] = {
      {{false, false, false, false, false, false, false}, 1}, // nothing yet: Friday
      {{false, true, false, false, false, false, false}, 2},  // Friday filled: Saturday
      {{false, true, true, false, false, false, false}, 3},   // up to Saturday: Sunday
      {{false, true, true, true, false, false, false}, 1},    // Sunday filled: back to Friday
      {{false, false, false, true, false, false, false}, 1},  // only Sunday: Friday
  };
  for (const TFall& fall : faelle)
    EXPECT_EQ(BoxofficeFokusTag(freitag, sonntag, fall.Gefuellt), fall.Fokus);
  // a whole week from Thursday wraps from Wednesday to Thursday
  std::array<bool, 7> alle{};
  // With all seven days filled there is no empty day left, and the function must still return a
  // usable index: the first played day.
  alle.fill(true);
  EXPECT_EQ(BoxofficeFokusTag(QDate(2031, 3, 6), QDate(2031, 3, 12), alle), 0);
}

// Runs the real dialog and reads its look back from the widgets through Farbe and Position.
class TBoxofficeDatenFormTest : public TBoxofficeTest
{
protected:
  // Shows the dialog for the engagement with the offset, lets `pruefen` look at it, then cancels.
  void Zeigen(int einsatzID, int offset, const std::function<void(TBoxofficeDatenForm&)>& pruefen)
  {
    TBoxofficeDatenForm form;
    // Both fields have to be set before ShowMe, since the checks run while that call is still in
    // progress.
    form.fEinsatzID = einsatzID;
    form.fSpielwocheOffset = offset;
    // The mode follows the database: a test can insert a Boxoffice row between two calls, and the
    // second call then opens the dialog for editing instead of for a new record.
    const bool vorhanden =
        ExecSQL(QStringLiteral("SELECT count(*) FROM Boxoffice WHERE EinsatzID = ?"), {einsatzID}) > 0;
    // Proves that the driver really met the dialog; otherwise the expectations inside `pruefen`
    // could be skipped unnoticed.
    bool gesehen = false;
    TModalDriver driver([&](TBoxofficeDatenForm* dialog) {
      // A failing ASSERT inside `pruefen` leaves only that lambda, so the cancel below still runs
      // and ShowMe can return.
      pruefen(*dialog);
      gesehen = true;
      dialog->CancelButtonClick();
    });
    int id = einsatzID;
    form.ShowMe(id, vorhanden ? bmBearbeitung : bmNeuaufnahme, QString(), -1);
    EXPECT_TRUE(gesehen);
  }

  // Base is the palette role for the background of text fields.
  static QColor Farbe(const TnoxEdit* edit) { return edit->palette().color(QPalette::Base); }
  // Turns the panel's x into its place in the row: the first panel begins at 100 and the next ones
  // follow every 90 pixels, so x = 280 is place 2.
  static int Position(const TBoxofficeDatenForm& form, int tag) { return (form.TagPanel(tag)->x() - 100) / 90; }
};

TEST_F(TBoxofficeDatenFormTest, FridayToSundayIsWhiteTheRestGreyAndTheFocusFollowsTheFilledDays)
{
  const int einsatz = Einsatz(9101, 1, Berlin, QDate(2031, 3, 7), QDate(2031, 3, 9));
  Zeigen(einsatz, 0, [](TBoxofficeDatenForm& form) {
    for (int tag = 0; tag < 7; ++tag) {
      // The engagement runs from Friday to Sunday, which are the indices 1 to 3.
      const QColor soll = tag >= 1 && tag <= 3 ? QColor(Qt::white) : QColor(224, 224, 224);
      EXPECT_EQ(Farbe(form.BesEdit(tag)), soll) << tag;
      EXPECT_EQ(Farbe(form.KasseEdit(tag)), soll) << tag;
      EXPECT_EQ(Position(form, tag), tag) << tag;
    }
    // On a top-level widget focusWidget() also names the child that would get the focus on
    // activation, so the window need not be active here.
    EXPECT_EQ(form.focusWidget(), form.BesEdit(1)); // Friday
    KeepScreenshot(form, QStringLiteral("boxoffice-tageseingabe.png"));
  });
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesFr, KasseFr) VALUES (?, 40, 360)"), {einsatz});
  Zeigen(einsatz, 0, [](TBoxofficeDatenForm& form) { EXPECT_EQ(form.focusWidget(), form.BesEdit(2)); });
  // Saturday is still empty, but only the last filled day counts, so the focus returns to Friday
  // instead of going to the gap. Admissions without takings are enough to make Sunday a filled
  // day.
  ExecSQLCommand(QStringLiteral("UPDATE Boxoffice SET BesSo = 12 WHERE EinsatzID = ?"), {einsatz});
  Zeigen(einsatz, 0, [](TBoxofficeDatenForm& form) { EXPECT_EQ(form.focusWidget(), form.BesEdit(1)); });
}

TEST_F(TBoxofficeDatenFormTest, AnOffsetOrdersThePanelsByThePlayWeekAndColoursNothing)
{
  const int einsatz = Einsatz(9102, 1, Wien, QDate(2031, 3, 7), QDate(2031, 3, 9));
  struct TFall
  {
    // Days by which the play week starts after Thursday: 1 is a Friday week, -1 a Wednesday week.
    int Offset;
    int ErsterTag; // the day of the first panel, which also takes the focus
  };
  for (const TFall fall : {TFall{1, 1}, TFall{-1, 6}}) {
    Zeigen(einsatz, fall.Offset, [&fall](TBoxofficeDatenForm& form) {
      EXPECT_EQ(Position(form, fall.ErsterTag), 0);
      for (int tag = 0; tag < 7; ++tag) {
        // The second + 7 and % 7 are needed because a remainder in C++ can be negative. With
        // offset 1, Thursday gives (0 - 1) % 7 = -1 and so place 6, the last; with offset -1,
        // Wednesday gives 7 % 7 = 0, the first.
        EXPECT_EQ(Position(form, tag), ((tag - fall.Offset) % 7 + 7) % 7) << tag;
        EXPECT_NE(Farbe(form.BesEdit(tag)), QColor(224, 224, 224)) << tag;
      }
      EXPECT_EQ(form.focusWidget(), form.BesEdit(fall.ErsterTag));
      // the tab order follows the panels: from the last day's takings to nothing further right
      EXPECT_EQ(form.BesEdit(fall.ErsterTag)->nextInFocusChain(), form.KasseEdit(fall.ErsterTag));
      if (fall.Offset == 1)
        KeepScreenshot(form, QStringLiteral("boxoffice-tageseingabe-freitag.png"));
    });
  }
}

TEST_F(TBoxofficeDatenFormTest, LeavingAChangedTakingsEditWarnsAboutThePriceAndKeepsTheValue)
{
  // Must exist before the dialog raises its message, which the test reads from here.
  TFormServicesRecorder recorder;
  const int einsatz = Einsatz(9103, 1, Berlin, QDate(2031, 3, 6), QDate(2031, 3, 12));
  Zeigen(einsatz, 0, [&recorder](TBoxofficeDatenForm& form) {
    // Key presses and focus changes reach the edits reliably only in an active window, and the
    // price check hangs on leaving an edit.
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    form.BesEdit(0)->setFocus();
    QTest::keyClicks(form.BesEdit(0), QStringLiteral("300"));
    form.KasseEdit(0)->setFocus();
    QTest::keyClicks(form.KasseEdit(0), QStringLiteral("740"));
    // Going on to Friday leaves Thursday's takings: 740 / 300 is about 2.47, below the lowest
    // limit.
    form.BesEdit(1)->setFocus();
    EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Achtung! Eintrittspreis unter 2.5 EUR")});
    // the value stays, shown as the amount field reads it
    EXPECT_EQ(form.KasseEdit(0)->text(), QStringLiteral("740,00"));
    // an empty admissions edit beside takings: no warning
    form.KasseEdit(1)->setFocus();
    QTest::keyClicks(form.KasseEdit(1), QStringLiteral("260"));
    form.BesEdit(2)->setFocus();
    // The recorder counts from the start of the test, so the one message is still Thursday's.
    EXPECT_EQ(recorder.Messages.size(), 1);
  });
}

TEST_F(TBoxofficeDatenFormTest, SavingWritesTheFiguresAndLeavesFlagsAndStampsOfTheImport)
{
  const int einsatz = Einsatz(9104, 1, Berlin, QDate(2031, 3, 6), QDate(2031, 3, 12));
  const int neu = Einsatz(9105, 1, Berlin, QDate(2031, 3, 6), QDate(2031, 3, 12));
  // Monday holds real zeros and a flag, Thursday a time stamp. A save of Friday's figures must
  // neither turn the zeros into NULL nor clear flag and stamp.
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, KasseDo, BesMo, KasseMo, FehlerMo, "
                                "ZeitstempelDo) VALUES (?, 50, 450, 0, 0, 'Y', '2031-03-07 06:00')"),
                 {einsatz});
  // Opens the dialog, fills in Friday only and presses OK. The result of ShowMe tells whether the
  // save went through.
  const auto speichern = [](int id, int modus, const QString& besFr, const QString& kasseFr) {
    TBoxofficeDatenForm form;
    form.fEinsatzID = id;
    TModalDriver driver([&](TBoxofficeDatenForm* dialog) {
      dialog->BesEdit(1)->setText(besFr);
      dialog->KasseEdit(1)->setText(kasseFr);
      dialog->OKButtonClick();
    });
    int key = id;
    return form.ShowMe(key, static_cast<noxBearbeitungsModus>(modus), QString(), -1);
  };
  ASSERT_TRUE(speichern(einsatz, bmBearbeitung, QStringLiteral("61"), QStringLiteral("549,50")));
  // concat_ws leaves NULL columns out, so a lost value would shorten the text. The takings typed
  // as 549,50 come back as 549.50.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws('|', BesDo, KasseDo, BesFr, KasseFr, BesMo, FehlerMo, "
                                         "ZeitstempelDo) FROM Boxoffice WHERE EinsatzID = ?"),
                          {einsatz}),
            QStringLiteral("50|450.00|61|549.50|0|Y|2031-03-07 06:00:00"));
  // no row yet: the new row belongs to the engagement
  ASSERT_TRUE(speichern(neu, bmNeuaufnahme, QStringLiteral("7"), QStringLiteral("63")));
  // BesDo is NULL and drops out, so the text begins with Friday's 7. The bar at the end shows that
  // FehlerFr holds an empty string and not NULL.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT concat_ws('|', BesDo, BesFr, KasseFr, FehlerFr) FROM Boxoffice "
                                         "WHERE EinsatzID = ?"),
                          {neu}),
            QStringLiteral("7|63.00|"));
}

TEST_F(TBoxofficeDatenFormTest, FiguresChangedMeanwhileOnAnotherWorkstationAreNotOverwritten)
{
  TFormServicesRecorder recorder;
  const int einsatz = Einsatz(9106, 1, Berlin, QDate(2031, 3, 6), QDate(2031, 3, 12));
  ExecSQLCommand(QStringLiteral("INSERT INTO Boxoffice (EinsatzID, BesDo, KasseDo) VALUES (?, 50, 450)"), {einsatz});
  // A second session, so that the change does not come from the one the dialog works with.
  std::unique_ptr<TnoxGlobals> andere = NewSession();
  TBoxofficeDatenForm form;
  form.fEinsatzID = einsatz;
  // The order makes the conflict: the dialog has loaded 50, the other session then writes 55, and
  // only after that is 60 typed and saved.
  TModalDriver driver([&](TBoxofficeDatenForm* dialog) {
    // the import of another workstation corrects Thursday while the dialog is open
    ExecSQLCommand(*andere, QStringLiteral("UPDATE Boxoffice SET BesDo = 55 WHERE EinsatzID = ?"), {einsatz});
    dialog->BesEdit(0)->setText(QStringLiteral("60"));
    dialog->OKButtonClick();
    // refused, with the figure typed still on the screen until cancelled
    EXPECT_TRUE(dialog->isVisible());
    // The refused save leaves the dialog open, so ShowMe returns only after this cancel.
    dialog->CancelButtonClick();
  });
  int id = einsatz;
  EXPECT_FALSE(form.ShowMe(id, bmBearbeitung, QString(), -1));
  EXPECT_FALSE(recorder.Messages.isEmpty());
  // The other session's 55 stands, neither the 60 typed nor the 50 loaded.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT BesDo FROM Boxoffice WHERE EinsatzID = ?"), {einsatz}), 55);
}
