#pragma once
// Edit dialog of one district ("Bezirk"): name, short name, depot and distribution country. Once
// engagements are booked in the district its country stays as it is. Leaving the name while the
// short name is empty makes the short name the name's first three characters.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class BezirkDatenPanel;
}

class TBezirkDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TBezirkDatenForm(QWidget* parent = nullptr);
  ~TBezirkDatenForm() override;

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;

private:
  void BezirkEditExit();

  std::unique_ptr<Ui::BezirkDatenPanel> fUi;
  bool fLandGesperrt = false;
};
