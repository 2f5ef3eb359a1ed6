#include "app/BenutzerUnit.h"

#include "app/NeuenBenutzeranlegenForm.h"
#include "framework/db/noxGlobalsUnit.h"
#include "shell/SQLScriptDataUnit.h"

#include <QtSql/QSqlDatabase>

namespace {

// Appended to the password of every login on the hosted servers but the superuser's.
const QString kHostedPasswortSuffix = QStringLiteral("#4QW7TMH2P");

} // namespace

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
  if (noxGlobals->ZRDatacenter() || noxGlobals->ZRDemo())
    passwort += kHostedPasswortSuffix;
  if (!SQLScriptData)
    throw ENoxError(QStringLiteral("Das SQL-Skriptmodul ist nicht verfügbar."));
  SQLScriptData->NeuenBenutzerAnlegen(name, passwort, noxGlobals->Connection().databaseName());
}
