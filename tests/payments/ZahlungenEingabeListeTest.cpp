// The payment protocol: the payments reported while it exists, their sum against the expected
// total, the expected-total dialog, and the one protocol window of the program with its life from
// "&Protokoll einblenden" to its closing.

#include "payments/receipts/ZahlungenEingabeListeUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxMainWindowServices.h"
#include "payments/receipts/ZahlungSummeUnit.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include "ui_ZahlungSummeForm.h"
#include "ui_ZahlungenEingabeListeForm.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <memory>

namespace {

// Fixture for the payment protocol. Payments are real rows in the test database, all on one
// engagement, and reach a protocol only when a test reports their ID. The rows therefore share the
// same TB text and differ by amount.
class ZahlungenEingabeListeTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    // Takes the lowest engagement that is not cancelled, so the choice is the same on each run
    // over the same data. Its display text is read along with it instead of being written into the
    // expectations.
    fEinsatzID = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM qryEinsatz WHERE Storniert = 0"));
    fTBAnzeige = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {fEinsatzID});
    fRecorder = std::make_unique<TFormServicesRecorder>();
  }
  void TearDown() override
  {
    // Several tests leave the protocol window open. It is program-wide, so it has to go before the
    // next test, which may expect none. A direct delete takes effect at once, whereas after
    // close() the object may live on until events are processed.
    if (TZahlungenEingabeListeForm* offen = ZahlungenEingabeListeForm())
      delete offen;
    fRecorder.reset();
    // Drops callbacks set by a test, such as the lambda that refers to that test's local list.
    ResetMainWindowServices();
    TDatabaseTest::TearDown();
  }

  // A payment on the fixture's engagement, as the payment dialog saves it.
  int Zahlung(const QString& betrag)
  {
    // The amount is text with a decimal point that the database casts to numeric. RETURNING hands
    // back the new ID in the same statement. Inserting does not tell the protocol anything; the
    // test has to call Add.
    return ExecSQLInt(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) "
                                     "VALUES (?, DATE '2026-11-02', ?::numeric) RETURNING ZahlungID"),
                      {fEinsatzID, betrag});
  }

  // Each row as "<TB Nr>|<Betrag>".
  static QStringList Zeilen(const TZahlungenEingabeListeForm& form)
  {
    // A row with two blank cells reads "|", which differs from an empty list, meaning no rows at
    // all.
    QStringList zeilen;
    const QTableWidget* grid = form.Grid();
    for (int row = 0; row < grid->rowCount(); ++row)
      zeilen << grid->item(row, 0)->text() + QLatin1Char('|') + grid->item(row, 1)->text();
    return zeilen;
  }

  // Sum, expected total and difference as the window shows them.
  static QStringList Summen(const TZahlungenEingabeListeForm& form)
  {
    return {form.Controls().SummeLabel->text(), form.Controls().GesamtSummeLabel->text(),
            form.Controls().DifferenzLabel->text()};
  }

  int fEinsatzID = 0;
  QString fTBAnzeige;
  // Held by pointer so that it can be created after the base class has set up the database and be
  // removed before the base class tears it down.
  std::unique_ptr<TFormServicesRecorder> fRecorder;
};

