// Closing and reopening booking periods: the month ends offered, the forward-only closing that a
// stale dialog cannot turn into a reopening, and the reopening by whole months.

#include "payments/accounting/BuchungszeitraumUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"
#include "support/TestRoles.h"

#include "ui_BuchungszeitraumZuruecksetzenForm.h"
#include "ui_FibuAusfuehrenFormV7.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

namespace {

// Collects the entry texts in display order, so a test can compare the whole list in one
// expectation, including its length and order.
QStringList Texte(const QComboBox& list)
{
  QStringList result;
  for (int i = 0; i < list.count(); ++i)
    result << list.itemText(i);
  return result;
}

} // namespace

TEST(TBuchungszeitraum, TheListOffersTheMonthEndsFromTheFirstOpenMonthUpToTheMonthBeforeTheRunningOne)
{
  struct TFall
  {
    QDate Ab, Heute;
    QStringList Erwartet;
  };
  // The second case has nothing to close: the first open month is the running one, so only
  // "Beibehalten" remains. The third crosses a year: open from 1 November 2024 and seen on 1
  // February 2025, it ends with January 2025, because even on the first day of a month the
  // previous one is complete.
  const TFall faelle[] = {
      {QDate(2025, 3, 1), QDate(2025, 6, 15), {"Beibehalten", "März 2025", "April 2025", "Mai 2025"}},
      {QDate(2025, 6, 1), QDate(2025, 6, 15), {"Beibehalten"}},
      {QDate(2024, 11, 1), QDate(2025, 2, 1), {"Beibehalten", "November 2024", "Dezember 2024", "Januar 2025"}},
  };
  for (const TFall& f : faelle) {
    QComboBox list;
    FillMonatsendeComboBox(list, f.Ab, f.Heute);
    EXPECT_EQ(Texte(list), f.Erwartet);
    EXPECT_EQ(list.currentIndex(), 0);
  }
  QComboBox list;
  FillMonatsendeComboBox(list, QDate(2025, 3, 1), QDate(2025, 6, 15));
  // Index 0 is "Beibehalten", so index 2 is April. The entry carries the last day of its month as
  // data, not the first open day that ends up in the database.
  EXPECT_EQ(list.itemData(2).toDate(), QDate(2025, 4, 30));
}

TEST(TBuchungszeitraum, ReopeningCountsWholeMonthsBackFromTheMonthOfTheDate)
{
  // The day within the month is dropped before counting: 1 May and 15 May both give 1 March when
  // going back two months. Six months back from February 2025 crosses into 2024.
  EXPECT_EQ(BuchungszeitraumZurueck(QDate(2025, 5, 1), 2), QDate(2025, 3, 1));
  EXPECT_EQ(BuchungszeitraumZurueck(QDate(2025, 5, 15), 2), QDate(2025, 3, 1));
  EXPECT_EQ(BuchungszeitraumZurueck(QDate(2025, 2, 1), 6), QDate(2024, 8, 1));
}

namespace {

// Bookings closed up to three months back, payments up to the last month.
class TBuchungszeitraumTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // The start of the month comes from the database's current_date, and the other dates in these
    // tests are offsets from it, so the expectations hold in whatever month the tests run.
    Monatsanfang = ExecSQLDateTime(QStringLiteral("SELECT date_trunc('month', current_date)")).date();
    // Both columns hold the first open day, not the last closed one. In June this means bookings
    // are open from 1 March and payments from 1 June.
    Setzen(Monatsanfang.addMonths(-3), Monatsanfang);
  }

  static void Setzen(const QDate& buchungen, const QDate& zahlungen)
  {
    ExecSQLCommand(QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?, MinBuchungsdatumZahlung = ?"),
                   {buchungen, zahlungen});
  }
  static QDate Buchungen() { return ExecSQLDateTime(QStringLiteral("SELECT MinBuchungsdatum FROM DB")).date(); }
  static QDate Zahlungen() { return ExecSQLDateTime(QStringLiteral("SELECT MinBuchungsdatumZahlung FROM DB")).date(); }

  // Names the last closed month as the dialog labels write it, by stepping one day back from the
  // first open day. 1 January 2025 becomes 31 December 2024, so index 11 gives "Dezember 2024".
  // The names are spelled out here, so the result does not depend on the locale.
  static QString Periode(const QDate& ersterOffenerTag)
  {
    static const char* const monate[] = {"Januar", "Februar", "März",      "April",   "Mai",      "Juni",
                                         "Juli",   "August",  "September", "Oktober", "November", "Dezember"};
    const QDate ende = ersterOffenerTag.addDays(-1);
    return QString::fromUtf8(monate[ende.month() - 1]) + QStringLiteral(" %1").arg(ende.year());
  }

  QDate Monatsanfang;
  // Records what the dialogs report, so the tests can count messages and errors and look into
  // their text.
  TFormServicesRecorder Dienste;
};

} // namespace

