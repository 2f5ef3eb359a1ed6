// The advertising list of folder 800026, run through the export run as its print dialog runs it:
// the session table tmp_Reklameliste from qryReklameliste over the demo engagements whose cinemas
// need material, printed to a PDF with title, subtitle, the material of the dispatches and a count.

#include "ReportRunTestSupport.h"

#include "documents/engine/GRIMDataUnit.h"
#include "documents/reports/ReportFormUnit.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxReportServices.h"
#include "framework/util/noxUtilFunctions.h"
#include "platform/report/PdfProbe.h"
#include "shell/FormServicesUnit.h"
#include "support/Screenshots.h"
#include "support/TFormServicesRecorder.h"
#include "support/TestDatabase.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace {

using TReklamelisteDruckTest = TReportRunTest;

TEST_F(TReklamelisteDruckTest, DemoEngagementsPrintWithTheirMaterialAndOnlyUnreportedOnesInTheSupplement)
{
  const int id = ExecSQLInt(QStringLiteral("SELECT RADOQueryID FROM RADOQuery WHERE RADOFolderID = 800026 "
                                           "AND RADOQueryName = 'Reklameliste'"));
  ASSERT_GT(id, 0);
  struct TFall
  {
    const char* Where;
    int Anzahl;
  };
  // Both expected counts come from the view with the same conditions the temporary table is built
  // with below, so the test follows the demo data instead of fixed numbers.
  const int alle = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryReklameliste WHERE TBStatus > 0"));
  const int offen = ExecSQLInt(QStringLiteral("SELECT count(*) FROM qryReklameliste WHERE TBStatus > 0 "
                                              "AND ReklameGemeldet = 0"));
  // The counts must differ, or a run that ignored the ReklameGemeldet condition would print the
  // same total in both cases. An offen above 0 keeps the second list from being empty.
  ASSERT_GT(alle, offen);
  ASSERT_GT(offen, 0);
  // Where is glued to the end of the CREATE TABLE text, so it has to be empty or start with AND.
  for (const TFall& fall : {TFall{"", alle}, TFall{" AND  ReklameGemeldet = 0 ", offen}}) {
    SCOPED_TRACE(fall.Where);
    // A temporary table lasts as long as the session, so the one from the first pass would make
    // the second CREATE fail.
    ExecSQLCommand(QStringLiteral("DROP TABLE IF EXISTS tmp_Reklameliste"));
    ExecSQLCommand(QStringLiteral("CREATE TEMP TABLE tmp_Reklameliste AS SELECT * FROM qryReklameliste "
                                  " WHERE 1=1 AND TBStatus > 0 ")
                   + QString::fromLatin1(fall.Where));
    // Both passes print to the same file name. A PDF left over from the first pass would show the
    // larger total and fail the second check.
    QString path = fDir.filePath(QStringLiteral("Reklameliste.pdf"));
    TFormServicesRecorder recorder;
    const bool ok = TGRIMData::Instance().ExecRADO(id, QStringLiteral("Reklameliste"), QStringLiteral("Mirandol"),
                                                   QString(), QString(), QString(), path, QString(), QString(),
                                                   QString(), true, true, QString(), noxReportForm::None, nullptr);
    ASSERT_TRUE(ok) << TGRIMData::Instance().LastErrorMessage().toStdString()
                    << recorder.Messages.join(' ').toStdString();
    // Runs of blanks and line breaks become single spaces, so an expected phrase such as the
    // Gesamt line is found however the PDF spaces its words.
    const QString text = PdfText(path).simplified();
    for (const QString& e : {QStringLiteral("Reklameliste"), QStringLiteral("Mirandol"), QStringLiteral("Material"),
                             QStringLiteral("Gesamt: %1 Einsätze").arg(fall.Anzahl), QStringLiteral("Seite 1 von 1")})
      EXPECT_TRUE(text.contains(e)) << "fehlt: " << e.toStdString() << "\n" << text.toStdString();
    // the Berlin premiere's dispatch carries the film's default posters
    EXPECT_TRUE(text.contains(QStringLiteral("x Plakat A1"))) << text.toStdString();
    KeepScreenshot(PdfPageImage(path, 1, 60), QStringLiteral("reklame-reklameliste-pdf.png"));
  }
}

} // namespace
