#pragma once
// Edit dialog of one category ("Kategorie"): its name, saved in the category group the caller
// sets. Callers read the trimmed name as loaded and, after a save, as saved.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class KategorieDatenPanel;
}
class TnoxEdit;

class TKategorieDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TKategorieDatenForm(QWidget* parent = nullptr);
  ~TKategorieDatenForm() override;

  int KategorienGruppeID() const { return fKategorienGruppeID; }
  void SetKategorienGruppeID(int id) { fKategorienGruppeID = id; }
  TnoxEdit* KategorieEdit() const;
  TnoxEdit* KategorienGruppeIDEdit() const;

  QString fKategorie;

protected:
  void showEvent(QShowEvent* event) override;
  void AfterPost() override;

private:
  void DropBraces(const QString& text);

  std::unique_ptr<Ui::KategorieDatenPanel> fUi;
  int fKategorienGruppeID = 0;
};
