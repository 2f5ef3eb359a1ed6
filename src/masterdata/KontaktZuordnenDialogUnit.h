#pragma once
// The confirmation the network window asks before it assigns the remembered contact to a record
// ("Kontakt zuordnen"). The user may switch it off for the session; remembering another contact
// switches it on again.

#include "framework/forms/noxDialogBasisForm.h"

#include <memory>

namespace Ui {
class KontaktZuordnenPanel;
}

class TKontaktZuordnenDialog : public TnoxDialogBasisForm
{
  Q_OBJECT

public:
  explicit TKontaktZuordnenDialog(QWidget* parent = nullptr);
  ~TKontaktZuordnenDialog() override;

  // True when the assignment may go ahead: at once while the confirmation is switched off,
  // otherwise after OK.
  static bool Bestaetigen(QWidget* parent);
  // The confirmation shows again before the next assignment.
  static void WiederAnzeigen();

private:
  std::unique_ptr<Ui::KontaktZuordnenPanel> fUi;
};
