// The bank-statement window over the demo lines: locked days, receipts made from one line and from
// all lines, receipts taken back, the payer lookup, two workstations on one line, the import and
// the filter as the receipt module's users meet them.

#include "payments/engine/KontoauszugZEUnit.h"
#include "payments/statements/KontoauszugFilterFormUnit.h"
#include "payments/statements/KontoauszugFormUnit.h"
#include "payments/statements/KontoauszugServices.h"

#include "documents/engine/TempTableDataUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/filter/TFilterAuswahl.h"
#include "framework/filter/TFilterKriterium.h"
#include "framework/filter/TFilterTreeItem.h"
#include "framework/forms/noxAction.h"
#include "framework/joblog/ProtokollMessageDialog.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/archive/ZipArchive.h"
#include "support/HoldingSession.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"
#include "support/TestDatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QListView>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

#include <functional>

namespace {

using testing::HasSubstr;
using testing::Not;

class KontoauszugFormTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    KontoauszugServices().TempTabelleErstellen = [](const QString& name, const QDate& von, const QDate& bis) {
      TTempTableData::Instance().CreateKontoauszugTempTable(name, von, bis);
    };
  }
  void TearDown() override
  {
    KontoauszugServices() = {};
    TDatabaseTest::TearDown();
  }

  int Int(const QString& sql, const QVariantList& params = {}) { return ExecSQLInt(sql, params); }
  int Receipts() { return Int(QStringLiteral("SELECT count(*) FROM Zahlungseingang")); }
  int UmsatzID(const QString& inhaber)
  {
    return Int(QStringLiteral("SELECT UmsatzID FROM Umsatz WHERE Kontoinhaber = ?"), {inhaber});
  }
  int ZEvon(int umsatzID)
  {
    return Int(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE UmsatzID = ?"), {umsatzID});
  }
  int Row(TKontoauszugForm& form, int umsatzID) { return form.Liste().RowOfID(umsatzID); }

  // The window over every line, as the demo's import shows them.
  std::unique_ptr<TKontoauszugForm> Window()
  {
    auto form = std::make_unique<TKontoauszugForm>();
    form->resize(form->sizeHint());
    EXPECT_TRUE(form->OpenUmsatzList(QStringLiteral(" WHERE 1=1")));
    return form;
  }

  QTemporaryDir fFolder;
};

TEST_F(KontoauszugFormTest, LockedDayIsGreyWithCrossHasNoF5AndIsSkippedByAll)
{
  auto form = Window();
  ASSERT_EQ(form->Liste().Count(), 7);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Kontoauszug"));

  // the Rheinkino line lies on the day of a manual payment and of a prepayment: locked
  const int gesperrt = Row(*form, UmsatzID(QStringLiteral("Rheinkino Köln GmbH")));
  const int mitZE = Row(*form, UmsatzID(QStringLiteral("Alpenlicht Betriebs GmbH")));
  const int offen = Row(*form, UmsatzID(QStringLiteral("Kinowelt Berlin GmbH")));
  EXPECT_EQ(KontoauszugStatus(form->Liste().Zeile(gesperrt)), QStringLiteral("✗"));
  EXPECT_EQ(KontoauszugStatus(form->Liste().Zeile(mitZE)), QStringLiteral("✓"));
  EXPECT_EQ(KontoauszugStatus(form->Liste().Zeile(offen)), QString());
  form->SetCurrentRow(gesperrt);
  EXPECT_FALSE(form->ZEAction->isEnabled());
  form->SetCurrentRow(mitZE);
  EXPECT_TRUE(form->ZEAction->isEnabled());
  EXPECT_EQ(form->ZEAction->text(), QStringLiteral("Einzelnen ZE löschen (F5)"));
  form->SetCurrentRow(offen);
  EXPECT_EQ(form->ZEAction->text(), QStringLiteral("Einzelnen ZE erzeugen (F5)"));
  form->show();
  QApplication::processEvents();
  KeepScreenshot(*form, QStringLiteral("KontoauszugForm.png"));

  // "Alle": the five open lines, each with its own payer lookup (an IBAN line followed by one with
  // an old account number finds the second by its number)
  const int vorher = Receipts();
  {
    TModalDriver box(QMessageBox::Ok);
    form->AllZEsAction->trigger();
    // the locked line is named as skipped
    EXPECT_THAT(box.Text().toStdString(), HasSubstr("Es wurden 5 Zahlungseingänge erzeugt."));
    EXPECT_THAT(box.Text().toStdString(), HasSubstr("300,00 von Rheinkino Köln GmbH"));
  }
  EXPECT_EQ(Receipts(), vorher + 5);
  EXPECT_EQ(ZEvon(UmsatzID(QStringLiteral("Rheinkino Köln GmbH"))), 0);
  const auto zahler = [&](const char* inhaber) {
    return Int(QStringLiteral("SELECT z.BetreiberID FROM Zahlungseingang z JOIN Umsatz u USING (ZahlungseingangID) "
                              "WHERE u.Kontoinhaber = ?"),
               {QString::fromUtf8(inhaber)});
  };
  EXPECT_EQ(zahler("Kinowelt Berlin GmbH"), 1);    // by IBAN
  EXPECT_EQ(zahler("Hansa Kino Hamburg KG"), 2);   // by account number and bank code
  EXPECT_EQ(zahler("Donau Kinobetriebe GmbH"), 5); // by IBAN, the second own account
  EXPECT_EQ(zahler("Kino am Markt Lüneburg"), 0);  // unknown
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Zahlungseingang z JOIN Umsatz u USING (ZahlungseingangID) "
                               "WHERE z.Betrag = -12.50 AND z.Restbetrag = -12.50 AND z.Belegdatum = u.ValutaDatum")),
            1); // a debit gives a negative receipt
  EXPECT_EQ(form->CurrentRow(), 0);
  for (int row = 0; row < form->Liste().Count(); ++row)
    EXPECT_EQ(KontoauszugStatus(form->Liste().Zeile(row)), row == gesperrt ? QStringLiteral("✗") : QStringLiteral("✓"));
}

