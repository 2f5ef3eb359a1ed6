// Payments of a receipt for one engagement and the operator taken over from it: the amount, the
// document date, a receipt with nothing left, two workstations on one receipt, the operator's bank
// data completed from the statement line, the question asked before any transaction, and the own
// bank account the journal books each route's payment on.

#include "payments/module/ZahlungAusTBDialoge.h"

#include "framework/controls/TnoxComboBox.h"
#include "framework/controls/TnoxEdit.h"
#include "framework/controls/TnoxMemo.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "payments/module/ZEAssistentUnit.h"
#include "payments/module/ZahlungseingangDisplayUnit.h"
#include "payments/receipts/OffenePostenListeUnit.h"
#include "payments/receipts/TBSuchenZEUnit.h"
#include "payments/receipts/ZEBetreiberUebernehmenUnit.h"
#include "payments/receipts/ZahlungseingangNeuaufnahmeUnit.h"
#include "support/GeldWelt.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/SessionCaches.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QTreeWidget>

#include <functional>
#include <memory>

namespace {

// Checks how a receipt becomes a payment for one engagement and how the receipt takes over that
// engagement's operator, from the plain functions up to the dialogs that call them. The first
// fixture inserts receipts and statement lines by SQL and calls the functions directly; a
// database-free test covers the merging of bank data. The second fixture builds invoices and
// receipts through the program's own routines and pays them through the module window. Messages
// are collected by a recorder instead of being shown, so tests can assert on their text, and they
// add up within a test until cleared.
class ZahlungAusTBTest : public TDatabaseTest
{
protected:
  int Int(const QString& sql, const QVariantList& params = {}) { return ExecSQLInt(sql, params); }
  QString Text(const QString& sql, const QVariantList& params = {}) { return ExecSQLString(sql, params); }
  // Casting to text keeps the exact digits of the numeric value until TnoxBetrag parses them.
  TnoxBetrag Rest(int einsatzID)
  {
    return TnoxBetrag::FromText(
        Text(QStringLiteral("SELECT Restbetrag::text FROM qryEinsatz WHERE EinsatzID = ?"), {einsatzID}));
  }
  // A NULL remainder counts as nothing open. The query runs anew on each call and a payment may
  // change its result, so tests that need the same engagement twice keep the id.
  int EinsatzOhneRest()
  {
    return Int(QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE COALESCE(Restbetrag, 0) = 0 ORDER BY EinsatzID "
                              "LIMIT 1"));
  }
  int EinsatzMitRest()
  {
    return Int(QStringLiteral("SELECT EinsatzID FROM qryEinsatz WHERE Restbetrag > 100 ORDER BY EinsatzID LIMIT 1"));
  }
  // An operator id of 0 makes a receipt of an unknown payer, as the takeover tests need it; the
  // default of 1 gives the receipt an operator from the start.
  int NeuerZE(const TnoxBetrag& betrag, int betreiberID = 1)
  {
    return ExecSQL(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag) "
                                  "VALUES (?, 1, current_date - 3, ?) RETURNING ZahlungseingangID"),
                   {betreiberID, betrag.ToVariant()});
  }
  // A receipt of an unknown payer made from a statement line with these account details.
  int ZEAusUmsatz(const QString& kontoinhaber, const QString& kontonummer, const QString& bankkennung)
  {
    // The receipt of 100.00 matches the amount of the statement line. The line is tied to it by
    // ZahlungseingangID, and the takeover reads the payer's account details from there.
    const int ze = NeuerZE(TnoxBetrag::FromCents(10000), 0);
    ExecSQLCommand(
        QStringLiteral("INSERT INTO Umsatz (Zeitstempel, ZahlungseingangID, VerleihbankID, Betrag, "
                       "Kontoinhaber, Kontonummer, Bankkennung) VALUES (localtimestamp, ?, 1, 100, ?, ?, ?)"),
        {ze, kontoinhaber, kontonummer, bankkennung});
    return ze;
  }
  int Zahlungen(int ze)
  {
    return Int(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID = ?"), {ze});
  }

  // Lives as long as one test, so assertions on the whole message list also catch a message from
  // an earlier step of the same test.
  TFormServicesRecorder fServices;
};

} // namespace

