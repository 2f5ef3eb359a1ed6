#pragma once
// Edit dialog of one screen ("Haus") of a cinema: name, cinema, seats, film-board number, the
// rental surcharges RZ and RP, the VPF company and the projection features. The network browser
// opens it with the cinema as second key for a new screen; the cinema editor opens it with the
// context "Theater", which keeps the screen at its cinema.
//
//   THausDatenForm form;
//   int id = -1;
//   form.ShowMe(id, bmNeuaufnahme, QStringLiteral("Theater"), theaterID);

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class HausDatenPanel;
}
class QPushButton;
class TnoxComboBox;

class THausDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit THausDatenForm(QWidget* parent = nullptr);
  ~THausDatenForm() override;

  TnoxComboBox* TheaterIDComboBox() const;
  QPushButton* AbbruchButton() const;

protected:
  void showEvent(QShowEvent* event) override;
  bool Post() override;
  void BeforePost() override;

private:
  void CheckEingaben(bool& isValid, QString& errorText);
  void SperreTheater();

  std::unique_ptr<Ui::HausDatenPanel> fUi;
};