TEST_F(KontoauszugFormTest, PayerIsTheOnlyOperatorOfTheAccount)
{
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Kontonummer = '12345678', BankID = 2 WHERE BetreiberID = 4"));
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET Kontonummer = '2415871393', BankID = 3 WHERE BetreiberID = 5"));
  ExecSQLCommand(QStringLiteral("UPDATE Betreiber SET IBAN = 'DE02200505501015871393' WHERE BetreiberID = 3"));
  struct TCase
  {
    const char* konto;
    const char* bank;
    int betreiber;
  };
  const TCase cases[] = {
      {"0012345678", "20050550", 4},           // leading zeros fall away
      {" 12345678 ", "020050550", 4},          // blanks and zeros of the bank code too
      {"2415871393", "70150000", 5},           // ten digits above 2^31
      {"12345678", "70150000", 0},             // another bank
      {"12345678", "", 0},                     // no bank code
      {"12345678", "HASPDEHHXXX", 0},          // a BIC is no bank code
      {"DE89370400440532013000", "", 1},       // IBAN
      {"DE02200505501015871393", "", 0},       // two operators have it
      {"", "20050550", 0},                     // an empty IBAN finds nobody
      {"DE89'; DROP TABLE Umsatz; --", "", 0}, // text stays text
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.konto);
    EXPECT_EQ(ZahlerSuchen(Session(), QString::fromUtf8(c.konto), QString::fromUtf8(c.bank)), c.betreiber);
  }
}

