// The payment protocol from the engagement window's "&Zahlung" menu in the started program: the
// entries no longer say that the function is not available, they show, hide, empty and total the
// one protocol window, and closing that window unchecks "&Protokoll einblenden".

#include "StartedProgramTest.h"
#include "engagements/EinsatzFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "payments/receipts/ZahlungSummeUnit.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/WaitLimit.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

namespace {

// Walks through the life of the one payment protocol by triggering the menu entries and looking at
// the window, its totals and the enabled state of the entries. The steps form a single chain: the
// payment entered early on is what the later steps total, hide, show again and empty.
// ZahlungenEingabeListeForm() gives the current protocol or null and is asked anew wherever a
// different window may have taken its place.
class TZahlungenEingabeListeModulTest : public TStartedProgramTest
{
protected:
  // Compares the complete text including the "&" of the shortcut. A missing window, menu or entry
  // is recorded as a failure here and gives null, so the caller still has to stop before using it.
  QAction* Eintrag(const QString& text)
  {
    auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
    QMenu* menu = einsatz ? einsatz->findChild<QMenu*>(QStringLiteral("EinsatzMenuZahlung")) : nullptr;
    if (menu)
      for (QAction* action : menu->actions())
        if (action->text() == text)
          return action;
    ADD_FAILURE() << "no entry " << text.toStdString();
    return nullptr;
  }
};

TEST_F(TZahlungenEingabeListeModulTest, TheZahlungMenuShowsTotalsEmptiesAndEndsTheProtocol)
{
  ASSERT_TRUE(Start());
  auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(einsatz, nullptr);
  ASSERT_GT(einsatz->EinsatzID(), 0);
  QAction* einblenden = Eintrag(QStringLiteral("&Protokoll einblenden"));
  QAction* zuruecksetzen = Eintrag(QStringLiteral("Protokoll zu&rücksetzen"));
  QAction* summe = Eintrag(QStringLiteral("Summe festlegen"));
  ASSERT_TRUE(einblenden && zuruecksetzen && summe);
  // Without a protocol there is nothing to empty or to total, so both entries start disabled.
  EXPECT_FALSE(zuruecksetzen->isEnabled());
  EXPECT_FALSE(summe->isEnabled());
  EXPECT_EQ(ZahlungenEingabeListeForm(), nullptr);
  TFormServicesRecorder recorder;

  einblenden->trigger();
  // A QPointer turns null when its object is deleted, which makes the end of the window observable
  // further down.
  QPointer<TZahlungenEingabeListeForm> protokoll = ZahlungenEingabeListeForm();
  ASSERT_NE(protokoll, nullptr);
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(einblenden->isChecked());
  EXPECT_TRUE(protokoll->isVisible());
  EXPECT_TRUE(zuruecksetzen->isEnabled());
  EXPECT_TRUE(summe->isEnabled());

  // what the payment dialog reports after saving a payment of the current engagement
  const QString tbAnzeige =
      ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz->EinsatzID()});
  const int zahlung = ExecSQLInt(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag) "
                                                "VALUES (?, DATE '2026-11-02', 400) RETURNING ZahlungID"),
                                 {einsatz->EinsatzID()});
  EXPECT_TRUE(ZahlungsprotokollAdd(zahlung));
  EXPECT_EQ(protokoll->Grid()->item(0, 0)->text(), tbAnzeige);

  {
    // Has to be in place before the trigger, because the modal dialog is answered while the
    // trigger is still running.
    TModalDriver driver([](TZahlungSummeForm* dialog) {
      dialog->findChild<QLineEdit*>(QStringLiteral("BetragEdit"))->setText(QStringLiteral("1000"));
      dialog->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    summe->trigger();
    ASSERT_TRUE(driver.Shown());
  }
  // Target 1000.00 minus the 400.00 entered leaves 600.00, which is 60000 cents.
  EXPECT_EQ(protokoll->Differenz(), TnoxBetrag::FromCents(60000));

  // unchecking hides the protocol and keeps it; checking shows the same one again
  einblenden->trigger();
  EXPECT_FALSE(protokoll->isVisible());
  EXPECT_FALSE(zuruecksetzen->isEnabled());
  EXPECT_FALSE(summe->isEnabled());
  einblenden->trigger();
  // The same address and the unchanged sum of 400.00 show that hiding neither replaced nor emptied
  // the protocol.
  EXPECT_EQ(ZahlungenEingabeListeForm(), protokoll.data());
  EXPECT_TRUE(protokoll->isVisible());
  EXPECT_EQ(protokoll->Summe(), TnoxBetrag::FromCents(40000));

  zuruecksetzen->trigger();
  // Emptying leaves no row at all, while a newly opened protocol has one blank row, as the end of
  // this test shows.
  EXPECT_EQ(protokoll->Grid()->rowCount(), 0);
  EXPECT_EQ(protokoll->GesamtSumme(), TnoxBetrag());

  // closing ends the protocol and unchecks the entry; the next protocol starts empty
  protokoll->close();
  EXPECT_FALSE(einblenden->isChecked());
  EXPECT_FALSE(zuruecksetzen->isEnabled());
  EXPECT_FALSE(summe->isEnabled());
  // The function no longer returns the window right after closing, although the object itself may
  // live on until the event loop deletes it; the wait below covers that.
  EXPECT_EQ(ZahlungenEingabeListeForm(), nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&protokoll] { return protokoll.isNull(); }, kWaitLimitMs));
  einblenden->trigger();
  ASSERT_NE(ZahlungenEingabeListeForm(), nullptr);
  // One row with an empty first cell: nothing of the earlier payment has come over into the new
  // protocol.
  EXPECT_EQ(ZahlungenEingabeListeForm()->Grid()->rowCount(), 1);
  EXPECT_EQ(ZahlungenEingabeListeForm()->Grid()->item(0, 0)->text(), QString());
  EXPECT_TRUE(recorder.Messages.isEmpty());
  EXPECT_TRUE(recorder.Errors.isEmpty());
}

} // namespace
