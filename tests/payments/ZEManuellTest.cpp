// The manual allocation of a saved receipt: the booking-number and operator search, the page it
// opens on, play-period order of "Alte zuerst", check marks that follow the highlight, and OK,
// which posts the allocation with the receipt or nothing at all.

#include "payments/receipts/ZEManuellUnit.h"

#include "ZahlungseingangOPListeFixture.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/receipts/ZahlungZuweisenUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TestAmounts.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

#include <string>

namespace {

// Drives the manual allocation dialog off screen against the fixture's database and compares its
// lists, amounts and stored rows with what is expected. The tests first create open items and a
// receipt, then open the dialog on the receipt and fill its open-item list by a search. The
// allocation tests go on to check rows and trigger an action, reading the result from the form's
// in-memory list before OK or Cancel and from the tables by SQL afterwards. The order matters,
// because a search finds only items that exist already and only listed rows can be checked.
class TZEManuellTest : public TZahlungseingangFixture
{
protected:
  // Sets WA_DontShowOnScreen before show(), so that the form counts as visible without a window
  // appearing; the isVisible() check after OK depends on that. The caller owns the form.
  static std::unique_ptr<TZEManuellForm> Oeffnen(int id)
  {
    auto form = std::make_unique<TZEManuellForm>();
    form->PrepareShow(id, bmBearbeitung, QString(), -1);
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    QApplication::processEvents();
    return form;
  }

  // Leaves the operator box as it is, so an operator chosen earlier on the same form is not
  // cleared by this search.
  static void TBSuchen(TZEManuellForm& form, const QString& text)
  {
    form.TBNrEdit()->setText(text);
    form.Suchen();
  }

  // Returns the engagement ids from top to bottom as displayed, so a comparison with a fixed list
  // of several ids also tests the sort order.
  static QList<int> Zeilen(const QTreeWidget* view)
  {
    QList<int> ids;
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      ids.append(view->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt());
    return ids;
  }

  // Gives nullptr when the engagement is not listed; callers that dereference the result directly
  // must know that the row is there.
  static QTreeWidgetItem* Zeile(const QTreeWidget* view, int einsatzID)
  {
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      if (view->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt() == einsatzID)
        return view->topLevelItem(i);
    return nullptr;
  }

  // Checks the rows in the order of `ids` and silently skips an id without a row, so a failed
  // search shows only in the assertions that follow.
  static void Abhaken(const QTreeWidget* view, const QList<int>& ids)
  {
    for (int id : ids)
      if (QTreeWidgetItem* item = Zeile(view, id))
        item->setCheckState(0, Qt::Checked);
    QApplication::processEvents();
  }

