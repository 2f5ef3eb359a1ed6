#pragma once
// The manual allocation of one saved receipt: one page lists what the receipt paid (and lets the
// user mark those payments for deletion), the other finds open items of an operator or of one
// booking number and allocates the receipt's rest to them in the modes of "Zahlungen zuweisen".
// The receipt's fields are read-only. OK posts the allocation like the receipt edit form, inside
// the save's transaction, so what the dialog shows is stored whole or not at all. Opened in edit
// mode only, modally, by the receipt module's "manuell..." button:
//
//   TZEManuellForm form(parent);
//   int id = zahlungseingangID;
//   form.ShowMe(id, bmBearbeitung, QString(), -1);

#include "framework/forms/noxDatenBasisForm.h"
#include "framework/util/noxBetrag.h"
#include "payments/receipts/ZEZuweisenUnit.h"
#include "payments/receipts/ZahlungseingangOPListeUnit.h"

#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <memory>
#include <vector>

namespace Ui {
class ZEManuellPanel;
}
class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TnoxComboBox;
class TnoxEdit;

class TZEManuellForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TZEManuellForm(QWidget* parent = nullptr);
  ~TZEManuellForm() override;

  TZahlungseingangOPListe& Liste() { return fListe; }
  // The receipt's amount less everything the two pages allocate.
  const TnoxBetrag& Restbetrag() const { return fRestbetrag; }

  // ---- actions ----------------------------------------------------------------------------------
  // Searches the open items of the operator box and the booking-number edit.
  void Suchen();
  void OPsAusgleichen(noxZuweisungsmodus modus);
  // Sets or clears the write-off of the one highlighted row of `view`, asking before it sets one.
  void AusbuchenUmschalten(QTreeWidget* view);
  // "für Löschung vorsehen" / "Löschung aufheben": marks the highlighted payments of the payment
  // page for deletion with the save, or takes the marks back. A marked payment pays nothing, so
  // its amount is free for the open items.
  void LoeschungVorsehen(bool vorsehen);
  void SpalteGeklickt(int spalte);

  QAction* KomplettOVZAction() const { return fAktionen.KomplettOVZ; }
  QAction* KomplettMVZAction() const { return fAktionen.KomplettMVZ; }
  QAction* IndividuellAction() const { return fAktionen.Individuell; }
  QAction* AlteZuerstAction() const { return fAktionen.AlteZuerst; }
  QAction* AusbuchenAction() const { return fAktionen.Ausbuchen; }

  QTabWidget* SeitenTabWidget() const;
  QTreeWidget* ZahlungListView() const;
  QPushButton* LoeschenButton() const;
  QPushButton* LoeschungAufhebenButton() const;
  QTreeWidget* OPListView() const;
  TnoxComboBox* BetreiberComboBox() const;
  QComboBox* AnzeigeFilterComboBox() const;
  QLineEdit* TBNrEdit() const;
  TnoxEdit* RestbetragEdit() const;
  TnoxComboBox* ZahlungseingangartIDComboBox() const;
  QCheckBox* DirektCheckBox() const;
  QCheckBox* VZCheckBox() const;
  QLabel* MarkSummeLabel() const;

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;
  void PostDetails() override;
  void AfterPost() override;

private:
  void Oeffnen();
  std::vector<t_OP*> ZahlungZeilen() const;
  std::vector<t_OP*> OPZeilen() const;
  void AnsichtFuellen();
  void Fuellen(QTreeWidget* view, const std::vector<t_OP*>& rows);
  QSet<int> Hervorgehoben(const QTreeWidget* view) const;
  void AuswahlGeaendert(QTreeWidget* view);
  void HakenGeaendert(QTreeWidgetItem* item);
  void RestbetragAktualisieren();
  void AktionenAktualisieren();
  TnoxBetrag GespeicherterBetrag() const;
  TnoxBetrag GespeicherterRestbetrag() const;

  std::unique_ptr<Ui::ZEManuellPanel> fUi;
  TZahlungseingangOPListe fListe;
  TnoxBetrag fRestbetrag;
  bool ControlsIgnoreChange = false;
  // the interest notices the posting could not queue, shown after its commit
  QStringList fDruckfehler;
  TZEAusgleichAktionen fAktionen;
};
