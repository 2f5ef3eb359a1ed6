#pragma once
// Edit dialog of one town ("Ort"): name, district, federal state, inhabitants, status and note.
// Once engagements are booked in a town, its district list offers only the districts of the town's
// own distribution country, so that a booked town cannot move to another country.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class OrtDatenPanel;
}

class TOrtDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TOrtDatenForm(QWidget* parent = nullptr);
  ~TOrtDatenForm() override;

  // The statement of the district list for the town shown in `modus`: every district, or for a
  // town with booked engagements only those of its distribution country. Errors propagate.
  static QString BezirkListSQL(int ortID, noxBearbeitungsModus modus);

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;

private:
  void CheckEingaben(bool& isValid, QString& errorText);

  std::unique_ptr<Ui::OrtDatenPanel> fUi;
};
