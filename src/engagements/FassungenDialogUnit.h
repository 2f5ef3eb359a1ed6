#pragma once
// "Alle verfügbaren Fassungen": every film version with its active flag. The user narrows the list
// by base version, language, status and dimension and switches a version on or off by typing into
// its "Aktiv" cell ("X" active, anything else inactive); the row is written when the grid leaves
// it. A write the database refuses is not shown: the row is read again and shows what is stored.

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class FassungenDialogForm;
}
class QTableWidget;
class TnoxComboBox;
class TnoxRadioGroup;

class TFassungenDialogForm : public QDialog
{
  Q_OBJECT

public:
  explicit TFassungenDialogForm(QWidget* parent = nullptr);
  ~TFassungenDialogForm() override;

  // The list's condition from the radio groups and the two lists (" WHERE 1=1 " ...).
  QString FilterSQL() const;
  // Reopens the list with the current condition.
  void Filtern();
  // Writes the row's flag, if it was changed, and shows what the database holds.
  void WriteRow(int row);
  // Closes after writing the row still being edited.
  void done(int result) override;

  QTableWidget* FassungGrid() const;
  TnoxComboBox* BasisFassungComboBox() const;
  TnoxComboBox* SpracheComboBox() const;
  TnoxRadioGroup* StatusRadioGroup() const;
  TnoxRadioGroup* DimensionRadioGroup() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void FillCombos();
  void ShowRow(int row, int fassungID, bool aktiv, const QString& fassung, const QString& code);
  void RefreshRow(int row);
  void AktivEdited(int row, int column);

  std::unique_ptr<Ui::FassungenDialogForm> fUi;
  bool fFilling = false;
  int fPendingRow = -1;
  bool fShown = false;
};

// Shows the dialog modally over the parent.
void ShowFassungenDialog(QWidget* parent);
