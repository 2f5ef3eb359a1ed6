/*
 * Passes texts to the handlers held in one shared services object, looked up at each call, and
 * logs them while the matching handler is empty.
 */
#include "shell/core/ShellCoreServices.h"

#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxUtilFunctions.h"

namespace {

void ShowOrLog(const std::function<void(const QString&)>& show, const QString& text)
{
  if (show)
    show(text);
  else
    LogMessage(text);
}

} // namespace

TShellCoreServices& ShellCoreServices()
{
  static TShellCoreServices services;
  return services;
}

void ShowShellMessage(const QString& text)
{
  ShowOrLog(ShellCoreServices().ShowMessage, text);
}

void ShowShellError(const QString& text)
{
  ShowOrLog(ShellCoreServices().ShowError, text);
}

void LogMessage(const QString& text)
{
  QString line = text;
  // The pair goes first, so that a Windows line break becomes one blank and leaves no carriage
  // return behind.
  line.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
  AppendStartupLog(line);
  WriteEventLog(QStringLiteral("Mirandol"), line, TEventLogType::Information);
}
