// "Zahlung", the hand-typed payment of an engagement: the new payment with its key from the insert,
// settling the remainder (also after another workstation's payment), the bank pin, the date-only
// question, the payments of receipts and the journal's locks (also the database's refusal to
// delete a payment booked in a closed period), and the reports to the payment protocol.

#include "payments/collection/ZahlungDatenUnit.h"
#include "payments/receipts/ZahlungenEingabeListeUnit.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/filter/TDatumFrameV2.h"
#include "framework/util/noxTypes.h"
#include "shell/EinsatzTestData.h"
#include "shell/ShellImplicitSession.h"
#include "shell/core/BuchungUnit.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"
#include "support/Screenshots.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

#include <functional>
#include <string>

namespace {

// One engagement with a remainder of 1234,50 and a manual payment of 300,00 on it, dated in the
// open period.
class TZahlungDatenTest : public TEinsatzTest
{
protected:
  void SetUp() override
  {
    TEinsatzTest::SetUp();
    noxGlobals->SetBelegdatum(QDate());
    ZahlungseingangMerker.For(*noxGlobals).MerkBankID = 0;
    ExecSQLOhneTrigger(QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = DATE '2025-01-01'"));
    EinsatzID = NewEinsatz({});
    ZahlungID = Insert(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, Notiz) "
                                      "VALUES (?, '2025-03-20', 300, 1, 'bar') RETURNING ZahlungID"),
                       {EinsatzID});
    // settled at a guarantee of 1.534,50 without VAT: the database computes the remainder
    ExecSQLCommand(QStringLiteral("UPDATE Einsatz SET LMGarantie = 1534.50, LMMwStID = 0 WHERE EinsatzID = ?"),
                   {EinsatzID});
    TBuchungWerte buchung;
    buchung.EinsatzID = EinsatzID;
    buchung.Belegdatum = QDateTime(QDate(2025, 3, 10), QTime(0, 0));
    SaveBuchung(buchung);
    ASSERT_EQ(
        ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), {EinsatzID}),
        QStringLiteral("1234.50"));
  }

  void TearDown() override
  {
    ZahlungseingangMerker.For(*noxGlobals).MerkBankID = 0;
    if (ZahlungenEingabeListeForm())
      ZahlungenEingabeListeForm()->close();
    TEinsatzTest::TearDown();
  }

  std::unique_ptr<TZahlungDatenForm> Oeffnen(noxBearbeitungsModus modus, int id, bool ausgleich = false)
  {
    auto form = std::make_unique<TZahlungDatenForm>();
    form->SetEinsatzID(EinsatzID);
    form->SetZEBankID(2);
    if (ausgleich)
      form->SetInitModus(static_cast<noxBearbeitungsModus>(1));
    form->PrepareShow(id, modus, QString(), -1);
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    QApplication::processEvents();
    return form;
  }

  std::unique_ptr<TZahlungDatenForm> Neu(bool ausgleich = false) { return Oeffnen(bmNeuaufnahme, 0, ausgleich); }
  std::unique_ptr<TZahlungDatenForm> Bearbeiten(int id) { return Oeffnen(bmBearbeitung, id); }

  QString Spalte(const QString& spalte, int zahlungID) const
  {
    return ExecSQLString(QStringLiteral("SELECT %1::text FROM Zahlung WHERE ZahlungID = ?").arg(spalte), {zahlungID});
  }

  void Buchen(const QString& buchungsdatum, bool lizenz = false) const
  {
    ExecSQLOhneTrigger(
        QStringLiteral("INSERT INTO Fibu (EinsatzID, GruppeID, BelegID, BruttoBetrag, Buchungsdatum, "
                       "Lizenzstempel) VALUES (?, 4, ?, 300, ?::date, ?)"),
        {EinsatzID, ZahlungID, buchungsdatum,
         lizenz ? QVariant(QDateTime(QDate(2025, 4, 1), QTime(9, 0))) : QVariant(QMetaType::fromType<QDateTime>())});
  }

  int EinsatzID = 0;
  int ZahlungID = 0;
};

} // namespace

