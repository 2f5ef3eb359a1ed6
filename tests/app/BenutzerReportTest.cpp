// The user reports of customer 7 in the started program over the demo data: the demo's report
// "Dispoliste Anna" is an entry of "Drucken"; without the right to print user reports it says so and
// runs nothing, with it the query-engine definition of the same name prints and shows its PDF.

#include "StartedProgramTest.h"
#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxAction.h"
#include "framework/forms/noxReportServices.h"
#include "platform/report/PdfProbe.h"
#include "support/TFormServicesRecorder.h"

#include "ui_MainForm.h"

#include <QtCore/QFileInfo>
#include <QtWidgets/QMenu>

namespace {

class TBenutzerReportTest : public TStartedProgramTest
{
protected:
  // The entry of that caption in "Drucken", or nullptr.
  QAction* Eintrag(const QString& caption)
  {
    for (QAction* action : Ui().DruckenMenu->actions())
      if (action->property("BenutzerReport").toBool() && action->text() == caption)
        return action;
    return nullptr;
  }
};

TEST_F(TBenutzerReportTest, RefusedWithoutTheRightAndRunAsTheDefinitionOfItsNameWithIt)
{
  ASSERT_TRUE(Start());
  EXPECT_EQ(Eintrag(QStringLiteral("Dispoliste Anna")), nullptr); // the demo customer has none
  noxGlobals->SetNoxKundennummer(7);
  Form().ApplyMenuRules();
  QAction* eintrag = Eintrag(QStringLiteral("Dispoliste Anna"));
  ASSERT_NE(eintrag, nullptr);
  EXPECT_TRUE(eintrag->isEnabled());
  EXPECT_TRUE(eintrag->isVisible());

  TFormServicesRecorder recorder;
  QStringList gezeigt;
  noxReportServices().ShowPDF = [&gezeigt](const QString& datei) { gezeigt << datei; };
  // a user whom the scripts deny the right
  TnoxAction* recht = Program().Action(QStringLiteral("BenutzerreportDruckenAction"));
  noxGlobals->SetUserIsAdmin(false);
  recht->SetPermitted(false);
  eintrag->trigger();
  EXPECT_EQ(recorder.Messages, QStringList({"Sie verfügen nicht über die Berechtigung Benutzerreports auszuführen"}));
  EXPECT_TRUE(gezeigt.isEmpty());

  // with the right: the report runs as the definition named like it
  recht->SetPermitted(true);
  recorder.Messages.clear();
  eintrag->trigger();
  EXPECT_EQ(recorder.Messages,
            QStringList({"Zum Benutzerreport \"Dispoliste Anna\" gibt es keine Abfrage gleichen Namens."}));
  EXPECT_TRUE(gezeigt.isEmpty());

  ExecSQLCommand(QStringLiteral(
      "INSERT INTO RADOQuery (RADOQueryName, RADOFolderID, RADOContextID, Beschreibung, RADOGuid, RADOCreationGUID, "
      "SQLSelect, SQLWhere, SQLOrderBy, UseReport, Report, Benutzer) "
      "SELECT 'Dispoliste Anna', RADOFolderID, RADOContextID, Beschreibung, '{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F70}', "
      "'{6E1C7B1A-0C1D-4B57-9A0E-1D2C3B4A5F70}', SQLSelect, SQLWhere, SQLOrderBy, UseReport, Report, Benutzer "
      "FROM RADOQuery WHERE RADOQueryName = 'Betreiber mit Bank'"));
  recorder.Messages.clear();
  eintrag->trigger();
  ASSERT_EQ(gezeigt.size(), 1) << recorder.Messages.join(QLatin1Char('|')).toStdString()
                               << recorder.Errors.join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(recorder.Messages.isEmpty());
  EXPECT_EQ(QFileInfo(gezeigt.first()).fileName(), QStringLiteral("Dispoliste Anna.pdf"));
  const QString text = PdfText(gezeigt.first());
  EXPECT_TRUE(text.contains(QStringLiteral("Dispoliste Anna"))) << text.toStdString();
  const QString betreiber =
      ExecSQLString(QStringLiteral("SELECT Betreiber FROM Betreiber WHERE BetreiberID > 0 ORDER BY Betreiber LIMIT 1"));
  EXPECT_TRUE(text.contains(betreiber)) << betreiber.toStdString();
}

} // namespace
