#pragma once
// "Zahlung": one payment that an operator made on an engagement, typed in by hand from the
// engagement window (new, settling the remainder, edit, read-only). Payments of receipts open here
// too, their account and date locked. "Aus&gleich" proposes the engagement's remainder; the pin
// beside the account keeps the chosen account for every new payment of the program run;
// "Löschen" deletes the payment at once. A payment the journal booked in a closed period shows
// "gebucht (...)" in red: it is cancelled by the amount 0, never deleted or moved (the database
// refuses its deletion too). The script sees the amount as "BetragEdit" and the account list as
// "VerleihbankComboBox" and runs "onInit", "onShow" and "onOK".
//
//   TZahlungDatenForm form(parent);
//   form.SetEinsatzID(einsatzID);
//   form.SetZEBankID(bankID);
//   form.SetInitModus(static_cast<noxBearbeitungsModus>(1)); // settle the remainder
//   int id = 0;
//   if (form.ShowMe(id, bmNeuaufnahme, QString(), -1)) ... id is the new payment

#include "payments/collection/EinsatzZahlungDatenForm.h"

#include <memory>

namespace Ui {
class ZahlungDatenForm;
}
class QLabel;
class QPushButton;
class QToolButton;
class TDatumFrameV2;
class TnoxComboBox;
class TnoxEdit;

class TZahlungDatenForm : public TEinsatzZahlungDatenForm
{
  Q_OBJECT

public:
  // The other texts of the "Fibu:" line.
  static const QString kLizenzabgerechnet;
  static const QString kNurDatumGeaendert;

  explicit TZahlungDatenForm(QWidget* parent = nullptr);
  ~TZahlungDatenForm() override;

  // The account a new payment starts with when no account is pinned.
  void SetZEBankID(int bankID) { fZEBankID = bankID; }
  // The document date saved.
  QDate Belegdatum() const { return fBelegdatum; }
  // Whether the dialog closed because the payment was deleted.
  bool Geloescht() const { return fGeloescht; }

  void AusgleichButtonClick();
  void LoeschenButtonClick();
  void OKClick();

  TnoxEdit* BetragEdit() const;
  TnoxEdit* NotizEdit() const;
  TnoxComboBox* VerleihbankComboBox() const;
  QToolButton* BankSpeedButton() const;
  QLabel* FibuLabel() const;
  QPushButton* AusgleichButton() const;
  QPushButton* LoeschenButton() const;
  TDatumFrameV2* DatumFrame() const;

protected:
  void showEvent(QShowEvent* event) override;
  void reject() override;
  void BeforePost() override;
  void AfterPost() override;

private:
  // The counts of the payment's journal lines that lock it.
  int FibuZeilen(const QString& bedingung) const;
  void Sperren();
  void BankPin(bool gedrueckt);
  void BetragSetzen(const TnoxBetrag& betrag);
  TnoxBetrag Restbetrag() const;
  void InfoPanelsSetzen();

  struct TStand
  {
    QString Betrag;
    int Bank = 0;
    QString Notiz;
    bool operator==(const TStand&) const = default;
  };
  TStand Stand();

  std::unique_ptr<Ui::ZahlungDatenForm> fUi;
  int fZEBankID = 0;
  QDate fBelegdatum;
  TStand fGeladen;
  bool fLizenzabgerechnet = false;
  bool fGeloescht = false;
  bool ControlsIgnoreChange = false;
};

// How a caller opens the dialog, and what it saved.
struct TZahlungVorgabe
{
  int EinsatzID = 0;
  int ID = 0; // the payment to edit; 0 for a new one
  int ZEBankID = 0;
  bool Ausgleich = false; // a new payment settling the remainder
  bool NurLesen = false;
};
struct TZahlungGespeichert
{
  int ZahlungID = 0; // 0 when cancelled; the deleted payment's key after "Löschen"
  QDate Belegdatum{};
  TnoxBetrag BruttoBetrag{};
};

// Shows the dialog modally.
TZahlungGespeichert ZahlungBearbeiten(const TZahlungVorgabe& vorgabe, QWidget* parent);