// ---- the payment --------------------------------------------------------------------------------

TEST_F(ZahlungAusTBTest, PaysTheEngagementsOpenAmountOrTheWholeRemainderDatedAsChosen)
{
  const int mitRest = EinsatzMitRest();
  const int ohneRest = EinsatzOhneRest();
  ASSERT_GT(mitRest, 0);
  ASSERT_GT(ohneRest, 0);
  // Read before the loop, because the first case pays exactly this amount and the view would give
  // a different value afterwards.
  const TnoxBetrag offen = Rest(mitRest);
  // The surplus of the first receipt: with 250.00 open, for instance, 430.00 comes in, 250.00 is
  // paid and 180.00 stays on the receipt.
  const TnoxBetrag ueber = TnoxBetrag::FromCents(18000);
  const QDate datum(2026, 2, 27);
  struct TFall
  {
    const char* Name;
    int EinsatzID;
    TnoxBetrag ZE;
    TnoxBetrag Zahlung;
  };
  // Where nothing is open, the whole remainder of the receipt is paid: 500.00 comes in, 500.00 is
  // paid and 0.00 is left.
  const TFall faelle[] = {
      {"Einsatz offen, kleiner als der Rest", mitRest, offen + ueber, offen},
      {"Einsatz offen, größer als der Rest", mitRest, TnoxBetrag::FromCents(5000), TnoxBetrag::FromCents(5000)},
      {"Einsatz ohne offenen Betrag", ohneRest, TnoxBetrag::FromCents(50000), TnoxBetrag::FromCents(50000)},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    const int ze = NeuerZE(fall.ZE);
    const int zahlung = ZahlungAusTBerzeugen(ze, fall.EinsatzID, datum);
    // A result of 0 means that no payment was written; the recorded messages then give the reason
    // in the test output.
    ASSERT_GT(zahlung, 0) << fServices.Messages.join(QStringLiteral(" / ")).toStdString();
    const QVariantList zeile = ExecSQLRow(
        *noxGlobals,
        QStringLiteral("SELECT EinsatzID, BruttoBetrag::text, Belegdatum, ZahlungseingangID, Notiz FROM Zahlung WHERE "
                       "ZahlungID = ?"),
        {zahlung});
    EXPECT_EQ(zeile.value(0).toInt(), fall.EinsatzID);
    EXPECT_EQ(TnoxBetrag::FromVariant(zeile.value(1)), fall.Zahlung);
    EXPECT_EQ(zeile.value(2).toDate(), datum);
    EXPECT_EQ(zeile.value(3).toInt(), ze);
    // Passes for a NULL note as well as for an empty one, since both convert to an empty string.
    EXPECT_EQ(zeile.value(4).toString(), QString());
    // The remainders expected for the three cases are 180.00, 0.00 and 0.00.
    EXPECT_EQ(TnoxBetrag::FromText(Text(
                  QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze})),
              fall.ZE - fall.Zahlung);
  }
  EXPECT_TRUE(fServices.Messages.isEmpty());
}

TEST_F(ZahlungAusTBTest, AReceiptWithNothingLeftOrAMissingEngagementWritesNoPayment)
{
  const int einsatz = EinsatzOhneRest();
  const int leer = NeuerZE(TnoxBetrag::FromCents(10000));
  // Uses the receipt up: the engagement has nothing open, so the full 100.00 goes into this one
  // payment. Without it the refusal below would have no cause.
  ASSERT_GT(ZahlungAusTBerzeugen(leer, einsatz, QDate::currentDate()), 0);
  // Counted after the successful payment, so that the final comparison covers only the two refused
  // calls.
  const int vorher = Int(QStringLiteral("SELECT count(*) FROM Zahlung"));

  // Called without a text pointer, so the refusal has to arrive through the message service.
  EXPECT_EQ(ZahlungAusTBerzeugen(leer, einsatz, QDate::currentDate()), 0);
  EXPECT_EQ(fServices.Messages, QStringList{kKeinRestbetragMehr});

  QString fehler;
  // This receipt still has 1.00 left, so the refusal can only stem from the engagement id, which
  // is expected to match no row.
  EXPECT_EQ(ZahlungAusTBerzeugen(NeuerZE(TnoxBetrag::FromCents(100)), 987654, QDate::currentDate(), &fehler), 0);
  EXPECT_EQ(fehler, QStringLiteral("Fehler: Der Einsatz ist nicht mehr vorhanden."));
  EXPECT_EQ(fServices.Messages.size(), 1) << "a caller that takes the text is not shown a message";
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Zahlung")), vorher);
}