TEST_F(KontoauszugFormTest, F5MakesTheReceiptOfTheLineAndTakesItBack)
{
  // a purpose of 300 characters reaches the receipt whole
  const QString zweck = QStringLiteral("TB 1001-2-26 ") + QString(287, QLatin1Char('x'));
  ExecSQLCommand(QStringLiteral("UPDATE Umsatz SET Verwendungszweck = ? WHERE Kontoinhaber = 'Kinowelt Berlin GmbH'"),
                 {zweck});
  auto form = Window();
  const int umsatz = UmsatzID(QStringLiteral("Kinowelt Berlin GmbH"));
  form->SetCurrentRow(Row(*form, umsatz));
  form->ZEAction->trigger();
  const int ze = ZEvon(umsatz);
  ASSERT_GT(ze, 0);
  QSqlQuery neu = Session().Run(QStringLiteral("SELECT BetreiberID, VerleihbankID, Belegdatum, Betrag, Restbetrag, "
                                               "Verwendungszweck FROM Zahlungseingang WHERE ZahlungseingangID = ?"),
                                {ze});
  ASSERT_TRUE(neu.next());
  EXPECT_EQ(neu.value(0).toInt(), 1);
  EXPECT_EQ(neu.value(1).toInt(), 1);
  EXPECT_EQ(neu.value(2).toDate(), QDate::currentDate().addDays(-6));
  EXPECT_EQ(TnoxBetrag::FromVariant(neu.value(3)).Cents(), 320000);
  EXPECT_EQ(TnoxBetrag::FromVariant(neu.value(4)).Cents(), 320000);
  EXPECT_EQ(neu.value(5).toString(), zweck);
  EXPECT_EQ(form->AktuelleZeile().value(QStringLiteral("UmsatzID")).toInt(), umsatz);
  EXPECT_EQ(form->ZEAction->text(), QStringLiteral("Einzelnen ZE löschen (F5)"));

  // a payment taken from it: refused, nothing changes
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, "
                                "ZahlungseingangID) VALUES (1, current_date, 100, 1, ?)"),
                 {ze});
  {
    TModalDriver box(QMessageBox::Ok);
    form->ZEAction->trigger();
    EXPECT_EQ(box.Text(), TKontoauszugForm::kZahlungenVorhanden);
  }
  EXPECT_EQ(ZEvon(umsatz), ze);
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}), 1);

  // without it: the receipt goes, the line is open again
  ExecSQLCommand(QStringLiteral("DELETE FROM Zahlung WHERE ZahlungseingangID = ?"), {ze});
  form->ZEAction->trigger();
  EXPECT_EQ(ZEvon(umsatz), 0);
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ze}), 0);
  EXPECT_EQ(form->ZEAction->text(), QStringLiteral("Einzelnen ZE erzeugen (F5)"));
  EXPECT_FALSE(Session().InTransaction());
}

TEST_F(KontoauszugFormTest, TwoWorkstationsOnOneLineMakeOneReceipt)
{
  auto form = Window();
  const int umsatz = UmsatzID(QStringLiteral("Kinowelt Berlin GmbH"));
  form->SetCurrentRow(Row(*form, umsatz));
  const int vorher = Receipts();

  // the other workstation takes the line and commits once this one waits on the line's lock
  int andererZE = 0;
  {
    THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
      TUmsatzZeile zeile;
      zeile.UmsatzID = umsatz;
      zeile.VerleihbankID = 1;
      zeile.ValutaDatum = QDate::currentDate();
      andererZE = ZEAusUmsatz(session, zeile);
    });
    TModalDriver box(QMessageBox::Ok);
    form->ZEAction->trigger();
    andere.Join();
    EXPECT_EQ(box.Text(), TKontoauszugForm::kUebernommen);
  }
  EXPECT_GT(andererZE, 0);
  EXPECT_EQ(ZEvon(umsatz), andererZE);
  EXPECT_EQ(Receipts(), vorher + 1);

  // "Alle" meets the same: it skips the line taken meanwhile and says so after its commit
  ExecSQLCommand(QStringLiteral("UPDATE Umsatz SET ZahlungseingangID = 0 WHERE UmsatzID = ?"), {umsatz});
  form->OpenUmsatzList(QStringLiteral(" WHERE 1=1"));
  {
    THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
      session.Run(QStringLiteral("UPDATE Umsatz SET ZahlungseingangID = ? WHERE UmsatzID = ?"), {andererZE, umsatz});
    });
    TModalDriver box(QMessageBox::Ok);
    form->AllZEsAction->trigger();
    andere.Join();
    // the line taken meanwhile, and the Rheinkino line locked already when the list was read
    EXPECT_THAT(box.Text().toStdString(), HasSubstr("Es wurden 4 Zahlungseingänge erzeugt."));
    EXPECT_THAT(box.Text().toStdString(),
                HasSubstr("von Kinowelt Berlin GmbH (\"RN 12 TB 1001-2-26 Kinowelt Filmmiete Februar\"): wurde "
                          "inzwischen an einem anderen Arbeitsplatz übernommen."));
    EXPECT_THAT(box.Text().toStdString(), HasSubstr("300,00 von Rheinkino Köln GmbH"));
  }
  EXPECT_EQ(ZEvon(umsatz), andererZE);
  EXPECT_EQ(Receipts(), vorher + 1 + 4);
}

