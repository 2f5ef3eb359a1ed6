#pragma once
// The question before a contact that several records use is edited from one of them ("Kontakt
// bearbeiten"): it lists where the contact is used and with which roles, and offers to edit the
// shared contact for all of them or to create a new contact instead.
//
//   switch (TKontaktBearbeitenNeuDialog::Frage(kontaktID, this)) {
//   case TnoxAntwort::Ja: edit kontaktID; case TnoxAntwort::Nein: new contact; default: nothing }

#include "framework/forms/noxFormServices.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class KontaktBearbeitenNeuDialog;
}
class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

class TKontaktBearbeitenNeuDialog : public QDialog
{
  Q_OBJECT

public:
  explicit TKontaktBearbeitenNeuDialog(QWidget* parent = nullptr);
  ~TKontaktBearbeitenNeuDialog() override;

  // The contact asked about; set before showing.
  int KontaktID = 0;

  // Ja: edit the shared contact; Nein: create a new one; Abbrechen: nothing.
  TnoxAntwort Antwort() const;

  // Asks only where the answer matters: a contact used by at most one record, or the one the user
  // chose to edit without being asked again, is edited (Ja) without a question.
  static TnoxAntwort Frage(int aKontaktID, QWidget* parent);

  // Edit the shared contact, remembering it for the session when the box is ticked.
  void BearbeitenButtonClick();
  void NeuButtonClick();

  QTableWidget* KontaktGrid() const;
  QLabel* FrageLabel() const;
  QCheckBox* NichtMehrAnzeigenCheckBox() const;
  QPushButton* BearbeitenButton() const;
  QPushButton* NeuButton() const;
  QPushButton* AbbrechenButton() const;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void LoadVerwendung();
  void LinkActivated(const QString& link);

  std::unique_ptr<Ui::KontaktBearbeitenNeuDialog> fUi;
};
