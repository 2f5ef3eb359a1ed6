// What the shell core's routines show: once the shell installed its services, a message in the
// message box and an error in the error box (in silent mode a line of the start-up log); with
// nothing installed, as in a program without windows, only the start-up log.

#include "shell/core/ShellCoreServices.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "shell/FormServicesUnit.h"
#include "support/ModalDriver.h"
#include "support/TestDatabase.h"

#include <QtWidgets/QMessageBox>

namespace shell_core_services_test {

TEST(ShellCoreServices, MessagesReachTheShellsBoxesOrTheStartUpLog)
{
  TnoxGlobals session;
  TUseSession use(session);
  const TShellCoreServices saved = ShellCoreServices();
  const QString text = QStringLiteral("Die Rechnungsnummer 5 ist\nim Jahr 2031 bereits vergeben.");
  const QString line = QStringLiteral("Die Rechnungsnummer 5 ist im Jahr 2031 bereits vergeben.");
  const struct
  {
    const char* Name;
    bool Installed;
    bool Silent;
    bool Error;
    bool Box;
    QMessageBox::Icon Icon;
    const char* Title;
  } cases[] = {
      {"message", true, false, false, true, QMessageBox::NoIcon, "Mirandol"},
      {"error", true, false, true, true, QMessageBox::Critical, "Fehler"},
      {"message in silent mode", true, true, false, false, QMessageBox::NoIcon, ""},
      {"error in silent mode", true, true, true, false, QMessageBox::NoIcon, ""},
      {"message without windows", false, false, false, false, QMessageBox::NoIcon, ""},
      {"error without windows", false, false, true, false, QMessageBox::NoIcon, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ShellCoreServices() = {};
    if (c.Installed)
      InstallShellFormServices();
    session.SilentMode = c.Silent;
    session.ZRLog().clear();
    TModalDriver box(QMessageBox::Ok);
    if (c.Error)
      ShowShellError(text);
    else
      ShowShellMessage(text);
    EXPECT_EQ(box.Shown(), c.Box);
    if (c.Box) {
      EXPECT_EQ(box.Text(), text);
      EXPECT_EQ(box.Icon(), c.Icon);
      EXPECT_EQ(box.Title(), QString::fromLatin1(c.Title));
      EXPECT_TRUE(session.ZRLog().isEmpty());
    } else {
      EXPECT_EQ(session.ZRLog(), QStringList{line});
    }
  }
  ShellCoreServices() = saved;
  ResetFormServices();
}

} // namespace shell_core_services_test