// The window shows the Donau line open; another workstation then enters a receipt without statement
// line on its value date, which locks the day. F5 reads the line again under its lock and refuses
// with a message, also when the other workstation holds the line while it enters the receipt and
// commits only once F5 waits for it; "Alle" makes the other lines' receipts and skips that one.
TEST_F(KontoauszugFormTest, ADayLockedMeanwhileIsReadAgainUnderTheLinesLock)
{
  const int umsatz = UmsatzID(QStringLiteral("Donau Kinobetriebe GmbH"));
  const QDate valuta =
      ExecSQLDateTime(QStringLiteral("SELECT ValutaDatum FROM Umsatz WHERE UmsatzID = ?"), {umsatz}).date();
  // the receipt as the receipt window saves a new one: nothing allocated, the remainder is the amount
  const auto sperren = [valuta](TnoxGlobals& session) {
    session.Run(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Verwendungszweck, Betrag, "
                               "Belegdatum, Restbetrag) VALUES (5, 2, 'bar', 40, ?, 40)"),
                {valuta});
  };
  const auto entsperren = [valuta] {
    ExecSQLCommand(QStringLiteral("DELETE FROM Zahlungseingang WHERE Verwendungszweck = 'bar' AND Belegdatum = ?"),
                   {valuta});
  };
  const int vorher = Receipts();
  for (const bool gehalten : {false, true}) {
    SCOPED_TRACE(gehalten ? "held while F5 waits" : "committed before F5");
    auto form = Window();
    form->SetCurrentRow(Row(*form, umsatz));
    ASSERT_EQ(KontoauszugStatus(form->AktuelleZeile()), QString());
    TModalDriver box(QMessageBox::Ok);
    if (gehalten) {
      THoldingSession andere(fDatabase->Params(), [&](TnoxGlobals& session) {
        session.Run(QStringLiteral("SELECT 1 FROM Umsatz WHERE UmsatzID = ? FOR UPDATE"), {umsatz});
        sperren(session);
      });
      form->ZEAction->trigger();
      andere.Join();
      EXPECT_TRUE(andere.Waited());
    } else {
      sperren(*NewSession());
      form->ZEAction->trigger();
    }
    EXPECT_EQ(box.Text(), TKontoauszugForm::kGesperrt);
    EXPECT_EQ(ZEvon(umsatz), 0);
    EXPECT_EQ(Receipts(), vorher + 1);
    // the list read again shows the line locked
    EXPECT_EQ(KontoauszugStatus(form->Liste().Zeile(Row(*form, umsatz))), QStringLiteral("✗"));
    entsperren();
  }

  auto form = Window();
  sperren(*NewSession());
  {
    TModalDriver box(QMessageBox::Ok);
    form->AllZEsAction->trigger();
    // the Donau line locked meanwhile is named with the receipt that locks its day
    EXPECT_THAT(box.Text().toStdString(), HasSubstr("Es wurden 4 Zahlungseingänge erzeugt."));
    EXPECT_THAT(box.Text().toStdString(),
                HasSubstr(QStringLiteral("2.750,00 von Donau Kinobetriebe GmbH (\"Donau Kino Wien Filmmiete TB "
                                         "1008-5-26\"): der %1 ist gesperrt durch\n    Zahlungseingang ohne Umsatz")
                              .arg(valuta.toString(QStringLiteral("dd.MM.yyyy")))
                              .toStdString()));
  }
  EXPECT_EQ(ZEvon(umsatz), 0);
  EXPECT_EQ(Receipts(), vorher + 1 + 4);
  EXPECT_FALSE(Session().InTransaction());
}

