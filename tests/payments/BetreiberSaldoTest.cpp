// The operator's account page of the network browser: its balance is the exact sum of the items the
// settlement left open, to the cent, also where large amounts stand beside small ones.

#include "framework/db/noxImplicitSession.h"
#include "masterdata/KonzernFormUnit.h"
#include "support/GeldWelt.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>

namespace {

class TBetreiberSaldoTest : public TGeldWelt
{};

TEST_F(TBetreiberSaldoTest, BalanceOfLargeAndSmallItemsIsExactToTheCent)
{
  // flat prices at 7 %: one of 70 billion beside three of a cent (their VAT rounds to 0); a sum in
  // doubles has steps of 1/128 at that size and loses the cents
  int rechnungsnummer = 9780;
  for (const char* preis : {"70000000000000.00", "0.01", "0.01", "0.01"}) {
    const int einsatz = Einsatz(kDeutschland, 0, preis, 1);
    TGeldAbrechnung abrechnung;
    abrechnung.Kasse = "100.00";
    abrechnung.Rechnungsnummer = ++rechnungsnummer;
    abrechnung.Belegdatum = QDate::currentDate();
    Abrechnen(einsatz, abrechnung);
  }
  GeldStimmt("nach den Abrechnungen");
  const int betreiber =
      ExecSQLInt(QStringLiteral("SELECT BetreiberID FROM Theater WHERE TheaterID = ?"), {int(kDeutschland)});
  const QString summe = ExecSQLString(
      QStringLiteral("SELECT sum(Restbetrag)::text FROM qryKontostand WHERE BetreiberID = ?"), {betreiber});
  ASSERT_EQ(
      ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryKontostand WHERE BetreiberID = ? AND Restbetrag = -0.01"),
                 {betreiber}),
      3);

  TKonzernForm browser;
  browser.SetParameter(kfdmBetreiber, -1, betreiber, -1, -1);
  auto* seiten = browser.findChild<QTabWidget*>(QStringLiteral("BetreiberDetailPageControl"));
  ASSERT_NE(seiten, nullptr);
  seiten->setCurrentWidget(browser.findChild<QWidget*>(QStringLiteral("BetreiberKontoTabSheet")));
  auto* konto = browser.findChild<QTreeWidget*>(QStringLiteral("KontoListView"));
  ASSERT_NE(konto, nullptr);
  EXPECT_EQ(konto->topLevelItemCount(),
            ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryKontostand WHERE BetreiberID = ?"), {betreiber}));
  EXPECT_EQ(browser.findChild<QLabel*>(QStringLiteral("SaldoLabel"))->text(),
            QStringLiteral("Saldo: ") + TnoxBetrag::FromText(summe).ListText());
}

} // namespace
