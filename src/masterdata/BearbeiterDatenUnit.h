#pragma once
// Edit dialog of one clerk ("Bearbeiter"): name, telephone and whether the clerk is still active;
// a new clerk starts active. The dialog offers its script button.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class BearbeiterDatenPanel;
}

class TBearbeiterDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TBearbeiterDatenForm(QWidget* parent = nullptr);
  ~TBearbeiterDatenForm() override;

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<Ui::BearbeiterDatenPanel> fUi;
};
