// "E-Delivery" from end to end in the started program over the demo data: the film browser's
// "eDelivery" and the network browser's "e-Delivery" on a cinema open the depot dialog instead of
// saying that it is not yet available; a change is stored and the browser shows it at once.

#include "KonzernModulTest.h"

#include "engagements/EDeliveryDatenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "masterdata/FilmFormUnit.h"
#include "support/ModalDriver.h"
#include "support/WaitLimit.h"

#include <QtWidgets/QListWidget>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

namespace {

class TEDeliveryModulTest : public TKonzernModulTest
{
protected:
  static int Depot(const char* name)
  {
    return ExecSQLInt(QStringLiteral("SELECT FilmlagerID FROM Filmlager WHERE Filmlager = ?"),
                      {QString::fromUtf8(name)});
  }
  static QString Stored(int modus, int id)
  {
    return ExecSQLString(QStringLiteral("SELECT string_agg(f.Filmlager, ', ' ORDER BY f.Filmlager) FROM EDelivery e "
                                        "JOIN Filmlager f ON f.FilmlagerID = e.FilmlagerID "
                                        "WHERE e.Modus = ? AND e.ExtID = ?"),
                         {modus, id});
  }
  // Ticks `an` and unticks `aus` in the dialog, after checking what it was opened on, and presses OK.
  static void Aendern(TEDeliveryDatenForm* form, int modus, int id, const char* an, const char* aus)
  {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("E-Delivery"));
    EXPECT_EQ(form->Modus, modus);
    EXPECT_EQ(form->ID, id);
    EXPECT_TRUE(form->SetChecked(Depot(an), true));
    EXPECT_TRUE(form->SetChecked(Depot(aus), false));
    form->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
  }
};

TEST_F(TEDeliveryModulTest, TheFilmBrowserOpensTheDialogForItsFilm)
{
  ASSERT_TRUE(Start());
  Program().Action(QStringLiteral("FilmModulAction"))->trigger();
  auto* browser = qobject_cast<TFilmForm*>(Ui().MDIArea->activeSubWindow()->widget());
  ASSERT_NE(browser, nullptr);
  browser->SelectListItem(1);
  ASSERT_TRUE(QTest::qWaitFor([browser] { return browser->ActiveItem == 1; }, kWaitLimitMs));
  ASSERT_EQ(Stored(0, 1), QStringLiteral("Digitallager Wien"));
  {
    TModalDriver dialog([](TEDeliveryDatenForm* form) { Aendern(form, 0, 1, "Filmlager Nord", "Digitallager Wien"); });
    browser->findChild<QPushButton*>(QStringLiteral("EDeliveryButton"))->click();
    ASSERT_TRUE(dialog.Shown());
  }
  EXPECT_EQ(Stored(0, 1), QStringLiteral("Filmlager Nord"));
  EXPECT_EQ(browser->DetailText(QStringLiteral("EDeliveryLager")), QStringLiteral("Filmlager Nord"));
}

TEST_F(TEDeliveryModulTest, TheNetworkBrowserOpensTheDialogForItsCinema)
{
  ASSERT_TRUE(Start());
  TKonzernForm* browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  browser->PageControl()->setCurrentIndex(kfdmTheater - 1);
  Waehlen(browser, kfdmTheater, 6);
  ASSERT_EQ(browser->State().Active(kfdmTheater), 6);
  ASSERT_EQ(Stored(1, 6), QStringLiteral("Filmlager Nord, Filmlager Süd"));
  {
    TModalDriver dialog([](TEDeliveryDatenForm* form) { Aendern(form, 1, 6, "Digitallager Wien", "Filmlager Süd"); });
    browser->findChild<QPushButton*>(QStringLiteral("EDeliveryButton"))->click();
    ASSERT_TRUE(dialog.Shown());
  }
  EXPECT_EQ(Stored(1, 6), QStringLiteral("Digitallager Wien, Filmlager Nord"));
  EXPECT_EQ(browser->DetailText(kfdmTheater, QStringLiteral("eDelivery")),
            QStringLiteral("Digitallager Wien, Filmlager Nord"));
}

// A depot deleted at another workstation while the dialog shows it ticked: OK shows the server's
// reason in the program's error box, once the change is rolled back, and the dialog stays open; the
// cinema keeps its depots.
TEST_F(TEDeliveryModulTest, AFailedSaveShowsTheErrorAndKeepsTheDialogOpen)
{
  ASSERT_TRUE(Start());
  TKonzernForm* browser = Oeffnen();
  ASSERT_NE(browser, nullptr);
  browser->PageControl()->setCurrentIndex(kfdmTheater - 1);
  Waehlen(browser, kfdmTheater, 6);
  const int neu = ExecSQLInt(QStringLiteral("INSERT INTO Filmlager (Filmlager) VALUES ('Aa Neues Lager') "
                                            "RETURNING FilmlagerID"));
  QString meldung;
  bool offen = false;
  bool offeneTransaktion = true;
  {
    TModalDriver dialog([&](TEDeliveryDatenForm* form) {
      ASSERT_TRUE(form->SetChecked(neu, true));
      form->SetChecked(Depot("Filmlager Süd"), false);
      ExecSQLCommand(QStringLiteral("DELETE FROM Filmlager WHERE FilmlagerID = ?"), {neu});
      {
        TModalDriver box([&](QMessageBox* fehler) {
          meldung = fehler->text();
          offeneTransaktion = noxGlobals->InTransaction();
          fehler->accept();
        });
        form->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
        EXPECT_TRUE(box.Shown());
      }
      offen = form->isVisible();
      form->findChild<QPushButton*>(QStringLiteral("AbbruchButton"))->click();
    });
    browser->findChild<QPushButton*>(QStringLiteral("EDeliveryButton"))->click();
    ASSERT_TRUE(dialog.Shown());
  }
  EXPECT_TRUE(meldung.contains(QStringLiteral("fk_edelivery_filmlager"), Qt::CaseInsensitive)) << meldung.toStdString();
  EXPECT_FALSE(offeneTransaktion);
  EXPECT_TRUE(offen);
  EXPECT_EQ(Stored(1, 6), QStringLiteral("Filmlager Nord, Filmlager Süd"));
}

} // namespace
