#pragma once
// Edit dialog of one operator ("Betreiber"): name, chain, address, office contact, numbers, bank,
// cash discount and how dunning letters go out. The chain is chosen only for a new operator; later
// it changes only through the change of chain. A new operator's office is also its accounting
// contact; an edit never writes either, so roles given meanwhile elsewhere stay. Dunning letters
// are always addressed to the operator.
//
//   TBetreiberDatenForm form;
//   int id = betreiberID;
//   form.ShowMe(id, bmBearbeitung, QString(), -1); // or id -1 with bmNeuaufnahme

#include "masterdata/NetzwerkDatenBasisUnit.h"

#include <memory>

namespace Ui {
class BetreiberDatenPanel;
}

class TBetreiberDatenForm : public TNetzwerkDatenBasisForm
{
  Q_OBJECT

public:
  explicit TBetreiberDatenForm(QWidget* parent = nullptr);
  ~TBetreiberDatenForm() override;

  // The caption of the contact block for the office `kontaktID` of the operator `betreiberID`:
  // "Ansprechpartner " + its roles at the operator + ":", or "Ansprechpartner Betreiber:" for a
  // contact without a role there. Builds the operator's contact-role table; errors propagate.
  static QString AnsprechpartnerCaption(int betreiberID, int kontaktID);

protected:
  void showEvent(QShowEvent* event) override;
  void Pruefen(QStringList& fehler) override;
  void BeforePost() override;

private:
  void FormShow();
  void OrtExitChange();

  std::unique_ptr<Ui::BetreiberDatenPanel> fUi;
};
