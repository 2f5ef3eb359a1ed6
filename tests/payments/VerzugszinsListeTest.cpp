// New interest on arrears after an allocation run and the list "Verzugszinsen erzeugen": what is
// offered at the company's rate and minimum, and what the user's ticks leave charged.

#include "payments/receipts/VerzugszinsListeUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <deque>
#include <string>

namespace {

// Checks interest on arrears from the calculation to the dialog's result, against a test database.
// Firma writes the rate and minimum into the company's row, Posten builds open items in memory,
// and Liste hands out pointers to them. NeueVerzugszinsen or VerzugszinsenAnbieten then writes the
// interest into VZneu of those same items, so the tests read the outcome straight from fOPs. Rate
// and minimum must be stored before the calculation runs.
const QDate kFaellig(2031, 3, 1);

class TVerzugszinsListeTest : public TDatabaseTest
{
protected:
  // Every test starts at 8 % with a minimum of 0; a test that needs another minimum calls Firma
  // again. The base class goes first because the update needs its database.
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Firma("0.08", "0");
  }

  // Both values travel as text and are cast to numeric in SQL, so 2.19 arrives as an exact decimal
  // and not as a binary fraction, which matters where the interest equals the minimum.
  static void Firma(const char* satz, const char* ab)
  {
    ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = ?::numeric, VerzugszinsAb = ?::numeric "
                                  "WHERE VerleihID = 1"),
                   {QString::fromLatin1(satz), QString::fromLatin1(ab)});
  }

  // Adds an item and returns a reference, so a test can change the payment later and calculate
  // again. An invalid due date becomes a null QDateTime, which stands for an item without one.
  t_OP& Posten(const QString& tb, qint64 cents, const QDate& faellig = kFaellig)
  {
    t_OP& op = fOPs.emplace_back();
    op.TBAnzeige = tb;
    op.dieseZahlung = TnoxBetrag::FromCents(cents);
    op.Zahlungstermin = faellig.isValid() ? QDateTime(faellig, QTime(0, 0)) : QDateTime();
    return op;
  }

  // The pointers follow the order of creation and point into fOPs; they must not be used after
  // fOPs is cleared.
  std::vector<t_OP*> Liste()
  {
    std::vector<t_OP*> result;
    for (t_OP& op : fOPs)
      result.push_back(&op);
    return result;
  }

  TFormServicesRecorder fServices;
  // A deque, because appending at its end leaves references to existing elements valid. With a
  // vector, a second Posten call could invalidate the reference returned by the first.
  std::deque<t_OP> fOPs;
};

} // namespace

// 1000,00 paid ten days late at 8 % is 2,1918 in interest, 2,19 rounded. The interest is always the
// one of the present amount: an earlier run's figure never survives, at or below the minimum it is 0.
TEST_F(TVerzugszinsListeTest, InterestIsOfferedStrictlyAboveTheMinimum)
{
  const struct
  {
    std::string Fall;
    const char* Ab;
    qint64 Cents;
    QDate Faellig;
    int TageSpaeter;
    qint64 Erwartet; // -1: none offered, VZneu 0
  } faelle[] = {
      {"rounded equals minimum", "2.19", 100000, kFaellig, 10, -1},
      {"rounded above minimum", "2.18", 100000, kFaellig, 10, 219},
      {"paid on the due date", "0", 100000, kFaellig, 0, -1},
      {"paid before the due date", "0", 100000, kFaellig, -5, -1},
      {"no due date", "0", 100000, QDate(), 10, -1},
      {"a few cents", "0", 1000, kFaellig, 10, 2}, // 0,0219
      {"nothing paid", "0", 0, kFaellig, 30, -1},
  };
  for (const auto& f : faelle) {
    Firma("0.08", f.Ab);
    // Destroys the previous case's item, so op and the pointer list are obtained anew in each
    // round.
    fOPs.clear();
    t_OP& op = Posten(QStringLiteral("1234-12-26"), f.Cents, f.Faellig);
    // Starting from 77 cents makes the expected 0 meaningful: it can only come from the
    // calculation overwriting the old value.
    op.VZneu = TnoxBetrag::FromCents(77); // an earlier run's value for another amount
    const std::vector<t_OP*> mitZins = NeueVerzugszinsen(Session(), Liste(), kFaellig.addDays(f.TageSpaeter));
    if (f.Erwartet < 0) {
      EXPECT_TRUE(mitZins.empty()) << f.Fall;
      EXPECT_EQ(op.VZneu, TnoxBetrag()) << f.Fall;
    } else {
      ASSERT_EQ(mitZins.size(), 1u) << f.Fall;
      EXPECT_EQ(op.VZneu, TnoxBetrag::FromCents(f.Erwartet)) << f.Fall;
    }
  }
}

