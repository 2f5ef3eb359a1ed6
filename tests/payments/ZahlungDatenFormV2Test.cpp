// "Zahlung", the payment of a receipt: the amount capped at the receipt's remainder plus the
// payment's own old amount, "Aus&gleich", the journal state, "Löschen" (never of a booked payment)
// and the script routines.

#include "payments/receipts/ZahlungDatenFormV2Unit.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/filter/TDatumFrameV2.h"
#include "shell/EinsatzTestData.h"
#include "support/HoldingSession.h"
#include "support/Screenshots.h"
#include "support/ZahlungOhneJournal.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>

#include <string>

namespace {

// A receipt of 5000,00 of which a payment of 200,00 went to one engagement.
class TZahlungDatenFormV2Test : public TEinsatzTest
{
protected:
  void SetUp() override
  {
    TEinsatzTest::SetUp();
    EinsatzID = NewEinsatz({});
    ZahlungseingangID = Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Betrag, Belegdatum) "
                                              "VALUES (?, 5000, '2025-03-20') RETURNING ZahlungseingangID"),
                               {BetreiberID});
    // a payment the journal does not hold yet: its journal line is taken out after the commit
    OhneGeldPruefung("eine Zahlung absichtlich ohne Journalzeile");
    TTransactionScope scope(*noxGlobals);
    ZahlungID = Insert(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, ZahlungseingangID) "
                                      "VALUES (?, '2025-03-20', 200, ?) RETURNING ZahlungID"),
                       {EinsatzID, ZahlungseingangID});
    scope.Commit();
    ZahlungAusDemJournal(ZahlungID);
  }

  std::unique_ptr<TZahlungDatenFormV2> Oeffnen(noxBearbeitungsModus modus = bmBearbeitung)
  {
    auto form = std::make_unique<TZahlungDatenFormV2>();
    form->PrepareShow(ZahlungID, modus, QString(), -1);
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    QApplication::processEvents();
    return form;
  }

  QString Zahlungsbetrag() const
  {
    return ExecSQLString(QStringLiteral("SELECT BruttoBetrag::text FROM Zahlung WHERE ZahlungID = ?"), {ZahlungID});
  }

  QString Restbetrag() const
  {
    return ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                         {ZahlungseingangID});
  }

  void Buchen() const
  {
    ExecSQLCommand(QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BelegID, BruttoBetrag, Buchungsdatum) "
                                  "VALUES (?, 4, ?, 200, current_date)"),
                   {EinsatzID, ZahlungID});
  }

  int EinsatzID = 0;
  int ZahlungseingangID = 0;
  int ZahlungID = 0;
};

} // namespace

TEST_F(TZahlungDatenFormV2Test, ShowsThePaymentWithItsJournalState)
{
  ASSERT_EQ(Restbetrag(), QStringLiteral("4800.00"));
  auto form = Oeffnen();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Zahlung bearbeiten"));
  EXPECT_EQ(form->BetragEdit()->text(), QStringLiteral("200,00"));
  EXPECT_EQ(form->EinsatzID(), EinsatzID);
  EXPECT_EQ(form->ZahlungseingangID(), ZahlungseingangID);
  EXPECT_EQ(form->FibuLabel()->text(), QStringLiteral("nicht gebucht"));
  EXPECT_TRUE(form->FibuLabel()->styleSheet().contains(QStringLiteral("rgb(0, 128, 0)")));
  EXPECT_TRUE(form->LoeschenButton()->isEnabled());
  EXPECT_TRUE(form->DatumFrame()->BelegdatumGesperrt());
  EXPECT_EQ(form->DatumFrame()->Belegdatum(), QDate(2025, 3, 20));
  EXPECT_FALSE(form->ResetButton()->isVisible());
  EXPECT_EQ(form->AusgleichButton()->text(), QStringLiteral("Aus&gleich"));
  KeepScreenshot(*form, QStringLiteral("ZahlungDatenFormV2.png"));
  form->CancelButtonClick();

  auto lesen = Oeffnen(bmReadOnly);
  EXPECT_FALSE(lesen->LoeschenButton()->isEnabled());
  EXPECT_FALSE(lesen->AusgleichButton()->isEnabled());
  lesen->CancelButtonClick();

  Buchen();
  auto gebucht = Oeffnen();
  EXPECT_EQ(gebucht->FibuLabel()->text(), QStringLiteral("gebucht (Stornierung durch Eingabe von Betrag 0,0)"));
  EXPECT_TRUE(gebucht->FibuLabel()->styleSheet().contains(QStringLiteral("rgb(255, 0, 0)")));
  EXPECT_FALSE(gebucht->LoeschenButton()->isEnabled());
  gebucht->LoeschenButtonClick();
  EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("200.00"));
  EXPECT_TRUE(gebucht->isVisible());
  EXPECT_FALSE(gebucht->LoeschenClicked());
  // a booked payment is cancelled by the amount 0
  gebucht->BetragEdit()->setText(QStringLiteral("0"));
  gebucht->OKButton()->click();
  EXPECT_EQ(gebucht->result(), QDialog::Accepted);
  EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("0.00"));
  EXPECT_EQ(Restbetrag(), QStringLiteral("5000.00"));
}

