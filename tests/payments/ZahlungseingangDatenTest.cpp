// "Zahlungseingang", the receipt edit form: opening in new mode with a booking number (marked and
// allocated at once), the shortage of a complete allocation with interest, the operator change
// that returns allocated items, the operator takeover, write-off, order, pins, the statement
// amount, and OK, which saves a receipt only while no allocation waits for the posting and
// refuses an allocation that another workstation's payment turned into an overpayment.

#include "payments/receipts/ZahlungseingangDatenUnit.h"

#include "ZahlungseingangOPListeFixture.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "payments/engine/KontoauszugZEUnit.h"
#include "payments/receipts/VerzugszinsListeUnit.h"
#include "payments/receipts/ZEBetreiberUebernehmenUnit.h"
#include "payments/receipts/ZahlungZuweisenUnit.h"
#include "support/GeldWelt.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TestAmounts.h"

#include <gtest/gtest.h>

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <optional>
#include <string>

namespace {

// Drives the receipt edit form against a real database: each test stores items and receipts, opens
// the form, acts on it as a user would and then compares the form's state with the rows it stored.
// A test first creates its items, because the form reads them while it opens or when the operator
// changes. Rows are highlighted, then marked or allocated, and OK posts the allocation while
// Cancel ends the dialog. Modal dialogs that appear on the way are answered by drivers created
// beforehand. The remembered values for the next receipt live in the session's globals and outlast
// a form, so they are reset around each test.
class TZahlungseingangDatenTest : public TZahlungseingangFixture
{
protected:
  // The remembered bank, document number and tolerance would otherwise leak from one test into the
  // next and prefill its new receipt. The base set-up runs first, then the reset and the bank row
  // that tests refer to by key.
  void SetUp() override
  {
    TZahlungseingangFixture::SetUp();
    ZahlungseingangMerker.For(*noxGlobals) = TZahlungseingangMerk();
    BankID = Insert(QStringLiteral("INSERT INTO Verleihbank (Verleihbank) VALUES ('Sparkasse Würzburg') "
                                   "RETURNING VerleihbankID"));
  }

  // Mirrors SetUp in reverse: the remembered values are cleared while the session's globals are
  // still there, then the base fixture tears down.
  void TearDown() override
  {
    ZahlungseingangMerker.For(*noxGlobals) = TZahlungseingangMerk();
    TZahlungseingangFixture::TearDown();
  }

  // The booking number must be set before PrepareShow, which prepares the form for the given
  // receipt and mode. An id of 0 goes with the new mode, and an empty tb opens the form without a
  // booking number. show() is used instead of a modal call, so the test gets the form back while
  // it is open.
  static std::unique_ptr<TZahlungseingangDatenForm> Oeffnen(int id, noxBearbeitungsModus modus,
                                                            const QString& tb = QString())
  {
    auto form = std::make_unique<TZahlungseingangDatenForm>();
    form->SetTBNr(tb);
    form->PrepareShow(id, modus, QString(), -1);
    // The form counts as visible without a window appearing on the screen. The tests rely on this:
    // isVisible() turning false after OKClick is their sign that the save went through.
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    QApplication::processEvents();
    return form;
  }

  // A new receipt of the operator with the amount typed.
  std::unique_ptr<TZahlungseingangDatenForm> NeuerEingang(const TZEBetreiber& b, const TnoxBetrag& betrag)
  {
    // Setting a value and reacting to it are separate steps here: BetreiberGeaendert loads the
    // operator's items and BetragVerlassen takes over the typed amount. Leaving out either call
    // would leave the list or the remainder at its earlier state.
    auto form = Oeffnen(0, bmNeuaufnahme);
    form->SetBetreiberID(b.BetreiberID);
    form->BetreiberGeaendert();
    form->SetBetrag(betrag);
    form->BetragVerlassen();
    return form;
  }

  // Looks the row up by the engagement ID kept in column 0 under UserRole + 1, so it does not
  // depend on sorting or on the displayed text. Returns nullptr when the item is not listed, which
  // some tests check on purpose. The pointer should be fetched anew after an action that refills
  // the list.
  static QTreeWidgetItem* Zeile(TZahlungseingangDatenForm& form, int einsatzID)
  {
    QTreeWidget* view = form.OPListView();
    for (int i = 0; i < view->topLevelItemCount(); ++i)
      if (view->topLevelItem(i)->data(0, Qt::UserRole + 1).toInt() == einsatzID)
        return view->topLevelItem(i);
    return nullptr;
  }

  // Replaces the current selection instead of adding to it; IDs that are not listed are skipped
  // silently. Highlighting is not yet marking or allocating. Tests that go on to ask whether an
  // action is enabled first let pending events run.
  static void Hervorheben(TZahlungseingangDatenForm& form, const QList<int>& ids)
  {
    form.OPListView()->clearSelection();
    for (int id : ids)
      if (QTreeWidgetItem* item = Zeile(form, id))
        item->setSelected(true);
  }

