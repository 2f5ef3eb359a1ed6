#include "app/LoginUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxExit.h"
#include "shell/FormServicesUnit.h"
#include "shell/SQLScriptDataUnit.h"
#include "shell/VerleihDataUnit.h"

#include <QtCore/QLocale>
#include <QtWidgets/QApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Brasko"));
  QCoreApplication::setApplicationName(QStringLiteral("Mirandol"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  TnoxGlobals session;
  noxGlobals = &session;
  TSQLScriptData scriptData;
  SQLScriptData = &scriptData;
  // The framework's windows reach error translation, messages and the script editor through hooks.
  InstallShellFormServices();
  TVerleihData data;
  VerleihData = &data;

  // Retry while the login asks for it; an abort ends the program.
  if (!LoginLoop(data)) {
    noxExit(1);
    return 1;
  }
  // The start-up sequence and the main window join here as they are built. Until then whoever
  // starts the program learns that the login worked and why no window opens.
  const QByteArray line = (QStringLiteral("Mirandol: Anmeldung erfolgreich (") + session.MainFormCaption
                           + QStringLiteral("). Das Hauptfenster kommt in einem späteren Schritt; das Programm endet "
                                            "hier.\n"))
                              .toLocal8Bit();
  std::fputs(line.constData(), stdout);
  noxExit(0);
  return 0;
}