TEST_F(TBuchungszeitraumTest, ClosingMovesTheChosenDateToTheFirstOfTheNextMonth)
{
  TFibuAusfuehrenFormV7 dialog;
  auto& ui = dialog.Controls();
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buchungen und Zahlungen"));
  EXPECT_EQ(ui.BuchungenComboBox->count(), 4); // "Beibehalten" and the last three months
  EXPECT_EQ(ui.ZahlungenComboBox->count(), 1) << "the running month cannot be closed";
  EXPECT_TRUE(ui.BuchungenAbgeschlossenBisLabel->text().endsWith(QStringLiteral("abgeschlossen bis ")
                                                                 + Periode(Monatsanfang.addMonths(-3))));
  EXPECT_TRUE(ui.ZahlungenAbgeschlossenBisLabel->text().startsWith(QStringLiteral("Zahlungen erfasst bis ")));
  // With both lists on "Beibehalten" there is nothing to apply; choosing a month further down
  // enables the button.
  EXPECT_FALSE(ui.OKButton->isEnabled());
  // The attribute lets show() run without a window appearing; processing the events afterwards
  // lets layout and painting happen before the screenshot.
  dialog.setAttribute(Qt::WA_DontShowOnScreen);
  dialog.show();
  QApplication::processEvents();
  KeepScreenshot(dialog, QStringLiteral("FibuAusfuehrenFormV7.png"));

  // Index 2 is the month two before the running one. In June the list offers March, April and May,
  // so April is closed and the stored date becomes 1 May, one month before Monatsanfang.
  ui.BuchungenComboBox->setCurrentIndex(2);
  EXPECT_TRUE(ui.OKButton->isEnabled());
  ui.OKButton->click();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  EXPECT_TRUE(dialog.Geaendert());
  EXPECT_EQ(Buchungen(), Monatsanfang.addMonths(-1));
  EXPECT_EQ(Zahlungen(), Monatsanfang) << "\"Beibehalten\" keeps the date";
  EXPECT_TRUE(Dienste.Messages.isEmpty());

  TFibuAusfuehrenFormV7 wieder;
  EXPECT_TRUE(wieder.Controls().BuchungenAbgeschlossenBisLabel->text().endsWith(QStringLiteral("abgeschlossen bis ")
                                                                                + Periode(Monatsanfang.addMonths(-1))));
  // Only "Beibehalten" and the last month are left, since the closed months are no longer offered.
  EXPECT_EQ(wieder.Controls().BuchungenComboBox->count(), 2);
}

TEST_F(TBuchungszeitraumTest, AStaleClosingDialogChangesNothing)
{
  TFibuAusfuehrenFormV7 dialog; // shown while bookings were open from three months back
  // meanwhile a colleague closed up to the last month
  const auto kollege = NewSession();
  // The change goes through a second session, while the open dialog keeps the list it was built
  // with.
  ExecSQLCommand(*kollege, QStringLiteral("UPDATE DB SET MinBuchungsdatum = ?"), {Monatsanfang});

  // Index 1 is the month three back. Storing it would set the date to two months before
  // Monatsanfang, earlier than the colleague's value.
  dialog.Controls().BuchungenComboBox->setCurrentIndex(1);
  dialog.AnwendenActionExecute();
  EXPECT_EQ(Buchungen(), Monatsanfang) << "the older choice must not reopen months";
  EXPECT_FALSE(dialog.Geaendert());
  // An assertion that stops the test, because the next line reads element 0.
  ASSERT_EQ(Dienste.Messages.size(), 1);
  EXPECT_TRUE(Dienste.Messages[0].contains(QStringLiteral("anderen Arbeitsplatz")));
}