// A new payment is inserted with its key read back by the insert itself, stamped with the frame's
// date, and reported to an open payment protocol; "Aus&gleich" and initial mode 1 preset the
// remainder as "0.00" text.
TEST_F(TZahlungDatenTest, ANewPaymentSettlesTheRemainderAndReachesTheProtocol)
{
  const struct
  {
    std::string Fall;
    bool Ausgleich;
    int MerkBank;
    const char* Betrag;
    const char* Fokus;
  } faelle[] = {
      {"plain new payment", false, 0, "", "BruttoBetragEdit"},
      {"settling the remainder", true, 0, "1234,50", "VerleihbankIDComboBox"},
      {"settling with a pinned bank", true, 1, "1234,50", "NotizEdit"},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    ZahlungseingangMerker.For(*noxGlobals).MerkBankID = f.MerkBank;
    auto form = Neu(f.Ausgleich);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Zahlung neu aufnehmen"));
    EXPECT_EQ(form->BetragEdit()->text(), QString::fromLatin1(f.Betrag));
    EXPECT_EQ(form->VerleihbankComboBox()->ItemKey(), f.MerkBank > 0 ? f.MerkBank : 2);
    EXPECT_EQ(form->VerleihbankComboBox()->isEnabled(), f.MerkBank == 0);
    EXPECT_EQ(form->BankSpeedButton()->isChecked(), f.MerkBank > 0);
    ASSERT_NE(form->focusWidget(), nullptr);
    EXPECT_EQ(form->focusWidget()->objectName(), QString::fromLatin1(f.Fokus));
    EXPECT_FALSE(form->LoeschenButton()->isEnabled());
    EXPECT_EQ(form->FibuLabel()->text(), TZahlungDatenForm::kNichtGebucht);
    form->CancelButtonClick();
  }
  ZahlungseingangMerker.For(*noxGlobals).MerkBankID = 0;

  ZahlungsprotokollEinblenden(true, nullptr);
  auto form = Neu();
  form->BetragEdit()->setText(QStringLiteral("17"));
  form->AusgleichButton()->click();
  EXPECT_EQ(form->BetragEdit()->text(), QStringLiteral("1234,50"));
  EXPECT_EQ(form->focusWidget(), form->OKButton());
  form->NotizEdit()->setText(QStringLiteral("Überweisung"));
  form->DatumFrame()->SetBelegdatum(QDate(2025, 5, 6));
  form->OKButton()->click();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Services.Errors.join(QLatin1Char('\n')).toStdString();
  const int neu = form->ID();
  EXPECT_EQ(neu, ExecSQL(QStringLiteral("SELECT max(ZahlungID) FROM Zahlung")));
  EXPECT_EQ(Spalte(QStringLiteral("BruttoBetrag"), neu), QStringLiteral("1234.50"));
  EXPECT_EQ(Spalte(QStringLiteral("EinsatzID"), neu), QString::number(EinsatzID));
  EXPECT_EQ(Spalte(QStringLiteral("Belegdatum"), neu), QStringLiteral("2025-05-06"));
  EXPECT_EQ(Spalte(QStringLiteral("VerleihbankID"), neu), QStringLiteral("2"));
  EXPECT_EQ(Spalte(QStringLiteral("Notiz"), neu), QStringLiteral("Überweisung"));
  EXPECT_EQ(Spalte(QStringLiteral("ZahlungseingangID"), neu), QStringLiteral("0"));
  EXPECT_EQ(form->BruttoBetrag(), TnoxBetrag::FromCents(123450));
  EXPECT_EQ(form->Belegdatum(), QDate(2025, 5, 6));
  ASSERT_EQ(ZahlungenEingabeListeForm()->Grid()->rowCount(), 1);
  EXPECT_EQ(ZahlungenEingabeListeForm()->Summe(), TnoxBetrag::FromCents(123450));
}

// The pin keeps the chosen account for the next new payments of the run; released, it frees them.
TEST_F(TZahlungDatenTest, ThePinnedBankStartsTheNextPaymentsLocked)
{
  auto erste = Neu();
  erste->VerleihbankComboBox()->SetItemKey(1);
  erste->BankSpeedButton()->click();
  EXPECT_FALSE(erste->VerleihbankComboBox()->isEnabled());
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBankID, 1);
  erste->CancelButtonClick();

  auto zweite = Neu();
  EXPECT_EQ(zweite->VerleihbankComboBox()->ItemKey(), 1);
  EXPECT_FALSE(zweite->VerleihbankComboBox()->isEnabled());
  zweite->BankSpeedButton()->click();
  EXPECT_TRUE(zweite->VerleihbankComboBox()->isEnabled());
  EXPECT_EQ(ZahlungseingangMerker.For(*noxGlobals).MerkBankID, 0);
  zweite->CancelButtonClick();

  auto dritte = Neu();
  EXPECT_EQ(dritte->VerleihbankComboBox()->ItemKey(), 2);
  EXPECT_TRUE(dritte->VerleihbankComboBox()->isEnabled());
}

