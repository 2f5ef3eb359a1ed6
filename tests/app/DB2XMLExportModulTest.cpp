// "Datenbank nach XML exportieren" from the main window's menu of the started program: the dialog
// opens for an administrator and exports the folder's definitions into the chosen folder.

#include "StartedProgramTest.h"

#include "documents/designer/DB2XMLFormUnit.h"
#include "framework/forms/noxFormServices.h"
#include "support/ModalDriver.h"
#include "support/Screenshots.h"

#include "ui_DB2XMLForm.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace {

// Works the export dialog from inside a callback: the TModalDriver is set up first, triggering the
// menu entry brings up the form, and the callback answers its questions, runs the export and
// closes it. What the callback sees goes into locals, and these are checked after the menu call
// has returned, together with the files in a temporary folder.
class TDB2XMLExportModulTest : public TStartedProgramTest
{};

TEST_F(TDB2XMLExportModulTest, TheMenuOpensTheExportWhichWritesTheFolderAsXML)
{
  ASSERT_TRUE(Start());
  ASSERT_TRUE(Ui().DB2XMLExportMenu->isEnabled());
  QTemporaryDir dir;
  QString log;
  bool exportOff = false;
  TModalDriver driver([&](TDB2XMLForm* form) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Datenbank nach XML exportieren"));
    QCoreApplication::processEvents();
    KeepScreenshot(*form, QStringLiteral("DB2XMLExportDialog.png"));
    // Only the folder of the returned path matters; the name "egal" is dropped, as the checks
    // below expect Einsatz.xml and Einsatz.xsd directly in that folder.
    form->ChooseFile = [&dir](QWidget*, const QString&) { return dir.filePath(QStringLiteral("egal")); };
    // the question is answered Yes
    const TnoxFormServices kept = noxFormServices();
    // This replaces a service that other code shares, so the copy taken before is put back right
    // after the click; otherwise later questions would also be answered Yes.
    noxFormServices().AskYesNo = [](const QString&, const QString&) { return true; };
    form->Controls().ExportButton->click();
    noxFormServices() = kept;
    log = form->Controls().LogMemo->toPlainText();
    exportOff = !form->Controls().ExportButton->isEnabled();
    form->Controls().SchliessenButton->click();
  });
  Ui().DB2XMLExportMenu->trigger();
  ASSERT_TRUE(driver.Shown());
  EXPECT_TRUE(exportOff);
  EXPECT_TRUE(log.endsWith(QStringLiteral("Vorgang abgeschlossen"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QStringLiteral("nicht exportiert"))) << log.toStdString();
  EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("Einsatz.xml"))));
  EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(QStringLiteral("Einsatz.xsd"))));
}

} // namespace