  // Counts the whole table, so tests compare a count taken before with one taken after instead of
  // expecting a fixed number.
  static int Eingaenge() { return ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlungseingang")); }

  // Key of the bank row that SetUp inserts anew for each test.
  int BankID = 0;
};

} // namespace

// With a booking number the form does the user's work while opening: it finds the item, takes its
// operator and amount, marks it and allocates it. The number is split as number/week/year, so
// 1234/12/2024 must hit week 12 and leave the item with the same number in week 11 alone.
TEST_F(TZahlungseingangDatenTest, NewModeWithABookingNumberMarksAndAllocatesItAtOnce)
{
  Zinssatz("0.08"); // 150,00 thirty days late: 0,99 interest
  const int gesucht = Posten(Eigener, 1234, 12, 2024, "150.00");
  const int andereWoche = Posten(Eigener, 1234, 11, 2024, "70.00");
  // Taken before the form opens, so that the save can be shown to add exactly one receipt.
  const int eingaenge = Eingaenge();

  bool zinsGezeigt = false;
  // The driver has to exist before Oeffnen, because the allocation during opening already brings
  // up the interest list modally. Without it the call would wait for a user.
  TModalDriver zinsen([&](TVerzugszinsListeForm* liste) {
    zinsGezeigt = true;
    EXPECT_EQ(liste->OPList().size(), 1u);
    liste->OKButtonClick();
  });
  auto form = Oeffnen(0, bmNeuaufnahme, QStringLiteral("1234/12/2024"));
  EXPECT_TRUE(zinsGezeigt);
  EXPECT_EQ(form->TBNr(), 1234);
  EXPECT_EQ(form->TBWoche(), 12);
  EXPECT_EQ(form->TBJahr(), 2024);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zahlungseingang neu aufnehmen"));
  EXPECT_EQ(form->BetreiberID(), Eigener.BetreiberID);
  // Nobody typed an amount: it comes from the item's 150,00, and allocating all of it leaves a
  // remainder of 0,00.
  EXPECT_EQ(form->Betrag(), Cents(15000));
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("0,00"));
  ASSERT_EQ(form->AktuellList().size(), 1u);
  const t_OP& op = *form->AktuellList().front();
  EXPECT_EQ(op.EinsatzID, gesucht);
  EXPECT_TRUE(op.selektiert);
  EXPECT_EQ(op.dieseZahlung, Cents(15000));
  EXPECT_GT(op.VZneu, Cents(0));
  EXPECT_TRUE(form->Selektiert());
  // The item of the other week belongs to the same operator, so it is listed, but it must have no
  // share of this payment.
  ASSERT_NE(Zeile(*form, andereWoche), nullptr);
  EXPECT_EQ(form->Liste().Finden(andereWoche)->dieseZahlung, Cents(0));
  EXPECT_EQ(TZahlungseingangDatenForm::Zeilenfarbe(op), QColor(128, 0, 0));

  // OK stores the receipt with its payment, the interest row the payment points at and its notice
  const TnoxBetrag zins = op.VZneu;
  EXPECT_TRUE(form->ZuweisungZuBuchen());
  form->OKClick();
  EXPECT_FALSE(form->isVisible());
  ASSERT_EQ(Eingaenge(), eingaenge + 1);
  // The count has just risen by one, so the highest ID is the receipt this save created.
  const int ze = ExecSQL(QStringLiteral("SELECT max(ZahlungseingangID) FROM Zahlungseingang"));
  // Follows the payment to its interest row through VerrechnungID, which proves the link as well
  // as both amounts. The interest is stored with the opposite sign: 0,99 in the form becomes -0.99
  // in Verrechnung, next to a payment of 150.00.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT string_agg(z.BruttoBetrag::text || ' ' || v.BruttoBetrag::text, ',') "
                                   "FROM Zahlung z JOIN Verrechnung v ON v.VerrechnungID = z.VerrechnungID "
                                   "WHERE z.ZahlungseingangID = ? AND z.EinsatzID = ? AND v.VerrechnungartID = 3"),
                    {ze, gesucht}),
      QStringLiteral("150.00 ") + (-zins).ToText());
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 7"), {gesucht}), 1);
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}),
      QStringLiteral("0.00"));
}

// The item has 100,00 of invoice and 2,50 of interest charged earlier, so a complete allocation
// with interest takes 102,50. A receipt of 100,00 falls short and leads to the message and the
// allocation dialog; 102,50 is allocated directly. With the interest box unticked 100,00 is
// enough.
TEST_F(TZahlungseingangDatenTest, CompleteAllocationWithInterestNeedsTheInterestToo)
{
  const int posten = Posten(Eigener, 2000, 1, 2026, "100.00", "2.50");
  const struct
  {
    std::string Fall;
    qint64 Betrag;
    bool MitZins;
    bool DialogErwartet;
    qint64 Zugewiesen;
  } faelle[] = {
      {"interest ticked, receipt short of it: dialog", 10000, true, true, 0},
      {"interest ticked, receipt covers it: direct", 10250, true, false, 10250},
      {"interest not ticked: direct without it", 10000, false, false, 10000},
  };
  for (const auto& f : faelle) {
    // The messages pile up across the cases, so they are cleared to keep the first case's shortage
    // message from showing up in the later ones.
    Services.Messages.clear();
    auto form = NeuerEingang(Eigener, Cents(f.Betrag));
    form->VZCheckBox()->setChecked(f.MitZins);
    Hervorheben(*form, {posten});
    QApplication::processEvents();
    bool gezeigt = false;
    {
      // The driver is set up in all three cases and only records whether the dialog came.
      // Cancelling it must leave the item without any allocation, which is why the first case
      // expects 0.
      TModalDriver dialog([&](TZahlungZuweisenForm* zuweisen) {
        gezeigt = true;
        zuweisen->AbbrechenButton()->click();
      });
      form->KomplettMVZAction()->trigger();
    }
    EXPECT_EQ(gezeigt, f.DialogErwartet) << f.Fall;
    EXPECT_EQ(Services.Messages.contains(TZahlungseingangDatenForm::kRestsummeReichtNicht), f.DialogErwartet) << f.Fall;
    EXPECT_EQ(form->Liste().Finden(posten)->dieseZahlung, Cents(f.Zugewiesen)) << f.Fall;
    // Cancelling stores nothing, so the next case finds the item as open as before.
    form->CancelButtonClick();
  }
  // "komplett" needs the marked sum without interest to fit the remainder
  auto form = NeuerEingang(Eigener, Cents(9999));
  // One cent decides here: 99,99 does not cover the marked 100,00, so the action without interest
  // is disabled, while the one with interest stays enabled since it can fall back on the dialog.
  // At 100,00 both are possible.
  Hervorheben(*form, {posten});
  QApplication::processEvents();
  EXPECT_FALSE(form->KomplettOVZAction()->isEnabled());
  EXPECT_TRUE(form->KomplettMVZAction()->isEnabled());
  form->SetBetrag(Cents(10000));
  form->BetragVerlassen();
  EXPECT_TRUE(form->KomplettOVZAction()->isEnabled());
  form->CancelButtonClick();
}

