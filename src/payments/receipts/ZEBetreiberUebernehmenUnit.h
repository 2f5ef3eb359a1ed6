#pragma once
// "Betreiber übernehmen": after an allocation of a receipt without operator, the user picks the
// operator of one of the allocated engagements for the receipt. The caller adds the engagements,
// shows the dialog and reads SelectedBetreiberID after OK:
//
//   TZEBetreiberUebernehmenFormV2 form(parent);
//   for (int id : allocated) form.AddEinsatzID(id);
//   if (form.exec() == QDialog::Accepted && form.SelectedBetreiberID() > 0) ...

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QList>

#include <memory>

namespace Ui {
class ZEBetreiberUebernehmenFormV2;
}
class QPushButton;
class QTreeWidget;

class TZEBetreiberUebernehmenFormV2 : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TZEBetreiberUebernehmenFormV2(QWidget* parent = nullptr);
  ~TZEBetreiberUebernehmenFormV2() override;

  void AddEinsatzID(int einsatzID);
  // The operator of the selected row; 0 when none is selected.
  int SelectedBetreiberID() const;

  QTreeWidget* BetreiberListView() const;
  QPushButton* OKButton() const;
  QPushButton* AbbrechenButton() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ListeFuellen();

  std::unique_ptr<Ui::ZEBetreiberUebernehmenFormV2> fUi;
  QList<int> FEinsatzIDList;
};
