#pragma once
// "Lastschrift drucken": the wizard of the direct-debit run. A new run chooses the own account and
// the pre-notification lead, previews the list (rows may be removed, the payment term taken into
// account), stores the run, mails the pre-notifications and prints or exports it through a
// definition of folder 800040; an earlier run can be printed again from the repeat page. Before the
// run is stored and its engagements marked, the preview offers only the lists of the folder: the
// bank's file is written from a stored run only. A second "Fertigstellen und drucken" (after a
// failed export) mails only the pre-notifications that have not gone out.
//
// "Lastschriftliste drucken": the older list of due debits through the definition
// "Lastschriftliste" of folder 800026, which can mark them as printed once the list was made;
// a debit another workstation marked meanwhile, or one paid since, is not marked and is named.

#include "framework/forms/noxBasisForm.h"
#include "payments/engine/LastschriftUnit.h"

#include <functional>
#include <memory>

namespace Ui {
class LastschriftDruckenFormV2;
class LastschriftDruckenForm;
} // namespace Ui
class QStandardItemModel;

// What the direct-debit window takes from the program: the mail dialog of the pre-notifications.
struct TLastschriftServices
{
  // Shows the program's mail dialog for one mail (sender line empty, no attachment) and leaves the
  // edited texts in `mail`; returns one of TLastschriftMailErgebnis.
  std::function<int(TLastschriftMail& mail, QWidget* parent)> EMailDialog;
};

// The services in use; empty until the program sets them.
TLastschriftServices& LastschriftServices();

class TLastschriftDruckenFormV2 : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TLastschriftDruckenFormV2(QWidget* parent = nullptr);
  ~TLastschriftDruckenFormV2() override;

  Ui::LastschriftDruckenFormV2& Controls() const { return *fUi; }
  TLastschriftlauf& Lauf() { return fLauf; }
  // The moment a new run is stamped with; invalid (the default) takes the server's time. Tests fix it.
  QDateTime FesterZeitstempel;
  QStandardItemModel* VorschauModel() const { return fVorschau; }
  QStandardItemModel* WiederholenModel() const { return fWiederholen; }

  // "Weiter >", "< Zurück" and the print button on the current page.
  void NextActionExecute();
  void PreviousActionExecute();
  // True when the chosen definition ran.
  bool DruckenActionExecute();
  void EntfernenButtonClick();
  void ZahlungszielCheckBoxClick();

  // Shows only `page`'s tab and sets the buttons for it.
  void SeiteZeigen(QWidget* page);
  QWidget* AktuelleSeite() const;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void KontoZeigen();
  // Fills the definition box, only with the lists when `nurListen`; the chosen one stays chosen.
  void FormulareFuellen(bool nurListen);
  // Says which execution dates became the next business day.
  void VerschobeneTageZeigen();
  void VorschauFuellen();
  void VorschauSeiteZeigen();
  void WiederholenFuellen();

  std::unique_ptr<Ui::LastschriftDruckenFormV2> fUi;
  TLastschriftlauf fLauf;
  QStandardItemModel* fVorschau = nullptr;
  QStandardItemModel* fWiederholen = nullptr;
  bool fControlsIgnoreChange = true;
  bool fVorschauEnthaeltBoese = false;
};

class TLastschriftDruckenForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TLastschriftDruckenForm(QWidget* parent = nullptr);
  ~TLastschriftDruckenForm() override;

  Ui::LastschriftDruckenForm& Controls() const { return *fUi; }
  // "Drucken...": builds the list, prints it and, when asked for and only after the list was made,
  // marks its engagements that are still unmarked and open at the listed amount; the others are
  // named after the commit. True when the list was made; the dialog closes then.
  bool DruckenButtonClick();

private:
  std::unique_ptr<Ui::LastschriftDruckenForm> fUi;
};

// The steps of a pre-notification series in the program: its mail dialog over `parent` (none while
// the program has not set one), its mail routine, the database's errors shown, and the screen kept
// up to date between the mails.
TPrenotificationSchritte LastschriftMailSchritte(QWidget* parent);