// Allocations belong to the operator's items, so changing the operator has to drop them and give
// the amount back to the remainder. Returning to the first operator must bring the items back
// unallocated instead of restoring the earlier shares.
TEST_F(TZahlungseingangDatenTest, ChangingTheOperatorReturnsAllocatedItems)
{
  const int a = Posten(Eigener, 2100, 1, 2026, "100.00");
  const int b = Posten(Eigener, 2101, 1, 2026, "50.00");
  auto form = NeuerEingang(Eigener, Cents(20000));
  // Marking shows in the row itself: column 0 changes from the booking number to "A" and the
  // background turns dark red.
  form->MarkiereAlleAction()->trigger();
  EXPECT_EQ(Zeile(*form, a)->text(0), QStringLiteral("A"));
  EXPECT_EQ(Zeile(*form, a)->background(0).color(), QColor(128, 0, 0));
  ASSERT_TRUE(form->KomplettOVZAction()->isEnabled());
  form->KomplettOVZAction()->trigger();
  ASSERT_EQ(form->AktuellList().size(), 2u);
  EXPECT_EQ(Zeile(*form, a)->text(0), QStringLiteral("2100-1/26")); // the refill shows the number again
  // 200,00 less the two items of 100,00 and 50,00 leaves 50,00.
  EXPECT_EQ(form->Restbetrag(), Cents(5000));
  EXPECT_EQ(Zeile(*form, a)->text(9), QStringLiteral("100,00"));

  // The other operator's list does not contain the items, so their rows vanish along with the
  // allocation.
  form->SetBetreiberID(Anderer.BetreiberID);
  form->BetreiberGeaendert();
  EXPECT_TRUE(form->AktuellList().empty());
  EXPECT_EQ(Zeile(*form, a), nullptr);
  form->SetBetreiberID(Eigener.BetreiberID);
  form->BetreiberGeaendert();
  ASSERT_NE(Zeile(*form, a), nullptr);
  ASSERT_NE(Zeile(*form, b), nullptr);
  EXPECT_EQ(form->Liste().Finden(a)->dieseZahlung, Cents(0));
  EXPECT_EQ(form->Liste().Finden(b)->dieseZahlung, Cents(0));
  // The whole 200,00 is free again. A remainder of 50,00 would mean the dropped allocation was
  // still being counted.
  EXPECT_EQ(form->Restbetrag(), Cents(20000));
  EXPECT_FALSE(form->ZuweisungZuBuchen());

  // with nothing to post the new receipt saves, and its tolerance is kept for the next one
  EXPECT_EQ(form->ZahlungseingangartIDComboBox()->ItemKey(), 1);
  form->VerleihbankIDComboBox()->SetItemKey(BankID);
  // Typed as 1,5, the tolerance is remembered as 150 cents and comes back in the next form as
  // 1,50, so the value is parsed and formatted again, not carried over as text.
  form->BetragstoleranzEdit()->setText(QStringLiteral("1,5"));
  form->OKClick();
  EXPECT_TRUE(Services.Messages.isEmpty()) << Services.Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_FALSE(form->isVisible());
  ASSERT_GT(form->ZahlungseingangID(), 0);
  // Amount and remainder are both 200.00, which shows that the returned allocation left no trace
  // in the stored receipt either.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Betrag || '/' || Restbetrag || '/' || BetreiberID FROM "
                                         "Zahlungseingang WHERE ZahlungseingangID = ?"),
                          {form->ZahlungseingangID()}),
            QStringLiteral("200.00/200.00/") + QString::number(Eigener.BetreiberID));
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBetragstoleranz, Cents(150));
  auto naechste = Oeffnen(0, bmNeuaufnahme);
  EXPECT_EQ(naechste->BetragstoleranzEdit()->text(), QStringLiteral("1,50"));
  naechste->CancelButtonClick();
}

// Without an operator there is no item list to load, so the item is found through the purpose text
// instead. Allocating it then requires an operator, and the takeover dialog offers the one the
// item belongs to.
TEST_F(TZahlungseingangDatenTest, AReceiptWithoutOperatorOffersTheOperatorsOfItsItems)
{
  const int imZweck = Posten(Anderer, 2200, 3, 2026, "80.00");
  auto form = Oeffnen(0, bmNeuaufnahme);
  // Zero and negative keys both stand for no operator chosen.
  EXPECT_LE(form->BetreiberID(), 0);
  // The text alone changes nothing; the button next to it starts the search. "2200-3-26" is read
  // as number 2200, week 3 and year 2026, and a hit is shown with the light blue background.
  form->VerwendungszweckMemo()->setPlainText(QStringLiteral("Rechnung TB 2200-3-26"));
  form->VerwendungszweckReButton()->click();
  ASSERT_NE(Zeile(*form, imZweck), nullptr);
  EXPECT_EQ(Zeile(*form, imZweck)->background(0).color(), QColor(217, 217, 240));
  form->SetBetrag(Cents(8000));
  form->BetragVerlassen();
  Hervorheben(*form, {imZweck});
  QApplication::processEvents();
  // The dialog opens inside the trigger call further down, so its driver has to be waiting
  // already. One highlighted item gives exactly one operator in the list.
  TModalDriver uebernehmen([](TZEBetreiberUebernehmenFormV2* dialog) {
    ASSERT_EQ(dialog->BetreiberListView()->topLevelItemCount(), 1);
    dialog->BetreiberListView()->setCurrentItem(dialog->BetreiberListView()->topLevelItem(0));
    dialog->OKButton()->click();
  });
  form->KomplettOVZAction()->trigger();
  EXPECT_TRUE(uebernehmen.Shown());
  // The operator chosen in the dialog becomes the receipt's operator, and the interrupted
  // allocation is still carried out in the same action.
  EXPECT_EQ(form->BetreiberID(), Anderer.BetreiberID);
  ASSERT_EQ(form->AktuellList().size(), 1u);
  EXPECT_EQ(form->AktuellList().front()->dieseZahlung, Cents(8000));
  form->CancelButtonClick();
}

