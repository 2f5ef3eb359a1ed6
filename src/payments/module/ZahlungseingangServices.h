#pragma once
// What the receipt module reaches of other areas: the engagement window that shows a payment's
// booking, and the dunning dialogs of the interest and the operator's account statement. The
// program sets the members at start; an empty member means the function is not built yet: its
// action says so (or, for the dunning functions, stays disabled with that notice) and changes
// nothing.

#include <QtCore/QString>

#include <functional>

class QWidget;

// What a receipt-module function that is not built yet says.
inline const QString kZENichtVerfuegbar = QStringLiteral("Diese Funktion ist noch nicht verfügbar.");

struct TZahlungseingangServices
{
  // "TB anzeigen": the engagement window, made or restored, lists the booking and shows its detail.
  std::function<void(int tbNr, int tbWoche, int tbJahr, QWidget* parent)> EinsatzAnzeigen;
  // "Verzugszins": the interest of the payment through the surcharge dialog, modal.
  std::function<void(int zahlungID, QWidget* parent)> Verzugszins;
  // "Betr. Kontoauszug": the dunning dialog with the operator's account statement, modal.
  std::function<void(int betreiberID, QWidget* parent)> BetreiberKontoauszug;
};

// The services in use; members are empty until the program sets them.
TZahlungseingangServices& ZahlungseingangServices();
