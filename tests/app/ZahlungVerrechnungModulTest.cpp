// The payment and surcharge dialogs in the started program on the demo data: the engagement
// window's payment actions no longer say that the function is not available; a late payment is
// offered its interest, which is taken over as an interest row with its notice and the payment's
// link; a net surcharge is entered; and the receipt module's "Verzugszins" enters the interest of a
// receipt's payment.

#include "ModalSequence.h"
#include "StartedProgramTest.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "payments/collection/VerrechnungDatenUnit.h"
#include "payments/collection/VerzugszinsFormUnit.h"
#include "payments/collection/ZahlungDatenUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/module/ZahlungseingangServices.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/WaitLimit.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

// Plays the user in the started program and then checks the rows that the dialogs left in the
// database. Each test brings a window to a known record, queues the answers to the expected
// dialogs, triggers the action and waits until the queue is done. The queue has to exist before
// the trigger, since the dialogs are answered while they are open. Amounts and IDs needed for the
// comparison are read by SQL, before the action where the action changes them.
class TZahlungVerrechnungModulTest : public TStartedProgramTest
{
protected:
  // The engagement window on the demo's long overdue first week of booking 6801.
  TEinsatzForm* Ueberfaellig()
  {
    // A different standing window and a filter that finds nothing both end in a null pointer, so
    // callers must check the result before using it.
    auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
    if (!einsatz)
      return nullptr;
    TEinsatzKriterien kriterien;
    kriterien.TBNr = 6801;
    kriterien.TBWoche = 1;
    // The year is taken from the row itself, so the test does not depend on the year in which the
    // demo data lies.
    kriterien.TBJahr = ExecSQLInt(QStringLiteral("SELECT TBJahr FROM Einsatz WHERE TBNr = 6801 AND TBWoche = 1"));
    if (!einsatz->DatensaetzeFiltern(kriterien))
      return nullptr;
    QApplication::processEvents();
    return einsatz;
  }
};

TEST_F(TZahlungVerrechnungModulTest, ALatePaymentTakesOverItsInterestAndANetSurchargeFollows)
{
  ASSERT_TRUE(Start());
  TEinsatzForm* einsatz = Ueberfaellig();
  ASSERT_NE(einsatz, nullptr);
  const int einsatzID = einsatz->EinsatzID();
  // Confirms that the window really stands on the filtered row, as everything below is checked
  // against this ID.
  ASSERT_EQ(einsatzID, ExecSQLInt(QStringLiteral("SELECT EinsatzID FROM Einsatz WHERE TBNr = 6801 AND TBWoche = 1")));
  // Read before the payment is made, because the payment changes the open amount. The text form
  // keeps the decimals exactly as the database has them.
  const QString rest =
      ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID});
  TFormServicesRecorder meldungen;

  QString betrag;
  QString zins;
  {
    TModalSequence folge;
    // The steps expect the dialogs in this order: payment, interest, settlement. The texts are
    // copied out while each form is still open, because the checks run after the dialogs have
    // ended.
    folge
        .Then([&betrag](TZahlungDatenForm* form) {
          betrag = form->BetragEdit()->text();
          form->OKClick();
        })
        .Then([&zins](TVerzugzinsForm* form) {
          zins = form->BetragLabel()->text();
          form->UebernehmenButton()->click();
        })
        .Then([](TVerrechnungDatenForm* form) {
          KeepScreenshot(*form, QStringLiteral("verrechnung-verzugszins.png"));
          form->OKClick();
        });
    einsatz->Aktionen().AusgleichAction->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&folge] { return folge.Done(); }, kWaitLimitMs))
        << folge.Shown().join(u'|').toStdString();
  }
  // The dialog shows a decimal comma, the database a point: 400.00 has to appear as 400,00.
  EXPECT_EQ(betrag, TnoxBetrag::FromText(rest).ToText().replace(QLatin1Char('.'), QLatin1Char(',')));
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();

  // The highest ID of this engagement is taken as the payment just saved.
  const int zahlungID =
      ExecSQLInt(QStringLiteral("SELECT max(ZahlungID) FROM Zahlung WHERE EinsatzID = ?"), {einsatzID});
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT BruttoBetrag::text FROM Zahlung WHERE ZahlungID = ?"), {zahlungID}),
            rest);
  const int verrechnungID =
      ExecSQLInt(QStringLiteral("SELECT VerrechnungID FROM Zahlung WHERE ZahlungID = ?"), {zahlungID});
  // Zero would mean that the payment points at no settlement, and the queries below would then
  // look for a row that does not exist.
  ASSERT_GT(verrechnungID, 0);
  // Turns the label into the database's notation: "1.234,56" loses its thousands point, then the
  // comma becomes a point, giving "3|-1234.56". The minus is added here because the dialog shows
  // the interest as positive while the row stores it as negative. Both calls change zins itself.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT VerrechnungartID || '|' || BruttoBetrag FROM Verrechnung "
                                         "WHERE VerrechnungID = ?"),
                          {verrechnungID}),
            QStringLiteral("3|-") + zins.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.')));
  // Exactly one notice must belong to this settlement and engagement, and it must still have no
  // date.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM TBDruck WHERE Art = 7 AND VerrechnungID = ? "
                                      "AND EinsatzID = ? AND Datum IS NULL"),
                       {verrechnungID, einsatzID}),
            1);

  // a net surcharge for the cinema at the settlement's VAT
  TModalSequence netto;
  netto.Then([](TVerrechnungDatenForm* form) {
    form->BetragEdit()->setText(QStringLiteral("40"));
    form->NettoCheckBox()->setChecked(true);
    form->OKClick();
  });
  einsatz->Aktionen().VerrechnungNeuAction->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&netto] { return netto.Done(); }, kWaitLimitMs))
      << netto.Shown().join(u'|').toStdString() << meldungen.Messages.join(u'|').toStdString()
      << meldungen.Questions.join(u'|').toStdString() << meldungen.Errors.join(u'|').toStdString();
  // Filtering by type 5 keeps the interest row of type 3 apart, which belongs to the same
  // engagement by now. 40 net becomes 47.60 gross, 40.00 × 1.19, and unlike the interest it is
  // stored as positive.
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT IsNetto || '|' || NettoBetrag || '|' || BruttoBetrag || '|' || "
                                   "VerrechnungartID FROM Verrechnung WHERE EinsatzID = ? AND VerrechnungartID = 5"),
                    {einsatzID}),
      QStringLiteral("1|40.00|47.60|5"));
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
  // Only this one text is ruled out; other messages may occur on the way.
  EXPECT_FALSE(meldungen.Messages.contains(QStringLiteral("Diese Funktion ist noch nicht verfügbar.")));
}

