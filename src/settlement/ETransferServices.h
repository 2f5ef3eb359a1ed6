#pragma once
// What the eTransfer window reaches of the engagement window, which another area builds: opening
// it through the program module's engagement action, its filter for a statement, its current
// engagement and condition, and the refresh of the statement it shows on its box-office page. The
// program sets the members at start; until then the window says "Diese Funktion ist noch nicht
// verfügbar." and changes nothing.

#include <QtCore/QDate>
#include <QtCore/QString>

#include <functional>

class QWidget;

struct TeTransferServices
{
  // The engagement window while it is open, else nullptr; with `oeffnen` it is opened first (or
  // brought to the front) through the program module's engagement action.
  std::function<QWidget*(bool oeffnen)> EinsatzFenster;
  // Lists in the engagement window the engagement `einsatzID` (when at least 1) and those of the
  // film, cinema and play week; true when it lists any.
  std::function<bool(int einsatzID, int filmID, int theaterID, const QDate& spielwoche)> FilterAusETransferModul;
  // The engagement window's current engagement (0 when its list is empty) and its condition
  // (" WHERE ...").
  std::function<int()> EinsatzID;
  std::function<QString()> EinsatzSQLWhere;
  // Reads again the statement the engagement window shows on its box-office page, when that page
  // is showing.
  std::function<void()> AbrechnungAktualisieren;
};

// The services in use; members are empty until the program sets them.
TeTransferServices& ETransferServices();

// Tells the user "Diese Funktion ist noch nicht verfügbar.".
void ETransferFunktionNichtVerfuegbar();
