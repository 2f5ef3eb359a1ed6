#pragma once
// What the script host needs from the query engine: the report temp-table builders that the script
// functions CreateAbrechnungenBuHTempTable, CreateOffenePostenBuHTempTable and
// CreateLizAgenturTempTable call. The query engine's temp-table module installs them; until it
// does, those script functions raise an error that says they are not available.

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

struct TnoxScriptServices
{
  // table name, company (-1: all), month, quarter, half-year, year, selection mode, cent
  // handling, account groups, difference switch
  std::function<void(const QString&, int, int, int, int, int, int, int, const QList<int>&, bool)> AbrechnungenBuH;
  // company, distributor, distribution country, year, month, quarter, half-year
  std::function<void(int, int, int, int, int, int, int)> LizTempTable;
};

// The services in use; members are empty until the query engine sets them.
TnoxScriptServices& noxScriptServices();
// Empties them again (tests use it to undo their replacements).
void ResetScriptServices();
