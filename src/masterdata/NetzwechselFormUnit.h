#pragma once
// What the dialogs of a change in the network share (the change of operator and the change of
// chain): they are shown in edit mode on the row that changes, OK asks before it saves, their pick
// lists open the master-data dialogs of the network, and the date starts at the server's date.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

class QDateEdit;

class TNetzwechselForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  // The OK button.
  virtual void OKButtonWithQuestion() = 0;
  virtual QDateEdit* DateTimePicker() const = 0;

protected:
  // `bisHeute`: the picker offers no date after the server's date.
  TNetzwechselForm(QWidget* parent, bool bisHeute);
  std::unique_ptr<TnoxDatenBasisForm> CreateDatenForm(noxDatenForm newForm) override;
  void showEvent(QShowEvent* event) override;

private:
  const bool fBisHeute;
};
