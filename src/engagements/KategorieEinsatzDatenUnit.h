#pragma once
// Edit dialog of one engagement or series category: its name and the three notes that the notes,
// dispatch and box-office pages take from the category. Callers read the trimmed texts as shown
// and, after a save, as saved.

#include "shell/KategorieDatenUnit.h"

#include <memory>

namespace Ui {
class KategorieEinsatzNotizenPanel;
}

class TKategorieEinsatzDatenForm : public TKategorieDatenForm
{
  Q_OBJECT

public:
  explicit TKategorieEinsatzDatenForm(QWidget* parent = nullptr);
  ~TKategorieEinsatzDatenForm() override;

  TnoxEdit* NotizEdit() const;
  TnoxEdit* VersandnotizEdit() const;
  TnoxEdit* BoxofficenotizEdit() const;

  QString fNotiz;
  QString fVersandnotiz;
  QString fBoxofficeNotiz;

protected:
  void showEvent(QShowEvent* event) override;
  void AfterPost() override;

private:
  void MerkeNotizen();

  std::unique_ptr<Ui::KategorieEinsatzNotizenPanel> fNotizenUi;
};
