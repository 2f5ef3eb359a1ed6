#pragma once
// "Betreiber übernehmen": the two questions that give a receipt without operator the operator of an
// engagement it paid.
//
// TZEBetreiberUebernehmenForm asks about the one operator its caller found, with the check box for
// completing the operator's bank data from the statement line; "OK für Alle" (shown only when the
// caller has more engagements to come) closes with kZEOKFuerAlle, so the caller answers the rest
// of its run the same way.
//
// TZEBetreiberUebernehmenFormV2, after an allocation, lets the user pick one of the operators of
// the allocated engagements. The caller adds the engagements, shows the dialog and reads
// SelectedBetreiberID after OK:
//
//   TZEBetreiberUebernehmenFormV2 form(parent);
//   for (int id : allocated) form.AddEinsatzID(id);
//   if (form.exec() == QDialog::Accepted && form.SelectedBetreiberID() > 0) ...

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QList>

#include <memory>

namespace Ui {
class ZEBetreiberUebernehmenForm;
}
class QCheckBox;
class QLabel;
class QPushButton;
class QTreeWidget;

// The result of "OK für Alle".
constexpr int kZEOKFuerAlle = 12;

class TZEBetreiberUebernehmenForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TZEBetreiberUebernehmenForm(QWidget* parent = nullptr);
  ~TZEBetreiberUebernehmenForm() override;

  QLabel* FrageLabel() const;
  QLabel* BetreiberLabel() const;
  QLabel* KontoinhaberLabel() const;
  QCheckBox* StammdatenCheckBox() const;
  QPushButton* OKButton() const;
  QPushButton* OKFuerAlleButton() const;
  QPushButton* AbbrechenButton() const;
  void SetOKFuerAlleVisible(bool visible);

protected:
  QTreeWidget* Liste() const;

private:
  std::unique_ptr<Ui::ZEBetreiberUebernehmenForm> fUi;
};

class TZEBetreiberUebernehmenFormV2 : public TZEBetreiberUebernehmenForm
{
  Q_OBJECT

public:
  explicit TZEBetreiberUebernehmenFormV2(QWidget* parent = nullptr);

  void AddEinsatzID(int einsatzID);
  // The operator of the selected row; 0 when none is selected.
  int SelectedBetreiberID() const;

  QTreeWidget* BetreiberListView() const { return Liste(); }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void ListeFuellen();

  QList<int> FEinsatzIDList;
};
