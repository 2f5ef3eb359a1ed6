#pragma once
// Edit dialog of one distribution country ("Verleihland"): only its note and whether invoices are
// always made. Countries are neither created nor deleted here.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class VerleihlandDatenPanel;
}

class TVerleihlandDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TVerleihlandDatenForm(QWidget* parent = nullptr);
  ~TVerleihlandDatenForm() override;

private:
  std::unique_ptr<Ui::VerleihlandDatenPanel> fUi;
};
