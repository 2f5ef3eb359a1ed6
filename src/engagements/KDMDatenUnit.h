#pragma once
// The key period dialog: one row of table KDM. A new key proposes the week after the booking's last
// key for 4 weeks, or the booking's first play week for its whole run; the last new key of the
// session hands its weeks and kind to the next one. Keys of two or more weeks are always whole
// play weeks; a key followed by another keeps its length. Kind 3 (manual dates) keeps its dates;
// every other kind stores none (NULL).

#include "framework/db/noxGlobalsUnit.h"
#include "framework/forms/noxDatenBasisForm.h"

#include <QtCore/QDate>

#include <memory>

// What the key period dialog remembers of the last new key and offers for the next one: its number
// of weeks (0: no new key saved yet), whether keys are to be exported, and the validity kind. Every
// new session starts it afresh.
struct TKDMDialogMerker
{
  int Wochen = 0;
  bool Exportieren = true;
  int Art = 0;
};
inline TnoxSessionMemory<TKDMDialogMerker> KDMDialogMerker;

namespace Ui {
class KDMDatenPanel;
} // namespace Ui

class TKDMDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TKDMDatenForm(QWidget* parent = nullptr);
  ~TKDMDatenForm() override;

  // Set by the caller before showing.
  int TBNr = 0;
  int TBJahr = 0;

  // What the dialog worked out on show.
  int EinsatzID() const { return fEinsatzID; }
  QDate Spielwoche() const { return fSpielwoche; }
  int SpielwocheOffset() const { return fOffset; }

  Ui::KDMDatenPanel& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;
  void AfterPost() override;

private:
  void NeuVorschlagen();
  void BearbeitungVorbereiten();
  void WochenGeaendert();
  void ArtGeaendert();
  void GueltigAnzeigen();
  // Under the booking's lock: refuses a key that would overlap another key of the booking, and a
  // new key whose proposed start another dialog took meanwhile (its start moves to the next week free).
  void KeineUeberschneidung();

  std::unique_ptr<Ui::KDMDatenPanel> fUi;
  int fEinsatzID = 0;
  QDate fSpielwoche;
  int fOffset = 0;
  bool fControlsIgnoreChange = false;
};
