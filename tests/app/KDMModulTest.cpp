// The key window in the running program on the demo data: "KDM" opens it with its filter dialog,
// the current play week of the demo film lists its bookings, and "Export" shows the key depots and
// renders a depot's key list as PDF through the query engine. Mailing a list is not available yet:
// the run says so and marks nothing.

#include "StartedProgramTest.h"
#include "documents/printjobs/TBEMailFormUnit.h"
#include "engagements/KDMDruckenUnitV2.h"
#include "engagements/KDMFilterFormUnit.h"
#include "engagements/KDMFormUnit.h"
#include "engagements/SpielwocheSelectionFrameUnit.h"
#include "framework/controls/TnoxComboBox.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestCompanyMail.h"
#include "support/WaitLimit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QPushButton>

class TKDMModulTest : public TStartedProgramTest
{};

TEST_F(TKDMModulTest, KeyWindowOpensOnTheDemoFilmAndPreviewsTheKeyList)
{
  ASSERT_TRUE(Start());
  TTestSmtpServer server(CompanyMailServerOptions());
  PointCompaniesAtMailServer(server, QStringLiteral(", AutoBCC = NULL"));
  TFormServicesRecorder recorder;
  QStringList gezeigt;
  noxReportServices().ShowPDF = [&gezeigt](const QString& datei) { gezeigt << datei; };
  const QDate woche = ExecSQLDateTime(QStringLiteral("SELECT fnDemoSpielwoche()::timestamp")).date();
  TModalDriver filter([woche](TKDMFilterForm* dialog) {
    auto* picker = dialog->findChild<TSpielwocheSelectionFrame*>(QStringLiteral("SpielwocheSelectionFrame"));
    picker->SetInitialDate(woche);
    picker->SetStartOffset(1);
    dialog->findChild<TnoxComboBox*>(QStringLiteral("FilmComboBox"))->SetItemKey(360);
    dialog->OKButtonClick();
  });
  ASSERT_TRUE(Program().Execute(QStringLiteral("KDMAction")));
  ASSERT_TRUE(QTest::qWaitFor([&filter] { return filter.Shown(); }, kWaitLimitMs));
  auto* fenster = qobject_cast<TKDMForm*>(Program().ModuleWindow(QStringLiteral("KDM")));
  ASSERT_NE(fenster, nullptr);
  ASSERT_EQ(fenster->fSpielwoche, woche);
  EXPECT_EQ(fenster->EinsatzAnzahl(), 4); // 3601, 3602, 3604, 3606: 3603 starts later, 3605 misses the week
  EXPECT_EQ(fenster->windowTitle(), QStringLiteral("KDM Schlüsselverwaltung"));
  // after its filter dialog the key window is in front, not the standing engagement window
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return Ui().MDIArea->activeSubWindow() == fenster->parentWidget(); }, kWaitLimitMs));

  QStringList lager;
  int zeilen = 0;
  bool mailGezeigt = false;
  TModalDriver export_([&](TKDMDruckenFormV2* dialog) {
    auto* depots = dialog->findChild<QComboBox*>(QStringLiteral("FilmlagerComboBox"));
    for (int i = 0; i < depots->count(); ++i)
      lager << depots->itemText(i);
    zeilen = ExecSQL(QStringLiteral("SELECT count(*) FROM tmp_kdmexport ") + dialog->GetKDMExportWhere(-1));
    depots->setCurrentIndex(1);
    if (const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ordner.isEmpty())
      dialog->grab().save(QDir(ordner).filePath(QStringLiteral("kdm-export.png")));
    dialog->findChild<QPushButton*>(QStringLiteral("VorschauButton"))->click();
    // the user sees the depot's mail before it goes
    TModalDriver mail([](TTBEMailForm* form) { form->OKButtonClick(); });
    dialog->findChild<QPushButton*>(QStringLiteral("DruckenButton"))->click();
    mailGezeigt = mail.Shown();
    dialog->findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
  });
  fenster->ExportAction->trigger();
  ASSERT_TRUE(export_.Shown());
  EXPECT_EQ(lager, QStringList({QStringLiteral("<alle Filmlager>"), QStringLiteral("Digitallager Wien (E-Mail)")}));
  EXPECT_EQ(zeilen, 1); // the key of 3604 for this week; the others were exported
  ASSERT_EQ(gezeigt.size(), 1) << recorder.Errors.join(QLatin1Char(10)).toStdString()
                               << recorder.Messages.join(QLatin1Char(10)).toStdString();
  QFile pdf(gezeigt.first());
  ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
  EXPECT_EQ(pdf.read(5), QByteArray("%PDF-"));
  // kept for a person to look at, with MIRANDOL_SCREENSHOTS naming a folder
  if (const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ordner.isEmpty())
    QFile::copy(gezeigt.first(), QDir(ordner).filePath(QStringLiteral("kdm-liste.pdf")));
  // the list went to the depot by mail; the user did not have its key marked as exported
  EXPECT_TRUE(mailGezeigt);
  EXPECT_EQ(server.Messages(1).size(), 1);
  EXPECT_TRUE(recorder.Errors.isEmpty()) << recorder.Errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(recorder.Questions.contains(
      QStringLiteral("KDM - Export: Sollen die KDMs als exportiert gekennzeichnet werden?")))
      << recorder.Questions.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(ExecSQL(QStringLiteral("SELECT count(*) FROM KDM WHERE TBNr = 3604 AND Druckdatum IS NOT NULL")), 0);
  fenster->close();
}
