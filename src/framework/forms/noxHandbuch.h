#pragma once
// The program's online manual. Its address is configuration of the installation
// (Einstellungen/HandbuchURL); every window that offers help opens it through these routines.

#include <QtCore/QString>

class QWidget;

// Opens the web address kept under the setting in the browser; false, and nothing opened, while the
// setting is empty (the main window hides its entries then).
bool EinstellungsAdresseOeffnen(const QString& settingKey);
// Opens the manual; while no address is set the user is told so.
void HandbuchOeffnen();
// Gives the dialog the title bar's help button, which opens the manual instead of the "What's
// this?" mode.
void HandbuchHilfeknopf(QWidget* dialog);
