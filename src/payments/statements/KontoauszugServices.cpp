/*
 * Keeps the hooks of the bank-statement window in one function-local static, so that setter and
 * caller share an object, and shows its messages and logs.
 */
#include "payments/statements/KontoauszugServices.h"

#include "framework/db/ProtokollClassUnit.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxFormServices.h"
#include "framework/joblog/ProtokollMessageDialog.h"
#include "shell/ShellFunctionsUnit.h"

#include <QtWidgets/QApplication>

TKontoauszugServices& KontoauszugServices()
{
  static TKontoauszugServices services;
  return services;
}

void KontoauszugFunktionNichtVerfuegbar()
{
  noxFormServices().ShowMessage(QStringLiteral("Diese Funktion ist noch nicht verfügbar."));
}

void KontoauszugProtokollZeigen(const TProtokoll& log)
{
  if (noxGlobals && noxGlobals->SilentMode) {
    LogMessage(log.Titel() + QStringLiteral(": ") + log.Meldung());
    for (const QString& line : log.Lines())
      LogMessage(line);
    return;
  }
  TProtokollMessageDialog dialog(QApplication::activeWindow());
  // The dialog gets only the address; exec() blocks, so the log outlives its use here.
  dialog.fLog = &log;
  dialog.exec();
}