TEST_F(TZahlungDatenFormV2Test, DeleteRemovesThePaymentAndItsProtocolRowButNeverABookedOne)
{
  // the payment-entry protocol lists the payment
  ZahlungsprotokollEinblenden(true, nullptr);
  ASSERT_TRUE(ZahlungsprotokollAdd(ZahlungID));
  const auto protokollText = [] { return ZahlungenEingabeListeForm()->Grid()->item(0, 0)->text(); };
  const QString gelistet = protokollText();
  auto form = Oeffnen();
  // booked by the journal after the dialog opened: the deletion is still refused
  Buchen();
  form->LoeschenButton()->click();
  EXPECT_EQ(Services.Messages, QStringList{TZahlungDatenFormV2::kGebuchtNichtLoeschen});
  EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("200.00"));
  EXPECT_FALSE(form->LoeschenButton()->isEnabled());
  EXPECT_EQ(protokollText(), gelistet);
  EXPECT_TRUE(form->isVisible());
  form->CancelButtonClick();

  // the journal's lines are kept for good; this one goes past its triggers, to show the dialog
  // free again
  ExecSQLCommand(QStringLiteral("SET session_replication_role = replica"));
  ExecSQLCommand(QStringLiteral("DELETE FROM Fibu WHERE EinsatzID = ?"), {EinsatzID});
  ExecSQLCommand(QStringLiteral("SET session_replication_role = DEFAULT"));
  auto frei = Oeffnen();
  frei->LoeschenButton()->click();
  EXPECT_EQ(protokollText(), QStringLiteral("#gelöscht#"));
  ZahlungenEingabeListeForm()->close(); // the protocol ends with its window
  EXPECT_TRUE(frei->LoeschenClicked());
  EXPECT_EQ(frei->result(), QDialog::Accepted);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungID = ?"), {ZahlungID}), 0);
  EXPECT_EQ(Restbetrag(), QStringLiteral("5000.00"));
}

TEST_F(TZahlungDatenFormV2Test, TheAmountIsCappedAtTheReceiptsRemainderPlusItsOwn)
{
  const struct
  {
    std::string Fall;
    const char* Eingabe;
    const char* Erwartet;
    bool Meldung;
  } faelle[] = {
      {"above", "6000", "5000,00", true},
      {"exactly", "5000", "5000", false},
      {"below", "120,50", "120,50", false},
      {"unreadable counts 0", "", "", false},
  };
  auto form = Oeffnen();
  for (const auto& f : faelle) {
    Services.Messages.clear();
    form->BetragEdit()->setText(QString::fromLatin1(f.Eingabe));
    EXPECT_EQ(form->BetragPruefen(), !f.Meldung) << f.Fall;
    EXPECT_EQ(form->BetragEdit()->text(), QString::fromLatin1(f.Erwartet)) << f.Fall;
    EXPECT_EQ(Services.Messages.size(), f.Meldung ? 1 : 0) << f.Fall;
  }
  Services.Messages.clear();
  // typed and confirmed without leaving the box: cut back at OK, nothing saved yet
  form->BetragEdit()->setText(QStringLiteral("7000"));
  form->OKButton()->click();
  EXPECT_EQ(Services.Messages, QStringList{TZahlungDatenFormV2::kBetragAngepasst});
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("200.00"));
  form->BetragEdit()->setText(QStringLiteral("4500"));
  form->OKButton()->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(form->BruttoBetrag(), TnoxBetrag::FromCents(450000));
  EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("4500.00"));
  EXPECT_EQ(Restbetrag(), QStringLiteral("500.00"));
}

