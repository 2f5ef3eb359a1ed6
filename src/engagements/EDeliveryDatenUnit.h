#pragma once
// "E-Delivery": which film depots deliver a film (mode 0, the FilmID) or a cinema (mode 1, the
// TheaterID) electronically. The film and cinema windows of the master data open it. OK replaces
// the record's depots in one transaction; when that fails the user reads why, the dialog stays open
// with the ticks as they were typed and the stored depots stay as they were.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QList>

#include <memory>

class QListWidget;

namespace Ui {
class EDeliveryDatenForm;
}

class TEDeliveryDatenForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TEDeliveryDatenForm(QWidget* parent = nullptr);
  ~TEDeliveryDatenForm() override;

  // Set by the caller before showing: 0 film, 1 cinema, and the record's key.
  int Modus = 0;
  int ID = 0;

  QListWidget* FilmlagerListBox() const;
  // Ticks or unticks the depot; false when the list has no such depot.
  bool SetChecked(int filmlagerID, bool checked);
  // The ticked depots, in list order.
  QList<int> Ausgewaehlt() const;

  // Stores the ticked depots and closes with OK; on a failure shows the message and stays open.
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void LoadList();
  void Speichern(const QList<int>& depots) const;

  std::unique_ptr<Ui::EDeliveryDatenForm> fUi;
};

// The dialog for the master-data windows: mode and key as above, modal; true after OK.
bool EDeliveryDatenBearbeiten(int modus, int id, QWidget* parent);
