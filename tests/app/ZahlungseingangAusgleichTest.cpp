// The engagement window's "Ausgleich" in the started program: a new receipt for the engagement's
// booking number opens with the engagement marked and allocated at once, the interest of the late
// payment is confirmed in its list, and OK stores the receipt, the payment, the interest row the
// payment points at and its interest notice together; the receipt has nothing left.

#include "StartedProgramTest.h"
#include "engagements/EinsatzServices.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/util/noxBetrag.h"
#include "payments/receipts/VerzugszinsListeUnit.h"
#include "payments/receipts/ZahlungseingangDatenUnit.h"
#include "support/ModalDriver.h"

#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>

namespace {

class TZahlungseingangAusgleichTest : public TStartedProgramTest
{};

TEST_F(TZahlungseingangAusgleichTest, AusgleichPostsANewReceiptWithPaymentInterestAndNotice)
{
  ASSERT_TRUE(Start());
  // the demo's long overdue week of Alpenlicht München
  QSqlQuery einsatz =
      noxGlobals->Run(QStringLiteral("SELECT EinsatzID, TBNr, TBWoche, TBJahr, Restbetrag FROM qryEinsatz "
                                     "WHERE TBNr = 6801 AND TBWoche = 1"));
  ASSERT_TRUE(einsatz.next());
  const int einsatzID = einsatz.value(0).toInt();
  const TnoxBetrag offen = TnoxBetrag::FromVariant(einsatz.value(4));
  ASSERT_GT(offen, TnoxBetrag());
  const int eingaenge = ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlungseingang"));

  TnoxBetrag zins;
  TModalDriver zinsliste([&](TVerzugszinsListeForm* liste) {
    ASSERT_EQ(liste->OPList().size(), 1u);
    zins = liste->OPList().front()->VZneu;
    liste->OKButtonClick();
  });
  TModalDriver eingang([&](TZahlungseingangDatenForm* form) {
    EXPECT_EQ(form->Betrag(), offen);
    ASSERT_EQ(form->AktuellList().size(), 1u);
    EXPECT_EQ(form->AktuellList().front()->dieseZahlung, offen);
    form->OKClick();
  });
  TModalDriver danach; // what follows the save: the receipt module on the engagement
  EinsatzServices().ZEKomplett(einsatzID, einsatz.value(3).toInt(), einsatz.value(2).toInt(), einsatz.value(1).toInt(),
                               StandingWindow());
  ASSERT_TRUE(eingang.Shown());
  ASSERT_GT(zins, TnoxBetrag()); // the demo's week is about a hundred days late

  ASSERT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Zahlungseingang")), eingaenge + 1);
  QSqlQuery gebucht = noxGlobals->Run(
      QStringLiteral("SELECT z.BruttoBetrag, v.BruttoBetrag, v.VerrechnungartID, e.Betrag, e.Restbetrag, "
                     "(SELECT count(*) FROM TBDruck d WHERE d.VerrechnungID = v.VerrechnungID AND d.Art = 7), "
                     "(SELECT count(*) FROM Zahlung x WHERE x.ZahlungseingangID = e.ZahlungseingangID) "
                     "FROM Zahlungseingang e JOIN Zahlung z ON z.ZahlungseingangID = e.ZahlungseingangID "
                     "JOIN Verrechnung v ON v.VerrechnungID = z.VerrechnungID "
                     "WHERE e.ZahlungseingangID = (SELECT max(ZahlungseingangID) FROM Zahlungseingang) "
                     "AND z.EinsatzID = ?"),
      {einsatzID});
  ASSERT_TRUE(gebucht.next());
  EXPECT_EQ(TnoxBetrag::FromVariant(gebucht.value(0)), offen);
  EXPECT_EQ(TnoxBetrag::FromVariant(gebucht.value(1)), -zins);
  EXPECT_EQ(gebucht.value(2).toInt(), 3);
  EXPECT_EQ(TnoxBetrag::FromVariant(gebucht.value(3)), offen);
  EXPECT_EQ(TnoxBetrag::FromVariant(gebucht.value(4)), TnoxBetrag());
  EXPECT_EQ(gebucht.value(5).toInt(), 1);
  EXPECT_EQ(gebucht.value(6).toInt(), 1);
  EXPECT_FALSE(gebucht.next());
}

} // namespace