// Items paid in full get interest above the minimum; allocated again with less, their interest
// falls below or to the minimum, and the earlier figures are gone although no list is shown.
TEST_F(TVerzugszinsListeTest, ASmallerReallocationDropsTheEarlierInterest)
{
  Firma("0.08", "0.50");
  t_OP& op = Posten(QStringLiteral("1234-12-26"), 100000);
  t_OP& anderer = Posten(QStringLiteral("1235-12-26"), 200000);
  // Both items must carry interest first, otherwise the zeros at the end would prove nothing.
  ASSERT_EQ(NeueVerzugszinsen(Session(), Liste(), kFaellig.addDays(10)).size(), 2u);
  EXPECT_EQ(op.VZneu, TnoxBetrag::FromCents(219));
  EXPECT_EQ(anderer.VZneu, TnoxBetrag::FromCents(438));

  op.dieseZahlung = TnoxBetrag::FromCents(10000);      // 0,2192: below the minimum
  anderer.dieseZahlung = TnoxBetrag::FromCents(22800); // 0,4997 → 0,50: at the minimum
  {
    // A driver without a handler, used to see that no dialog came up.
    TModalDriver none;
    EXPECT_FALSE(VerzugszinsenAnbieten(Session(), Liste(), kFaellig.addDays(10)));
    EXPECT_FALSE(none.Shown());
  }
  EXPECT_EQ(op.VZneu, TnoxBetrag());
  EXPECT_EQ(anderer.VZneu, TnoxBetrag());
}