TEST_F(ZahlungenEingabeListeTest, FirstPaymentFillsTheEmptyRowLaterOnesAppendAndResetLeavesNoRows)
{
  TZahlungenEingabeListeForm form;
  EXPECT_EQ(form.windowTitle(), QStringLiteral("Zahlungen"));
  EXPECT_EQ(form.Grid()->horizontalHeaderItem(0)->text(), QStringLiteral("TB Nr"));
  EXPECT_EQ(form.Grid()->horizontalHeaderItem(1)->text(), QStringLiteral("Betrag"));
  EXPECT_EQ(form.Grid()->columnWidth(0), 120);
  // A new protocol starts with one blank row, while Reset further down leaves none. Add has to
  // handle both: it fills the blank row or appends the first one.
  EXPECT_EQ(Zeilen(form), QStringList{QStringLiteral("|")});
  EXPECT_EQ(Summen(form), (QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")}));

  const int erste = Zahlung(QStringLiteral("1234.56"));
  form.Add(erste);
  EXPECT_EQ(Zeilen(form), QStringList{fTBAnzeige + QStringLiteral("|1234,56")});
  // The row remembers the payment's ID, by which later reports find it again.
  EXPECT_EQ(form.ZahlungID(0), erste);
  const int zweite = Zahlung(QStringLiteral("100"));
  form.Add(zweite);
  EXPECT_EQ(Zeilen(form),
            (QStringList{fTBAnzeige + QStringLiteral("|1234,56"), fTBAnzeige + QStringLiteral("|100,00")}));
  EXPECT_EQ(form.Grid()->currentRow(), 1);
  EXPECT_EQ(form.Controls().AnzahlLabel->text(), QStringLiteral("2 Einträge"));
  // The sum 1234.56 + 100 is shown with a thousands separator, unlike the amounts in the grid
  // cells.
  EXPECT_EQ(form.Controls().SummeLabel->text(), QStringLiteral("1.334,56"));

  // a payment saved again keeps its row and shows its new amount
  ExecSQL(QStringLiteral("UPDATE Zahlung SET BruttoBetrag = 1000 WHERE ZahlungID = ?"), {erste});
  form.Add(erste);
  EXPECT_EQ(Zeilen(form),
            (QStringList{fTBAnzeige + QStringLiteral("|1000,00"), fTBAnzeige + QStringLiteral("|100,00")}));
  // The selection follows the payment just reported, even when its row is not the last one.
  EXPECT_EQ(form.Grid()->currentRow(), 0);

  form.Reset();
  EXPECT_EQ(form.Grid()->rowCount(), 0);
  EXPECT_EQ(Summen(form), (QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00")}));
  EXPECT_EQ(form.Controls().AnzahlLabel->text(), QStringLiteral("0 Einträge"));
  form.Add(zweite);
  EXPECT_EQ(Zeilen(form), QStringList{fTBAnzeige + QStringLiteral("|100,00")});
}

// A payment the view does not find shows no text and no amount; its row is still the payment's,
// so the next payment does not overwrite it.
TEST_F(ZahlungenEingabeListeTest, AnUnknownPaymentKeepsItsEmptyRow)
{
  TZahlungenEingabeListeForm form;
  // No payment was created with this ID. The row still stores it, and that stored ID, not the
  // blank text, tells it apart from the free row of a new protocol.
  form.Add(987654);
  EXPECT_EQ(Zeilen(form), QStringList{QStringLiteral("|")});
  EXPECT_EQ(form.ZahlungID(0), 987654);
  form.Add(Zahlung(QStringLiteral("5")));
  EXPECT_EQ(Zeilen(form), (QStringList{QStringLiteral("|"), fTBAnzeige + QStringLiteral("|5,00")}));
  // The unknown payment counts as zero: 0 + 5 = 5.
  EXPECT_EQ(form.Controls().SummeLabel->text(), QStringLiteral("5,00"));
}

TEST_F(ZahlungenEingabeListeTest, DifferenceToTheExpectedTotalFollowsPaymentsAndDeletions)
{
  TZahlungenEingabeListeForm form;
  form.SetGesamtSumme(TnoxBetrag::FromCents(100000));
  const int vierhundert = Zahlung(QStringLiteral("400"));
  const int dreihundertfuenfzig = Zahlung(QStringLiteral("350"));
  form.Add(vierhundert);
  form.Add(dreihundertfuenfzig);
  // 400 + 350 = 750, and the difference is expected minus sum: 1000 - 750 = 250.
  EXPECT_EQ(Summen(form),
            (QStringList{QStringLiteral("750,00"), QStringLiteral("1.000,00"), QStringLiteral("250,00")}));

  // Deleting marks the row and sets its amount to zero instead of removing it, so the other rows
  // keep their positions. The sum falls to 400 and the difference grows to 600. The record is
  // still in the table here, so the mark comes from this call and not from a read.
  form.Delete(dreihundertfuenfzig);
  EXPECT_EQ(Zeilen(form), (QStringList{fTBAnzeige + QStringLiteral("|400,00"), QStringLiteral("#gelöscht#|0,00")}));
  EXPECT_EQ(Summen(form),
            (QStringList{QStringLiteral("400,00"), QStringLiteral("1.000,00"), QStringLiteral("600,00")}));
  EXPECT_EQ(form.Summe(), TnoxBetrag::FromCents(40000));
  EXPECT_EQ(form.Differenz(), TnoxBetrag::FromCents(60000));

  // a payment that is not listed, and the fresh protocol's empty row, are never marked
  form.Delete(Zahlung(QStringLiteral("1")));
  EXPECT_EQ(form.Grid()->rowCount(), 2);
  TZahlungenEingabeListeForm neu;
  // The blank row belongs to no payment, so an ID of 0 must not be taken as a match for it.
  neu.Delete(0);
  EXPECT_EQ(Zeilen(neu), QStringList{QStringLiteral("|")});

  // a payment above the expected total shows a negative difference
  form.SetGesamtSumme(TnoxBetrag::FromCents(30000));
  EXPECT_EQ(form.Controls().DifferenzLabel->text(), QStringLiteral("-100,00"));
  KeepScreenshot(form, QStringLiteral("ZahlungenEingabeListeForm.png"));
}

// "Summe festlegen": the dialog's German number becomes the expected total; "Abbbruch" and a text
// that is no number keep the total the protocol had, the latter with a message.
TEST_F(ZahlungenEingabeListeTest, ExpectedTotalDialogTakesGermanNumbersAndRefusesOthers)
{
  ZahlungsprotokollSummeFestlegen(nullptr); // no protocol: no dialog, nothing happens
  // Creates the program's one protocol window and shows it; the functions used below work on that
  // window.
  ZahlungsprotokollEinblenden(true, nullptr);
  TZahlungenEingabeListeForm* form = ZahlungenEingabeListeForm();
  ASSERT_NE(form, nullptr);
  form->Add(Zahlung(QStringLiteral("400")));

  QString anfang;
  // The driver has to be in place before the dialog is opened, since that call returns only after
  // the dialog has closed. The starting text is carried out through anfang and compared
  // afterwards.
  TModalDriver erster([&](TZahlungSummeForm* dialog) {
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Summe für Zahlungsprotokoll"));
    EXPECT_EQ(dialog->Controls().OKButton->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialog->Controls().OKButton->isDefault());
    EXPECT_EQ(dialog->Controls().AbbruchButton->text(), QStringLiteral("Abbbruch"));
    anfang = dialog->Controls().BetragEdit->text();
    KeepScreenshot(*dialog, QStringLiteral("ZahlungSummeForm.png"));
    // The dot groups thousands and the comma starts the decimals, so this reads as 1000.50; less
    // the 400 paid, 600.50 remains.
    dialog->Controls().BetragEdit->setText(QStringLiteral("1.000,5"));
    dialog->Controls().OKButton->click();
  });
  ZahlungsprotokollSummeFestlegen(nullptr);
  ASSERT_TRUE(erster.Shown());
  EXPECT_EQ(anfang, QStringLiteral("0,00"));
  EXPECT_EQ(Summen(*form),
            (QStringList{QStringLiteral("400,00"), QStringLiteral("1.000,50"), QStringLiteral("600,50")}));

  // One run of the dialog: the text typed, whether OK or the cancel button is clicked, the
  // expected total shown afterwards and the errors reported.
  struct TCase
  {
    QString Text;
    bool OK;
    QString Gesamt;
    QStringList Errors;
  };
  // The order matters, because all cases work on the same protocol and a refused or cancelled
  // entry keeps the total of the case before. Surrounding blanks are ignored, 12,345 is rounded to
  // 12,35, and a negative total is accepted. From then on -20,00 has to survive the cancelled 99,
  // the word, the empty text and the number with two commas.
  const TCase cases[] = {
      {QStringLiteral("  750 "), true, QStringLiteral("750,00"), {}},
      {QStringLiteral("12,345"), true, QStringLiteral("12,35"), {}},
      {QStringLiteral("-20"), true, QStringLiteral("-20,00"), {}},
      {QStringLiteral("99"), false, QStringLiteral("-20,00"), {}},
      {QStringLiteral("tausend"),
       true,
       QStringLiteral("-20,00"),
       {QStringLiteral("\"tausend\" ist keine gültige Zahl für die Summe.")}},
      {QString(), true, QStringLiteral("-20,00"), {QStringLiteral("\"\" ist keine gültige Zahl für die Summe.")}},
      {QStringLiteral("1,2,3"),
       true,
       QStringLiteral("-20,00"),
       {QStringLiteral("\"1,2,3\" ist keine gültige Zahl für die Summe.")}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text.toStdString());
    // Each case compares the whole list, so errors of the previous case must not remain in it.
    fRecorder->Errors.clear();
    TModalDriver driver([&](TZahlungSummeForm* dialog) {
      dialog->Controls().BetragEdit->setText(c.Text);
      (c.OK ? dialog->Controls().OKButton : dialog->Controls().AbbruchButton)->click();
    });
    ZahlungsprotokollSummeFestlegen(nullptr);
    ASSERT_TRUE(driver.Shown());
    EXPECT_EQ(form->Controls().GesamtSummeLabel->text(), c.Gesamt);
    EXPECT_EQ(fRecorder->Errors, c.Errors);
  }
  // The last accepted total is -20 and the sum 400, hence -20 - 400 = -420.
  EXPECT_EQ(form->Controls().DifferenzLabel->text(), QStringLiteral("-420,00"));
}

// The one protocol of the program: reports reach it only while it exists; hiding keeps its rows,
// closing ends it and unchecks the menu entry, and the next one starts empty.
TEST_F(ZahlungenEingabeListeTest, OneProtocolLivesFromShowingToClosing)
{
  QList<bool> haken;
  // Stands in for the main window's menu entry and records each state it is told to show.
  noxMainWindowServices().SetProtokollEinblendenChecked = [&haken](bool checked) { haken << checked; };
  const int zahlung = Zahlung(QStringLiteral("400"));
  EXPECT_EQ(ZahlungenEingabeListeForm(), nullptr);
  // Without a protocol the reports return false, and neither they nor resetting or hiding may
  // create a window.
  EXPECT_FALSE(ZahlungsprotokollAdd(zahlung));
  EXPECT_FALSE(ZahlungsprotokollDelete(zahlung));
  ZahlungsprotokollZuruecksetzen();
  ZahlungsprotokollEinblenden(false, nullptr);
  EXPECT_EQ(ZahlungenEingabeListeForm(), nullptr);

  QWidget besitzer;
  ZahlungsprotokollEinblenden(true, &besitzer);
  // A QPointer turns null when the object is destroyed, which lets the test tell closing the
  // window from deleting it.
  QPointer<TZahlungenEingabeListeForm> erste = ZahlungenEingabeListeForm();
  ASSERT_NE(erste, nullptr);
  EXPECT_TRUE(erste->isVisible());
  // It has an owner but must still be a window of its own and not be embedded in that owner.
  EXPECT_TRUE(erste->isWindow());
  EXPECT_TRUE(erste->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_EQ(erste->windowType(), Qt::Tool);
  EXPECT_EQ(erste->width(), 280);
  EXPECT_TRUE(ZahlungsprotokollAdd(zahlung));
  EXPECT_EQ(erste->Grid()->item(0, 0)->text(), fTBAnzeige);

  ZahlungsprotokollEinblenden(false, &besitzer);
  EXPECT_FALSE(erste->isVisible());
  // Hiding does not end the protocol: a deletion reported meanwhile still arrives, and the mark is
  // visible once the same object is shown again.
  EXPECT_TRUE(ZahlungsprotokollDelete(zahlung));
  ZahlungsprotokollEinblenden(true, &besitzer);
  EXPECT_EQ(ZahlungenEingabeListeForm(), erste.data());
  EXPECT_TRUE(erste->isVisible());
  EXPECT_EQ(Zeilen(*erste), QStringList{QStringLiteral("#gelöscht#|0,00")});

  ZahlungsprotokollZuruecksetzen();
  EXPECT_EQ(erste->Grid()->rowCount(), 0);

  // Showing, hiding and resetting leave the menu entry alone; closing the window is what unchecks
  // it, once.
  EXPECT_TRUE(haken.isEmpty());
  erste->close();
  // From the moment of closing the protocol counts as gone, although the object itself may be
  // destroyed a little later.
  EXPECT_EQ(ZahlungenEingabeListeForm(), nullptr);
  EXPECT_EQ(haken, QList<bool>{false});
  EXPECT_FALSE(ZahlungsprotokollAdd(zahlung));
  // Runs the event loop for up to five seconds until the closed window has been destroyed.
  ASSERT_TRUE(QTest::qWaitFor([&erste] { return erste.isNull(); }, 5000));

  ZahlungsprotokollEinblenden(true, &besitzer);
  ASSERT_NE(ZahlungenEingabeListeForm(), nullptr);
  EXPECT_EQ(Zeilen(*ZahlungenEingabeListeForm()), QStringList{QStringLiteral("|")});
  EXPECT_TRUE(fRecorder->Errors.isEmpty());
}

// A read that fails is shown once and leaves the list as it was: no half-made row.
TEST_F(ZahlungenEingabeListeTest, AFailingReadLeavesTheListAsItWas)
{
  ZahlungsprotokollEinblenden(true, nullptr);
  TZahlungenEingabeListeForm* form = ZahlungenEingabeListeForm();
  ASSERT_NE(form, nullptr);
  const int zahlung = Zahlung(QStringLiteral("400"));
  ASSERT_TRUE(ZahlungsprotokollAdd(zahlung));
  // Makes the protocol's read fail while the table stays usable, so the next payment can still be
  // inserted and the error comes from Add alone.
  ExecSQL(QStringLiteral("ALTER VIEW qryZahlung RENAME TO qryZahlungWeg"));
  EXPECT_FALSE(ZahlungsprotokollAdd(Zahlung(QStringLiteral("350"))));
  EXPECT_EQ(fRecorder->Errors.size(), 1);
  // Neither a blank row nor a second entry may be left behind, and the sum must still match the
  // one payment listed.
  EXPECT_EQ(Zeilen(*form), QStringList{fTBAnzeige + QStringLiteral("|400,00")});
  EXPECT_EQ(form->Controls().SummeLabel->text(), QStringLiteral("400,00"));
}

} // namespace
