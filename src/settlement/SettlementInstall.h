#pragma once
// The settlement area joins the program: the box-office, eTransfer and invoice windows, the
// box-office, film-board, licence and closing reports, the licence settlement's services of the
// master data and the unattended box-office import. Below: what the program's install list hands
// from here to the areas beside this one.

#include <QtCore/QString>

class QWidget;
class TProgramRegistry;

void InstallSettlement(TProgramRegistry& registry);

// The settlement dialog on the engagement, modal; true after OK.
bool AbrechnungBearbeiten(int einsatzID, QWidget* parent);
// The box-office window, shown and filtered to the engagement.
void BoxofficeAufEinsatz(TProgramRegistry& registry, int einsatzID);
// Exports the engagements of the condition in the eTransfer format to a file the user chooses.
void ETransferExportieren(const QString& condition, QWidget* parent);
// The mail of booking files to the external dispatch offices, modal.
void ETransferMailZeigen(QWidget* parent);
