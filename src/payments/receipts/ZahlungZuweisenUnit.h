#pragma once
// "Zahlungen zuweisen": distributes an available amount over open items in one of the allocation
// modes and lets the user correct each item's amount in the grid. The rules are TZuweisung's; this
// window shows them. The caller hands over its items (clones it reads back afterwards), the amount,
// the mode and whether targets include interest, then shows the dialog modally, or calls Zuweisen
// without showing it:
//
//   TZahlungZuweisenForm form;
//   form.SetOPList(items);
//   form.SetBetrag(available);
//   form.SetZuweisungsmodus(noxZuweisungsmodus::zmKomplettMVZ);
//   form.SetMVZ(true);
//   if (form.exec() == QDialog::Accepted) ... read dieseZahlung of every item
//
// The dialog never writes to the database; it closes with OK only when the allocation does not
// exceed the amount.

#include "framework/forms/noxBasisForm.h"
#include "payments/engine/ZuweisungUnit.h"

#include <memory>

namespace Ui {
class ZahlungZuweisenForm;
}
class QLabel;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

class TZahlungZuweisenForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TZahlungZuweisenForm(QWidget* parent = nullptr);
  ~TZahlungZuweisenForm() override;

  void SetOPList(std::vector<t_OP*> items);
  const std::vector<t_OP*>& OPList() const { return fZuweisung.OPList(); }
  void SetBetrag(const TnoxBetrag& betrag) { fZuweisung.SetBetrag(betrag); }
  const TnoxBetrag& Betrag() const { return fZuweisung.Betrag(); }
  void SetZuweisungsmodus(noxZuweisungsmodus modus) { fZuweisung.SetZuweisungsmodus(modus); }
  noxZuweisungsmodus Zuweisungsmodus() const { return fZuweisung.Zuweisungsmodus(); }
  void SetMVZ(bool mvz) { fZuweisung.SetMVZ(mvz); }
  bool MVZ() const { return fZuweisung.MVZ(); }
  // What is still free, as of the last recalculation.
  const TnoxBetrag& Saldo() const { return fZuweisung.Saldo(); }

  // Applies the mode to the items, moves to the next row and recalculates.
  void Zuweisen();
  // Reads the amounts of the grid into the items, writes them back and updates the sums.
  void Neuberechnen();
  void AusgleichenButtonClick();
  void OKButtonClick();

  QTableWidget* StringGrid() const;
  QLabel* BetragLabel() const;
  QLabel* ZugewiesenLabel() const;
  QLabel* VerfuegbarLabel() const;
  QLabel* TitelLabel() const;
  QPushButton* OKButton() const;
  QPushButton* AbbrechenButton() const;
  QPushButton* AusgleichenButton() const;

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void GridFuellen();
  void ZeileSchreiben(int row);
  void NaechsteZeile();
  void ZelleGeaendert(QTableWidgetItem* item);

  std::unique_ptr<Ui::ZahlungZuweisenForm> fUi;
  TZuweisung fZuweisung;
  QString fCaptionBase;
  bool fSchreibt = false;
};
