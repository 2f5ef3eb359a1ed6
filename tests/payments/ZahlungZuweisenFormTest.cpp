// "Zahlungen zuweisen" as the user works it: the grid after the mode ran, amounts typed into the
// grid (capped, or refused when unreadable or negative), "Ausgleichen", and OK refused while the
// allocation exceeds the amount.

#include "payments/receipts/ZahlungZuweisenUnit.h"

#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <deque>

namespace {

// Fixture for the allocation dialog. The items live in fOPs and the form gets pointers to them, so
// a test can compare what the grid shows with what the form wrote into dieseZahlung.
class TZahlungZuweisenFormTest : public TDatabaseTest
{
protected:
  // Amounts are given as text with a decimal point, such as "40.01". Both earlier payment fields
  // are set to zero, so what is left to pay is the invoice amount, plus the interest when the form
  // runs with MVZ, minus dieseZahlung.
  t_OP& Posten(const QString& tb, const char* rechnungsbetrag, const char* dieseZahlung = "0",
               const char* verzugszins = "0")
  {
    t_OP& op = fOPs.emplace_back();
    op.TBAnzeige = tb;
    op.Rechnungsbetrag = TnoxBetrag::FromText(QString::fromLatin1(rechnungsbetrag));
    op.andereZahlung = TnoxBetrag();
    op.alteZahlung = TnoxBetrag();
    op.Verzugszinsbetrag = TnoxBetrag::FromText(QString::fromLatin1(verzugszins));
    op.dieseZahlung = TnoxBetrag::FromText(QString::fromLatin1(dieseZahlung));
    return op;
  }

  // The pointers lead into fOPs itself, not to copies. An item added after this call is missing
  // from the returned list, so call Posten for all items first.
  std::vector<t_OP*> Liste()
  {
    std::vector<t_OP*> result;
    for (t_OP& op : fOPs)
      result.push_back(&op);
    return result;
  }

  static void Zeigen(TZahlungZuweisenForm& form)
  {
    // With this attribute show() runs the normal show handling and isVisible() turns true, but no
    // window appears on the screen.
    form.setAttribute(Qt::WA_DontShowOnScreen);
    form.show();
    QApplication::processEvents();
  }

  // Types into the amount cell of a row as the user would: the cell's editor, then Return.
  static void Tippen(TZahlungZuweisenForm& form, int row, const QString& text)
  {
    QTableWidget* grid = form.StringGrid();
    grid->setCurrentCell(row, 1);
    grid->editItem(grid->item(row, 1));
    // closed editors are hidden until they go
    QLineEdit* editor = nullptr;
    // A row may be edited more than once in a test, so an editor from an earlier call can still be
    // a child of the viewport. Taking the first child found could type into that old one.
    for (QLineEdit* offen : grid->viewport()->findChildren<QLineEdit*>())
      if (!offen->isHidden())
        editor = offen;
    // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
    ASSERT_NE(editor, nullptr);
    editor->setText(text);
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegate commits and closes the editor through a queued call after Return. Without
    // this the new amount would not have reached the form when the caller checks it.
    QApplication::processEvents();
  }

  // Each cell of the column must have an item, since item() returns null for a cell that was never
  // filled.
  static QStringList Spalte(const TZahlungZuweisenForm& form, int spalte)
  {
    QStringList texte;
    for (int row = 0; row < form.StringGrid()->rowCount(); ++row)
      texte.append(form.StringGrid()->item(row, spalte)->text());
    return texte;
  }

  TFormServicesRecorder fServices;
  // A deque, because emplace_back leaves references to existing elements valid. A vector could
  // move the items and break both the reference returned by Posten and the pointers held in the
  // list.
  std::deque<t_OP> fOPs;
};

} // namespace