// Every line of the list lies on a locked day: one day of a payment typed without receipt, one of a
// receipt typed without statement line. "Alle" makes nothing and says so, naming each line, what
// locks its day and what frees it; freed, the day's line gets its receipt.
TEST_F(KontoauszugFormTest, AllOnLockedDaysNamesEveryLineAndWhatLocksIt)
{
  const int donau = UmsatzID(QStringLiteral("Donau Kinobetriebe GmbH"));
  const int hansa = UmsatzID(QStringLiteral("Hansa Kino Hamburg KG"));
  const auto valuta = [](int umsatz) {
    return ExecSQLDateTime(QStringLiteral("SELECT ValutaDatum FROM Umsatz WHERE UmsatzID = ?"), {umsatz}).date();
  };
  const QString donauTag = valuta(donau).toString(QStringLiteral("dd.MM.yyyy"));
  const QString hansaTag = valuta(hansa).toString(QStringLiteral("dd.MM.yyyy"));
  // a payment typed on the Donau day, on an engagement of the fixture's own numbering
  const int einsatz = Int(QStringLiteral("SELECT min(EinsatzID) FROM Einsatz WHERE TBNr = 6801 AND TBWoche = 1"));
  const int zahlung =
      ExecSQL(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID, Notiz) VALUES "
                             "(?, ?, 2500.00, 1, 'bar') RETURNING ZahlungID"),
              {einsatz, valuta(donau)});
  const QString tb =
      ExecSQLString(QStringLiteral("SELECT TBNr || '-' || TBWoche || '/' || to_char(TBJahr % 100, 'FM00') FROM Einsatz "
                                   "WHERE EinsatzID = ?"),
                    {einsatz});
  // a receipt typed on the Hansa day, as the receipt window saves one
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegnummer, Betrag, "
                                "Belegdatum, Restbetrag) VALUES (2, 1, 'KA 17/9', 1180.40, ?, 1180.40)"),
                 {valuta(hansa)});

  auto form = std::make_unique<TKontoauszugForm>();
  ASSERT_TRUE(form->OpenUmsatzList(QStringLiteral(" WHERE UmsatzID IN (%1, %2)").arg(donau).arg(hansa)));
  ASSERT_EQ(form->Liste().Count(), 2);
  for (int row = 0; row < 2; ++row)
    ASSERT_EQ(KontoauszugStatus(form->Liste().Zeile(row)), QStringLiteral("✗"));
  const int vorher = Receipts();
  {
    QString meldung;
    TModalDriver box([&meldung](QMessageBox* m) {
      meldung = m->text();
      KeepScreenshot(*m, QStringLiteral("KontoauszugAlleGesperrt.png"));
      m->button(QMessageBox::Ok)->click();
    });
    form->AllZEsAction->trigger();
    ASSERT_TRUE(box.Shown()) << "a run that makes nothing says why";
    const std::string text = meldung.toStdString();
    EXPECT_THAT(text, HasSubstr("Es wurde kein Zahlungseingang erzeugt."));
    EXPECT_THAT(text,
                HasSubstr(QStringLiteral("- Umsatz vom %1 über 1.180,40 von Hansa Kino Hamburg KG (\"Filmmiete TB "
                                         "1002-3-26 Hansa Lichtspiele\"): der %1 ist gesperrt durch\n    "
                                         "Zahlungseingang ohne Umsatz 'KA 17/9' über 1.180,40 von ")
                              .arg(hansaTag)
                              .toStdString()));
    EXPECT_THAT(text,
                HasSubstr(QStringLiteral("- Umsatz vom %1 über 2.750,00 von Donau Kinobetriebe GmbH (\"Donau Kino "
                                         "Wien Filmmiete TB 1008-5-26\"): der %1 ist gesperrt durch\n    "
                                         "Zahlung ohne Zahlungseingang über 2.500,00 auf TB %2")
                              .arg(donauTag, tb)
                              .toStdString()));
    EXPECT_THAT(text, HasSubstr("gelöscht oder auf ihren richtigen Tag gelegt"));
  }
  EXPECT_EQ(Receipts(), vorher);
  EXPECT_FALSE(Session().InTransaction());

  // the payment moved to its right day frees the Donau day
  ExecSQLCommand(QStringLiteral("UPDATE Zahlung SET Belegdatum = Belegdatum - 30 WHERE ZahlungID = ?"), {zahlung});
  form->OpenUmsatzList(QStringLiteral(" WHERE UmsatzID IN (%1, %2)").arg(donau).arg(hansa));
  {
    TModalDriver box(QMessageBox::Ok);
    form->AllZEsAction->trigger();
    EXPECT_THAT(box.Text().toStdString(), HasSubstr("Es wurde 1 Zahlungseingang erzeugt."));
    EXPECT_THAT(box.Text().toStdString(), Not(HasSubstr("Donau")));
  }
  EXPECT_GT(ZEvon(donau), 0);
  EXPECT_EQ(ZEvon(hansa), 0);
}

