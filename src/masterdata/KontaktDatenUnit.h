#pragma once
// Edit dialog of one contact ("Ansprechpartner"): name, telephone, mobile and fax numbers, the mail
// addresses (recipients, copies, blind copies, each separated by ";") and a note. The contact
// browser opens it, and the chain and operator editors for their contacts; the role editor
// TKontaktDatenFormV2 shows the same fields beside the contact's roles.
//
//   TKontaktDatenForm form;
//   int id = kontaktID;
//   form.ShowMe(id, bmBearbeitung, QString(), -1); // or id 0 with bmNeuaufnahme

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class KontaktDatenPanel;
}

class TKontaktDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TKontaktDatenForm(QWidget* parent = nullptr);
  ~TKontaktDatenForm() override;

private:
  std::unique_ptr<Ui::KontaktDatenPanel> fUi;
};

// Lays the contact's fields out on `host` and binds `form` to table Kontakt as every contact editor
// does: its statements, the mandatory name and the lengths the table takes.
std::unique_ptr<Ui::KontaktDatenPanel> SetupKontaktDaten(TnoxDatenBasisForm& form, QWidget* host);

// What of the fields is longer than the table takes ("Telefon: höchstens 200 Zeichen", one line per
// field); empty when everything fits. The edits limit themselves, the free-text fields do not.
QString KontaktFelderPruefen(const Ui::KontaktDatenPanel& ui);