// The receipt module's "Verzugszins" is enabled and enters the interest of the current payment,
// linked to it.
TEST_F(TZahlungVerrechnungModulTest, TheReceiptModulesInterestOfAPayment)
{
  ASSERT_TRUE(Start());
  // the payment of the demo's first invoice, made 90 days after its due date, above any minimum
  const int zahlungID =
      ExecSQLInt(QStringLiteral("SELECT min(ZahlungID) FROM Zahlung WHERE EinsatzID = 1 AND ZahlungseingangID > 0"));
  ASSERT_GT(zahlungID, 0);
  const int eingang =
      ExecSQLInt(QStringLiteral("SELECT ZahlungseingangID FROM Zahlung WHERE ZahlungID = ?"), {zahlungID});
  // Moves the due date relative to the payment's own date, so the payment is 90 days late whatever
  // dates the demo data has. This and the lender's terms are set before the module is opened.
  ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET Zahlungstermin = (SELECT Belegdatum - 90 FROM Zahlung "
                                "WHERE ZahlungID = ?) WHERE EinsatzID = 1"),
                 {zahlungID});
  ExecSQLCommand(QStringLiteral("UPDATE Verleih SET VerzugszinsSatz = 0.08, VerzugszinsAb = 0 WHERE VerleihID = 1"));
  ASSERT_TRUE(Program().Execute(QStringLiteral("ZahlungseingangModulAction")));
  QApplication::processEvents();
  auto* form = qobject_cast<TZahlungseingangDisplayForm*>(Program().ModuleWindow(QStringLiteral("Zahlungseingang")));
  ASSERT_NE(form, nullptr);
  form->SelectListItem(eingang);
  form->ListViewClick();
  // Stays -1 if the payment is not in the selected receipt's list; the assertion then stops the
  // test before a wrong row is made current.
  int zeile = -1;
  for (size_t row = 0; row < form->Zahlungen().size(); ++row)
    if (form->Zahlungen()[row].ID("ZahlungID") == zahlungID)
      zeile = static_cast<int>(row);
  ASSERT_GE(zeile, 0);
  // The action works on the current row, and the events are processed so that its state can follow
  // the new selection before it is checked.
  form->ZahlungGrid()->setCurrentCell(zeile, 0);
  QApplication::processEvents();
  EXPECT_TRUE(form->VerzugszinsAction->isEnabled());
  EXPECT_NE(form->VerzugszinsAction->toolTip(), kZENichtVerfuegbar);

  TFormServicesRecorder meldungen;
  QString gezeigt;
  TModalSequence folge;
  // Only one step is queued: the settlement dialog is answered directly, without the interest
  // dialog that comes first in the test above.
  folge.Then([&gezeigt](TVerrechnungDatenForm* dialog) {
    gezeigt = dialog->windowTitle();
    dialog->OKClick();
  });
  form->VerzugszinsAction->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&folge] { return folge.Done(); }, kWaitLimitMs))
      << folge.Shown().join(u'|').toStdString();
  EXPECT_EQ(gezeigt, QStringLiteral("Verzugzins neu"));
  EXPECT_TRUE(meldungen.Messages.isEmpty()) << meldungen.Messages.join(u'|').toStdString();
  const int verrechnungID =
      ExecSQLInt(QStringLiteral("SELECT VerrechnungID FROM Zahlung WHERE ZahlungID = ?"), {zahlungID});
  ASSERT_GT(verrechnungID, 0);
  EXPECT_EQ(
      ExecSQLInt(QStringLiteral("SELECT VerrechnungartID FROM Verrechnung WHERE VerrechnungID = ?"), {verrechnungID}),
      3);
  // Only the sign is checked, because the amount depends on the demo payment.
  EXPECT_LT(
      ExecSQLFloat(QStringLiteral("SELECT BruttoBetrag FROM Verrechnung WHERE VerrechnungID = ?"), {verrechnungID}),
      0.0);
}

} // namespace
