/*
 * Both overloads translate first and display second, so the caller gets the same wording the user
 * sees or the log receives.
 */
#include "shell/DatabaseErrorUnit.h"

#include "shell/ShellFunctionsUnit.h"

QString ShowDatabaseError(const QString& errorText, bool show)
{
  const QString text = TranslateDatabaseError(errorText);
  if (show)
    ShowErrorOrLog(text);
  return text;
}

QString ShowDatabaseError(const std::exception& error, bool show)
{
  const QString text = DatabaseErrorText(error);
  if (show)
    ShowErrorOrLog(text);
  return text;
}