// A receipt made from a bank-statement line: the line's purpose finds the item, the allocation is
// posted with the receipt, and the receipt opened again is re-allocated and posted once more.
TEST_F(TZahlungseingangDatenTest, AReceiptFromABankLineIsEditedReallocatedAndPosted)
{
  const int posten = Posten(Eigener, 2600, 3, 2026, "120.00");
  // The IBAN matches the account number of the statement line below. That match lets the receipt
  // made from the line know its operator.
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET IBAN = 'DE12500105170648489890' WHERE BetreiberID = ?"),
                 {Eigener.BetreiberID});
  const int umsatz =
      Insert(QStringLiteral("INSERT INTO Umsatz (Zeitstempel, VerleihbankID, Buchungsdatum, ValutaDatum, Betrag, "
                            "Verwendungszweck, Kontoinhaber, Kontonummer) VALUES (localtimestamp, ?, current_date, "
                            "current_date, 120.00, 'Filmmiete TB 2600-3-26', 'Eigener', 'DE12500105170648489890') "
                            "RETURNING UmsatzID"),
             {BankID});
  int ze = 0;
  {
    // The receipt is created from the line inside one transaction and committed before the form
    // opens, so that the form works on stored data.
    TTransactionScope transaktion(Session());
    QSqlQuery zeile = Session().Run(QStringLiteral("SELECT * FROM Umsatz WHERE UmsatzID = ?"), {umsatz});
    ASSERT_TRUE(zeile.next());
    ze = ZEAusUmsatz(Session(), UmsatzZeile(zeile.record()));
    transaktion.Commit();
  }
  ASSERT_GT(ze, 0);
  // Gives the item's payments and the receipt's remainder as one text, such as "120.00 0.00".
  // concat_ws leaves out nulls, so a receipt without a payment on this item would yield the
  // remainder alone.
  const auto gebucht = [&] {
    return ExecSQLString(
        QStringLiteral("SELECT concat_ws(' ', (SELECT string_agg(BruttoBetrag::text, ',') FROM Zahlung "
                       "WHERE ZahlungseingangID = e.ZahlungseingangID AND EinsatzID = ?), "
                       "e.Restbetrag) FROM Zahlungseingang e WHERE e.ZahlungseingangID = ?"),
        {posten, ze});
  };

  {
    auto form = Oeffnen(ze, bmBearbeitung);
    EXPECT_EQ(form->BetreiberID(), Eigener.BetreiberID);
    const t_OP* gefunden = form->Liste().Finden(posten);
    ASSERT_NE(gefunden, nullptr);
    // The purpose of the statement line, "TB 2600-3-26", is searched when the receipt opens,
    // without a click on the button.
    EXPECT_TRUE(gefunden->ZweckFound);
    Hervorheben(*form, {posten});
    // Turns the highlighted row into a marked one. OPsAusgleichen works on that mark, so the order
    // of highlighting, marking and allocating matters.
    form->MarkiereEinzeln();
    TModalDriver keinZins; // the rate is 0: no interest list
    form->OPsAusgleichen(noxZuweisungsmodus::zmKomplettOVZ);
    form->OKClick();
    EXPECT_FALSE(form->isVisible());
  }
  EXPECT_EQ(gebucht(), QStringLiteral("120.00 0.00"));

  // opened again: the earlier payment is lowered to 100,00 and the rest stays on the receipt
  {
    auto form = Oeffnen(ze, bmBearbeitung);
    // On reopening, the payment stored before appears as an earlier payment with its 120,00.
    // Lowering dieseZahlung there changes that payment, it does not add a second one.
    ASSERT_EQ(form->AltList().size(), 1u);
    EXPECT_EQ(form->AltList().front()->alteZahlung, Cents(12000));
    form->AltList().front()->dieseZahlung = Cents(10000);
    form->OKClick();
    EXPECT_FALSE(form->isVisible());
  }
  // 120,00 less the lowered payment of 100,00 leaves 20,00 on the receipt. A single payment in the
  // text shows that the old one was replaced.
  EXPECT_EQ(gebucht(), QStringLiteral("100.00 20.00"));
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE UmsatzID = ?"), {umsatz}), ze);
}

// Rows are ordered by how closely they relate to the receipt: items it already paid, items named
// in its purpose, items whose open amount equals its remainder, and then the operator's other open
// items. The items are created in a different sequence, so the expected order cannot come from
// their IDs.
TEST_F(TZahlungseingangDatenTest, EditModeShowsEarlierPaymentsAndSavesAReceiptWithoutAllocation)
{
  const int bezahlt = Posten(Eigener, 2300, 1, 2026, "300.00");
  const int gleicherRest = Posten(Anderer, 2301, 1, 2026, "260.00");
  const int imZweck = Posten(Anderer, 2302, 1, 2026, "20.00");
  const int offen = Posten(Eigener, 2303, 1, 2026, "45.00");
  // The receipt of 300,00 has 260,00 left after the payment of 40,00. The paid item also has
  // 260,00 open, just like the one with the equal remainder, so the test also shows that an
  // earlier payment takes precedence in order and colour.
  const int ze = Zahlungseingang(Eigener, "300.00", "260.00", QStringLiteral("2302-1-26"));
  Zahlung(bezahlt, ze, "40.00");
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET VerleihbankID = ? WHERE ZahlungseingangID = ?"),
                 {BankID, ze});

  auto form = Oeffnen(ze, bmBearbeitung);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zahlungseingang bearbeiten"));
  EXPECT_EQ(form->ZahlungseingangID(), ze);
  ASSERT_EQ(form->AltList().size(), 1u);
  // With an earlier payment on the receipt the operator can no longer be changed.
  EXPECT_FALSE(form->BetreiberIDComboBox()->isEnabled());
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("260,00"));
  const struct
  {
    int ID;
    QColor Farbe;
  } zeilen[] = {{bezahlt, QColor(240, 185, 185)},
                {imZweck, QColor(217, 217, 240)},
                {gleicherRest, QColor(240, 240, 217)},
                {offen, QColor()}};
  for (int i = 0; i < 4; ++i) {
    QTreeWidgetItem* item = form->OPListView()->topLevelItem(i);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->data(0, Qt::UserRole + 1).toInt(), zeilen[i].ID) << i;
    // An invalid colour in the table stands for a row without any colouring, which Qt reports as a
    // brush of style NoBrush.
    if (zeilen[i].Farbe.isValid())
      EXPECT_EQ(item->background(3).color(), zeilen[i].Farbe) << i;
    else
      EXPECT_EQ(item->background(3).style(), Qt::NoBrush) << i;
  }
  EXPECT_EQ(form->OPListView()->topLevelItem(0)->text(1), QStringLiteral("OP"));
  EXPECT_EQ(form->OPListView()->topLevelItem(0)->text(9), QStringLiteral("40,00"));

  form->BelegnummerEdit()->setText(QStringLiteral("KA 17/3"));
  form->OKClick();
  EXPECT_FALSE(form->isVisible());
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Belegnummer FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}),
            QStringLiteral("KA 17/3"));
  // Saving a changed document number must neither repeat nor drop the earlier payment, so the sum
  // stays at 40.00.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT sum(BruttoBetrag)::text FROM Zahlung WHERE ZahlungseingangID = ?"), {ze}),
      QStringLiteral("40.00"));
}