// OK on an unchanged payment saves without asking; a change of the date alone asks first, and No
// closes without saving.
TEST_F(TZahlungDatenTest, OnlyADateChangeAsksBeforeSaving)
{
  const struct
  {
    std::string Fall;
    bool DatumAendern;
    const char* Notiz;
    bool Antwort;
    bool Frage;
    QDialog::DialogCode Ergebnis;
    const char* Belegdatum;
  } faelle[] = {
      {"nothing changed", false, "bar", false, false, QDialog::Accepted, "2025-03-20"},
      {"date only, No", true, "bar", false, true, QDialog::Rejected, "2025-03-20"},
      {"date only, Yes", true, "bar", true, true, QDialog::Accepted, "2025-03-21"},
      {"date and note", true, "Scheck", false, false, QDialog::Accepted, "2025-03-22"},
  };
  QDate datum(2025, 3, 20);
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    Services.Questions.clear();
    Services.Answers = {f.Antwort};
    auto form = Bearbeiten(ZahlungID);
    EXPECT_EQ(form->BetragEdit()->text(), QStringLiteral("300,00"));
    EXPECT_FALSE(form->DatumFrame()->BelegdatumGesperrt());
    if (f.DatumAendern)
      form->DatumFrame()->SetBelegdatum(datum.addDays(1));
    form->NotizEdit()->setText(QString::fromLatin1(f.Notiz));
    form->OKButton()->click();
    EXPECT_EQ(Services.Questions.size(), f.Frage ? 1 : 0);
    if (f.Frage) {
      EXPECT_EQ(Services.Questions.value(0), QStringLiteral("Achtung!: ") + TZahlungDatenForm::kNurDatumGeaendert);
    }
    EXPECT_EQ(form->result(), f.Ergebnis);
    EXPECT_EQ(Spalte(QStringLiteral("Belegdatum"), ZahlungID), QString::fromLatin1(f.Belegdatum));
    datum = QDate::fromString(QString::fromLatin1(f.Belegdatum), Qt::ISODate);
  }
}

