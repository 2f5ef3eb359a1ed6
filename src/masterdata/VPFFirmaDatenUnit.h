#pragma once
// Edit dialog of one virtual-print-fee company ("VPF"): name, mail addresses and web site.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class VPFFirmaDatenPanel;
}

class TVPFFirmaDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TVPFFirmaDatenForm(QWidget* parent = nullptr);
  ~TVPFFirmaDatenForm() override;

private:
  std::unique_ptr<Ui::VPFFirmaDatenPanel> fUi;
};