TEST_F(KontoauszugFormTest, AllIsAllOrNothing)
{
  // the server refuses the receipt of the last open line
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION testfehler() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                "IF NEW.Betrag = 2750 THEN RAISE EXCEPTION 'Testfehler'; END IF; RETURN NEW; END $$"));
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER nein BEFORE INSERT ON Zahlungseingang FOR EACH ROW "
                                "EXECUTE FUNCTION testfehler()"));
  auto form = Window();
  const int vorher = Receipts();
  {
    TModalDriver fehler([](QWidget* dialog) { dialog->close(); });
    form->AllZEsAction->trigger();
    EXPECT_TRUE(fehler.Shown());
  }
  EXPECT_EQ(Receipts(), vorher);
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Umsatz WHERE ZahlungseingangID <> 0")), 1);
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(form->Liste().Count(), 7);
}

// A statement of the first demo account in MT940 with two credits on the day.
QByteArray Mt940(const QString& tag)
{
  return QStringLiteral(":20:STARTUMS\r\n:25:51210800/1245126199\r\n:28C:1/1\r\n:60F:C%1EUR1000,00\r\n"
                        ":61:%1%2C150,00NTRF\r\n:86:166?20TB 1001-9-26?32KINOWELT BERLIN GMBH\r\n"
                        ":61:%1%2C80,25NTRF\r\n:86:166?20Filmmiete Straße?32HANSA KINO\r\n"
                        ":62F:C%1EUR1230,25\r\n-\r\n")
      .arg(tag, tag.mid(2))
      .toUtf8();
}

QByteArray Camt(const QString& msgId, const QString& tag)
{
  return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02"
          xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
          xsi:schemaLocation="urn:iso:std:iso:20022:tech:xsd:camt.053.001.02 camt.053.001.02.xsd">
 <BkToCstmrStmt><GrpHdr><MsgId>%1</MsgId></GrpHdr>
  <Stmt><Id>1</Id><Acct><Id><IBAN>AT483200000012345864</IBAN></Id></Acct>
   <Ntry><Amt Ccy="EUR">99.90</Amt><CdtDbtInd>CRDT</CdtDbtInd><BookgDt><Dt>%2</Dt></BookgDt><ValDt><Dt>%2</Dt></ValDt>
    <NtryDtls><TxDtls><RltdPties><Dbtr><Nm>Donau Kinobetriebe GmbH</Nm></Dbtr><DbtrAcct><Id><IBAN>AT611904300234573201</IBAN></Id></DbtrAcct></RltdPties>
     <RmtInf><Ustrd>TB 1008-%1</Ustrd></RmtInf></TxDtls></NtryDtls></Ntry>
  </Stmt></BkToCstmrStmt>
</Document>
)")
      .arg(msgId, tag)
      .toUtf8();
}