  // Items are dated relative to the running year because a booking number typed without a year is
  // expected to find this year's items only.
  static int Jahr() { return QDate::currentDate().year(); }
};

TEST_F(TZEManuellTest, TheBookingNumberSearchComparesTheWeekOnlyWhenOneIsTyped)
{
  // Three items share the number 9391 and differ in week or year, the fourth differs only in its
  // number, so ignoring any one part of the search text brings a wrong row into some case.
  const int woche12 = Posten(Anderer, 9391, 12, Jahr(), "50.00");
  const int woche13 = Posten(Anderer, 9391, 13, Jahr(), "60.00");
  const int vorjahr = Posten(Anderer, 9391, 12, Jahr() - 1, "70.00");
  const int andereNummer = Posten(Anderer, 9392, 12, Jahr(), "80.00");
  const int ze = Zahlungseingang(Eigener, "500.00", "500.00");
  auto form = Oeffnen(ze);
  const struct
  {
    std::string Fall;
    QString Text;
    QList<int> Erwartet;
  } faelle[] = {
      {"number and week", QStringLiteral("9391-12"), {woche12}},
      {"number alone: every week of this year", QStringLiteral("9391"), {woche12, woche13}},
      {"number, week and year", QStringLiteral("9391-12-") + QString::number(Jahr() - 1).right(2), {vorjahr}},
  };
  // One form serves all cases, so each search must also replace the previous hits: the last case
  // has to shrink two rows to one.
  for (const auto& f : faelle) {
    TBSuchen(*form, f.Text);
    QList<int> gefunden = Zeilen(form->OPListView());
    // Sorted by id because display order is not tested here; `Erwartet` lists its ids in the order
    // of creation.
    std::sort(gefunden.begin(), gefunden.end());
    EXPECT_EQ(gefunden, f.Erwartet) << f.Fall;
    EXPECT_FALSE(gefunden.contains(andereNummer)) << f.Fall;
  }
  // nothing typed and no operator: the list stays as it was
  form->TBNrEdit()->clear();
  form->Suchen();
  // The one row is the last case's hit, the item of the previous year; a count of 0 would mean
  // that the empty search had cleared the list.
  EXPECT_EQ(form->OPListView()->topLevelItemCount(), 1);
  form->CancelButtonClick();
}

TEST_F(TZEManuellTest, TheOperatorSearchLeavesOutWhatTheReceiptPaid)
{
  // Both items belong to the same operator, so only the payment made from the receipt can separate
  // them in the operator search.
  const int bezahlt = Posten(Eigener, 9400, 1, Jahr(), "100.00");
  const int offen = Posten(Eigener, 9401, 1, Jahr(), "40.00");
  const int ze = Zahlungseingang(Eigener, "100.00", "0.00");
  Zahlung(bezahlt, ze, "100.00");
  auto form = Oeffnen(ze);
  // nothing left to allocate: the dialog opens on what the receipt paid
  EXPECT_EQ(form->SeitenTabWidget()->currentIndex(), 0);
  EXPECT_EQ(Zeilen(form->ZahlungListView()), QList<int>{bezahlt});
  EXPECT_EQ(Zeile(form->ZahlungListView(), bezahlt)->background(4).color(), QColor(240, 233, 233));
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("0,00"));
  EXPECT_FALSE(form->ZahlungseingangartIDComboBox()->isEnabled());

  form->BetreiberComboBox()->SetItemKey(Eigener.BetreiberID);
  form->Suchen();
  const QList<int> gefunden = Zeilen(form->OPListView());
  EXPECT_TRUE(gefunden.contains(offen));
  EXPECT_FALSE(gefunden.contains(bezahlt));
  form->CancelButtonClick();

  // The counterpart to the used-up receipt: with 50.00 still to allocate the dialog opens on page
  // 1 instead of page 0.
  const int mitRest = Zahlungseingang(Eigener, "50.00", "50.00");
  auto zweite = Oeffnen(mitRest);
  EXPECT_EQ(zweite->SeitenTabWidget()->currentIndex(), 1);
  zweite->CancelButtonClick();
}