// What locks a payment: its receipt (account and date), a booking in a closed period (red label,
// no delete, account and date fixed; the amount stays open for the reversal by 0) and, read-only,
// the licence settlement (nothing but cancel).
TEST_F(TZahlungDatenTest, ReceiptsAndTheJournalLockThePayment)
{
  OhneGeldPruefung("Journalzeilen in geschlossener und lizenzabgerechneter Periode von Hand gesetzt");
  struct TFall
  {
    std::string Fall;
    std::function<void()> Vorbereiten;
    noxBearbeitungsModus Modus;
    QString Label;
    bool Loeschen, Bank, DatumGesperrt, OK, Ausgleich;
  };
  const int eingang = Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Betrag, Belegdatum) "
                                            "VALUES (?, 5000, '2025-03-20') RETURNING ZahlungseingangID"),
                             {BetreiberID});
  const TFall faelle[] = {
      {"manual, not booked", [] {}, bmBearbeitung, TZahlungDatenForm::kNichtGebucht, true, true, false, true, true},
      {"booked in the open period", [this] { Buchen(QStringLiteral("2025-02-01")); }, bmBearbeitung,
       TZahlungDatenForm::kNichtGebucht, true, true, false, true, true},
      {"booked in a closed period", [this] { Buchen(QStringLiteral("2024-12-31")); }, bmBearbeitung,
       TZahlungDatenForm::kGebucht, false, false, true, true, true},
      {"licence-settled, read-only", [this] { Buchen(QStringLiteral("2024-12-31"), true); }, bmReadOnly,
       TZahlungDatenForm::kLizenzabgerechnet, false, false, true, false, false},
      {"payment of a receipt",
       [this, eingang] {
         ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET ZahlungseingangID = ? WHERE ZahlungID = ?"),
                        {eingang, ZahlungID});
       },
       bmBearbeitung, TZahlungDatenForm::kNichtGebucht, true, false, true, true, true},
  };
  for (const TFall& f : faelle) {
    SCOPED_TRACE(f.Fall);
    ExecSQLOhneTrigger(QStringLiteral("DELETE FROM Fibu WHERE EinsatzID = ?"), {EinsatzID});
    ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET ZahlungseingangID = 0 WHERE ZahlungID = ?"), {ZahlungID});
    f.Vorbereiten();
    auto form = Oeffnen(f.Modus, ZahlungID);
    EXPECT_EQ(form->FibuLabel()->text(), f.Label);
    EXPECT_EQ(form->FibuLabel()->styleSheet().contains(QStringLiteral("255, 0, 0")),
              f.Label != TZahlungDatenForm::kNichtGebucht);
    EXPECT_EQ(form->LoeschenButton()->isEnabled(), f.Loeschen);
    EXPECT_EQ(form->VerleihbankComboBox()->isEnabled(), f.Bank);
    EXPECT_EQ(form->BankSpeedButton()->isEnabled(), f.Bank);
    EXPECT_EQ(form->DatumFrame()->BelegdatumGesperrt(), f.DatumGesperrt);
    EXPECT_EQ(form->OKButton()->isEnabled(), f.OK);
    EXPECT_EQ(form->AusgleichButton()->isEnabled(), f.Ausgleich);
    if (f.Label == TZahlungDatenForm::kGebucht) {
      KeepScreenshot(*form, QStringLiteral("ZahlungDatenForm_gebucht.png"));
    }
    form->CancelButtonClick();
  }

  // the closed period's payment: the database refuses its deletion, whoever asks; the amount 0
  // still cancels it
  ExecSQLOhneTrigger(QStringLiteral("DELETE FROM Fibu WHERE EinsatzID = ?"), {EinsatzID});
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET ZahlungseingangID = 0 WHERE ZahlungID = ?"), {ZahlungID});
  Buchen(QStringLiteral("2024-12-31"));
  const auto fehler = ExpectThrows<ENoxDatabaseError>(
      [this] { ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungID = ?"), {ZahlungID}); });
  ASSERT_TRUE(fehler);
  EXPECT_TRUE(fehler->Message().contains(QStringLiteral("abgeschlossenen Buchungszeitraum")))
      << fehler->Message().toStdString();
  auto form = Bearbeiten(ZahlungID);
  form->BetragEdit()->setText(QStringLiteral("0"));
  form->OKButton()->click();
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(Spalte(QStringLiteral("BruttoBetrag"), ZahlungID), QStringLiteral("0.00"));
  // booked in the open period, the payment may go
  ExecSQLOhneTrigger(QStringLiteral("UPDATE Fibu SET Buchungsdatum = DATE '2025-02-01' WHERE EinsatzID = ?"),
                     {EinsatzID});
  ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungID = ?"), {ZahlungID});
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungID = ?"), {ZahlungID}), 0);
}

// "Löschen" deletes at once and marks the payment in the protocol; booked in a closed period after
// the dialog opened, the database's refusal reaches the user and the payment stays.
TEST_F(TZahlungDatenTest, DeleteRemovesThePaymentUnlessTheClosedPeriodHoldsIt)
{
  ZahlungsprotokollEinblenden(true, nullptr);
  ASSERT_TRUE(ZahlungsprotokollAdd(ZahlungID));
  auto spaet = Bearbeiten(ZahlungID);
  ASSERT_TRUE(spaet->LoeschenButton()->isEnabled());
  Buchen(QStringLiteral("2024-11-30"));
  spaet->LoeschenButton()->click();
  EXPECT_TRUE(spaet->isVisible());
  EXPECT_FALSE(spaet->Geloescht());
  ASSERT_EQ(Services.Errors.size(), 1);
  EXPECT_TRUE(Services.Errors[0].contains(QStringLiteral("abgeschlossenen Buchungszeitraum")));
  EXPECT_EQ(Spalte(QStringLiteral("BruttoBetrag"), ZahlungID), QStringLiteral("300.00"));
  EXPECT_NE(ZahlungenEingabeListeForm()->Grid()->item(0, 0)->text(), QStringLiteral("#gelöscht#"));
  spaet->CancelButtonClick();

  ExecSQLOhneTrigger(QStringLiteral("DELETE FROM Fibu WHERE EinsatzID = ?"), {EinsatzID});
  auto form = Bearbeiten(ZahlungID);
  form->LoeschenButton()->click();
  EXPECT_TRUE(form->Geloescht());
  EXPECT_EQ(form->result(), QDialog::Accepted);
  EXPECT_EQ(Count(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungID = ?"), {ZahlungID}), 0);
  EXPECT_EQ(ZahlungenEingabeListeForm()->Grid()->item(0, 0)->text(), QStringLiteral("#gelöscht#"));
}

// A failed save rolls back and keeps what the state locks: a payment of a receipt may not exceed
// the receipt, and after the refusal its account and date are still locked.
TEST_F(TZahlungDatenTest, ARefusedSaveKeepsTheLocks)
{
  const int eingang = Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Betrag, Belegdatum) "
                                            "VALUES (?, 500, '2025-03-20') RETURNING ZahlungseingangID"),
                             {BetreiberID});
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET ZahlungseingangID = ? WHERE ZahlungID = ?"), {eingang, ZahlungID});
  auto form = Bearbeiten(ZahlungID);
  form->BetragEdit()->setText(QStringLiteral("600"));
  form->OKButton()->click();
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(Services.Errors.size(), 1);
  EXPECT_TRUE(Services.Errors[0].contains(QStringLiteral("übersteigen")));
  EXPECT_EQ(Spalte(QStringLiteral("BruttoBetrag"), ZahlungID), QStringLiteral("300.00"));
  EXPECT_FALSE(form->VerleihbankComboBox()->isEnabled());
  EXPECT_TRUE(form->DatumFrame()->BelegdatumGesperrt());
}

