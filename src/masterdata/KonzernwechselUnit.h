#pragma once
// The change of chain ("Konzernwechsel"): moves an operator, and with it its cinemas and their
// screens, to another chain. Shown in edit mode with the operator's key and name; ShowMe answers
// true only when the change was written, and then gives the chosen chain's key.
//
// OK asks first; then one transaction re-reads and locks the operator row (another user's change of
// its chain since the dialog loaded it is refused with the edit dialog's conflict message), writes
// the chain and commits. A failing write is rolled back, shown translated and closes the dialog
// with Cancel. The date is only shown: nothing stores it.

#include "masterdata/NetzwechselFormUnit.h"

#include <exception>
#include <memory>

class QDateEdit;
class TnoxSearchList;

namespace Ui {
class KonzernwechselPanel;
}

class TKonzernwechselForm : public TNetzwechselForm
{
  Q_OBJECT

public:
  explicit TKonzernwechselForm(QWidget* parent = nullptr);
  ~TKonzernwechselForm() override;

  void OKButtonWithQuestion() override;

  TnoxSearchList* KonzernIDSearchList() const;
  QDateEdit* DateTimePicker() const override;

protected:
  bool Post() override;
  void AfterPost() override;

private:
  std::unique_ptr<Ui::KonzernwechselPanel> fUi;
  int fKonzernID = -1;
  // The failure of the write, shown once the transaction is rolled back.
  std::exception_ptr fFehler;
};