// The path the receipt module's users take: import a statement file and an archive, each time
// seeing only that run's lines, filter, make one receipt and then all, take one back.
TEST_F(KontoauszugFormTest, ImportFilterAndReceiptsEndToEnd)
{
  const QString sta = fFolder.filePath(QStringLiteral("auszug.sta"));
  {
    QFile datei(sta);
    ASSERT_TRUE(datei.open(QIODevice::WriteOnly));
    datei.write(Mt940(QStringLiteral("310303")));
  }
  const QString zip = fFolder.filePath(QStringLiteral("camt.zip"));
  {
    TZipWriter archiv(zip);
    archiv.Add(QStringLiteral("a.xml"), Camt(QStringLiteral("A1"), QStringLiteral("2031-03-05")));
    archiv.Add(QStringLiteral("b.xml"), Camt(QStringLiteral("B1"), QStringLiteral("2031-03-06")));
    archiv.Commit();
  }
  TKontoauszugForm form;
  EXPECT_EQ(form.Liste().Count(), 0); // opens empty
  QStringList meldungen;
  const auto importieren = [&](const QString& datei) {
    form.DateiDialog = [&](const QString&) { return datei; };
    TModalDriver protokoll([&](TProtokollMessageDialog* dialog) {
      meldungen << dialog->MeldungLabel->text();
      dialog->OKButton->click();
    });
    form.ImportAction->trigger();
    EXPECT_TRUE(protokoll.Shown());
  };

  importieren(sta);
  EXPECT_EQ(meldungen.value(0), QStringLiteral("2 Datensätze importiert."));
  ASSERT_EQ(form.Liste().Count(), 2);
  EXPECT_EQ(form.Liste().Zeile(1).value(QStringLiteral("Verwendungszweck")).toString(),
            QStringLiteral("Filmmiete Straße"));
  EXPECT_EQ(ReadPathSetting(TKontoauszugForm::kPfad), QDir(fFolder.path()).absolutePath());

  importieren(zip);
  EXPECT_EQ(meldungen.value(1), QStringLiteral("2 Datensätze importiert."));
  ASSERT_EQ(form.Liste().Count(), 2); // the archive's lines only
  EXPECT_EQ(form.Liste().Zeile(0).value(QStringLiteral("VerleihbankID")).toInt(), 2);
  EXPECT_TRUE(QFile::exists(fFolder.filePath(QStringLiteral("importiert/camt.zip"))));

  // the same file again writes nothing: the list stays empty
  importieren(sta);
  EXPECT_THAT(meldungen.value(2).toStdString(), HasSubstr("0 Datensätze importiert"));
  EXPECT_EQ(form.Liste().Count(), 0);

  // the filter: the first own account's lines of March 2031
  form.FilterDialogZeigen = [](TKontoauszugFilterForm& dialog) {
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Kontoauszug"));
    QTreeWidgetItem* root = dialog.TreeView()->topLevelItem(0);
    EXPECT_EQ(root->text(0), QStringLiteral("Kontoauszug"));
    QStringList captions;
    for (int i = 0; i < root->childCount(); ++i)
      captions << root->child(i)->text(0);
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Verleihbank"), QStringLiteral("Buchungsdatum"),
                                     QStringLiteral("Valuta"), QStringLiteral("Kontoinhaber")}));
    TFilterTreeItem* node = dialog.FindKriteriumNode(KontoauszugFilterID::Verleihbank);
    TFilterAuswahl auswahl;
    auswahl.OperatorToken = QStringLiteral("=");
    auswahl.Text = QStringLiteral("Hausbank Berlin");
    auswahl.Value = QStringLiteral("1");
    auswahl.Feldname = node->Kriterium()->Feldname;
    dialog.AddAuswahl(node, auswahl);
    return true;
  };
  form.FilterAction->trigger();
  EXPECT_THAT(form.SQLWhere().toStdString(), HasSubstr("VerleihbankID"));
  const int berlin = Int(QStringLiteral("SELECT count(*) FROM Umsatz WHERE VerleihbankID = 1"));
  ASSERT_EQ(form.Liste().Count(), berlin);

  // one receipt, then all, then one taken back
  const int row = form.Liste().RowOfID(Int(QStringLiteral("SELECT UmsatzID FROM Umsatz WHERE Betrag = 150")));
  form.SetCurrentRow(row);
  form.ZEAction->trigger();
  EXPECT_GT(Int(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE Betrag = 150")), 0);
  {
    TModalDriver box(QMessageBox::Ok); // naming the locked line
    form.AllZEsAction->trigger();
    EXPECT_THAT(box.Text().toStdString(), HasSubstr("Rheinkino Köln GmbH"));
  }
  for (int i = 0; i < form.Liste().Count(); ++i) // a receipt for every line but the locked
    EXPECT_FALSE(KontoauszugStatus(form.Liste().Zeile(i)).isEmpty()) << i;
  form.SetCurrentRow(form.Liste().RowOfID(Int(QStringLiteral("SELECT UmsatzID FROM Umsatz WHERE Betrag = 80.25"))));
  form.ZEAction->trigger();
  EXPECT_EQ(Int(QStringLiteral("SELECT ZahlungseingangID FROM Umsatz WHERE Betrag = 80.25")), 0);
}

TEST_F(KontoauszugFormTest, LockedDaysAreThoseOfPaymentsAndReceiptsWithoutLine)
{
  const QDate tag(2031, 5, 6);
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlung (EinsatzID, Belegdatum, BruttoBetrag, VerleihbankID) "
                                "VALUES (1, ?, 10, 1)"),
                 {tag});
  ExecSQLCommand(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag) "
                                "VALUES (1, 1, ?, 10)"),
                 {tag.addDays(2)});
  // a receipt made from a line locks nothing
  QSqlQuery erste = Session().Run(QStringLiteral("SELECT * FROM Umsatz WHERE ZahlungseingangID = 0 LIMIT 1"));
  ASSERT_TRUE(erste.next());
  TUmsatzZeile zeile = UmsatzZeile(erste.record());
  Session().Run(QStringLiteral("UPDATE Umsatz SET ValutaDatum = ? WHERE UmsatzID = ?"),
                {tag.addDays(4), zeile.UmsatzID});
  zeile.ValutaDatum = tag.addDays(4);
  ASSERT_GT(ZEAusUmsatz(Session(), zeile), 0);

  TTempTableData::Instance().CreateKontoauszugTempTable(QStringLiteral("#Umsatz"), tag, tag.addDays(4));
  QStringList tage;
  QSqlQuery q = Session().Run(QStringLiteral("SELECT Belegdatum FROM tmp_Umsatz ORDER BY 1"));
  while (q.next())
    tage << q.value(0).toDate().toString(Qt::ISODate);
  EXPECT_EQ(tage, (QStringList{QStringLiteral("2031-05-06"), QStringLiteral("2031-05-08")}));
  // outside the range, or without one, nothing
  TTempTableData::Instance().CreateKontoauszugTempTable(QStringLiteral("#Umsatz"), tag.addDays(1), tag.addDays(1));
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM tmp_Umsatz")), 0);
  TTempTableData::Instance().CreateKontoauszugTempTable(QStringLiteral("#Umsatz"), QDate(), QDate());
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM tmp_Umsatz")), 0);
}

