#pragma once
// "Aktiv/Konto/Gegenkonto": the accounts of one accounting document type, which the export hands to
// the bookkeeping software. Existing document types only: the journal groups and the kinds of
// surcharge and bank account make them.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class BelegartDatenPanel;
}

class TBelegartDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TBelegartDatenForm(QWidget* parent = nullptr);
  ~TBelegartDatenForm() override;

private:
  std::unique_ptr<Ui::BelegartDatenPanel> fUi;
};

// Edits the document type `id`, modal; true when it was saved.
bool BelegartDatenBearbeiten(int& id, QWidget* parent);
