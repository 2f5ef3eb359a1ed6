#pragma once
// "Theaterabrechnung": corrects the film, cinema and screen of one imported settlement statement
// (table Abrechnung) when the import could not find them. The town only narrows the cinemas; the
// dialog writes FilmID, TheaterID and HausID alone, and only when the statement is still as it was
// read. The pick lists read the master-data copies and are filled by the dialog itself: on show
// from the statement, and along town, cinema and screen as the user changes them.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class TheaterabrechnungDatenPanel;
}

class TTheaterabrechnungDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TTheaterabrechnungDatenForm(QWidget* parent = nullptr);
  ~TTheaterabrechnungDatenForm() override;

  Ui::TheaterabrechnungDatenPanel& Controls() const { return *fUi; }

  // The user's changes: another town empties cinemas and screens; leaving the town after a change
  // lists its cinemas and chooses the first with its first screen; leaving the cinema after a
  // change lists its screens and chooses the first.
  void OrtGeaendert();
  void OrtVerlassen();
  void TheaterVerlassen();

protected:
  void showEvent(QShowEvent* event) override;

private:
  // The statement's film, town, cinema and screen into the lists.
  void Anzeigen();
  void TheaterFuellen(int ortID);
  void HausFuellen(int theaterID);

  std::unique_ptr<Ui::TheaterabrechnungDatenPanel> fUi;
  bool ControlsIgnoreChange = false;
};
