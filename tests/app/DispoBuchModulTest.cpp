// The dispo book in the started program over the demo data: "Dispobuch" opens it in the main
// window with the standing engagement window's film and play date, and the key window's entry
// shows one booking in the same window.

#include "StartedProgramTest.h"
#include "engagements/DispoBuchUnit.h"
#include "engagements/EinsatzFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "support/TFormServicesRecorder.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>

namespace {

class TDispoBuchModulTest : public TStartedProgramTest
{
protected:
  void TearDown() override
  {
    DispoBuchServices().AktuellerFilm = nullptr;
    DispoBuchServices().AktuellesSpieldatum = nullptr;
    TStartedProgramTest::TearDown();
    DispoBuchServices().FensterZeigen = nullptr;
  }
};

TEST_F(TDispoBuchModulTest, OpensOnTheEngagementWindowsFilmAndSharesItsWindowWithTheKeyWindowEntry)
{
  ASSERT_TRUE(Start());
  // all districts and editors, six weeks around the demo film's third week
  const QString datei = TDispoBuchForm::DefaultsFilename();
  QDir().mkpath(QFileInfo(datei).absolutePath());
  ASSERT_TRUE(SaveDispoDefaults(datei, {{QStringLiteral("DispoBuchBezirk"), QStringLiteral("0")},
                                        {QStringLiteral("DispoBuchBearbeiter"), QStringLiteral("0")},
                                        {QStringLiteral("DispoBuchFassung"), QStringLiteral("0")},
                                        {QStringLiteral("DispoBuchWochenVorher"), QStringLiteral("2")},
                                        {QStringLiteral("DispoBuchWochenNachher"), QStringLiteral("3")}}));
  const QDate woche3 = ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche()::timestamp")).date();
  // the engagement window shows week 5 of a booking of the demo film
  auto* einsatz = qobject_cast<TEinsatzForm*>(Program().ModuleWindow(QStringLiteral("Einsatz")));
  ASSERT_NE(einsatz, nullptr);
  ASSERT_TRUE(einsatz->FilterAusSQLWhere(
      QStringLiteral(" WHERE FilmID = 360 AND TerminVon = DATE '%1' ").arg(woche3.addDays(14).toString(Qt::ISODate)), 0,
      QStringLiteral(" ORDER BY EinsatzID")));
  ASSERT_EQ(einsatz->FilmID(), 360);
  TFormServicesRecorder recorder;

  ASSERT_TRUE(Program().Execute(QStringLiteral("DispobuchmodulAction")));
  auto* dispo = qobject_cast<TDispoBuchForm*>(Program().ModuleWindow(QStringLiteral("DispobuchmodulAction")));
  ASSERT_NE(dispo, nullptr);
  EXPECT_EQ(dispo->windowTitle(), QStringLiteral("DispoBuch"));
  EXPECT_EQ(dispo->FilmID(), 360);
  EXPECT_EQ(dispo->Zeilen().size(), 6);
  EXPECT_TRUE(recorder.Messages.isEmpty()) << recorder.Messages.join(QLatin1Char('|')).toStdString();
  const int fenster = Ui().MDIArea->subWindowList().size();

  const int jahr = ExecSQLInt(QStringLiteral("SELECT TBJahr FROM Einsatz WHERE FilmID = 360 AND TBNr = 3605 LIMIT 1"));
  ShowDispoBuchFuerEinsatz(woche3, QStringLiteral("3605,,%1").arg(jahr));
  ASSERT_EQ(Ui().MDIArea->subWindowList().size(), fenster);
  EXPECT_EQ(Program().ModuleWindow(QStringLiteral("DispobuchmodulAction")), dispo);
  EXPECT_EQ(dispo->FilterModus(), dfmTBNummer);
  ASSERT_EQ(dispo->Zeilen().size(), 1);
  EXPECT_EQ(dispo->Zeilen().first().size(), 3);
  QFile::remove(datei);
}

} // namespace
