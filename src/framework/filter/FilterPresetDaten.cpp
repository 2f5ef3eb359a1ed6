/*
 * Reads and writes the rows of the table Filterpreset for the filter dialogs. A dialog lists its
 * presets by id and display name, then reads, saves or deletes one by its id. Saving checks the
 * texts first, then updates or inserts inside InTransaction and hands back the id, so that a
 * caller with a new preset can go on with the id it got. Listing, reading and saving use the
 * session in noxGlobals, which also names the user.
 */
#include "framework/filter/FilterPresetDaten.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/db/noxTransactionScope.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlQuery>

namespace {

// Only the emptiness test trims, so blanks around a name count toward its length. QString::size
// counts UTF-16 units: a name of 30 passes, one of 31 raises ENoxError.
void CheckTexts(const TFilterPresetDaten& daten)
{
  if (daten.Filterpreset.trimmed().isEmpty())
    throw ENoxError(QStringLiteral("Bitte geben Sie einen Namen für das Filterpreset ein."));
  if (daten.Filterpreset.size() > 30)
    throw ENoxError(QStringLiteral("Der Name des Filterpresets darf höchstens 30 Zeichen lang sein."));
  if (daten.Beschreibung.size() > 255)
    throw ENoxError(QStringLiteral("Die Beschreibung darf höchstens 255 Zeichen lang sein."));
}

// Runs the write in a transaction, nested as a savepoint when the caller has one open.
template <typename TWrite>
int InTransaction(TWrite write)
{
  TTransactionScope transaction(*noxGlobals);
  const int id = write();
  // Reached only when write returned; an exception from it leaves the function with the
  // transaction uncommitted.
  transaction.Commit();
  return id;
}

} // namespace

QList<TFilterPresetEintrag> ListFilterPresets(const QString& formName)
{
  // The parentheses around the OR keep public presets of other dialogs out of the list.
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT FilterpresetID, Filterpreset, Oeffentlich FROM Filterpreset "
                                                   "WHERE Form = ? AND (Bearbeiter = ? OR Oeffentlich = 1) "
                                                   "ORDER BY FilterpresetID"),
                                    {formName, noxGlobals->Username()});
  QList<TFilterPresetEintrag> list;
  while (query.next())
    list.append({query.value(0).toInt(),
                 query.value(1).toString()
                     + (query.value(2).toInt() == 1 ? QStringLiteral("-(Öff.)") : QStringLiteral("-(Priv.)"))});
  return list;
}

TFilterPresetDaten ReadFilterPreset(int filterpresetID)
{
  QSqlQuery query = noxGlobals->Run(QStringLiteral("SELECT Filterpreset, Beschreibung, Oeffentlich, Form, Data "
                                                   "FROM Filterpreset WHERE FilterpresetID = ?"),
                                    {filterpresetID});
  if (!query.next())
    throw ENoxError(QStringLiteral("Das Filterpreset %1 existiert nicht mehr.").arg(filterpresetID));
  TFilterPresetDaten daten;
  daten.FilterpresetID = filterpresetID;
  daten.Filterpreset = query.value(0).toString();
  daten.Beschreibung = query.value(1).toString();
  daten.Oeffentlich = query.value(2).toInt() == 1;
  daten.Filterformname = query.value(3).toString();
  daten.Stream = query.value(4).toByteArray();
  return daten;
}

int SaveFilterPreset(const TFilterPresetDaten& daten)
{
  CheckTexts(daten);
  // The order fits the column lists of both statements below; the UPDATE only appends the id as a
  // seventh value for its WHERE. The session's user replaces the former Bearbeiter, so a private
  // preset is listed afterwards for whoever saved it last.
  const QVariantList values = {daten.Filterpreset,   daten.Beschreibung,     daten.Oeffentlich ? 1 : 0,
                               daten.Filterformname, noxGlobals->Username(), daten.Stream};
  return InTransaction([&]() {
    if (daten.FilterpresetID > 0) {
      QSqlQuery query = noxGlobals->Run(
          QStringLiteral("UPDATE Filterpreset SET Filterpreset = ?, Beschreibung = ?, Oeffentlich = ?, Form = ?, "
                         "Bearbeiter = ?, Data = ?, Bearbeitungsdatum = localtimestamp "
                         "WHERE FilterpresetID = ? RETURNING FilterpresetID"),
          values + QVariantList{daten.FilterpresetID});
      // An UPDATE that hits no row is no error to the server, so only the empty RETURNING result
      // shows that the preset is gone.
      if (!query.next())
        throw ENoxError(QStringLiteral("Das Filterpreset %1 existiert nicht mehr.").arg(daten.FilterpresetID));
      return query.value(0).toInt();
    }
    QSqlQuery query =
        noxGlobals->Run(QStringLiteral("INSERT INTO Filterpreset (Filterpreset, Beschreibung, Oeffentlich, Form, "
                                       "Bearbeiter, Data, Bearbeitungsdatum) "
                                       "VALUES (?, ?, ?, ?, ?, ?, localtimestamp) RETURNING FilterpresetID"),
                        values);
    query.next();
    return query.value(0).toInt();
  });
}

void DeleteFilterPreset(int filterpresetID)
{
  ExecSQLCommand(QStringLiteral("DELETE FROM Filterpreset WHERE FilterpresetID = ?"), {filterpresetID});
}
