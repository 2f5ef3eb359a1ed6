#pragma once
// "Zahlungseingang", quick entry: a new receipt without allocation. A booking number in the
// reference text ("1234 - 12 / 24") names the engagement the receipt pays: its operator becomes
// the receipt's, and the caller reads EinsatzID after OK to make the payment at once. The document
// date, the bank and the document number can be pinned for the receipts that follow.
//
//   TZahlungseingangDatenNeuaufnahmeForm form(parent);
//   int id = 0;
//   if (form.ShowMe(id, bmNeuaufnahme, QString(), -1) && form.EinsatzID() > 0) ...

#include "framework/forms/noxDatenBasisForm.h"
#include "framework/util/noxBetrag.h"

#include <QtCore/QDate>

#include <memory>

namespace Ui {
class ZahlungseingangDatenNeuaufnahmePanel;
}
class QDateEdit;
class QToolButton;
class TnoxComboBox;
class TnoxEdit;
class TnoxMemo;

class TZahlungseingangDatenNeuaufnahmeForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TZahlungseingangDatenNeuaufnahmeForm(QWidget* parent = nullptr);
  ~TZahlungseingangDatenNeuaufnahmeForm() override;

  // The engagement of the booking number in the reference text, 0 when none was found.
  int EinsatzID() const { return fEinsatzID; }
  int BetreiberID() const;
  TnoxBetrag Betrag() const;

  // OK: the engagement of the reference text and its operator, then the framework's save.
  void OKClick();

  QDateEdit* DateTimePicker() const;
  TnoxEdit* BetragEdit() const;
  TnoxComboBox* VerleihbankIDComboBox() const;
  TnoxComboBox* BetreiberIDComboBox() const;
  TnoxEdit* BelegnummerEdit() const;
  TnoxMemo* VerwendungszweckMemo() const;
  TnoxComboBox* ZahlungseingangartIDComboBox() const;
  QToolButton* DatumSpeedButton() const;
  QToolButton* BankSpeedButton() const;
  QToolButton* BelegnummerSpeedButton() const;

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;

private:
  void Oeffnen();
  void DatumPin(bool gedrueckt);
  void EinsatzAusVerwendungszweck();

  std::unique_ptr<Ui::ZahlungseingangDatenNeuaufnahmePanel> fUi;
  int fEinsatzID = 0;
  bool fIgnorieren = false;
};