TEST_F(TZEManuellTest, AlteZuerstServesTheItemsInPlayPeriodOrder)
{
  // The later play period gets the lower booking number and is created first, so neither of those
  // orders yields the result expected below.
  const int spaeter = Posten(Anderer, 9500, 20, Jahr(), "80.00", "0", QDate(Jahr(), 5, 14));
  const int frueher = Posten(Anderer, 9501, 10, Jahr(), "80.00", "0", QDate(Jahr(), 3, 5));
  const int ze = Zahlungseingang(Anderer, "100.00", "100.00");
  auto form = Oeffnen(ze);
  TBSuchen(*form, QStringLiteral("9500"));
  TBSuchen(*form, QStringLiteral("9501")); // a new search replaces the items found
  ASSERT_EQ(Zeilen(form->OPListView()), QList<int>{frueher});
  form->BetreiberComboBox()->SetItemKey(Anderer.BetreiberID);
  form->Suchen();
  ASSERT_TRUE(Zeilen(form->OPListView()).contains(spaeter));
  form->SpalteGeklickt(1); // by booking number: the later play period comes first
  form->SpalteGeklickt(1);
  // With the list showing the later period on top, the amounts below reveal the action's own order
  // and not the displayed one.
  ASSERT_EQ(Zeilen(form->OPListView()).front(), spaeter);

  // checking rows highlights them, and the mark sum follows
  form->OPListView()->clearSelection();
  Abhaken(form->OPListView(), {spaeter, frueher});
  EXPECT_TRUE(Zeile(form->OPListView(), spaeter)->isSelected());
  EXPECT_EQ(form->MarkSummeLabel()->text(), QStringLiteral("mark. Summe: 160,00"));
  ASSERT_TRUE(form->AlteZuerstAction()->isEnabled());
  {
    // The dialog runs modally inside trigger(), so the driver must exist before the action is
    // triggered.
    TModalDriver dialog([](TZahlungZuweisenForm* zuweisen) { zuweisen->OKButtonClick(); });
    form->AlteZuerstAction()->trigger();
  }
  // Of the receipt's 100.00 the March item takes its full 80.00 and the May item gets the
  // remaining 20.00; in display order the two amounts would be swapped.
  EXPECT_EQ(form->Liste().Finden(frueher)->dieseZahlung, Cents(8000));
  EXPECT_EQ(form->Liste().Finden(spaeter)->dieseZahlung, Cents(2000));
  EXPECT_EQ(form->Restbetrag(), Cents(0));
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("0,00"));
  EXPECT_EQ(Zeile(form->OPListView(), frueher)->background(4).color(), QColor(233, 240, 233));
  form->SeitenTabWidget()->setCurrentIndex(1);
  QApplication::processEvents();
  KeepScreenshot(*form, QStringLiteral("ZEManuellForm.png"));
  form->CancelButtonClick();
  // Cancel posts nothing
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID = ?"), {ze}), 0);
}

TEST_F(TZEManuellTest, OKPostsTheAllocationWithTheReceipt)
{
  const int alt = Posten(Eigener, 9600, 1, Jahr(), "30.00");
  const int neu = Posten(Eigener, 9601, 1, Jahr(), "45.00");
  // 70.00 of 100.00 is left because the next line books the other 30.00 on `alt`.
  const int ze = Zahlungseingang(Eigener, "100.00", "70.00");
  Zahlung(alt, ze, "30.00");
  auto form = Oeffnen(ze);
  TBSuchen(*form, QStringLiteral("9601"));
  form->OPListView()->clearSelection();
  Abhaken(form->OPListView(), {neu});
  ASSERT_TRUE(form->KomplettOVZAction()->isEnabled());
  form->KomplettOVZAction()->trigger(); // "direkt" is ticked: no dialog
  ASSERT_EQ(form->Liste().Finden(neu)->dieseZahlung, Cents(4500));
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("25,00"));

  // another workstation posts on the receipt meanwhile: the stale allocation is refused whole
  Zahlung(alt, ze, "1.00");
  // The 45.00 would still fit into the 69.00 now left, so the refusal comes from the change itself
  // and not from a lack of money.
  form->OKButtonClick();
  EXPECT_FALSE(Services.Messages.isEmpty());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlung WHERE EinsatzID = ?"), {neu}), 0);
  form->CancelButtonClick();
  Services.Messages.clear();
  // Removes only the 1.00 payment, which brings the receipt back to 70.00 left; the 30.00 on `alt`
  // stays.
  ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungseingangID = ? AND BruttoBetrag = 1"), {ze});

  // The reopened form reads the receipt afresh. The old form is destroyed only after the new one
  // has been opened and assigned.
  form = Oeffnen(ze);
  TBSuchen(*form, QStringLiteral("9601"));
  Abhaken(form->OPListView(), {neu});
  form->KomplettOVZAction()->trigger();
  form->OKButtonClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT sum(BruttoBetrag)::text FROM Zahlung WHERE EinsatzID = ? "
                                         "AND ZahlungseingangID = ?"),
                          {neu, ze}),
            QStringLiteral("45.00"));
  // 100.00 less the earlier 30.00 and the new 45.00 leaves 25.00, the same figure the dialog
  // showed before OK.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}),
      QStringLiteral("25.00"));
  EXPECT_EQ(Restbetrag(neu), QStringLiteral("0.00"));
}

} // namespace
