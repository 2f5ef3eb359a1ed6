#pragma once
// What the film browser and the licensor dialog reach of the licence settlement: the run dialog
// (one per browser, kept until the browser closes), the reprint and recalculation dialogs, the
// recalculation of a film's runs for the undo of the last run, and the settlement object whose
// vocabulary and script check the licensor dialog offers. Set once at program start.

#include "masterdata/StammdatenServices.h"

// Sets the licence members of StammdatenServices().
void InstallLizenzabrechnungDienste(TStammdatenServices& services);