TEST_F(TVerzugszinsListeTest, TheListShowsTheItemsAndChargesOnlyTheTickedOnes)
{
  // Payment is ten days after kFaellig. The second item is thus five days late, 500,00 × 0,08 × 5
  // / 365 = 0,5479, rounded 0,55; the third is due ten days after the payment and drops out.
  Posten(QStringLiteral("1234-12-26"), 100000);
  Posten(QStringLiteral("1235-12-26"), 50000, kFaellig.addDays(5));
  Posten(QStringLiteral("1236-12-26"), 20000, kFaellig.addDays(20)); // paid in time
  Posten(QStringLiteral("1237-12-26"), 250000);
  const std::vector<t_OP*> mitZins = NeueVerzugszinsen(Session(), Liste(), kFaellig.addDays(10));
  ASSERT_EQ(mitZins.size(), 3u);
  EXPECT_EQ(mitZins[1]->TBAnzeige, QStringLiteral("1235-12-26"));

  TVerzugszinsListeForm liste;
  liste.SetOPList(mitZins);
  liste.SetBelegdatum(kFaellig.addDays(10));
  // Lets show() run the normal show and layout handling without a window appearing on the screen.
  liste.setAttribute(Qt::WA_DontShowOnScreen);
  liste.show();
  QApplication::processEvents();
  EXPECT_EQ(liste.windowTitle(), QStringLiteral("Verzugszinsen erzeugen"));
  QTableWidget* grid = liste.Grid();
  const QStringList kopf{"TB-Nr", "OP Tage", "Zahlung", "VZ Betrag", "VZ erzeugen"};
  for (int spalte = 0; spalte < 5; ++spalte)
    EXPECT_EQ(grid->horizontalHeaderItem(spalte)->text(), kopf[spalte]);
  ASSERT_EQ(grid->rowCount(), 3);
  const QStringList zeile1{"1235-12-26", "5", "500,00", "0,55"};
  for (int spalte = 0; spalte < 4; ++spalte)
    EXPECT_EQ(grid->item(1, spalte)->text(), zeile1[spalte]);
  // Row 2 is the fourth item, since the third was not offered: 2500,00 over ten days gives 5,479,
  // rounded 5,48.
  EXPECT_EQ(grid->item(2, 3)->text(), QStringLiteral("5,48"));
  EXPECT_TRUE(liste.AlleCheckBox()->isChecked());
  for (int row = 0; row < 3; ++row)
    EXPECT_TRUE(liste.Angekreuzt(row)) << row;
  // Column 4 is "VZ erzeugen", so the cursor starts in the column of the ticks.
  EXPECT_EQ(grid->currentColumn(), 4);
  KeepScreenshot(liste, QStringLiteral("VerzugszinsListeForm.png"));

  liste.AlleCheckBox()->setChecked(false);
  EXPECT_FALSE(liste.Angekreuzt(0) || liste.Angekreuzt(1) || liste.Angekreuzt(2));
  // Ticks all rows again before row 1 is unticked; in the other order the box for all would set
  // row 1 again.
  liste.AlleCheckBox()->setChecked(true);
  liste.SetAngekreuzt(1, false);
  liste.OKButton()->click();
  EXPECT_EQ(liste.result(), QDialog::Accepted);
  EXPECT_EQ(fOPs[0].VZneu, TnoxBetrag::FromCents(219));
  EXPECT_EQ(fOPs[1].VZneu, TnoxBetrag());
  // Zero because this item was paid in time, whereas fOPs[1] above was offered and then unticked.
  EXPECT_EQ(fOPs[2].VZneu, TnoxBetrag());
  EXPECT_EQ(fOPs[3].VZneu, TnoxBetrag::FromCents(548));
}

TEST_F(TVerzugszinsListeTest, NoInterestChargesNoneAndAnInTimeRunShowsNoList)
{
  Posten(QStringLiteral("1234-12-26"), 100000);
  Posten(QStringLiteral("1235-12-26"), 50000);
  {
    // Declining sets the interest of both items to 0 and returns false, although the dialog was
    // shown.
    TModalDriver driver([](TVerzugszinsListeForm* dialog) { dialog->KeinenVZButton()->click(); });
    EXPECT_FALSE(VerzugszinsenAnbieten(Session(), Liste(), kFaellig.addDays(10)));
    EXPECT_TRUE(driver.Shown());
  }
  EXPECT_EQ(fOPs[0].VZneu, TnoxBetrag());
  EXPECT_EQ(fOPs[1].VZneu, TnoxBetrag());
  {
    // The second offer calculates afresh from the payments, so the refusal before does not carry
    // over: 500,00 over ten days gives 1,0959, charged as 1,10. One ticked row is enough for true.
    TModalDriver driver([](TVerzugszinsListeForm* dialog) {
      dialog->SetAngekreuzt(0, false);
      dialog->OKButton()->click();
    });
    EXPECT_TRUE(VerzugszinsenAnbieten(Session(), Liste(), kFaellig.addDays(10)));
  }
  EXPECT_EQ(fOPs[0].VZneu, TnoxBetrag());
  EXPECT_EQ(fOPs[1].VZneu, TnoxBetrag::FromCents(110));
  {
    TModalDriver none;
    // Paid on the due date itself, nothing is late, so the result is false without a dialog.
    EXPECT_FALSE(VerzugszinsenAnbieten(Session(), Liste(), kFaellig));
    EXPECT_FALSE(none.Shown());
  }
}
