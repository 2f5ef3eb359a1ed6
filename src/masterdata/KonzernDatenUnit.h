#pragma once
// Edit dialog of one cinema chain ("Konzern"): name, address with its free country text, note and
// the office contact. The network browser opens it for new and existing chains, the operator
// editor's chain list for the chain it shows.
//
//   TKonzernDatenForm form;
//   int id = konzernID;
//   form.ShowMe(id, bmBearbeitung, QString(), -1); // or id -1 with bmNeuaufnahme

#include "masterdata/NetzwerkDatenBasisUnit.h"

#include <memory>

namespace Ui {
class KonzernDatenPanel;
}

class TKonzernDatenForm : public TNetzwerkDatenBasisForm
{
  Q_OBJECT

public:
  explicit TKonzernDatenForm(QWidget* parent = nullptr);
  ~TKonzernDatenForm() override;

protected:
  void showEvent(QShowEvent* event) override;
  void Pruefen(QStringList& fehler) override;

private:
  void FormShow();

  std::unique_ptr<Ui::KonzernDatenPanel> fUi;
};
