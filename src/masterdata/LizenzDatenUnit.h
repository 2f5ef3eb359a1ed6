#pragma once
// Edit dialog of a film's licensor terms: the licensor's share, guarantees, the minimum net amount,
// the deductions and surcharges that count, and the settlement script that, when not blank,
// replaces all of them.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QTreeWidget;
class TScriptCodeEditor;

namespace Ui {
class LizenzDatenPanel;
}

class TLizenzDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TLizenzDatenForm(QWidget* parent = nullptr);
  ~TLizenzDatenForm() override;

  // Compiles the script and saves all the same; a syntax error is shown first.
  void OKButtonClick();
  // Places the cursor on a syntax error's line and column, or says "Syntax OK".
  void SyntaxCheckButtonClick();
  // Inserts the empty entry routine at the cursor.
  void RumpfButtonClick();

  QTabWidget* PageControl() const;
  TScriptCodeEditor* ScriptMemo() const;
  QTreeWidget* AbzuegeListView() const;
  QListWidget* KonstantenListBox() const;
  QListWidget* VariablenListBox() const;
  QPushButton* RumpfButton() const;
  QPushButton* SyntaxCheckButton() const;
  QPushButton* HilfeButton() const;

  // The keys of the checked deduction items in list order, joined by ",".
  QString CheckedVerrechnungarten() const;

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;

private:
  void FillNamen();
  void FillAbzuege();
  void ScriptChanged();
  void InsertName(QListWidgetItem* item);
  // Compiles the script; false with the error shown and the cursor placed on it.
  bool CompileScript(bool meldeErfolg);

  std::unique_ptr<Ui::LizenzDatenPanel> fUi;
};