TEST_F(ZahlungAusTBTest, InsideTheCallersTransactionItsRollbackTakesThePaymentAlong)
{
  const int ze = NeuerZE(TnoxBetrag::FromCents(10000));
  {
    // The returned flag is handed back to Rollback, which pairs the two calls. The payment
    // function runs between them and must leave this transaction open.
    const bool aussen = noxGlobals->StartTransaction();
    ASSERT_GT(ZahlungAusTBerzeugen(ze, EinsatzOhneRest(), QDate::currentDate()), 0);
    EXPECT_TRUE(noxGlobals->InTransaction()) << "the payment ends no transaction it did not begin";
    noxGlobals->Rollback(aussen);
  }
  // The receipt was inserted before the transaction began and survives the rollback, so a count of
  // 0 says that the payment alone has gone.
  EXPECT_EQ(Zahlungen(ze), 0);
}

// Two workstations press "Neu aus TB-Nr." on one receipt: the other one's payment takes the whole
// remainder and holds the receipt; this one waits, then finds nothing left.
TEST_F(ZahlungAusTBTest, TwoWorkstationsOnOneReceiptMakeOnePayment)
{
  const int ze = NeuerZE(TnoxBetrag::FromCents(50000));
  const int einsatz = EinsatzOhneRest();
  // The callback writes through the session it is given, so this payment belongs to the other
  // connection's transaction. The call below works on the test's own session and competes for the
  // same receipt.
  THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
    EXPECT_GT(ZahlungAusTBSchreiben(session, ze, einsatz, QDate::currentDate()), 0);
  });
  EXPECT_EQ(ZahlungAusTBerzeugen(ze, einsatz, QDate::currentDate()), 0);
  // Joined before anything is read, so that the other session has finished when its state and the
  // tables are checked.
  andere.Join();
  // Without a real wait the test would show only two calls one after the other, which the used-up
  // receipt already covers.
  EXPECT_TRUE(andere.Waited());
  EXPECT_EQ(fServices.Messages, QStringList{kKeinRestbetragMehr});
  // The engagement has nothing open, so the first payment takes the full 500.00 and one row is all
  // there may be.
  EXPECT_EQ(Zahlungen(ze), 1);
  EXPECT_EQ(Text(QStringLiteral("SELECT Restbetrag::text FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}),
            QStringLiteral("0.00"));
}

// ---- the operator's bank data -------------------------------------------------------------------

TEST(BetreiberKontoErgaenzenTest, FillsWhatTheOperatorLacksFromTheStatementLine)
{
  // Stands in for the bank table and knows a single bank code; 0 means that no bank was found. The
  // merge gets its lookup as a parameter and can therefore be tested without a database.
  const auto bank = [](const QString& blz) { return blz == QLatin1String("37040044") ? 77 : 0; };
  // A holder with this text counts as missing: the case that uses it expects an empty
  // Kontoinhaber.
  const QString nd = QStringLiteral("in Importdatei nicht definiert");
  // `Alt` is what the operator has, `Zeile` what the statement line offers and `Neu` the merged
  // result. Values that exist already must win over the offered ones.
  struct TFall
  {
    const char* Name;
    TBetreiberKonto Alt;
    TUmsatzKonto Zeile;
    TBetreiberKonto Neu;
  };
  // A German IBAN holds the bank code in characters 5 to 12 and the account number in the last
  // ten. DE89370400440532013000 thus gives 37040044, which the lookup turns into 77, and
  // 0532013000. In the last case the code 12030000 finds no bank, so BankID stays 0 while the
  // account number 0000202051 is still filled in.
  const TFall faelle[] = {
      {"deutsche IBAN: IBAN, Bank und Kontonummer",
       {},
       {QStringLiteral("Kino GmbH"), QStringLiteral("Kino GmbH"), QStringLiteral("DE89370400440532013000"),
        QStringLiteral("COBADEFFXXX")},
       {QStringLiteral("Kino GmbH"), QStringLiteral("DE89370400440532013000"), QStringLiteral("0532013000"), 77}},
      {"vorhandene Werte bleiben",
       {QStringLiteral("Alt"), QStringLiteral("AT611904300234573201"), QStringLiteral("4711"), 5},
       {QStringLiteral("Neu"), QStringLiteral("Neu"), QStringLiteral("DE89370400440532013000"), QString()},
       {QStringLiteral("Alt"), QStringLiteral("AT611904300234573201"), QStringLiteral("4711"), 5}},
      {"Betreiber mit Bank: keine Bankleitzahl aus der IBAN",
       {QString(), QString(), QString(), 5},
       {QStringLiteral("X"), QStringLiteral("X"), QStringLiteral("DE89370400440532013000"), QString()},
       {QStringLiteral("X"), QStringLiteral("DE89370400440532013000"), QString(), 5}},
      {"alte Kontonummer mit Bankleitzahl",
       {},
       {QStringLiteral("Y"), QStringLiteral("Y"), QStringLiteral(" 0532013000 "), QStringLiteral("37040044")},
       {QStringLiteral("Y"), QString(), QStringLiteral(" 0532013000 "), 77}},
      {"Kontoinhaber fehlt im Auszug",
       {},
       {nd, QString(), QStringLiteral("CH9300762011623852957"), QString()},
       {QString(), QStringLiteral("CH9300762011623852957"), QString(), 0}},
      {"Kontoinhaber ist der Betreiber selbst",
       {},
       {QStringLiteral("KINOBETRIEBE SÜD"), QStringLiteral("KINOBETRIEBE SÜD"), QStringLiteral("kein Konto"),
        QString()},
       {QString(), QString(), QString(), 0}},
      {"Bankleitzahl, die keine Bank kennt",
       {},
       {QStringLiteral("Z"), QStringLiteral("Z"), QStringLiteral("DE02120300000000202051"), QString()},
       {QStringLiteral("Z"), QStringLiteral("DE02120300000000202051"), QStringLiteral("0000202051"), 0}},
  };
  for (const TFall& fall : faelle) {
    SCOPED_TRACE(fall.Name);
    // The operator's name is passed in because a holder equal to it is not stored. The comparison
    // ignores case, umlauts included: "KINOBETRIEBE SÜD" counts as "Kinobetriebe Süd" and leaves
    // the holder empty.
    const TBetreiberKonto neu = BetreiberKontoErgaenzen(QStringLiteral("Kinobetriebe Süd"), fall.Alt, fall.Zeile, bank);
    EXPECT_EQ(neu.Kontoinhaber, fall.Neu.Kontoinhaber);
    EXPECT_EQ(neu.IBAN, fall.Neu.IBAN);
    EXPECT_EQ(neu.Kontonummer, fall.Neu.Kontonummer);
    EXPECT_EQ(neu.BankID, fall.Neu.BankID);
  }
}

// ---- the operator takeover ----------------------------------------------------------------------

TEST_F(ZahlungAusTBTest, TakesTheOperatorOverWithItsBankDataAfterAskingOutsideAnyTransaction)
{
  const int einsatz = EinsatzOhneRest();
  const int betreiber = Int(QStringLiteral("SELECT BetreiberID FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
  // All four fields are emptied because the takeover fills only what the operator lacks; a value
  // left over from the test data would stay and fail the checks below.
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET IBAN = NULL, BankID = 0, Kontonummer = NULL, Kontoinhaber = NULL "
                                "WHERE BetreiberID = ?"),
                 {betreiber});
  // The bank code in the statement line's IBAN is 37040044, so this row must exist before the
  // takeover for BankID to be found.
  const int bank = ExecSQL(QStringLiteral("INSERT INTO Bank (BLZ, Bank) VALUES ('37040044', 'Commerzbank Köln') "
                                          "RETURNING BankID"));
  const int ze = ZEAusUmsatz(QStringLiteral("Lichtspiel GbR"), QStringLiteral("DE89370400440532013000"),
                             QStringLiteral("COBADEFFXXX"));

  int gefragt = 0;
  TBetreiberUebernahmeLauf lauf;
  // Takes the place of the dialog. `stammdaten` is passed by reference and goes both ways: it
  // arrives with the default and carries the user's choice back, while the return value is the
  // dialog's result code.
  lauf.Frage = [&](const QString& name, const QString& kontoinhaber, bool weitere, bool& stammdaten) {
    ++gefragt;
    EXPECT_FALSE(noxGlobals->InTransaction()) << "asked while a transaction holds its locks";
    EXPECT_EQ(name, Text(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID = ?"), {betreiber}));
    EXPECT_EQ(kontoinhaber, QStringLiteral("Lichtspiel GbR"));
    EXPECT_FALSE(weitere);
    EXPECT_TRUE(stammdaten) << "the master-data box starts ticked";
    return int(QDialog::Accepted);
  };
  // Returns true only when the receipt has been given an operator; a declined, refused or
  // unnecessary takeover gives false in these tests.
  EXPECT_TRUE(BetreiberFuerZEermitteln(ze, einsatz, lauf));
  EXPECT_EQ(gefragt, 1);
  EXPECT_EQ(Int(QStringLiteral("SELECT BetreiberID FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}),
            betreiber);
  const QVariantList b =
      ExecSQLRow(*noxGlobals,
                 QStringLiteral("SELECT IBAN, BankID, Kontonummer, Kontoinhaber FROM Betreiber WHERE BetreiberID = ?"),
                 {betreiber});
  EXPECT_EQ(b.value(0).toString(), QStringLiteral("DE89370400440532013000"));
  EXPECT_EQ(b.value(1).toInt(), bank);
  EXPECT_EQ(b.value(2).toString(), QStringLiteral("0532013000"));
  EXPECT_EQ(b.value(3).toString(), QStringLiteral("Lichtspiel GbR"));

  // the receipt has its operator now: no second question
  EXPECT_FALSE(BetreiberFuerZEermitteln(ze, einsatz, lauf));
  EXPECT_EQ(gefragt, 1);

  // inside a caller's transaction the question is refused rather than asked, and nothing changes
  const int offen = ZEAusUmsatz(QStringLiteral("X"), QStringLiteral("DE89370400440532013000"), QString());
  const bool aussen = noxGlobals->StartTransaction();
  EXPECT_FALSE(BetreiberFuerZEermitteln(offen, einsatz, lauf));
  noxGlobals->Rollback(aussen);
  EXPECT_EQ(gefragt, 1);
  EXPECT_EQ(fServices.Messages,
            QStringList{QStringLiteral("Fehler: Die Übernahme des Betreibers wird vor der Transaktion erfragt.")});
  fServices.Messages.clear();
  EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QStringLiteral(" / ")).toStdString();
}

TEST_F(ZahlungAusTBTest, DeclinedNothingChangesAndOKFuerAlleAnswersTheRestOfTheRun)
{
  const int einsatz = EinsatzOhneRest();
  const int betreiber = Int(QStringLiteral("SELECT BetreiberID FROM qryEinsatz WHERE EinsatzID = ?"), {einsatz});
  // The operator's IBAN is left as the test data has it and only compared later, so the test works
  // whether it is filled or empty.
  const QString ibanVorher = Text(QStringLiteral("SELECT IBAN FROM Betreiber WHERE BetreiberID = ?"), {betreiber});
  const int abgelehnt = ZEAusUmsatz(QStringLiteral("A"), QStringLiteral("DE89370400440532013000"), QString());
  const int erster = ZEAusUmsatz(QStringLiteral("B"), QStringLiteral("DE89370400440532013000"), QString());
  const int zweiter = ZEAusUmsatz(QStringLiteral("C"), QStringLiteral("DE89370400440532013000"), QString());

  // Holds one answer for each question expected. takeFirst() needs a non-empty list, so a third
  // question would not pass unnoticed.
  QList<int> antworten{int(QDialog::Rejected), kZEOKFuerAlle};
  int gefragt = 0;
  TBetreiberUebernahmeLauf lauf;
  // Reaches the question as its `weitere` argument, which the callback checks on each call.
  lauf.WeitereFolgen = true;
  lauf.Frage = [&](const QString&, const QString&, bool weitere, bool& stammdaten) {
    ++gefragt;
    EXPECT_TRUE(weitere) << "more engagements follow: the question offers \"OK für Alle\"";
    // Clears the box on both questions. The answer for all must carry this choice on to the last
    // receipt, for which nobody is asked.
    stammdaten = false;
    return antworten.takeFirst();
  };
  EXPECT_FALSE(BetreiberFuerZEermitteln(abgelehnt, einsatz, lauf));
  EXPECT_TRUE(BetreiberFuerZEermitteln(erster, einsatz, lauf));
  // Needs no question, because the answer for all is remembered in `lauf`; the same object must
  // therefore be passed through the whole run.
  EXPECT_TRUE(BetreiberFuerZEermitteln(zweiter, einsatz, lauf));
  EXPECT_EQ(gefragt, 2);
  const auto betreiberVon = [&](int ze) {
    return Int(QStringLiteral("SELECT BetreiberID FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze});
  };
  // 0 is the unknown payer the receipt was created with, so declining has left it untouched.
  EXPECT_EQ(betreiberVon(abgelehnt), 0);
  EXPECT_EQ(betreiberVon(erster), betreiber);
  EXPECT_EQ(betreiberVon(zweiter), betreiber);
  EXPECT_EQ(Text(QStringLiteral("SELECT IBAN FROM Betreiber WHERE BetreiberID = ?"), {betreiber}), ibanVorher)
      << "the master-data box was cleared for the whole run";
}

// ---- the journal line of the payment ------------------------------------------------------------

namespace {

// Engagements settled and invoiced by the settlement save, receipts saved by the quick entry form
// on an own account that is not the company's default, payments made by the receipt module's
// actions: the journal books each payment on the receipt's account.
class ZahlungAusTBJournalTest : public TGeldWelt
{
protected:
  // The base class comes first because the caches are loaded through its session. SilentMode is
  // set afterwards, so that no value from the base setup replaces it.
  void SetUp() override
  {
    TGeldWelt::SetUp();
    // the module's dialogs are driven here; the quick entry's lists come from the caches
    noxGlobals->SilentMode = false;
    fCaches = LoadSessionCaches(Session());
  }
  // Takes down in reverse order: the window goes while the caches and the session still exist.
  void TearDown() override
  {
    fForm.reset();
    fCaches.reset();
    TGeldWelt::TearDown();
  }

  // An engagement of the Berlin cinema, settled and invoiced, with its open invoice; its booking
  // number as a reference text names it ("TB 97301-1-26").
  int OffenerEinsatz(QString& buchungsnummer)
  {
    const int einsatz = Einsatz(kDeutschland, 0.5, "200.00", 5);
    TGeldAbrechnung a;
    a.Kasse = "2380.00";
    // The counter gives each engagement of a test its own invoice number: 9731, 9732, 9733.
    a.Rechnungsnummer = 9731 + fRechnungen++;
    a.Belegdatum = Heute.addDays(-20);
    Abrechnen(einsatz, a);
    const QVariantList tb = ExecSQLRow(
        Session(), QStringLiteral("SELECT TBNr, TBWoche, TBJahr % 100 FROM Einsatz WHERE EinsatzID = ?"), {einsatz});
    // Only the year is padded, to two digits: 2026 becomes 26 and 2005 would become 05, while
    // number and week stay as they are.
    buchungsnummer = QStringLiteral("TB %1-%2-%3")
                         .arg(tb.value(0).toInt())
                         .arg(tb.value(1).toInt())
                         .arg(tb.value(2).toInt(), 2, 10, QLatin1Char('0'));
    return einsatz;
  }

  // The receipt as the quick entry saves it, on own account `bankID`.
  int Eingang(int betreiberID, int bankID, const QString& zweck)
  {
    TZahlungseingangDatenNeuaufnahmeForm form;
    int id = 0;
    // ShowMe runs the form modally, so the steps that fill it and press OK have to be registered
    // beforehand.
    TModalDriver erfassung([&](TZahlungseingangDatenNeuaufnahmeForm* f) {
      f->BetragEdit()->setText(QStringLiteral("5000,00"));
      f->BetreiberIDComboBox()->SetItemKey(betreiberID);
      f->VerleihbankIDComboBox()->SetItemKey(bankID);
      // The purpose text carries the booking number; the number dialog and the assistant later
      // take the engagement from it.
      f->VerwendungszweckMemo()->setPlainText(zweck);
      f->OKClick();
    });
    // `id` is filled by ShowMe and is the key of the saved receipt; if saving fails it may still
    // be 0, which the caller asserts against.
    EXPECT_TRUE(form.ShowMe(id, bmNeuaufnahme, QString(), -1))
        << (fServices.Errors + fServices.Messages).join(QStringLiteral(" / ")).toStdString();
    // Makes sure the form really appeared and was filled by the driver.
    EXPECT_TRUE(erfassung.Shown());
    return id;
  }

  // The module window with the receipt active.
  TZahlungseingangDisplayForm& Fenster(int ze)
  {
    // Replaces any window left from before. The returned reference is valid only until fForm is
    // reset or assigned again.
    fForm = std::make_unique<TZahlungseingangDisplayForm>();
    fForm->show();
    QApplication::processEvents();
    // Loads the list of open receipts first, since SelectListItem can only find a listed one;
    // ListViewClick then makes the selection the active receipt, as a mouse click would.
    fForm->AlleOffenenAction->trigger();
    fForm->SelectListItem(ze);
    fForm->ListViewClick();
    EXPECT_EQ(fForm->ActiveItem, ze);
    return *fForm;
  }

  // Picks the engagement's row of the open-item list.
  static void Waehlen(QTreeWidget* liste, int einsatzID)
  {
    // If the engagement is not listed, the current row stays as it was; the error then shows up as
    // a missing payment for that engagement.
    for (int i = 0; i < liste->topLevelItemCount(); ++i)
      if (liste->topLevelItem(i)->text(TOffenePostenListeForm::sEinsatzID).toInt() == einsatzID)
        liste->setCurrentItem(liste->topLevelItem(i));
  }

  // Declared before fForm, so that normal member destruction would also remove the window before
  // the caches.
  std::unique_ptr<TVirtualTableData> fCaches;
  std::unique_ptr<TZahlungseingangDisplayForm> fForm;
  TFormServicesRecorder fServices;
  int fRechnungen = 0;
};

} // namespace

TEST_F(ZahlungAusTBJournalTest, EveryRouteJournalsThePaymentOnTheReceiptsAccount)
{
  const int standardBank =
      ExecSQLInt(QStringLiteral("SELECT ZEBankID FROM Verleih WHERE IsActiveFirma = 1 ORDER BY VerleihID LIMIT 1"));
  // Deliberately an account other than the company's default: had a route used the default instead
  // of the receipt's account, equal ids would hide it.
  const int bank = ExecSQLInt(QStringLiteral("SELECT min(VerleihbankID) FROM Verleihbank WHERE VerleihbankID > 0 "
                                             "AND VerleihbankID <> ?"),
                              {standardBank});
  ASSERT_GT(bank, 0);
  // `Zahlen` receives the window with the receipt already active and has to create the payment;
  // the loop does the setup and the checks in the same way for each route.
  struct TWeg
  {
    const char* Name;
    std::function<void(TZahlungseingangDisplayForm& form, int einsatzID)> Zahlen;
  };
  const TWeg wege[] = {
      {"Neu aus TB-Nr.",
       [](TZahlungseingangDisplayForm& form, int) {
         // the booking number of the reference text stands in the dialog already
         TModalDriver nummer([](TTBSuchenZEDialog* d) { d->OKButtonClick(); });
         form.ZahlungNeuTBAction->trigger();
         EXPECT_TRUE(nummer.Shown());
       }},
      {"Neu aus OP Liste",
       [](TZahlungseingangDisplayForm& form, int einsatzID) {
         // Captures the engagement id because the open-item list may hold more than this row, and
         // the right one has to be picked before OK.
         TModalDriver liste([&](TOffenePostenListeForm* l) {
           Waehlen(l->OPGrid(), einsatzID);
           l->OKButtonClick();
         });
         form.ZahlungNeuOPAction->trigger();
         EXPECT_TRUE(liste.Shown());
       }},
      {"Assistent",
       [](TZahlungseingangDisplayForm& form, int) {
         // one row per booking number of the reference text: this engagement's
         TModalDriver assistent([](TZEAssistentForm* a) {
           EXPECT_EQ(a->EinsatzListView()->topLevelItemCount(), 1);
           for (int i = 0; i < a->EinsatzListView()->topLevelItemCount(); ++i)
             a->EinsatzListView()->topLevelItem(i)->setCheckState(0, Qt::Checked);
           a->OKButtonClick();
         });
         form.AssistentAction->trigger();
         EXPECT_TRUE(assistent.Shown());
       }},
  };
  // Each route gets a new engagement, invoice and receipt, since the previous route has already
  // paid its own.
  for (const TWeg& weg : wege) {
    SCOPED_TRACE(weg.Name);
    QString buchungsnummer;
    const int einsatz = OffenerEinsatz(buchungsnummer);
    const int betreiber = ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Einsatz WHERE EinsatzID = ?"), {einsatz});
    // The receipt is entered with the engagement's own operator, so the route has no operator to
    // take over and the test stays with the account.
    const int ze = Eingang(betreiber, bank, QStringLiteral("Filmmiete ") + buchungsnummer);
    ASSERT_GT(ze, 0);
    // Confirms that the form stored the chosen account; otherwise the comparisons below would rest
    // on a wrong starting point.
    ASSERT_EQ(ExecSQLInt(QStringLiteral("SELECT VerleihbankID FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}),
              bank);
    weg.Zahlen(Fenster(ze), einsatz);
    EXPECT_TRUE(fServices.Messages.isEmpty()) << fServices.Messages.join(QStringLiteral(" / ")).toStdString();

    // Looks for both keys, so a payment booked on another engagement does not count.
    const int zahlung = ExecSQLInt(
        QStringLiteral("SELECT ZahlungID FROM Zahlung WHERE ZahlungseingangID = ? AND EinsatzID = ?"), {ze, einsatz});
    ASSERT_GT(zahlung, 0);
    EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT VerleihbankID FROM Zahlung WHERE ZahlungID = ?"), {zahlung}), bank);
    // the journal's payment line: its document type is the own account, which the export names
    const QVariantList zeile =
        ExecSQLRow(Session(),
                   QStringLiteral("SELECT f.BelegartID, q.Belegart, f.BruttoBetrag::text FROM Fibu f "
                                  "JOIN qryFibu q ON q.FibuID = f.FibuID WHERE f.GruppeID = 4 AND f.BelegID = ? "
                                  "AND f.StornoFibuID = 0"),
                   {zahlung});
    // The query leaves out lines with a reversal link (StornoFibuID other than 0), so an empty row
    // means that no valid journal line exists for this payment.
    ASSERT_FALSE(zeile.isEmpty()) << "the payment has no journal line";
    EXPECT_EQ(zeile.value(0).toInt(), bank);
    EXPECT_EQ(zeile.value(1).toString(),
              ExecSQLString(QStringLiteral("SELECT Verleihbank FROM Verleihbank WHERE VerleihbankID = ?"), {bank}));
    // Compared with the stored payment and not with a constant, so the check holds for whatever
    // amount the route pays.
    EXPECT_EQ(zeile.value(2).toString(),
              ExecSQLString(QStringLiteral("SELECT BruttoBetrag::text FROM Zahlung WHERE ZahlungID = ?"), {zahlung}));
    GeldStimmt(weg.Name);
    // Closes the window before the next pass creates its data, so each route starts with a newly
    // built one.
    fForm.reset();
  }
}
