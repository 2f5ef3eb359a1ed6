// The operator taken over for a receipt without one, as the question decided it, without its
// window: another workstation that gave the receipt an operator while this one waited keeps its
// choice, and a failing bank-data step takes the receipt's operator back with it.

#include "payments/engine/ZahlungAusTBUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "support/ExpectThrow.h"
#include "support/HoldingSession.h"
#include "support/TestDatabase.h"

namespace {

// An operator without bank data and a receipt of an unknown payer made from a statement line that
// names an account of a known bank.
class TBetreiberUebernehmenTest : public TDatabaseTest
{
protected:
  void SetUp() override
  {
    TDatabaseTest::SetUp();
    Betreiber = ExecSQLInt(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Lichtspiele Nord') "
                                          "RETURNING BetreiberID"));
    ExecSQLCommand(QStringLiteral("INSERT INTO Bank (BLZ, Bank) VALUES ('37040044', 'Commerzbank Köln')"));
    ZE = ExecSQLInt(QStringLiteral("INSERT INTO Zahlungseingang (BetreiberID, VerleihbankID, Belegdatum, Betrag) "
                                   "VALUES (0, 1, current_date - 3, 100) RETURNING ZahlungseingangID"));
    ExecSQLCommand(
        QStringLiteral("INSERT INTO Umsatz (Zeitstempel, ZahlungseingangID, VerleihbankID, Betrag, Kontoinhaber, "
                       "Kontonummer, Bankkennung) VALUES (localtimestamp, ?, 1, 100, 'Lichtspiel GbR', "
                       "'DE89370400440532013000', 'COBADEFFXXX')"),
        {ZE});
  }

  int BetreiberDesZE() const
  {
    return ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Zahlungseingang WHERE ZahlungseingangID = ?"), {ZE});
  }
  QString IBAN() const
  {
    return ExecSQLString(QStringLiteral("SELECT COALESCE(IBAN, '') FROM Betreiber WHERE BetreiberID = ?"), {Betreiber});
  }

  int Betreiber = 0;
  int ZE = 0;
};

} // namespace

TEST_F(TBetreiberUebernehmenTest, AnOperatorGivenMeanwhileByAnotherWorkstationIsKept)
{
  const int anderer =
      ExecSQLInt(QStringLiteral("INSERT INTO Betreiber (Betreiber) VALUES ('Kino Süd') RETURNING BetreiberID"));
  THoldingSession arbeitsstation(fDatabase->Params(), [&](TnoxGlobals& session) {
    ExecSQLCommand(session, QStringLiteral("UPDATE Zahlungseingang SET BetreiberID = ? WHERE ZahlungseingangID = ?"),
                   {anderer, ZE});
  });
  BetreiberUebernehmen(Session(), {.ZahlungseingangID = ZE, .BetreiberID = Betreiber, .Stammdaten = true});
  arbeitsstation.Join();
  EXPECT_TRUE(arbeitsstation.Waited());
  EXPECT_EQ(BetreiberDesZE(), anderer);
  EXPECT_EQ(IBAN(), QString()) << "the operator that was not taken over gets no bank data";
  EXPECT_FALSE(Session().InTransaction());

  // a receipt still without operator gets it with the bank data of its statement line
  ExecSQLCommand(QStringLiteral("UPDATE Zahlungseingang SET BetreiberID = 0 WHERE ZahlungseingangID = ?"), {ZE});
  BetreiberUebernehmen(Session(), {.ZahlungseingangID = ZE, .BetreiberID = Betreiber, .Stammdaten = true});
  EXPECT_EQ(BetreiberDesZE(), Betreiber);
  EXPECT_EQ(IBAN(), QStringLiteral("DE89370400440532013000"));
}

TEST_F(TBetreiberUebernehmenTest, AFailingBankDataStepTakesTheReceiptsOperatorBack)
{
  ExecSQLCommand(QStringLiteral("CREATE FUNCTION testfehler() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                                "RAISE EXCEPTION 'Testfehler'; END $$"));
  ExecSQLCommand(QStringLiteral("CREATE TRIGGER nein BEFORE UPDATE ON Betreiber FOR EACH ROW "
                                "EXECUTE FUNCTION testfehler()"));
  ExpectThrowsWithMessage<ENoxError>(
      [&] { BetreiberUebernehmen(Session(), {.ZahlungseingangID = ZE, .BetreiberID = Betreiber, .Stammdaten = true}); },
      testing::HasSubstr("Testfehler"));
  EXPECT_FALSE(Session().InTransaction());
  EXPECT_EQ(BetreiberDesZE(), 0);

  // without the bank data the operator's row is not touched, and the receipt gets its operator
  BetreiberUebernehmen(Session(), {.ZahlungseingangID = ZE, .BetreiberID = Betreiber, .Stammdaten = false});
  EXPECT_EQ(BetreiberDesZE(), Betreiber);
  EXPECT_EQ(IBAN(), QString());
}
