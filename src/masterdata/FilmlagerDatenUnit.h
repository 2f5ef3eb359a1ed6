#pragma once
// Edit dialog of one film and advertising depot ("Film- und Reklamelager"): name, short code,
// telephone, fax, mail addresses and how its print orders are sent. A depot served by e-mail needs
// an address; a changed name gives an empty or unknown ("?") code the name's beginning.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class FilmlagerDatenPanel;
}

class TFilmlagerDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TFilmlagerDatenForm(QWidget* parent = nullptr);
  ~TFilmlagerDatenForm() override;

private:
  void FilmlagerEditExitChange();
  void CheckVersandart(bool& isValid);

  std::unique_ptr<Ui::FilmlagerDatenPanel> fUi;
};