TEST_F(TZahlungDatenFormV2Test, AusgleichProposesWhatTheEngagementNeedsWithinTheReceipt)
{
  const struct
  {
    const char* Rest; // the engagement's remainder with this payment counted
    const char* Erwartet;
    bool Meldung;
  } faelle[] = {{"4900", "5000,00", true}, {"-200", "0,00", false}, {"1120", "1320,00", false}};
  for (const auto& f : faelle) {
    ExecSQLCommand(QStringLiteral("UPDATE EinsatzBerechnet SET Restbetrag = ?::numeric WHERE EinsatzID = ?"),
                   {QString::fromLatin1(f.Rest), EinsatzID});
    Services.Messages.clear();
    auto form = Oeffnen();
    form->AusgleichButton()->click();
    EXPECT_EQ(form->BetragEdit()->text(), QString::fromLatin1(f.Erwartet)) << f.Rest;
    EXPECT_EQ(Services.Messages.size(), f.Meldung ? 1 : 0) << f.Rest;
    EXPECT_EQ(form->focusWidget(), form->OKButton()) << f.Rest;
    if (&f != &faelle[2]) {
      form->CancelButtonClick();
      EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("200.00"));
      continue;
    }
    // an amount of four digits is saved as proposed
    form->OKButton()->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("1320.00"));
  }
}

TEST_F(TZahlungDatenFormV2Test, TheScriptRunsItsRoutinesAndMayRefuseOK)
{
  ExecSQLCommand(QStringLiteral("INSERT INTO Script (Form, Script) VALUES ('ZahlungDatenForm', ?)"),
                 {QStringLiteral("procedure onInit;\nbegin\n  ShowMessage('init ' + IntToStr(EinsatzID));\nend;\n"
                                 "procedure onShow;\nbegin\n  ShowMessage('show');\nend;\n"
                                 "procedure onOK;\nbegin\n  ShowMessage('ok');\n  OK := false;\nend;\n")});
  auto form = Oeffnen();
  form->BetragEdit()->setText(QStringLiteral("250"));
  form->OKButton()->click();
  EXPECT_EQ(Services.Messages,
            (QStringList{QStringLiteral("init %1").arg(EinsatzID), QStringLiteral("show"), QStringLiteral("ok")}));
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("200.00"));
  form->CancelButtonClick();
}

// Another workstation pays the engagement while the dialog is open: raising this payment now
// overpays it by more than the user saw; the save waits for the other's lock, is refused with the
// remainder as it stands, and the dialog stays open. Once "Aus&gleich" has shown the fresh
// remainder, the same raise is the user's own and is saved.
TEST_F(TZahlungDatenFormV2Test, ARaiseOverAPaymentElsewhereMeanwhileIsRefusedAndTheDialogStaysOpen)
{
  const auto rest = [this] {
    return ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"),
                         {EinsatzID});
  };
  const QString geladen = rest();
  auto form = Oeffnen();
  form->BetragEdit()->setText(QStringLiteral("250"));
  {
    const int einsatzID = EinsatzID;
    THoldingSession andere(fDatabase->Params(), [einsatzID](TnoxGlobals& session) {
      session.Run(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, Notiz, ZahlungseingangID) "
                                 "VALUES (?, '2025-03-21', 100, '', 0)"),
                  {einsatzID});
    });
    form->OKButton()->click();
    andere.Join();
    EXPECT_TRUE(andere.Waited());
  }
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(Services.Errors.size(), 1);
  EXPECT_TRUE(Services.Errors[0].contains(QStringLiteral("Auf diesen Einsatz wurde inzwischen anderweitig gezahlt")))
      << Services.Errors[0].toStdString();
  EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("200.00"));
  EXPECT_NE(rest(), geladen);

  // once "Aus&gleich" showed the remainder as it stands, the raise the user confirms is his own
  form->AusgleichButton()->click();
  form->BetragEdit()->setText(QStringLiteral("250"));
  form->OKButton()->click();
  EXPECT_EQ(form->result(), QDialog::Accepted) << Services.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Zahlungsbetrag(), QStringLiteral("250.00"));
}
