#pragma once
// The row dialog of "Massenprolongation" ("Leihmietdaten bearbeiten"): the rate, guarantee,
// cinema, screen, kind of performance and notes of the planned next week of one engagement. It
// proposes the film's rate of the next run week and an empty guarantee. OK validates and checks
// the engagement against a concurrent change like every edit dialog, but writes nothing: the
// window takes the values from the public fields and plans the row with them.

#include "framework/forms/noxDatenBasisForm.h"
#include "framework/util/noxBetrag.h"

#include <memory>

namespace Ui {
class MassenprolongationDatenPanel;
}

class TMassenprolongationDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TMassenprolongationDatenForm(QWidget* parent = nullptr);
  ~TMassenprolongationDatenForm() override;

  // The values after OK.
  TnoxSatz Leihmiete; // fraction
  TnoxBetrag Garantie;
  QString Haus;
  int HausID = 0;
  int OrtID = 0; // not set
  QString Theater;
  int TheaterID = 0;
  QString Vorstellungsart;
  int VorstellungsartID = 0;
  QString Notiz;
  QString Versandnotiz;
  QString Ruecknotiz;

protected:
  void showEvent(QShowEvent* event) override;
  bool Post() override;

private:
  void ListenLaden();
  void HausListeLaden(int theaterID);
  void TheaterVerlassen();
  void HausVerlassen();

  std::unique_ptr<Ui::MassenprolongationDatenPanel> fUi;
  int fTheaterID = 0;
  int fHausID = 0;
};
