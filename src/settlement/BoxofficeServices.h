#pragma once
// What the box-office window and its filter dialog reach of windows that other areas build: the
// engagement dialog for a prolongation, the mass prolongation, the module print dialog, the
// play-week picker and the version colours. The program sets the members at start; until then the
// window says "Diese Funktion ist noch nicht verfügbar." and changes nothing.

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <functional>

class QWidget;

// A play-week picker placed in the filter dialog: its widget (the dialog's layout takes it) and
// what the dialog reads of it.
struct TBoxofficeSpielwocheWahl
{
  QWidget* Widget = nullptr;
  std::function<void(int landID)> SetLandID;
  std::function<void(int offset)> SetStartOffset;
  // The condition on the column Spielwoche; empty when nothing is chosen.
  std::function<QString()> SQLWhere;
  // The chosen week as the window's panel shows it.
  std::function<QString()> Text;
  // The German message for a text that is no play week; empty when it can be read.
  std::function<QString()> Fehler;
  // The widget that takes the focus when the dialog is activated.
  std::function<QWidget*()> FocusWidget;
};

struct TBoxofficeServices
{
  // The engagement dialog in the mode prolongation from the engagement into week `tbWoche` of the
  // booking; true after OK.
  std::function<bool(int einsatzID, int tbNr, int tbWoche, int tbJahr, QWidget* parent)> Prolongation;
  // "Massenprolongation" over the engagements of the condition, in that order, shown modally.
  std::function<void(const QString& where, const QString& orderBy, QWidget* parent)> Massenprolongation;
  // The module print dialog of the box office over the condition, with the description.
  std::function<void(const QString& where, const QString& beschreibung, QWidget* parent)> Drucken;
  // A new play-week picker as child of `parent`.
  std::function<TBoxofficeSpielwocheWahl(QWidget* parent)> SpielwocheWahl;
  // The colour of a version's bar.
  std::function<QColor(int fassungID)> FassungFarbe;
  // Called whenever the window is shown: gives the engagement window, while that is open, what its
  // "Filterung wie Boxoffice" reads of this window (its condition and current engagement; false
  // once this window is gone).
  std::function<void(std::function<bool(QString& where, int& einsatzID)> filter)> FilterWeitergeben;
};

// The services in use; members are empty until the program sets them.
TBoxofficeServices& BoxofficeServices();

// Tells the user "Diese Funktion ist noch nicht verfügbar.".
void BoxofficeFunktionNichtVerfuegbar();
