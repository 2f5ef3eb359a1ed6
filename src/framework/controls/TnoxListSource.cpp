/*
 * Reads key and text pairs and puts them in display order. `Read` picks the source, a virtual
 * table if set, otherwise the session, and both ways end in `ReadRows`; `Arrange` then adds and
 * sorts the special entries. The row numbers that `ValidateChoice` takes refer to the arranged
 * list, not to the rows as read.
 */
#include "framework/controls/TnoxListSource.h"

#include "framework/cache/noxVirtualTable.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/util/noxTypes.h"

#include <QtSql/QSqlError>
#include <QtSql/QSqlQuery>
#include <QtSql/QSqlRecord>
#include <QtWidgets/QWidget>

bool TnoxListSource::Connected() const
{
  const TnoxGlobals* session = fConnection ? fConnection : noxGlobals;
  return session && session->Connected();
}

std::vector<TnoxListSource::TEntry> TnoxListSource::Read(const QWidget& control) const
{
  if (!fVirtualTable) {
    // A session must exist here, since it is used without a test; `Connected` tells beforehand.
    const TnoxGlobals* session = fConnection ? fConnection : noxGlobals;
    QSqlQuery query = session->Run(fSQL);
    return ReadRows(query, control.objectName());
  }
  // The query is named window.control; a control that is its own window leaves the first part
  // empty.
  const QWidget* window = control.window();
  const QString owner = window != &control ? window->objectName() : QString();
  std::unique_ptr<QSqlQuery> query =
      CreateVirtualQuery(fVirtualTable, fSQL, owner + QLatin1Char('.') + control.objectName());
  if (!query->exec())
    throw ENoxError(QStringLiteral("Fehler in der Abfrage über ") + fVirtualTable->objectName() + QStringLiteral(": ")
                    + query->lastError().text() + QLatin1Char('\n') + fSQL);
  return ReadRows(*query, control.objectName());
}

std::vector<TnoxListSource::TEntry> TnoxListSource::ReadRows(QSqlQuery& query, const QString& listName) const
{
  const QSqlRecord record = query.record();
  const int idColumn = record.indexOf(fIDName);
  const int textColumn = record.indexOf(fDescriptionName);
  // Checked before the first row, so a wrong column name raises an error even when the result is
  // empty.
  if (idColumn < 0 || textColumn < 0)
    throw ENoxError(
        QStringLiteral("Die Liste von %1 braucht die Spalten %2 und %3.").arg(listName, fIDName, fDescriptionName));
  std::vector<TEntry> rows;
  // A NULL key converts to 0 and is then treated as a "none" row by `Arrange`.
  while (query.next())
    rows.push_back({query.value(textColumn).toString(), query.value(idColumn).toInt()});
  return rows;
}

std::vector<TnoxListSource::TEntry> TnoxListSource::Arrange(std::vector<TEntry> rows) const
{
  std::vector<TEntry> entries;
  entries.reserve(rows.size() + 1);
  const bool withNoSelection = HasNoSelectionEntry();
  if (withNoSelection)
    entries.push_back({fNoSelectionText, fNoSelectionID});
  // Rows with key 0 go in at this fixed place. Keys 5, 0 (a), 0 (b), 7 with a no-selection entry
  // become: no selection, b, a, 5, 7; with `fShowID0` off only 5 and 7 remain.
  const auto top = static_cast<std::ptrdiff_t>(withNoSelection ? 1 : 0);
  std::vector<TEntry> others;
  others.reserve(rows.size());
  for (TEntry& row : rows) {
    if (row.Key != 0)
      others.push_back(std::move(row));
    else if (fShowID0)
      entries.insert(entries.begin() + top, std::move(row));
  }
  entries.insert(entries.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
  return entries;
}

bool TnoxListSource::ValidateChoice(int row, bool mandatory, QString& errorText) const
{
  // A real choice returns without touching `errorText`, so an earlier reason stays until the
  // caller clears it.
  if (!IsNoChoice(row))
    return true;
  if (!mandatory) {
    errorText.clear();
    return true;
  }
  errorText = InvalidChoiceText();
  return false;
}

const QString& TnoxListSource::InvalidChoiceText()
{
  static const QString text = QStringLiteral("keine gültige Auswahl");
  return text;
}
