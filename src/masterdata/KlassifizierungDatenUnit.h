#pragma once
// Edit dialog of one film classification ("Klassifizierung"): name and short name. Leaving the
// name while the short name is empty makes the short name the name's beginning.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class KlassifizierungDatenPanel;
}

class TKlassifizierungDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TKlassifizierungDatenForm(QWidget* parent = nullptr);
  ~TKlassifizierungDatenForm() override;

private:
  void KlassifizierungEditExit();

  std::unique_ptr<Ui::KlassifizierungDatenPanel> fUi;
};