// Another workstation adds a payment of the same receipt while the dialog raises this one: the
// save waits for the receipt, counts the other's payment and is refused; the dialog stays open.
TEST_F(TZahlungDatenTest, AnotherWorkstationsPaymentOfTheSameReceiptIsCounted)
{
  const int eingang = Insert(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, Betrag, Belegdatum) "
                                            "VALUES (?, 500, '2025-03-20') RETURNING ZahlungseingangID"),
                             {BetreiberID});
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET ZahlungseingangID = ? WHERE ZahlungID = ?"), {eingang, ZahlungID});
  auto form = Bearbeiten(ZahlungID);
  form->BetragEdit()->setText(QStringLiteral("400"));
  {
    THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
      session.Run(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, Notiz, ZahlungseingangID) "
                                 "VALUES (?, '2025-03-21', 150, '', ?)"),
                  {EinsatzID, eingang});
    });
    form->OKButton()->click();
    andere.Join();
    EXPECT_TRUE(andere.Waited());
  }
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(Services.Errors.size(), 1);
  EXPECT_TRUE(Services.Errors[0].contains(QStringLiteral("übersteigen")));
  EXPECT_EQ(Spalte(QStringLiteral("BruttoBetrag"), ZahlungID), QStringLiteral("300.00"));
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                          {eingang}),
            QStringLiteral("50.00"));
}

// Another workstation pays on the engagement while the dialog settles its remainder: the save
// waits for the other's payment, finds the remainder lowered below this payment and refuses,
// naming the remainder now; "Aus&gleich" then proposes that remainder, and it is saved.
TEST_F(TZahlungDatenTest, APaymentElsewhereMeanwhileLeavesNoRoomForTheSettlement)
{
  auto form = Neu(true);
  ASSERT_EQ(form->BetragEdit()->text(), QStringLiteral("1234,50"));
  {
    THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
      session.Run(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, Notiz, ZahlungseingangID) "
                                 "VALUES (?, '2025-03-21', 1000, '', 0)"),
                  {EinsatzID});
    });
    form->OKButton()->click();
    andere.Join();
    EXPECT_TRUE(andere.Waited());
  }
  EXPECT_TRUE(form->isVisible());
  ASSERT_EQ(Services.Errors.size(), 1);
  const QString tb = ExecSQLString(QStringLiteral("SELECT TBAnzeige FROM qryEinsatz WHERE EinsatzID = ?"), {EinsatzID});
  EXPECT_TRUE(Services.Errors[0].contains(QStringLiteral("TB-Nr %1: Auf diesen Einsatz wurde inzwischen anderweitig "
                                                         "gezahlt; sein Restbetrag ist jetzt 234,50 (beim Laden "
                                                         "1.234,50).")
                                              .arg(tb)))
      << Services.Errors[0].toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM Zahlung WHERE EinsatzID = ?"), {EinsatzID}), 2);

  form->AusgleichButton()->click();
  EXPECT_EQ(form->BetragEdit()->text(), QStringLiteral("234,50"));
  form->OKButton()->click();
  ASSERT_EQ(form->result(), QDialog::Accepted) << Services.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(
      ExecSQLString(QStringLiteral("SELECT Restbetrag::text FROM EinsatzBerechnet WHERE EinsatzID = ?"), {EinsatzID}),
      QStringLiteral("0.00"));
}

