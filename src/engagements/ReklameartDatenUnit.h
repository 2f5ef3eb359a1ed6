#pragma once
// "Reklame": the kinds of advertising material, edited in place. Every change is written at once:
// a name typed into the empty last row adds a kind (its key by RETURNING), a changed name renames
// it, Ctrl+Del deletes it. A refused change (a kind still in use, a name twice) is shown translated
// and the row shows the stored name again.

#include "framework/forms/noxBasisForm.h"

#include <memory>

namespace Ui {
class ReklameartDatenForm;
}
class QTableWidgetItem;

class TReklameartDatenForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TReklameartDatenForm(QWidget* parent = nullptr);
  ~TReklameartDatenForm() override;

  Ui::ReklameartDatenForm& Controls() const { return *fUi; }

  // Reads the kinds afresh, with the empty row for a new one at the end.
  void Laden();
  // Writes the row's name (new, renamed or left alone); false when the database refused it.
  bool Speichern(int row);
  // Deletes the kind of the row; false when refused or the row holds no kind.
  bool Loeschen(int row);

protected:
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void NeueZeile();

  std::unique_ptr<Ui::ReklameartDatenForm> fUi;
  bool fLaedt = false;
};
