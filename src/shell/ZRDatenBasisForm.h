#pragma once
// Base of the edit dialogs that work on one engagement: reads the engagement's key data, publishes
// it to the dialog's script (EinsatzID, the chain to the screen, film, distributor, period and
// booking number, all read-only) and offers the helpers of the VAT rate box.

#include "framework/forms/noxDatenBasisForm.h"

#include <QtSql/QSqlRecord>

class TnoxComboBox;
class TnoxRadioGroup;

class TZRDatenBasisForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TZRDatenBasisForm(QWidget* parent = nullptr);

  // Reads the engagement's key data; derived dialogs call it when shown.
  void OpenEinsatz(int einsatzID);
  const QSqlRecord& Einsatz() const { return fEinsatz; }

  // Fills a VAT rate box: for new records and prolongations only the rates whose code ends in C.
  void FillMwStComboBox(TnoxComboBox* box) const;
  // Presets the VAT box and a two-way radio group from the chosen surcharge or deduction kind.
  static void ApplyVerrechnungartMwSt(TnoxComboBox* kindBox, TnoxComboBox* vatBox, TnoxRadioGroup* radioGroup,
                                      int vatID);

protected:
  TScriptValue GetUserVar(const QString& name) override;
  void SetUserVar(const QString& name, const TScriptValue& value) override;

private:
  QSqlRecord fEinsatz;
};
