/*
 * Holds the one set of display services shared by the program and writes a confirmed category
 * change to another record.
 */
#include "framework/display/noxDisplayServices.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"

TnoxDisplayServices& noxDisplayServices()
{
  static TnoxDisplayServices services;
  return services;
}

void ResetDisplayServices()
{
  // Assigns into the existing object, so references taken earlier stay valid.
  noxDisplayServices() = TnoxDisplayServices();
}

void KategorieZuordnungSchreiben(const TKategorieZuordnung& aenderung, int zuordnungID)
{
  const QList<int> entfernen = aenderung.Abgewaehlt + aenderung.Angewaehlt;
  if (entfernen.isEmpty())
    return;
  // If either statement raises, Commit is not reached.
  TTransactionScope transaction(*noxGlobals);
  ExecSQLCommand(
      QStringLiteral("DELETE FROM KategorieZuordnung WHERE ZuordnungID = ? AND KategorieID = ANY(?::integer[])"),
      {zuordnungID, KeyArray(entfernen)});
  // Selecting from Kategorie skips ids that no longer exist there.
  if (!aenderung.Angewaehlt.isEmpty())
    ExecSQLCommand(QStringLiteral("INSERT INTO KategorieZuordnung (ZuordnungID, KategorieID, Typ) "
                                  "SELECT ?, KategorieID, 0 FROM Kategorie WHERE KategorieID = ANY(?::integer[])"),
                   {zuordnungID, KeyArray(aenderung.Angewaehlt)});
  transaction.Commit();
}
