#pragma once
// The pins of the receipt dialogs: a pressed pin remembers the bank or the document number for the
// next receipts of the program run and locks its control; released, the value is forgotten.

#include "framework/controls/TnoxComboBox.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include <QtWidgets/QLineEdit>

inline void ZEBankPin(bool gedrueckt, TnoxComboBox& bank)
{
  ZahlungseingangMerk().MerkBankID = gedrueckt ? bank.ItemKey() : 0;
  bank.setEnabled(!gedrueckt);
}

inline void ZEBelegnummerPin(bool gedrueckt, QLineEdit& belegnummer)
{
  ZahlungseingangMerk().MerkBelegnummer = gedrueckt ? belegnummer.text().trimmed() : QString();
  belegnummer.setEnabled(!gedrueckt);
}
