// The engagement window's surcharge and payment actions in the started program act on the row the
// user chose in the lists of the detail page, not on the oldest: "Bearbeiten" opens the chosen row
// and saves to it, the list still stands on it after the row is read again, and the payment
// actions' enabling follows the chosen payment (one a receipt made is changed through its receipt).
// The rows are made by the program's own surcharge and payment dialogs.

#include "StartedProgramTest.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "engagements/EinsatzFilterungUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/EinsatzSeitenUnit.h"
#include "engagements/EinsatzServices.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "payments/collection/VerrechnungDatenUnit.h"
#include "payments/collection/ZahlungDatenUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"

#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableWidget>

namespace {

class TEinsatzListenAuswahlModulTest : public TStartedProgramTest
{
protected:
  // The engagement window on the engagement, its detail page shown.
  TEinsatzForm* Fenster(int einsatzID)
  {
    auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
    if (!einsatz)
      return nullptr;
    const QVariantList buchung = ExecSQLRow(
        *noxGlobals, QStringLiteral("SELECT TBNr, TBWoche, TBJahr FROM Einsatz WHERE EinsatzID = ?"), {einsatzID});
    TEinsatzKriterien kriterien;
    kriterien.TBNr = buchung.value(0).toInt();
    kriterien.TBWoche = buchung.value(1).toInt();
    kriterien.TBJahr = buchung.value(2).toInt();
    if (!einsatz->DatensaetzeFiltern(kriterien) || einsatz->EinsatzID() != einsatzID)
      return nullptr;
    einsatz->PageControl()->setCurrentWidget(einsatz->Page("DetailPage"));
    QApplication::processEvents();
    fEinsatz = einsatz;
    return einsatz;
  }

  // A surcharge typed into the program's dialog and saved; its key.
  static int NeueVerrechnung(int einsatzID, const char* betrag)
  {
    TModalDriver dialog([betrag](TVerrechnungDatenForm* form) {
      form->BetragEdit()->setText(QString::fromLatin1(betrag));
      form->OKClick();
    });
    return EinsatzServiceAufruf(EinsatzServices().Verrechnung, TVerrechnungAufruf{.EinsatzID = einsatzID},
                                static_cast<QWidget*>(nullptr));
  }

  // A payment typed into the program's dialog and saved; its key.
  static int NeueZahlung(int einsatzID, const char* betrag)
  {
    TModalDriver dialog([betrag](TZahlungDatenForm* form) {
      form->BetragEdit()->setText(QString::fromLatin1(betrag));
      form->OKClick();
    });
    const int bank = ExecSQLInt(QStringLiteral("SELECT min(VerleihbankID) FROM Verleihbank WHERE VerleihbankID > 0"));
    return EinsatzServiceAufruf(EinsatzServices().Zahlung, TZahlungAufruf{.EinsatzID = einsatzID, .ZEBankID = bank},
                                static_cast<QWidget*>(nullptr))
        .ZahlungID;
  }

  QTableWidget* Liste(const char* name) const
  {
    return fEinsatz->Page("DetailPage")->findChild<QTableWidget*>(QString::fromLatin1(name));
  }

  // The user picks the row of the list.
  void Waehle(const char* liste, int row)
  {
    Liste(liste)->setCurrentCell(row, 0);
    QApplication::processEvents();
  }

  // The action's dialog as the driver met it: the key it opened; the amount typed is saved.
  template <class TDialog>
  static int Bearbeiten(TnoxAction* action, const char* betrag)
  {
    int geoeffnet = 0;
    TModalDriver dialog([&geoeffnet, betrag](TDialog* form) {
      geoeffnet = form->ID();
      form->BetragEdit()->setText(QString::fromLatin1(betrag));
      form->OKClick();
    });
    action->trigger();
    EXPECT_TRUE(dialog.Shown());
    return geoeffnet;
  }

  static QString Betraege(const char* tabelle, int einsatzID)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(BruttoBetrag::text, '|' ORDER BY %1ID) FROM %1 "
                                        "WHERE EinsatzID = ?")
                             .arg(QString::fromLatin1(tabelle)),
                         {einsatzID});
  }

  TEinsatzForm* fEinsatz = nullptr;
};

