#pragma once
// The small dialog "Mehrere Häuser anlegen" of the cinema editor: how many screens to add and the
// name they share; each screen gets the name, a blank and its number.

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class HausNeuMultiForm;
}
class TnoxEdit;

class THausNeuMultiForm : public QDialog
{
  Q_OBJECT

public:
  explicit THausNeuMultiForm(QWidget* parent = nullptr);
  ~THausNeuMultiForm() override;

  TnoxEdit* AnzahlEdit() const;
  TnoxEdit* NameEdit() const;
  // The number asked for; raises ENoxError with the German message when "Anzahl" is no integer.
  int Anzahl() const;
  QString Name() const;

private:
  std::unique_ptr<Ui::HausNeuMultiForm> fUi;
};