// Covers three separate behaviours on one form: the write-off mark that the same action sets and
// clears, sorting by a column header, and the check on leaving the amount field. The receipt has
// 50,00, which covers the small item of 30,00 but not the large one of 90,00.
TEST_F(TZahlungseingangDatenTest, WriteOffToggleOrderAndAmountCheck)
{
  const int klein = Posten(Eigener, 2400, 1, 2026, "30.00");
  const int gross = Posten(Eigener, 2401, 1, 2026, "90.00");
  auto form = NeuerEingang(Eigener, Cents(5000));

  Hervorheben(*form, {gross});
  QApplication::processEvents();
  ASSERT_TRUE(form->AusbuchenAction()->isEnabled());
  // The prepared answer has to be in place before the action runs, since the question is asked
  // within it.
  Services.Answers = {true};
  form->AusbuchenAction()->trigger();
  ASSERT_EQ(Services.Questions.size(), 1);
  EXPECT_EQ(Services.Questions.front(), QStringLiteral("Achtung!: Der Restbetrag (90,00) des ausgewählten Einsatzes "
                                                       "wird ausgebucht. Wollen Sie das wirklich?"));
  EXPECT_EQ(Zeile(*form, gross)->text(10), QStringLiteral("ja"));
  ASSERT_EQ(form->Auszubuchen().size(), 1u);
  // A write-off counts as something to post even though no payment has been allocated.
  EXPECT_TRUE(form->ZuweisungZuBuchen());
  // The same row is highlighted again so that the second trigger meets an item already marked for
  // write-off and clears it.
  Hervorheben(*form, {gross});
  form->AusbuchenAction()->trigger(); // clearing asks nothing
  EXPECT_EQ(Services.Questions.size(), 1);
  EXPECT_TRUE(form->Auszubuchen().empty());

  // "Rech.betrag" sorts by invoice amount, the second click reverses
  form->SpalteGeklickt(5);
  EXPECT_EQ(form->OPListView()->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), klein);
  form->SpalteGeklickt(5);
  EXPECT_EQ(form->OPListView()->topLevelItem(0)->data(0, Qt::UserRole + 1).toInt(), gross);

  // an amount below what is allocated goes back to the stored one
  form->MarkiereKeinenAction()->trigger();
  Hervorheben(*form, {klein});
  form->KomplettOVZAction()->trigger();
  ASSERT_EQ(form->Liste().Finden(klein)->dieseZahlung, Cents(3000));
  // 20,00 is less than the 30,00 already allocated, so leaving the field must reject the amount
  // instead of letting the remainder go negative.
  form->SetBetrag(Cents(2000));
  form->BetragVerlassen();
  EXPECT_TRUE(Services.Messages.contains(TZahlungseingangDatenForm::kBetragZurueckgesetzt));
  EXPECT_EQ(form->Betrag(), Cents(0)); // a new receipt has no stored amount
  form->CancelButtonClick();
}

// A pressed pin locks its field and hands the value on to the next new receipt. The forms live in
// separate blocks, so the first is gone before the second opens and the values can come only from
// the session's globals.
TEST_F(TZahlungseingangDatenTest, PinsKeepBankAndDocumentNumberForTheNextReceipts)
{
  {
    auto form = Oeffnen(0, bmNeuaufnahme);
    form->VerleihbankIDComboBox()->SetItemKey(BankID);
    // The blanks around the number are there to show that it is trimmed before it is remembered.
    form->BelegnummerEdit()->setText(QStringLiteral(" KA 5 "));
    form->BankSpeedButton()->setChecked(true);
    form->BelegnummerSpeedButton()->setChecked(true);
    EXPECT_FALSE(form->VerleihbankIDComboBox()->isEnabled());
    EXPECT_FALSE(form->BelegnummerEdit()->isEnabled());
    // The pins take effect even when the receipt itself is cancelled.
    form->CancelButtonClick();
  }
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBankID, BankID);
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBelegnummer, QStringLiteral("KA 5"));
  {
    auto form = Oeffnen(0, bmNeuaufnahme);
    EXPECT_TRUE(form->BankSpeedButton()->isChecked());
    EXPECT_EQ(form->VerleihbankIDComboBox()->ItemKey(), BankID);
    EXPECT_FALSE(form->VerleihbankIDComboBox()->isEnabled());
    EXPECT_EQ(form->BelegnummerEdit()->text(), QStringLiteral("KA 5"));
    // Releasing the pin unlocks the field at once, and the remembered bank falls back to 0, so a
    // later receipt starts without it.
    form->BankSpeedButton()->setChecked(false);
    EXPECT_TRUE(form->VerleihbankIDComboBox()->isEnabled());
    form->CancelButtonClick();
  }
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBankID, 0);
}

// The statement line linked to the receipt marks it as imported: its amount field is locked, and
// because the line's 500,00 differs from the receipt's 400,00 the original amount is shown as
// well.
TEST_F(TZahlungseingangDatenTest, ImportedReceiptRefundAndStatementAmount)
{
  const int posten = Posten(Eigener, 2500, 1, 2026, "300.00");
  const int ze = Zahlungseingang(Eigener, "400.00", "250.00");
  Zahlung(posten, ze, "150.00");
  ExecSQLCommand(QStringLiteral("INSERT INTO Umsatz (Zeitstempel, ZahlungseingangID, Betrag) "
                                "VALUES (localtimestamp, ?, 500)"),
                 {ze});
  auto form = Oeffnen(ze, bmBearbeitung);
  EXPECT_TRUE(form->ImportiertLabel()->isVisible());
  EXPECT_FALSE(form->BetragEdit()->isEnabled());
  EXPECT_TRUE(form->OriginalLabel()->isVisible());
  EXPECT_EQ(form->OriginalLabel()->text(), QStringLiteral("Original: 500,00"));
  EXPECT_TRUE(form->OriginalButton()->isVisible());
  EXPECT_TRUE(form->RueckueberweisenButton()->isEnabled());

  // Paying back the free part lowers the amount to what is assigned: 400,00 less the remainder of
  // 250,00 gives 150,00. With nothing left over the button is disabled.
  form->RueckueberweisenButton()->click();
  EXPECT_EQ(form->Betrag(), Cents(15000));
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("0,00"));
  EXPECT_FALSE(form->RueckueberweisenButton()->isEnabled());
  form->OriginalButton()->click();
  EXPECT_EQ(form->Betrag(), Cents(50000));
  EXPECT_EQ(form->RestbetragEdit()->text(), QStringLiteral("100,00"));
  EXPECT_FALSE(form->OriginalButton()->isVisible());
  EXPECT_TRUE(form->RueckueberweisenButton()->isEnabled());
  form->CancelButtonClick();
}

