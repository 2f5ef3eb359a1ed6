// The licence settlement in the running program on the demo data: the film browser's "Ausführen"
// settles the demo film paid up to the proposed day (a trial run, without marking) and prints the
// run through the delivered template of folder 800023; the PDF lists the licensor's shares.

#include "StartedProgramTest.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/display/noxDisplayListModel.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "masterdata/FilmFormUnit.h"
#include "platform/report/PdfProbe.h"
#include "settlement/LizenzabrechnungDruckenUnit.h"
#include "support/ModalDriver.h"
#include "support/TFormServicesRecorder.h"
#include "support/WaitLimit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtSql/QSqlQuery>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace {

class TLizenzModulTest : public TStartedProgramTest
{};

TEST_F(TLizenzModulTest, AusfuehrenSettlesTheDemoFilmAndPrintsTheLicensorsShares)
{
  ASSERT_TRUE(Start());
  TFormServicesRecorder recorder;
  QStringList gezeigt;
  noxReportServices().ShowPDF = [&gezeigt](const QString& datei) { gezeigt << datei; };
  const int film = ExecSQL(QStringLiteral("SELECT FilmID FROM Film WHERE FilmNr = 1031"));
  ASSERT_GT(film, 0) << "the demo has a film with licence terms";
  // the browser alone in the work area, as the user opens it
  ASSERT_TRUE(CloseStandingWindow());
  Form().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Form(), kWaitLimitMs));
  ASSERT_TRUE(Program().Execute(QStringLiteral("FilmModulAction")));
  auto* browser = qobject_cast<TFilmForm*>(Program().ModuleWindow(QStringLiteral("Film")));
  ASSERT_NE(browser, nullptr);
  browser->ListQuerySQLWhere = QStringLiteral(" WHERE FilmID IN (%1)").arg(film);
  browser->RefreshList();
  browser->SelectListItem(film);
  browser->ListViewClick();
  // the licence actions follow the film's details
  ASSERT_TRUE(QTest::qWaitFor(
      [browser, film] { return browser->ActiveItem == film && browser->LizAusfuehrenAction->isEnabled(); },
      kWaitLimitMs));
  QDateTime stempel;
  TModalDriver dialog([&](TLizenzabrechnungFilterForm* form) {
    form->findChild<QCheckBox*>(QStringLiteral("MarkierenCheckBox"))->setChecked(false);
    form->findChild<QPushButton*>(QStringLiteral("DruckenButton"))->click();
    stempel = form->fZeitstempel;
    form->findChild<QPushButton*>(QStringLiteral("SchliessenButton"))->click();
  });
  browser->LizAusfuehrenActionExecute();
  ASSERT_TRUE(dialog.Shown());
  ASSERT_EQ(gezeigt.size(), 1) << recorder.Errors.join(QLatin1Char('\n')).toStdString()
                               << recorder.Messages.join(QLatin1Char('\n')).toStdString();
  if (const QString ordner = qEnvironmentVariable("MIRANDOL_SCREENSHOTS"); !ordner.isEmpty())
    QFile::copy(gezeigt.first(), QDir(ordner).filePath(QStringLiteral("lizenzabrechnung.pdf")));
  const QString text = PdfText(gezeigt.first());
  EXPECT_TRUE(text.contains(QStringLiteral("Lizenzabrechnung"))) << text.toStdString();
  // the two weeks not yet settled, each with its licensor's share
  const QLocale deutsch(QLocale::German, QLocale::Germany);
  QSqlQuery zeilen = noxGlobals->Run(QStringLiteral("SELECT TBAnzeige, AnteilLizenzgeber::text, AnteilGesamt::text "
                                                    "FROM qryLizenzabrechnungV2 WHERE FilmID = ? AND "
                                                    "date_trunc('second', Zeitstempel) = CAST(? AS timestamp)"),
                                     {film, stempel});
  int wochen = 0;
  while (zeilen.next()) {
    ++wochen;
    EXPECT_TRUE(text.contains(zeilen.value(0).toString())) << text.toStdString();
    for (int spalte : {1, 2})
      EXPECT_TRUE(text.contains(deutsch.toString(zeilen.value(spalte).toString().toDouble(), 'f', 2)))
          << zeilen.value(spalte).toString().toStdString();
  }
  EXPECT_EQ(wochen, 2);
}

} // namespace
