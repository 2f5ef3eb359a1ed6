// The advertising-material dispatch in the running program on the demo data: "Reklameversand"
// opens its window empty, the advertising button opens the dispatch of the engagement window's
// current engagement, "Reklameliste" shows its print dialog, and the query engine knows the
// criteria form of the context "Reklameversand".

#include "StartedProgramTest.h"
#include "documents/engine/GRIMFilterStep.h"
#include "engagements/EinsatzFormUnit.h"
#include "engagements/ReklamelisteFilterDialogUnit.h"
#include "engagements/ReklameversandDatenUnit.h"
#include "engagements/ReklameversandDisplayUnit.h"
#include "engagements/ReklameversandFilterFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/filter/FilterFormUnit.h"
#include "framework/forms/noxAction.h"
#include "shell/TBNrSelectionFrameUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QDir>
#include <QtWidgets/QToolButton>

class TReklameModulTest : public TStartedProgramTest
{};

TEST_F(TReklameModulTest, ActionsOpenTheWindowTheListAndTheCurrentEngagementsDispatch)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder recorder;
  const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");

  ASSERT_TRUE(Program().Execute(QStringLiteral("ReklameversandModulAction")));
  auto* fenster = qobject_cast<TReklameversandForm*>(Program().ModuleWindow(QStringLiteral("Reklameversand")));
  ASSERT_NE(fenster, nullptr);
  EXPECT_EQ(fenster->windowTitle(), QStringLiteral("Reklameversand"));
  EXPECT_EQ(fenster->ListModel().ID(0), 0); // only the "no record" row
  TModalDriver filter([&](TReklameversandFilterForm* dialog) {
    if (!ordner.isEmpty())
      dialog->grab().save(QDir(ordner).filePath(QStringLiteral("reklame-reklameversand-filter.png")));
    dialog->reject();
  });
  fenster->FilterAuswahlAction->trigger();
  EXPECT_TRUE(filter.Shown());

  // the demo's bookings 1 (Berlin premiere) and 2 (Hamburg) have their dispatches
  TTBNrEingabe berlin;
  berlin.TBNr = 1;
  berlin.TBJahr = 2026;
  ASSERT_TRUE(fenster->Suchen(berlin));
  EXPECT_EQ(fenster->ListModel().rowCount(), 1);
  EXPECT_GT(fenster->ActiveItem, 0);
  if (!ordner.isEmpty())
    fenster->grab().save(QDir(ordner).filePath(QStringLiteral("reklame-reklameversand-demo.png")));

  // the demo's Berlin premiere has one dispatch: the button opens it for editing
  auto* einsatz = qobject_cast<TEinsatzForm*>(StandingWindow());
  ASSERT_NE(einsatz, nullptr);
  ASSERT_TRUE(einsatz->FilterAusSQLWhere(QStringLiteral(" WHERE EinsatzID = 1"), 1, QString()));
  int versand = -1;
  TModalDriver dialog([&](TReklameversandDatenForm* daten) {
    versand = daten->Modus() == bmBearbeitung ? daten->ID() : 0;
    if (!ordner.isEmpty())
      daten->grab().save(QDir(ordner).filePath(QStringLiteral("reklame-reklameversand-dialog-demo.png")));
    daten->CancelButtonClick();
  });
  ASSERT_NE(Form().findChild<QToolButton*>(QStringLiteral("ReklameButton")), nullptr);
  Form().findChild<QToolButton*>(QStringLiteral("ReklameButton"))->click();
  ASSERT_TRUE(dialog.Shown());
  EXPECT_EQ(versand, ExecSQL(QStringLiteral("SELECT ReklameversandID FROM Reklameversand WHERE EinsatzID = 1")));

  TModalDriver liste([](TReklamelisteFilterDialog* druck) { druck->done(2); });
  ASSERT_TRUE(Program().Execute(QStringLiteral("ReklamelisteDruckenAction")));
  EXPECT_TRUE(liste.Shown());

  const TGRIMFilterDialog* kontext = TGRIMFilterDialogs::Instance().Find(QStringLiteral("Reklameversand"));
  ASSERT_NE(kontext, nullptr);
  std::unique_ptr<TFilterForm> form(kontext->Create(nullptr));
  EXPECT_TRUE(kontext->IsInstance(*form));
  EXPECT_EQ(kontext->Where(*form), QStringLiteral(" WHERE (1 = 1 )"));
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
}