// Sets up one row of each kind for the picture: an item already paid, one whose 180,00 equals the
// remainder, one named in the purpose, one newly allocated and one plain open item. The 120,00
// fits into the remainder of 180,00, so it is allocated without a dialog.
TEST_F(TZahlungseingangDatenTest, ScreenshotWithAllocatedAndFoundItems)
{
  const int bezahlt = Posten(Eigener, 2600, 1, 2026, "300.00", "3.20");
  Posten(Anderer, 2601, 2, 2026, "180.00");
  Posten(Anderer, 2602, 1, 2026, "75.00");
  const int offen = Posten(Eigener, 2603, 4, 2026, "120.00", "1.10", QDate(2026, 2, 5));
  Posten(Eigener, 2604, 5, 2026, "64.40");
  const int ze = Zahlungseingang(Eigener, "480.00", "180.00", QStringLiteral("Rechnung 2602-1-26 Kino Nord"));
  Zahlung(bezahlt, ze, "300.00");
  auto form = Oeffnen(ze, bmBearbeitung);
  form->resize(1100, 700);
  Hervorheben(*form, {offen});
  form->KomplettOVZAction()->trigger();
  ASSERT_EQ(form->AktuellList().size(), 1u);
  // The selection highlight would cover the row colours that the picture is meant to show.
  form->OPListView()->clearSelection();
  QApplication::processEvents();
  KeepScreenshot(*form, QStringLiteral("ZahlungseingangDatenForm.png"));
  form->CancelButtonClick();
}

// An item allocated 1000,00 is charged interest above the minimum; allocated again with a tenth,
// its interest falls below the minimum, and the save posts the payment without the earlier interest.
TEST_F(TZahlungseingangDatenTest, AReallocationWithLessPostsNoEarlierInterest)
{
  Zinssatz("0.08");
  // Sets the smallest interest that is charged to 1,00. The two allocations lie on either side of
  // it: 6,58 is charged and 0,66 is not.
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsAb = 1 WHERE VerleihID = 1"));
  // 1000,00 paid 30 days late: 6,58 interest, 100,00: 0,66
  const int posten = Posten(Eigener, 2500, 1, 2026, "2000.00");
  auto form = NeuerEingang(Eigener, Cents(100000));
  form->VerleihbankIDComboBox()->SetItemKey(BankID);
  Hervorheben(*form, {posten});
  QApplication::processEvents();
  {
    // the interest list follows the allocation dialog
    std::optional<TModalDriver> zinsen;
    // The amount is typed into row 0, column 1 of the allocation grid. The second driver is
    // created inside this handler, right before OK, because the interest list opens during
    // OKButtonClick and the allocation dialog must be served first.
    TModalDriver zuweisen([&](TZahlungZuweisenForm* dialog) {
      dialog->StringGrid()->item(0, 1)->setText(QStringLiteral("1000,00"));
      zinsen.emplace([](TVerzugszinsListeForm* liste) { liste->OKButton()->click(); });
      dialog->OKButtonClick();
    });
    form->IndividuellAction()->trigger();
    EXPECT_TRUE(zuweisen.Shown());
    ASSERT_TRUE(zinsen.has_value());
    EXPECT_TRUE(zinsen->Shown());
  }
  ASSERT_EQ(form->Liste().Finden(posten)->dieseZahlung, Cents(100000));
  ASSERT_EQ(form->Liste().Finden(posten)->VZneu, Cents(658));
  EXPECT_EQ(Zeile(*form, posten)->text(8), QStringLiteral("6,58"));

  // The item is allocated a second time although it already holds the receipt's whole 1000,00. The
  // new 100,00 replaces the earlier share, so no second sum is added to it.
  Hervorheben(*form, {posten});
  QApplication::processEvents();
  {
    // No driver for an interest list is needed this time, because 0,66 is below the minimum and
    // nothing is offered for charging.
    TModalDriver zuweisen([](TZahlungZuweisenForm* dialog) {
      dialog->StringGrid()->item(0, 1)->setText(QStringLiteral("100,00"));
      dialog->OKButtonClick();
    });
    form->IndividuellAction()->trigger();
    EXPECT_TRUE(zuweisen.Shown());
  }
  const t_OP& op = *form->Liste().Finden(posten);
  EXPECT_EQ(op.dieseZahlung, Cents(10000));
  // The 6,58 from the first allocation must be cleared, not kept, or the save would charge
  // interest for a payment that no longer exists.
  EXPECT_EQ(op.VZneu, Cents(0));
  EXPECT_EQ(Zeile(*form, posten)->text(8), QStringLiteral("0,00"));

  form->OKClick();
  ASSERT_FALSE(form->isVisible()) << Services.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(BruttoBetrag::text, ' ') FROM Zahlung WHERE EinsatzID = ?"),
                          {posten}),
            QStringLiteral("100.00"));
  // Neither an interest row nor a notice may be stored, so both counts are zero.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Verrechnung WHERE EinsatzID = ?"), {posten}), 0);
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM TBDruck WHERE EinsatzID = ? AND Art = 7"), {posten}), 0);
  // 2000,00 less the payment of 100,00, with no interest added.
  EXPECT_EQ(Restbetrag(posten), QStringLiteral("1900.00"));
}

