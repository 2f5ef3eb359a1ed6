// The print dialogs' list run: what the user learns while printing is not installed, and that a
// failed run reaches the dialog that started it (the dialogs' own tests check what a run hands the
// query engine).

#include "framework/forms/noxReportServices.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QScopeGuard>

#include <gtest/gtest.h>

TEST(ListeDrucken, WithoutTheEngineSaysSoAndPrintsNothing)
{
  TFormServicesRecorder recorder;
  ResetReportServices();

  EXPECT_FALSE(ListeDrucken(42, QStringLiteral("FFA Meldung"), QString(), QString()));

  EXPECT_EQ(recorder.Messages, QStringList{QStringLiteral("Diese Funktion ist noch nicht verfügbar.")});
}

TEST(ListeDrucken, AFailedRunReachesTheCaller)
{
  TFormServicesRecorder recorder;
  const auto reset = qScopeGuard([] { ResetReportServices(); });
  noxReportServices().ExecRADO = [](const TRADOAuftrag&) -> QString {
    throw ENoxError(QStringLiteral("Die Vorlage fehlt."));
  };

  try {
    ListeDrucken(42, QStringLiteral("Abrechnungen (BuH)"), QString(), QString());
    ADD_FAILURE() << "der Fehler des Laufs ging verloren";
  } catch (const ENoxError& error) {
    EXPECT_EQ(error.Message(), QStringLiteral("Die Vorlage fehlt."));
  }
  EXPECT_TRUE(recorder.Messages.isEmpty());
}
