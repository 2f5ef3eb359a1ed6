#pragma once
// The modes in which an edit dialog shows its record. Routines outside the dialogs (prolongation,
// saving an engagement) decide by them too, so they live apart from the dialog classes.

enum noxBearbeitungsModus {
  bmNone = 0,
  bmNeuaufnahme = 1,
  bmBearbeitung = 2,
  bmProlongation = 3,
  bmReadOnly = 4,
  bmKlonung = 5
};