TEST_F(KontoauszugFormTest, DemoResetTakesEveryReceiptBackAtOnce)
{
  ASSERT_GT(Int(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID > 0")), 0);
  {
    TTransactionScope transaktion(Session());
    DemoZahlungenZuruecksetzen(Session());
    transaktion.Commit();
  }
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID > 0")), 0);
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID > 0")), 0);
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Umsatz WHERE ZahlungseingangID <> 0")), 0);
  EXPECT_EQ(Int(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID = 0")), 1);
}

// "Import" on the demo database takes every sample receipt back instead of reading the file: it
// asks first, and "Nein" or Esc leave every receipt, payment and line as it was.
TEST_F(KontoauszugFormTest, DemoImportAsksBeforeTakingTheSampleReceiptsBack)
{
  Session().SetDatenbankname(QStringLiteral("zrdemo"));
  const auto stand = [&] {
    return QList<int>{Int(QStringLiteral("SELECT count(*) FROM Zahlungseingang WHERE ZahlungseingangID > 0")),
                      Int(QStringLiteral("SELECT count(*) FROM Zahlung WHERE ZahlungseingangID > 0")),
                      Int(QStringLiteral("SELECT count(*) FROM Umsatz WHERE ZahlungseingangID <> 0"))};
  };
  const QList<int> vorher = stand();
  ASSERT_GT(vorher[0], 0);
  ASSERT_GT(vorher[1], 0);
  auto form = Window();
  const int zeilen = form->Liste().Count();
  form->DateiDialog = [](const QString&) { return QStringLiteral("/nirgends/auszug.sta"); };

  struct TAntwort
  {
    const char* Name;
    std::function<void(QMessageBox*)> Geben;
  };
  const TAntwort abbrechen[] = {
      {"Nein", [](QMessageBox* box) { box->button(QMessageBox::No)->click(); }},
      {"Esc", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }},
  };
  for (const TAntwort& antwort : abbrechen) {
    SCOPED_TRACE(antwort.Name);
    QString frage;
    TModalDriver box([&](QMessageBox* dialog) {
      frage = dialog->text();
      antwort.Geben(dialog);
    });
    form->ImportAction->trigger();
    EXPECT_TRUE(box.Shown());
    EXPECT_EQ(frage, QStringLiteral("Demodatenbank: Die Beispielzahlungen werden zurückgesetzt, die Datei wird nicht "
                                    "eingelesen. Fortfahren?"));
    EXPECT_EQ(stand(), vorher);
    EXPECT_EQ(form->Liste().Count(), zeilen);
  }

  TModalDriver ja(QMessageBox::Yes);
  form->ImportAction->trigger();
  EXPECT_TRUE(ja.Shown());
  EXPECT_EQ(stand(), (QList<int>{0, 0, 0}));
  EXPECT_EQ(form->Liste().Count(), zeilen);
  EXPECT_FALSE(Session().InTransaction());
}

} // namespace
