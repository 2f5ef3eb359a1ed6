#pragma once
// The dialogs of one film that the film browser opens. Each is modal and freed before it returns;
// true when the dialog closed with OK.

#include "framework/forms/noxDatenBasisForm.h"

class QWidget;

// The film editor for a new film (bmNeuaufnahme, filmID ignored) or an existing one
// (bmBearbeitung); after OK filmID holds the film's key.
bool ShowFilmDaten(QWidget* parent, int& filmID, noxBearbeitungsModus modus);
// The weekly rental-rate scale of the film.
bool ShowFilmLeihmietsatz(QWidget* parent, int filmID);
// The licensor terms and settlement script of the film.
bool ShowLizenzDaten(QWidget* parent, int filmID);
// One virtual-print-fee row: a new one of the film (bmNeuaufnahme) or the row vpfID
// (bmBearbeitung); after OK vpfID holds the row's key.
bool ShowFilmVPFDaten(QWidget* parent, int& vpfID, noxBearbeitungsModus modus, int filmID);