TEST_F(TBuchungszeitraumTest, ReopeningMovesTheTickedDatesBackByWholeMonths)
{
  Setzen(Monatsanfang.addMonths(-1), Monatsanfang);
  {
    TBuchungszeitraumZuruecksetzenForm dialog;
    auto& ui = dialog.Controls();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Buchungszeitraum zurücksetzen"));
    EXPECT_EQ(ui.AnzahlSpinEdit->value(), 1);
    EXPECT_EQ(ui.AnzahlSpinEdit->maximum(), 6);
    EXPECT_FALSE(ui.BuchungenCheckBox->isChecked());
    EXPECT_FALSE(ui.ZahlungenCheckBox->isChecked());
    EXPECT_TRUE(ui.ZahlungenAbgeschlossenBisLabel->text().endsWith(
        QStringLiteral("abgeschlossen bis Buchungsdatum ")
        + Monatsanfang.addDays(-1).toString(QStringLiteral("dd.MM.yyyy"))));
    dialog.setAttribute(Qt::WA_DontShowOnScreen);
    dialog.show();
    QApplication::processEvents();
    KeepScreenshot(dialog, QStringLiteral("BuchungszeitraumZuruecksetzenForm.png"));
    // OK with nothing ticked still accepts the dialog, but Geaendert() stays false and the dates
    // are untouched.
    dialog.OKButtonClick(); // nothing ticked
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.Geaendert());
    EXPECT_EQ(Buchungen(), Monatsanfang.addMonths(-1));
  }
  TBuchungszeitraumZuruecksetzenForm dialog;
  // The count applies only to ticked dates: payments go from Monatsanfang to two months earlier,
  // while bookings keep their value.
  dialog.Controls().AnzahlSpinEdit->setValue(2);
  dialog.Controls().ZahlungenCheckBox->setChecked(true);
  dialog.OKButtonClick();
  EXPECT_TRUE(dialog.Geaendert());
  EXPECT_EQ(Zahlungen(), Monatsanfang.addMonths(-2));
  EXPECT_EQ(Buchungen(), Monatsanfang.addMonths(-1));
}

TEST_F(TBuchungszeitraumTest, AnOrdinaryUserCannotReopenAndLosesNothing)
{
  // Locals are destroyed in reverse order, so the roles outlive the connection that logs in with
  // one of them.
  TTestRoles roles;
  TnoxConnectionParams params = fDatabase->Params();
  params.User = roles.Create(QStringLiteral("bz"), QStringLiteral("zrrole"));
  TnoxGlobals benutzer;
  benutzer.Connect(params);
  // The dialogs take no session argument, so this switch is what makes them work as the ordinary
  // user. It lasts until the end of the test and covers the date reads below too.
  TUseSession use(benutzer);

  TBuchungszeitraumZuruecksetzenForm dialog;
  dialog.Controls().BuchungenCheckBox->setChecked(true);
  dialog.Controls().ZahlungenCheckBox->setChecked(true);
  dialog.OKButtonClick();
  ASSERT_EQ(Dienste.Errors.size(), 1);
  EXPECT_TRUE(Dienste.Errors[0].contains(QStringLiteral("Nur Administratoren")));
  EXPECT_NE(dialog.result(), QDialog::Accepted) << "the dialog stays open";
  EXPECT_EQ(Buchungen(), Monatsanfang.addMonths(-3));
  EXPECT_EQ(Zahlungen(), Monatsanfang) << "the first change was rolled back with the refused one";

  // closing further is every user's
  TFibuAusfuehrenFormV7 schliessen;
  // Index 1 closes the month three back, so the first open day moves forward from three to two
  // months before Monatsanfang.
  schliessen.Controls().BuchungenComboBox->setCurrentIndex(1);
  schliessen.AnwendenActionExecute();
  EXPECT_TRUE(schliessen.Geaendert());
  EXPECT_EQ(Buchungen(), Monatsanfang.addMonths(-2));
}