// The write-off question names the amount the save books: the engagement's remainder with the
// interest charged earlier counted once, and after an allocation the payment and its new interest.
TEST_F(TZahlungseingangDatenTest, TheWriteOffQuestionNamesTheAmountTheSaveBooks)
{
  Zinssatz("0.08");
  // invoice 100,00, interest charged earlier 4,00, 30 days late
  const int posten = Posten(Eigener, 2600, 1, 2026, "100.00", "4.00");
  auto form = NeuerEingang(Eigener, Cents(10000));
  form->VerleihbankIDComboBox()->SetItemKey(BankID);
  form->VZCheckBox()->setChecked(false); // the film rent alone: allocated without the dialog
  const QString frage = QStringLiteral("Achtung!: Der Restbetrag (%1) des ausgewählten Einsatzes wird ausgebucht. "
                                       "Wollen Sie das wirklich?");

  Hervorheben(*form, {posten});
  QApplication::processEvents();
  // The first question is answered with no, so that the amount can be read without marking the
  // item for write-off.
  Services.Answers = {false};
  form->AusbuchenAction()->trigger();
  ASSERT_EQ(Services.Questions.size(), 1);
  // 100,00 of invoice plus 4,00 of interest charged earlier. Counting that interest twice would
  // give 108,00.
  EXPECT_EQ(Services.Questions.back(), frage.arg(QStringLiteral("104,00")));
  EXPECT_TRUE(form->Auszubuchen().empty());

  // 100,00 paid 30 days late: 0,66 new interest; 104,00 - 100,00 + 0,66 stays open
  {
    // The payment comes late, so allocating it brings up the interest list, whose OK accepts the
    // new 0,66.
    TModalDriver zinsen([](TVerzugszinsListeForm* liste) { liste->OKButton()->click(); });
    form->KomplettOVZAction()->trigger();
    EXPECT_TRUE(zinsen.Shown());
  }
  ASSERT_EQ(form->Liste().Finden(posten)->VZneu, Cents(66));
  Hervorheben(*form, {posten});
  QApplication::processEvents();
  Services.Answers = {true};
  form->AusbuchenAction()->trigger();
  ASSERT_EQ(Services.Questions.size(), 2);
  EXPECT_EQ(Services.Questions.back(), frage.arg(QStringLiteral("4,66")));

  form->OKClick();
  ASSERT_FALSE(form->isVisible()) << Services.Errors.join(QLatin1Char('\n')).toStdString();
  // The write-off is stored as its own row in Verrechnung, picked out here by its kind, and has to
  // equal the amount named in the question.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(BruttoBetrag::text, ' ' ORDER BY VerrechnungID) "
                                         "FROM Verrechnung WHERE EinsatzID = ? AND VerrechnungartID = 10"),
                          {posten}),
            QStringLiteral("4.66"));
  // 104,00 less 100,00 paid, plus 0,66 of new interest, less 4,66 written off comes to exactly
  // zero.
  EXPECT_EQ(Restbetrag(posten), QStringLiteral("0.00"));
}

// A stored receipt's amount lowered below what its payments assign, saved without leaving the
// amount field: the database refuses it, the dialog stays open with the typed amount and nothing
// changes. Lowered together with a payment, it is saved.
TEST_F(TZahlungseingangDatenTest, AnAmountBelowThePaymentsIsRefusedAndTheDialogKeepsIt)
{
  const int a = Posten(Eigener, 2700, 1, 2026, "60.00");
  const int b = Posten(Eigener, 2701, 1, 2026, "40.00");
  int ze = 0;
  {
    // The receipt is built through the form itself, so its two payments are posted just as a
    // user's would be: 60,00 and 40,00 use up the 100,00.
    auto neu = NeuerEingang(Eigener, Cents(10000));
    neu->VerleihbankIDComboBox()->SetItemKey(BankID);
    Hervorheben(*neu, {a, b});
    QApplication::processEvents();
    neu->KomplettOVZAction()->trigger();
    neu->OKClick();
    ASSERT_FALSE(neu->isVisible()) << Services.Errors.join(QLatin1Char('\n')).toStdString();
    ze = ExecSQL(QStringLiteral("SELECT max(ZahlungseingangID) FROM Zahlungseingang"));
  }
  // Reads amount, remainder and payments as one text, so a single comparison shows whether
  // anything changed. The payments are ordered by engagement, which puts the item created first in
  // front.
  const auto stand = [ze] {
    return ExecSQLString(QStringLiteral("SELECT concat_ws(' ', e.Betrag, e.Restbetrag, (SELECT string_agg("
                                        "z.BruttoBetrag::text, ',' ORDER BY z.EinsatzID) FROM Zahlung z WHERE "
                                        "z.ZahlungseingangID = e.ZahlungseingangID)) FROM Zahlungseingang e "
                                        "WHERE e.ZahlungseingangID = ?"),
                         {ze});
  };
  ASSERT_EQ(stand(), QStringLiteral("100.00 0.00 60.00,40.00"));

  auto form = Oeffnen(ze, bmBearbeitung);
  ASSERT_EQ(form->AltList().size(), 2u);
  // Writes straight into the field without calling BetragVerlassen. The form's own check would
  // otherwise reset the amount, and the refusal by the database would not be reached.
  form->BetragEdit()->setText(QStringLiteral("99,99"));
  form->OKClick();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(Services.Errors.size(), 1);
  EXPECT_TRUE(Services.Errors.front().contains(QStringLiteral("Die Zahlungen übersteigen den Betrag des "
                                                              "Zahlungseingangs.")))
      << Services.Errors.front().toStdString();
  EXPECT_EQ(form->BetragEdit()->text(), QStringLiteral("99,99"));
  // The failed save must be undone as a whole: amount, remainder and both payments read as before.
  EXPECT_EQ(stand(), QStringLiteral("100.00 0.00 60.00,40.00"));

  // the second payment taken back in the same save makes room for the lower amount
  form->BetragEdit()->setText(QStringLiteral("60,00"));
  // Taking back the 40,00 leaves payments of 60,00, which is just what the lowered amount allows.
  form->Liste().Finden(b)->dieseZahlung = Cents(0);
  form->OKClick();
  ASSERT_FALSE(form->isVisible()) << Services.Errors.join(QLatin1Char('\n')).toStdString();
  // the journal holds the second payment: it stays with 0,00 for the journal to reverse
  EXPECT_EQ(stand(), QStringLiteral("60.00 0.00 60.00,0.00"));
}

