#pragma once
// What the bank-statement window reaches of the documents area: the session table of the locked
// days, built by the report temp-table module. The program sets the member at start; until then
// the window says "Diese Funktion ist noch nicht verfügbar." and lists nothing.

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>

class TProtokoll;

struct TKontoauszugServices
{
  // Builds the session table `tableName` ("#Umsatz") with one column Belegdatum: the locked days
  // within [von, bis]. Database errors are raised.
  std::function<void(const QString& tableName, const QDate& von, const QDate& bis)> TempTabelleErstellen;
};

// The services in use; members are empty until the program sets them.
TKontoauszugServices& KontoauszugServices();

// Tells the user "Diese Funktion ist noch nicht verfügbar.".
void KontoauszugFunktionNichtVerfuegbar();

// Shows the job log of a bank-statement import in its dialog; in silent mode writes its title,
// message and lines to the start-up log instead.
void KontoauszugProtokollZeigen(const TProtokoll& log);
