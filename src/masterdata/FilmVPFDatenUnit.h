#pragma once
// Edit dialog of one virtual-print-fee row of a film: which VPF company and booking scheme apply.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

class TnoxComboBox;

namespace Ui {
class FilmVPFDatenPanel;
}

class TFilmVPFDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TFilmVPFDatenForm(QWidget* parent = nullptr);
  ~TFilmVPFDatenForm() override;

  // The film of a new row, set by the opener.
  int FilmID = -1;

  TnoxComboBox* VPFFirmaIDComboBox() const;
  TnoxComboBox* VPFBookingSchemeIDComboBox() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<Ui::FilmVPFDatenPanel> fUi;
};
