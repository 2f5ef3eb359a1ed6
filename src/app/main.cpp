#include "app/MainFormUnit.h"
#include "app/ProgramBlockUnit.h"
#include "framework/util/noxCommandLine.h"
#include "framework/util/noxExit.h"
#include "platform/log/Logging.h"

#include <QtCore/QLocale>
#include <QtWidgets/QApplication>

int main(int argc, char* argv[])
{
  // Qt's messages and the program's own go through the log categories from the first line on.
  InstallLogHandler();
  QStringList arguments;
  for (int i = 0; i < argc; ++i)
    arguments.append(QString::fromLocal8Bit(argv[i]));
  // A silent run needs no display: its windows are made but never reach a screen.
  if (TnoxCommandLine(arguments).HasSwitch(QStringLiteral("boxoffice")))
    qputenv("QT_QPA_PLATFORM", "offscreen");

  QApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Brasko"));
  QCoreApplication::setApplicationName(QStringLiteral("Mirandol"));
  // The desktop connects the windows with the desktop entry of this name (its icon and name).
  QGuiApplication::setDesktopFileName(QStringLiteral("mirandol"));
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));

  int code = 0;
  {
    TProgramBlock program;
    // The start-up sequence runs once the window has painted; it ends the loop on failure, and
    // closing the window ends it after the shutdown. The window opens as it was closed (the first
    // time maximised).
    program.MainForm().show();
    code = QApplication::exec();
  }
  noxExit(code);
  return code;
}
