#pragma once
// Edit dialog of one of the distributor's own bank accounts ("Verleihbank"): bank, account name
// and holder, IBAN, BIC, SEPA creditor id, ledger account and the pre-notification text of direct
// debits. The IBAN is checked as typed and stored without blanks; a German IBAN also gives the
// bank code and the account number.

#include "framework/forms/noxDatenBasisForm.h"

#include <memory>

namespace Ui {
class VerleihbankDatenPanel;
}

class TVerleihbankDatenForm : public TnoxDatenBasisForm
{
  Q_OBJECT

public:
  explicit TVerleihbankDatenForm(QWidget* parent = nullptr);
  ~TVerleihbankDatenForm() override;

  // Empty when the typed IBAN passes the check, else the reason.
  static QString IBANFehler(const QString& text);

  struct TIBANTeile
  {
    QString IBAN;
    QString BLZ;
    QString Kontonummer;
  };
  // The IBAN without blanks (letters as typed). Only a German IBAN of 22 characters holds a bank
  // code (characters 5 to 12) and an account number (from character 13, leading zeros dropped);
  // for every other IBAN both stay empty.
  static TIBANTeile IBANTeile(const QString& text);

  // What a new account's pre-notification says when the user wrote none; the braced names are
  // filled by the direct-debit list.
  static QString StandardPrenotificationText();

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;

private:
  std::unique_ptr<Ui::VerleihbankDatenPanel> fUi;
};