TEST_F(TZahlungZuweisenFormTest, ShowsTheModeAndCapsWhatIsTyped)
{
  Posten(QStringLiteral("1234-12-26"), "40");
  Posten(QStringLiteral("1235-12-26"), "40");
  Posten(QStringLiteral("1236-13-26"), "40");
  TZahlungZuweisenForm form;
  form.SetOPList(Liste());
  form.SetBetrag(TnoxBetrag::FromCents(10000));
  // 100,00 over three items of 40,00 in list order gives 40, 40 and the remaining 20. The test
  // never calls Zuweisen itself; the result must be there once the form is shown.
  form.SetZuweisungsmodus(noxZuweisungsmodus::zmAlteZuerst);
  form.SetMVZ(false);
  Zeigen(form);

  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zahlungen zuweisen (Rest ohne VZ)"));
  EXPECT_EQ(form.TitelLabel()->text(), form.windowTitle());
  QTableWidget* grid = form.StringGrid();
  EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("TB-Nr"));
  EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Zahlungsbetrag"));
  EXPECT_EQ(grid->horizontalHeaderItem(2)->text(), QStringLiteral("Restbetrag"));
  EXPECT_EQ(Spalte(form, 0), (QStringList{"1234-12-26", "1235-12-26", "1236-13-26"}));
  EXPECT_EQ(Spalte(form, 1), (QStringList{"40,00", "40,00", "20,00"}));
  EXPECT_EQ(Spalte(form, 2), (QStringList{"0,00", "0,00", "20,00"}));
  EXPECT_EQ(form.BetragLabel()->text(), QStringLiteral("100,00"));
  EXPECT_EQ(form.ZugewiesenLabel()->text(), QStringLiteral("100,00"));
  EXPECT_EQ(form.VerfuegbarLabel()->text(), QStringLiteral("0,00"));
  // only the amounts can be edited; the other columns are grey
  EXPECT_FALSE(grid->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(grid->item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_EQ(grid->item(0, 2)->background().color(), QColor(208, 208, 208));
  EXPECT_EQ(grid->currentRow(), 0);
  EXPECT_EQ(grid->currentColumn(), 1);
  // Checks only where the cursor ends after Right and Left, not which column it passes in between.
  QTest::keyClick(grid, Qt::Key_Right);
  QTest::keyClick(grid, Qt::Key_Left);
  EXPECT_EQ(grid->currentColumn(), 1);
  // Taken before anything is typed, so the picture shows the distribution made by the mode.
  KeepScreenshot(form, QStringLiteral("ZahlungZuweisenForm.png"));

  Tippen(form, 0, QStringLiteral("10"));
  EXPECT_EQ(fOPs[0].dieseZahlung, TnoxBetrag::FromCents(1000));
  // Lowering the first item from 40 to 10 frees 30, which is not handed to the third item although
  // that still lacks 20.
  EXPECT_EQ(form.VerfuegbarLabel()->text(), QStringLiteral("30,00"));
  // 999 on the last item: free 30 plus its own 20 would allow 50, its target 40 caps it
  Tippen(form, 2, QStringLiteral("999"));
  EXPECT_EQ(Spalte(form, 1), (QStringList{"10,00", "40,00", "40,00"}));
  EXPECT_EQ(Spalte(form, 2), (QStringList{"30,00", "0,00", "0,00"}));
  EXPECT_EQ(fOPs[2].dieseZahlung, TnoxBetrag::FromCents(4000));
  EXPECT_EQ(form.ZugewiesenLabel()->text(), QStringLiteral("90,00"));
  EXPECT_EQ(form.VerfuegbarLabel()->text(), QStringLiteral("10,00"));
  // 10 + 40 + 40 = 90 is assigned, so Saldo() returns the same 10,00 of the 100,00 that the label
  // shows.
  EXPECT_EQ(form.Saldo(), TnoxBetrag::FromCents(1000));
  EXPECT_TRUE(fServices.Messages.isEmpty());

  // Unreadable text gives a message, and both the cell and the item go back to or keep the former
  // 40,00.
  Tippen(form, 1, QStringLiteral("vierzig"));
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral("Keine gültige Zahl!")});
  EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("40,00"));
  EXPECT_EQ(fOPs[1].dieseZahlung, TnoxBetrag::FromCents(4000));
  // a negative amount would free money for the other items: it is refused in German
  fServices.Messages.clear();
  Tippen(form, 1, QStringLiteral("-40"));
  EXPECT_EQ(fServices.Messages,
            QStringList{QStringLiteral("Ein negativer Betrag kann keinem offenen Posten zugewiesen werden.")});
  EXPECT_EQ(grid->item(1, 1)->text(), QStringLiteral("40,00"));
  EXPECT_EQ(fOPs[1].dieseZahlung, TnoxBetrag::FromCents(4000));
  EXPECT_EQ(form.VerfuegbarLabel()->text(), QStringLiteral("10,00"));

  // balancing the first item gives it the 10,00 still free and moves on to the next row
  grid->setCurrentCell(0, 1);
  form.AusgleichenButton()->click();
  // The item had 10 and lacks 30, but only 10 are free, so it ends at 20: here the free money is
  // the limit, not the target.
  EXPECT_EQ(fOPs[0].dieseZahlung, TnoxBetrag::FromCents(2000));
  EXPECT_EQ(form.VerfuegbarLabel()->text(), QStringLiteral("0,00"));
  EXPECT_EQ(grid->currentRow(), 1);

  // Nothing is left over and nothing is exceeded; a free amount of exactly zero is accepted.
  form.OKButton()->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_FALSE(form.isVisible());
}