// Three surcharges and three payments, the middle one chosen: "Bearbeiten" opens that row, its new
// amount lands there and nowhere else, and the list still stands on it after the row is read again.
TEST_F(TEinsatzListenAuswahlModulTest, EditOpensAndSavesTheChosenRowNotTheOldest)
{
  ASSERT_TRUE(Start());
  // an invoiced engagement of the demo without surcharges and payments, open to both (the surcharge
  // dialog says that its invoice is printed)
  const int einsatzID = ExecSQLInt(QStringLiteral(
      "SELECT min(e.EinsatzID) FROM qryEinsatz e WHERE e.TBStatusNeu = 4 AND e.Fibuexportiert = 0 AND e.Archiv = 0 "
      "AND e.Restbetrag > 1000 AND NOT EXISTS (SELECT 1 FROM Zahlung z WHERE z.EinsatzID = e.EinsatzID) "
      "AND NOT EXISTS (SELECT 1 FROM Verrechnung v WHERE v.EinsatzID = e.EinsatzID)"));
  ASSERT_GT(einsatzID, 0);
  TFormServicesRecorder meldungen;
  std::vector<int> verrechnungen;
  std::vector<int> zahlungen;
  for (const char* betrag : {"10", "20", "30"})
    verrechnungen.push_back(NeueVerrechnung(einsatzID, betrag));
  for (const char* betrag : {"100", "200", "300"})
    zahlungen.push_back(NeueZahlung(einsatzID, betrag));
  ASSERT_EQ(Betraege("Verrechnung", einsatzID), QStringLiteral("10.00|20.00|30.00"));
  ASSERT_EQ(Betraege("Zahlung", einsatzID), QStringLiteral("100.00|200.00|300.00"));
  TEinsatzForm* einsatz = Fenster(einsatzID);
  ASSERT_NE(einsatz, nullptr);
  ASSERT_EQ(Liste("VerrechnungGrid")->rowCount(), 3);
  ASSERT_EQ(Liste("ZahlungGrid")->rowCount(), 3);

  Waehle("VerrechnungGrid", 1);
  EXPECT_EQ(Bearbeiten<TVerrechnungDatenForm>(einsatz->Aktionen().VerrechnungBearbeitenAction, "25"), verrechnungen[1]);
  EXPECT_EQ(Betraege("Verrechnung", einsatzID), QStringLiteral("10.00|25.00|30.00"));
  EXPECT_EQ(einsatz->Seiten().AktuelleVerrechnungID(), verrechnungen[1]);

  Waehle("ZahlungGrid", 1);
  EXPECT_EQ(Bearbeiten<TZahlungDatenForm>(einsatz->Aktionen().ZahlungBearbeitenAction, "250"), zahlungen[1]);
  EXPECT_EQ(Betraege("Zahlung", einsatzID), QStringLiteral("100.00|250.00|300.00"));
  EXPECT_EQ(Liste("ZahlungGrid")->currentRow(), 1);
  EXPECT_TRUE(meldungen.Errors.isEmpty()) << meldungen.Errors.join(u'|').toStdString();
}

// The demo's first engagement was paid by a receipt; two payments typed by hand follow. With the
// receipt's payment chosen "Zahlung bearbeiten" is off and "Z.E. bearbeiten" on, with a typed one the
// other way round.
TEST_F(TEinsatzListenAuswahlModulTest, ThePaymentActionsFollowTheChosenPayment)
{
  ASSERT_TRUE(Start());
  const int einsatzID = 1;
  ASSERT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg((ZahlungseingangID > 0)::text, '|') FROM Zahlung "
                                         "WHERE EinsatzID = ?"),
                          {einsatzID}),
            QStringLiteral("true"));
  NeueZahlung(einsatzID, "100");
  NeueZahlung(einsatzID, "200");
  TEinsatzForm* einsatz = Fenster(einsatzID);
  ASSERT_NE(einsatz, nullptr);
  ASSERT_EQ(Liste("ZahlungGrid")->rowCount(), 3);
  const struct
  {
    int Zeile;
    bool ZahlungBearbeiten;
  } faelle[] = {{1, true}, {0, false}, {2, true}, {0, false}};
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Zeile);
    Waehle("ZahlungGrid", f.Zeile);
    EXPECT_EQ(einsatz->Aktionen().ZahlungBearbeitenAction->isEnabled(), f.ZahlungBearbeiten);
    EXPECT_EQ(einsatz->Aktionen().ZEbearbeitenAction->isEnabled(), !f.ZahlungBearbeiten);
    EXPECT_EQ(einsatz->Button("ZahlungBearbeitenButton")->isEnabled(), f.ZahlungBearbeiten);
  }
}

} // namespace
