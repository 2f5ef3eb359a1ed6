// "Dispochef..." in the started program over the demo data: the mass change runs over the
// engagement window's condition, and the window then shows exactly the ticked engagements.
// "Trailerliste" opens its dialog on the demo's depots.

#include "StartedProgramTest.h"
#include "engagements/DispochefFormUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/TrailerlisteDruckenUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QDir>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListView>
#include <QtWidgets/QPushButton>

namespace {

// Runs two dialogs of the started program through a TModalDriver, which must exist before the
// action is triggered because its callback operates and closes the dialog. The first test filters
// the standing engagement window, lets the mass change work on those rows, and then compares three
// things: the dialog's result lines, the stored guarantees and the window's new condition. The
// second only opens the trailer list dialog and compares its depot choice with the database.
// Values needed later are copied out of the callback into locals.
class TDispochefModulTest : public TStartedProgramTest
{};

TEST_F(TDispochefModulTest, ChangesTheTickedDemoRowsAndTheEngagementWindowThenShowsThem)
{
  ASSERT_TRUE(Start());
  auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(einsatz, nullptr);
  // This filter decides what the dialog offers: the five bookings 6501 to 6505 become its
  // candidates, so it has to be set before the action is triggered.
  ASSERT_TRUE(einsatz->FilterAusSQLWhere(QStringLiteral(" WHERE TBNr BETWEEN 6501 AND 6505"), 0,
                                         QStringLiteral(" ORDER BY TBNr")));
  TFormServicesRecorder recorder;
  // One prepared answer is enough, since the change asks a single question for the whole run and
  // not one per row; the count of recorded questions below holds it to that.
  recorder.Answers = {true};
  QList<int> kandidaten;
  QStringList ergebnis;
  TModalDriver driver([&](TDispochefForm* form) {
    kandidaten = form->EinsatzIDs();
    // the rows of film 1: 6501, 6502 and the flat price 6505
    for (int i = 0; i < kandidaten.size(); ++i)
      form->Markieren(
          i, ExecSQLInt(QStringLiteral("SELECT FilmID FROM Einsatz WHERE EinsatzID = ?"), {kandidaten.at(i)}) == 1);
    // The amount has to be entered, and the rows ticked, before the click, which carries out the
    // change at once and fills the result lines read next.
    form->findChild<QLineEdit*>(QStringLiteral("GarantieEdit"))->setText(QStringLiteral("250"));
    form->findChild<QPushButton*>(QStringLiteral("ExecuteButton"))->click();
    ergebnis = form->Ergebnis();
    // A picture is saved only if MIRANDOL_SCREENSHOTS names a folder; when it is unset or empty,
    // the test runs the same without one.
    const QString shots = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
    if (!shots.isEmpty())
      form->grab().save(QDir(shots).filePath(QStringLiteral("dispochef-DispochefForm-demo.png")));
    form->findChild<QPushButton*>(QStringLiteral("CloseButton"))->click();
  });
  Program().Action(QStringLiteral("DispochefAction"))->trigger();

  ASSERT_TRUE(driver.Shown());
  EXPECT_EQ(kandidaten.size(), 5);
  EXPECT_EQ(recorder.Questions.size(), 1);
  SCOPED_TRACE(ergebnis.join(QLatin1Char('|')).toStdString());
  // in the list's order: by rate within the film, the flat price first
  EXPECT_TRUE(ergebnis.value(0).startsWith(QStringLiteral("ERROR: Diese TB ist bereits abgerechnet: 6505-1/")));
  EXPECT_TRUE(ergebnis.value(1).startsWith(QStringLiteral("Garantie geändert von 0,00€ auf 250,00€ bei TB: 6502-1/")));
  EXPECT_TRUE(
      ergebnis.value(2).startsWith(QStringLiteral("Garantie geändert von 150,00€ auf 250,00€ bei TB: 6501-1/")));
  // Of the three ticked rows only two change: 6501 and 6502 now have 250.00, while 6505 keeps
  // 400.00 because it is already settled. The unticked 6503 and 6504 stay at 100.00 and 0.00.
  EXPECT_EQ(ExecSQLString(QStringLiteral("SELECT string_agg(TBNr || ':' || LMGarantie, ',' ORDER BY TBNr) FROM Einsatz "
                                         "WHERE TBNr BETWEEN 6501 AND 6505")),
            QStringLiteral("6501:250.00,6502:250.00,6503:100.00,6504:0.00,6505:400.00"));
  // the engagement window shows the three ticked rows
  EXPECT_TRUE(einsatz->GetSQLWhere().startsWith(QStringLiteral(" WHERE EinsatzID in (")));
  // Three and not two: the refused 6505 was ticked as well, so it is listed although its guarantee
  // did not change.
  EXPECT_EQ(einsatz->Grid()->model()->rowCount(), 3);
  // The window's condition already begins with WHERE, so the film is added with AND. Three hits
  // among three rows show that no engagement of another film is listed.
  EXPECT_EQ(ExecSQLInt(QStringLiteral("SELECT count(*) FROM Einsatz ") + einsatz->GetSQLWhere()
                       + QStringLiteral(" AND FilmID = 1")),
            3);
}

TEST_F(TDispochefModulTest, TheTrailerListOpensFromTheProgramModuleOnTheDemoDepots)
{
  ASSERT_TRUE(Start());
  TnoxAction* action = Program().Action(QStringLiteral("TrailerlisteDruckenAction"));
  ASSERT_TRUE(action->isEnabled());
  int lager = 0;
  TModalDriver driver([&](TTrailerlisteFilterDialog* dialog) {
    // Counted here, while the dialog is still open, and compared after it has closed.
    lager = dialog->findChild<QComboBox*>(QStringLiteral("FilmlagerComboBox"))->count();
    const QString shots = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
    if (!shots.isEmpty())
      dialog->grab().save(QDir(shots).filePath(QStringLiteral("dispochef-Trailerliste-demo.png")));
    dialog->findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
  });
  action->trigger();
  ASSERT_TRUE(driver.Shown());
  // the depots and "<keine Auswahl>"
  EXPECT_EQ(lager, ExecSQLInt(QStringLiteral("SELECT count(*) FROM Filmlager")) + 1);
}

} // namespace