TEST_F(TZahlungZuweisenFormTest, OKIsRefusedWhileTheAllocationExceedsTheAmount)
{
  // The preset payments are 60 + 40.01 = 100.01 against an amount of 100,00, which is the smallest
  // possible excess of one cent.
  Posten(QStringLiteral("1234-12-26"), "200", "60");
  Posten(QStringLiteral("1235-12-26"), "200", "40.01", "5");
  TZahlungZuweisenForm form;
  form.SetOPList(Liste());
  form.SetBetrag(TnoxBetrag::FromCents(10000));
  // This mode leaves the preset payments as they are, so the form can open with an allocation that
  // is already too high.
  form.SetZuweisungsmodus(noxZuweisungsmodus::zmNone);
  form.SetMVZ(true);
  Zeigen(form);
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zahlungen zuweisen (Rest inkl. VZ)"));
  // With MVZ the rest includes the interest: 200 + 5 - 40.01 = 164.99 in the second row. The first
  // has no interest: 200 - 60 = 140.
  EXPECT_EQ(Spalte(form, 2), (QStringList{"140,00", "164,99"}));
  EXPECT_EQ(form.VerfuegbarLabel()->text(), QStringLiteral("-0,01"));

  form.OKButton()->click();
  EXPECT_EQ(fServices.Messages, QStringList{QStringLiteral(
                                    "Summe der Zahlungen übersteigt zur Verfügung stehenden Betrag. Bitte anpassen!")});
  EXPECT_TRUE(form.isVisible());
  // The refusal changes no amount; correcting the allocation is left to the user.
  EXPECT_EQ(fOPs[1].dieseZahlung, TnoxBetrag::FromCents(4001));

  // The cap allows exactly this: the item's own 40.01 plus the free -0.01 is 40.00.
  Tippen(form, 1, QStringLiteral("40"));
  form.OKButton()->click();
  // Still the one message from the first click, so the second OK was accepted silently.
  EXPECT_EQ(fServices.Messages.size(), 1);
  EXPECT_EQ(form.result(), QDialog::Accepted);
  EXPECT_EQ(fOPs[1].dieseZahlung, TnoxBetrag::FromCents(4000));
}

TEST_F(TZahlungZuweisenFormTest, AnEmptyListClosesWithTheWholeAmountFree)
{
  TZahlungZuweisenForm form;
  // SetOPList is not called at all, so the form has to cope with its initial empty list.
  form.SetBetrag(TnoxBetrag::FromCents(12345));
  form.SetZuweisungsmodus(noxZuweisungsmodus::zmKomplettOVZ);
  // Must exist before exec(), which blocks until the dialog closes; the callback runs while the
  // dialog is open and ends it with OK.
  TModalDriver driver([](TZahlungZuweisenForm* dialog) {
    EXPECT_EQ(dialog->StringGrid()->rowCount(), 0);
    dialog->OKButton()->click();
  });
  EXPECT_EQ(form.exec(), QDialog::Accepted);
  // Without this check the expectations inside the callback could go unnoticed if it never ran.
  EXPECT_TRUE(driver.Shown());
  EXPECT_EQ(form.Saldo(), TnoxBetrag::FromCents(12345));
  EXPECT_EQ(form.VerfuegbarLabel()->text(), QStringLiteral("123,45"));
}

// The receipt forms apply a mode without showing the dialog.
TEST_F(TZahlungZuweisenFormTest, ZuweisenWorksWithoutShowing)
{
  Posten(QStringLiteral("1234-12-26"), "100", "0", "2.50");
  Posten(QStringLiteral("1235-12-26"), "50");
  TZahlungZuweisenForm form;
  form.SetOPList(Liste());
  form.SetBetrag(TnoxBetrag::FromCents(20000));
  form.SetZuweisungsmodus(noxZuweisungsmodus::zmKomplettMVZ);
  form.SetMVZ(true);
  // Nothing is shown here, so the test starts the distribution itself, after items, amount, mode
  // and MVZ have been set.
  form.Zuweisen();
  EXPECT_FALSE(form.isVisible());
  // Invoice and interest are both covered: 100 + 2.50 = 102.50. With 50 for the second item, 200 -
  // 152.50 leaves the 47.50 checked below.
  EXPECT_EQ(fOPs[0].dieseZahlung, TnoxBetrag::FromCents(10250));
  EXPECT_EQ(fOPs[1].dieseZahlung, TnoxBetrag::FromCents(5000));
  EXPECT_EQ(form.Saldo(), TnoxBetrag::FromCents(4750));
}
