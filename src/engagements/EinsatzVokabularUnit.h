#pragma once
// The words of the engagement record as lists and documents show them: the status label of a row,
// the label of the legacy status, the caption of a print job in the engagement's document list,
// and the colour of a film version in the lists that paint a version bar.

#include "framework/util/noxCodes.h"
#include "shell/core/TBDruckUnit.h"

#include <QtCore/QDate>
#include <QtCore/QString>
#include <QtGui/QColor>

// The inputs of a row's status label, as qryEinsatz delivers them.
struct TTBStatusWerte
{
  int TBStatusNeu = 0;
  int Schaetzrechnung = 0;
  int Archiv = 0;
  int Fibuexportiert = 0;
  bool LizBearbeiten = false;
};

// The table label of a status ("STO" … "RE-STO"), "FEHLER!" for any other value.
QString TBStatusNeuText(int tbStatusNeu);

// The list label: "SR" alone for an estimate invoice; for customer number 7 "ARCHIV" for an
// archived row, otherwise the table label; then "-EXT" once exported to accounting and "(+)" while
// the licence settlement is to be redone.
QString TBStatusNeuLabel(const TTBStatusWerte& werte, int kundennummer);

// The label of the legacy status TBStatus; "?" for a value without one.
QString TBStatusLabel(int tbStatus);

// The caption of a print job in the document list: the kind's name (for the invoice kinds followed
// by a line break and the invoice's booking number `reTBAnzeige`), " - Theater" or " - Betreiber"
// by recipient, and for a printed job a line break and its print date.
QString DruckartCaption(noxDruckart art, int tbEmpfaenger, const QString& reTBAnzeige = QString(),
                        const QDate& gedruckt = QDate());

// The colour of a version's bar: 16 colours by FassungID mod 16, the first the button face of the
// system. Negative keys count like their absolute value.
QColor FassungFarbe(int fassungID);
