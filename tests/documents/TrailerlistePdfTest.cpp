// The stored trailer list of folder 800026 over the demo's trailers, run to a PDF as the trailer
// dialog runs it: the session table from qryTrailerliste, the caller's title and subtitle, one
// group per film depot with its trailer sum.

#include "ReportRunTestSupport.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtSql/QSqlQuery>

namespace {

using TTrailerlistePdfTest = TReportRunTest;

TEST_F(TTrailerlistePdfTest, TheDemoTrailersPrintPerDepotWithTitleAndSubtitle)
{
  ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_Trailerliste AS SELECT * FROM qryTrailerliste "
                                "WHERE 1=1 AND TBStatus > 0  AND  AnzahlTrailerGemeldet <> AnzahlTrailer"));
  const int id = ExecSQLInt(QStringLiteral(
      "SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800026 AND RADOQueryName = 'Trailerliste'"));
  ASSERT_GT(id, 0);
  QString path = fDir.filePath(QStringLiteral("Trailerliste.pdf"));
  TFormServicesRecorder recorder;
  const bool ok = TGRIMData::Instance().ExecRADO(id, QStringLiteral("Trailerliste"), QStringLiteral("Neue Filmkunst"),
                                                 QString(), QString(), QString(), path, QString(), QString(), QString(),
                                                 true, true, QString(), noxReportForm::None, nullptr);
  ASSERT_TRUE(ok) << TGRIMData::Instance().LastErrorMessage().toStdString()
                  << recorder.Messages.join(' ').toStdString();
  ASSERT_TRUE(QFileInfo::exists(path));

  const QString text = PdfText(path).simplified();
  EXPECT_TRUE(text.contains(QStringLiteral("Trailerliste"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Neue Filmkunst")));
  // 6502's trailer was reported: it is left out; the others are listed with their depot
  QSqlQuery rows = noxGlobals->Run(
      QStringLiteral("SELECT TBAnzeige, Filmlager FROM tmp_Trailerliste WHERE TBNr BETWEEN 6501 AND 6505"));
  int listed = 0;
  while (rows.next()) {
    ++listed;
    EXPECT_TRUE(text.contains(rows.value(0).toString())) << rows.value(0).toString().toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Filmlager: ") + rows.value(1).toString()));
  }
  EXPECT_EQ(listed, 4);
  EXPECT_FALSE(text.contains(QStringLiteral("6502-1/")));
  EXPECT_TRUE(text.contains(QStringLiteral("Trailer gesamt")));
  KeepScreenshot(PdfPageImage(path, 1, 60), QStringLiteral("dispochef-pdf.png"));
}

} // namespace
