#pragma once
// The pins of the receipt dialogs: a pressed pin remembers the bank or the document number for the
// next receipts of the session and locks its control; released, the value is forgotten.

#include "framework/controls/TnoxComboBox.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include <QtWidgets/QLineEdit>

inline void ZEBankPin(bool gedrueckt, TnoxComboBox& bank)
{
  ZahlungseingangMerker.For(*noxGlobals).MerkBankID = gedrueckt ? bank.ItemKey() : 0;
  bank.setEnabled(!gedrueckt);
}

inline void ZEBelegnummerPin(bool gedrueckt, QLineEdit& belegnummer)
{
  ZahlungseingangMerker.For(*noxGlobals).MerkBelegnummer = gedrueckt ? belegnummer.text().trimmed() : QString();
  belegnummer.setEnabled(!gedrueckt);
}
