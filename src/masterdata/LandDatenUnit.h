#pragma once
// Edit dialog of one country of production ("Land"): its name, unique among the countries.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class LandDatenPanel;
}

class TLandDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TLandDatenForm(QWidget* parent = nullptr);
  ~TLandDatenForm() override;

private:
  std::unique_ptr<Ui::LandDatenPanel> fUi;
};
