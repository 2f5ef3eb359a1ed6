#include "framework/db/noxGlobalsUnit.h"
#include "shell/FormServicesUnit.h"
#include "shell/SQLScriptDataUnit.h"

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
  // The main window, login and start-up join here as they are built. Until then whoever starts the
  // program learns why no window opens.
  std::fputs("Mirandol: Anmeldung und Hauptfenster sind noch nicht gebaut; das Programm endet hier.\n", stderr);
  return 0;
}
