#pragma once
// What the shell's business routines show the user without knowing the windows: a refusal or a
// failure, once the routine's own transaction has closed (inside a caller's transaction a routine
// hands the text to its caller instead). The shell fills the services at start
// (InstallShellFormServices) with its message and error boxes, which in silent mode write the
// start-up log. Until it does, every text goes to the start-up log.

#include <QtCore/QString>

#include <functional>

struct TShellCoreServices
{
  // A message: a refusal the user should read.
  std::function<void(const QString& text)> ShowMessage;
  // An error: a step that failed, in its translated text.
  std::function<void(const QString& text)> ShowError;
};

// The services in use; members are empty until the shell sets them.
TShellCoreServices& ShellCoreServices();

// The text through the services, or into the start-up log while they are not set.
void ShowShellMessage(const QString& text);
void ShowShellError(const QString& text);

// Appends the text, on one line, to the program session's start-up log and to the system log.
void LogMessage(const QString& text);
