#pragma once
// Edit dialog of one bank ("Bank"): name, sort code and BIC.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class BankDatenPanel;
}

class TBankDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TBankDatenForm(QWidget* parent = nullptr);
  ~TBankDatenForm() override;

private:
  std::unique_ptr<Ui::BankDatenPanel> fUi;
};
