#pragma once
// The engagements area joins the program: the engagement window that stands for the session, the
// advertising dispatches, the dispatch and return lists, the KDM window, the dispo book and the
// engagement print dialogs, with the services of its own area and of the master data that they
// fill. Below: what the program's install list hands from here to the areas beside this one.

#include <QtCore/QDate>

#include <functional>

class QWidget;
class TEinsatzForm;
class TProgramRegistry;

void InstallEngagements(TProgramRegistry& registry);

// The engagement window while it exists; nullptr else.
TEinsatzForm* EinsatzModulFenster(const TProgramRegistry& registry);

// The engagement window on the engagements of a booking, its detail page in front, the info panels
// shown; `vorDemFiltern` runs on the window before it filters. Nothing more when the window cannot
// be made or no engagement matches.
void EinsatzAufBuchungZeigen(TProgramRegistry& registry, int tbNr, int tbWoche, int tbJahr,
                             const std::function<void(TEinsatzForm& einsatz)>& vorDemFiltern = {});

// The engagement dialog in the mode prolongation from the engagement into week `tbWoche` of the
// booking, modal; true after OK.
bool ProlongationBearbeiten(int einsatzID, int tbNr, int tbWoche, int tbJahr, QWidget* parent);

// Puts the play-week picker of country 1 into `host`'s layout, on this play week (`dieseWoche`) or
// the next one; returns what reads the chosen week's start.
std::function<QDate()> SpielwochenWahlEinsetzen(QWidget* host, bool dieseWoche);