// Another workstation's receipt pays the whole invoice while this window has it allocated in full:
// OK is refused naming the engagement and its remainder now, the window stays open with its
// allocation, and nothing of this receipt is stored.
TEST_F(TZahlungseingangDatenTest, AnEngagementPaidElsewhereMeanwhileIsRefusedAndTheDialogStaysOpen)
{
  const int posten = Posten(Eigener, 2800, 1, 2026, "327.25");
  auto form = NeuerEingang(Eigener, Cents(32725));
  form->VerleihbankIDComboBox()->SetItemKey(BankID);
  Hervorheben(*form, {posten});
  QApplication::processEvents();
  form->KomplettOVZAction()->trigger();
  ASSERT_EQ(form->Liste().Finden(posten)->dieseZahlung, Cents(32725));
  {
    // The payment runs in a session of its own, which is the current one until the block ends.
    // After that the form's session is in use again, with the window still holding the state it
    // loaded before.
    std::unique_ptr<TnoxGlobals> andere = NewSession();
    TUseSession benutze(*andere);
    EinsatzBezahlen(posten, QDate(2026, 3, 20), "327.25", "0", QStringLiteral("TB 2800"));
  }
  // Counted after the other session has paid, so that whatever its payment stored does not enter
  // the comparison.
  const int eingaenge = Eingaenge();
  form->OKClick();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(Services.Errors.size(), 1);
  // The number is read in the form in which the database displays it, so the expected message does
  // not depend on how it is put together.
  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {posten});
  EXPECT_TRUE(Services.Errors.front().contains(QStringLiteral("TB-Nr %1: Auf diesen Einsatz wurde inzwischen "
                                                              "anderweitig gezahlt; sein Restbetrag ist jetzt 0,00 "
                                                              "(beim Laden 327,25).")
                                                   .arg(tb)))
      << Services.Errors.front().toStdString();
  // The user's allocation survives the refusal, although the item has nothing open any more.
  EXPECT_EQ(form->Liste().Finden(posten)->dieseZahlung, Cents(32725));
  EXPECT_EQ(Eingaenge(), eingaenge);
  EXPECT_EQ(Restbetrag(posten), QStringLiteral("0.00"));
  // The one payment is the other session's.
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlung WHERE EinsatzID = ?"), {posten}), 1);
}

// A bank may credit with a value date after today. The receipt keeps that day through editing and
// allocating, whether it came from the statement line (date locked) or stands as typed earlier.
TEST_F(TZahlungseingangDatenTest, AValueDateAfterTodayIsKeptWhenTheReceiptIsSaved)
{
  // compared as ISO texts, which a failure prints readably
  const QString morgen = ExecSQLString(QStringLiteral("SELECT (current_date + 1)::text"));
  // Lets the statement line below be matched to this operator through its account number.
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET IBAN = 'DE12500105170648489890' WHERE BetreiberID = ?"),
                 {Eigener.BetreiberID});
  const struct
  {
    const char* Fall;
    bool AusUmsatz;
  } faelle[] = {{"from a statement line", true}, {"typed", false}};
  // Raised before each use, so the cases work on items 2701 and 2702 and neither finds the other's
  // in its purpose text.
  int tbNr = 2700;
  for (const auto& fall : faelle) {
    SCOPED_TRACE(fall.Fall);
    const int posten = Posten(Eigener, ++tbNr, 1, 2026, "80.00");
    int ze = 0;
    if (fall.AusUmsatz) {
      // The booking date is today and the value date tomorrow. The receipt has to take the value
      // date, which the check before the first edit confirms.
      const int umsatz =
          Insert(QStringLiteral("INSERT INTO Umsatz (Zeitstempel, VerleihbankID, Buchungsdatum, ValutaDatum, Betrag, "
                                "Verwendungszweck, Kontoinhaber, Kontonummer) VALUES (localtimestamp, ?, current_date, "
                                "current_date + 1, 200.00, ?, 'Eigener', 'DE12500105170648489890') RETURNING UmsatzID"),
                 {BankID, QStringLiteral("Filmmiete TB %1-1-26").arg(tbNr)});
      TTransactionScope transaktion(Session());
      QSqlQuery zeile = Session().Run(QStringLiteral("SELECT * FROM Umsatz WHERE UmsatzID = ?"), {umsatz});
      ASSERT_TRUE(zeile.next());
      ze = ZEAusUmsatz(Session(), UmsatzZeile(zeile.record()));
      transaktion.Commit();
    } else {
      // The helper creates the receipt, and the update then gives it tomorrow's date and a bank,
      // so that it starts out like the one made from a statement line.
      ze = Zahlungseingang(Eigener, "200.00", "200.00", QStringLiteral("%1-1-26").arg(tbNr));
      ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET Belegdatum = current_date + 1, VerleihbankID = ? "
                                    "WHERE ZahlungseingangID = ?"),
                     {BankID, ze});
    }
    ASSERT_GT(ze, 0);
    const auto belegdatum = [ze] {
      return ExecSQLString(QStringLiteral("SELECT Belegdatum::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                           {ze});
    };
    // Makes sure the starting point is right; otherwise the later comparisons would not show
    // whether saving kept the date.
    ASSERT_EQ(belegdatum(), morgen);

    // saved with another document number only
    {
      auto form = Oeffnen(ze, bmBearbeitung);
      EXPECT_EQ(form->Belegdatum().toString(Qt::ISODate), morgen);
      KeepScreenshot(*form, QStringLiteral("ZahlungseingangValutaMorgen.png"));
      form->BelegnummerEdit()->setText(QStringLiteral("KA 99/1"));
      form->OKClick();
      EXPECT_FALSE(form->isVisible());
    }
    EXPECT_EQ(belegdatum(), morgen);

    // saved with an allocation: the payment carries the receipt's day too
    {
      // The receipt is loaded afresh, so this save starts from the date the first one stored. The
      // 80,00 item is found through the purpose and fits into the 200,00.
      auto form = Oeffnen(ze, bmBearbeitung);
      Hervorheben(*form, {posten});
      form->MarkiereEinzeln();
      // No interest rate is set in this test, so no interest list is expected during the
      // allocation.
      TModalDriver keinZins;
      form->OPsAusgleichen(noxZuweisungsmodus::zmKomplettOVZ);
      form->OKClick();
      EXPECT_FALSE(form->isVisible());
    }
    EXPECT_EQ(belegdatum(), morgen);
    EXPECT_EQ(
        ExecSQLString(QStringLiteral("SELECT max(Belegdatum)::text FROM Zahlung WHERE ZahlungseingangID = ?"), {ze}),
        morgen);
  }
}
