// The print-job window and the special print from end to end in the started program: the
// engagement window's "Drucken" opens the queue on its current engagement (0 while its list is
// empty) and "Sonderdruck" the special print on its engagement and the list's condition, instead
// of saying that the function is not available.

#include "StartedProgramTest.h"
#include "documents/printjobs/SonderdruckFormUnit.h"
#include "documents/printjobs/TBDruckenFormUnit.h"
#include "engagements/EinsatzAktionenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "support/ModalDriver.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

#include <algorithm>

namespace {

class TTBDruckenModulTest : public TStartedProgramTest
{};

TEST_F(TTBDruckenModulTest, EngagementWindowOpensTheQueueAndTheSpecialPrint)
{
  ASSERT_TRUE(Start());
  QWidget fenster;
  TEinsatzZeile zeile;
  QString bedingung;
  TEinsatzFensterKontext kontext;
  kontext.AktuelleZeile = [&] { return zeile; };
  kontext.CurrentCondition = [&] { return bedingung; };
  TEinsatzAktionen aktionen(&fenster, *noxGlobals, kontext);

  const auto drucken = [&](int erwartet) {
    int gesehen = -1;
    QString titel;
    TModalDriver driver([&](TTBDruckenFormV4* form) {
      gesehen = form->AktEinsatzID;
      titel = form->windowTitle();
      form->findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
    });
    aktionen.DruckenAction->trigger();
    ASSERT_TRUE(driver.Shown());
    EXPECT_EQ(gesehen, erwartet);
    EXPECT_EQ(titel, QStringLiteral("Drucken - Terminbestätigungen"));
    const QWidgetList alle = QApplication::allWidgets();
    EXPECT_TRUE(std::none_of(alle.cbegin(), alle.cend(), [](QWidget* w) { return qobject_cast<TTBDruckenFormV4*>(w); }))
        << "the print window goes when it is closed";
  };
  drucken(0);
  const int einsatz = ExecSQLInt(QStringLiteral("SELECT min(EinsatzID) FROM Einsatz"));
  ASSERT_GT(einsatz, 0);
  zeile.EinsatzID = einsatz;
  drucken(einsatz);

  bedingung = QStringLiteral(" WHERE TBJahr = (SELECT TBJahr FROM Einsatz WHERE EinsatzID = %1)").arg(einsatz);
  int anzahl = -1;
  TModalDriver sonderdruck([&](TSonderdruckForm* form) {
    anzahl = form->Einsaetze().size();
    form->findChild<QPushButton*>(QStringLiteral("AbbrechenButton"))->click();
  });
  aktionen.SonderdruckAction->trigger();
  ASSERT_TRUE(sonderdruck.Shown());
  EXPECT_EQ(anzahl, ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryEinsatz") + bedingung));
  EXPECT_GT(anzahl, 0);
}

} // namespace
