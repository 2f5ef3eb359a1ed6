/*
 * Asks for a new user's name and password in a modal dialog and hands them, with the connected
 * database's name, to the SQL script module.
 */
#include "app/BenutzerUnit.h"

#include "app/NeuenBenutzeranlegenForm.h"
#include "framework/db/noxGlobalsUnit.h"
#include "shell/SQLScriptDataUnit.h"
#include "shell/VerleihDataUnit.h"

#include <QtSql/QSqlDatabase>

void NeuenBenutzerAnlegen(QWidget* parent)
{
  QString name;
  QString passwort;
  {
    TNeuenBenutzeranlegenForm dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
      return;
    name = dialog.Name();
    passwort = dialog.Passwort();
  }
  // The login appends the same suffix on these servers, so a password created without it would be
  // refused there.
  if (noxGlobals->ZRDatacenter() || noxGlobals->ZRDemo())
    passwort += kHostedPasswordSuffix;
  if (!SQLScriptData)
    throw ENoxError(QStringLiteral("Das SQL-Skriptmodul ist nicht verfügbar."));
  SQLScriptData->NeuenBenutzerAnlegen(name, passwort, noxGlobals->Connection().databaseName());
}
