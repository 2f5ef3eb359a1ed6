#pragma once
// The payments area joins the program: the receipt module, the accounting journal and its export,
// the dunning and direct-debit runs and the bookkeeping lists, with the services of its own area
// and of the master data that they fill. Below: what the program's install list hands from here to
// the areas beside this one and to the program module.

#include <QtCore/QString>

class QWidget;
class TProgramRegistry;

void InstallPayments(TProgramRegistry& registry);

// The dunning run's steps (MahnungDienste) through the query engine's services of the documents
// area, read at each call; InstallPayments calls it, tests that run the dunning run call it too.
void InstallMahnungDienste();

// The journal window, shown and filtered to the engagement's lines.
void FibuAufEinsatz(TProgramRegistry& registry, int einsatzID);
// Shows the payments of the engagement in the receipt module's window (already shown).
void ZahlungseingangEinsatzZeigen(QWidget* fenster, int einsatzID);
// The receipt editor in mode "new" with the booking number text preset, modal; true when it closed
// with OK.
bool ZahlungseingangNeuMitTBNr(QWidget* parent, const QString& tbNummer);