// A second workstation moves the payment's date while the dialog is open: the save waits for its
// lock, finds the change and writes nothing over it.
TEST_F(TZahlungDatenTest, ADateMovedMeanwhileIsNotOverwritten)
{
  auto form = Bearbeiten(ZahlungID);
  form->BetragEdit()->setText(QStringLiteral("310"));
  const int zahlungID = ZahlungID;
  THoldingSession andere(fDatabase->Params(), [zahlungID](TnoxGlobals& session) {
    ExecSQLCommand(session, QStringLiteral("UPDATE Zahlung SET Belegdatum = DATE '2025-03-25' WHERE ZahlungID = ?"),
                   {zahlungID});
  });
  form->OKButton()->click();
  andere.Join();
  EXPECT_TRUE(andere.Waited());
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(ErrorShown(TZahlungDatenForm::ConflictText()));
  EXPECT_EQ(Spalte(QStringLiteral("BruttoBetrag || ' ' || Belegdatum"), ZahlungID),
            QStringLiteral("300.00 2025-03-25"));
}

// A document date inside the closed payment period is booked on the first open day; the dialog says
// so after the save, naming that day, and keeps the document date. A date in the open period books
// on itself and says nothing.
TEST_F(TZahlungDatenTest, ABookingDateMovedOutOfTheClosedPeriodIsNamed)
{
  ExecSQLOhneTrigger(QStringLiteral("UPDATE DB SET MinBuchungsdatumZahlung = DATE '2025-04-01'"));
  const auto buchungstag = [](int zahlungID) {
    return ExecSQLString(QStringLiteral("SELECT f.Buchungsdatum::text FROM Fibu f WHERE f.GruppeID = 4 AND "
                                        "f.BelegID = ? AND f.StornoFibuID = 0 AND NOT EXISTS (SELECT 1 FROM Fibu r "
                                        "WHERE r.StornoFibuID = f.FibuID AND r.StornoFibuID <> 0)"),
                         {zahlungID});
  };
  const struct
  {
    std::string Fall;
    int ID; // 0: a new payment
    QDate Belegdatum;
    const char* Betrag;
    const char* Gebucht;
    QString Meldung;
  } faelle[] = {
      {"new, open period", 0, QDate(2025, 5, 6), "100", "2025-05-06", QString()},
      {"new, closed period", 0, QDate(2025, 3, 14), "50", "2025-04-01",
       QStringLiteral("Das Buchungsdatum der Zahlung wurde auf den 01.04.2025 verschoben: der Zahlungszeitraum ist bis "
                      "31.03.2025 abgeschlossen. Das Belegdatum bleibt der 14.03.2025.")},
      {"edited, dated in the period closed since", ZahlungID, QDate(2025, 3, 20), "320", "2025-04-01",
       QStringLiteral("Das Buchungsdatum der Zahlung wurde auf den 01.04.2025 verschoben: der Zahlungszeitraum ist bis "
                      "31.03.2025 abgeschlossen. Das Belegdatum bleibt der 20.03.2025.")},
  };
  for (const auto& f : faelle) {
    SCOPED_TRACE(f.Fall);
    Services.Messages.clear();
    auto form = f.ID == 0 ? Neu() : Bearbeiten(f.ID);
    form->BetragEdit()->setText(QString::fromLatin1(f.Betrag));
    if (f.ID == 0)
      form->DatumFrame()->SetBelegdatum(f.Belegdatum);
    form->OKButton()->click();
    ASSERT_EQ(form->result(), QDialog::Accepted) << Services.Errors.join(QLatin1Char('\n')).toStdString();
    const int id = form->ID();
    EXPECT_EQ(Spalte(QStringLiteral("Belegdatum"), id), f.Belegdatum.toString(Qt::ISODate));
    EXPECT_EQ(buchungstag(id), QString::fromLatin1(f.Gebucht));
    EXPECT_EQ(Services.Messages, f.Meldung.isEmpty() ? QStringList() : QStringList{f.Meldung});
  }
}
