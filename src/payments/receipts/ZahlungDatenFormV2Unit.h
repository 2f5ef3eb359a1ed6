#pragma once
// "Zahlung": edits one payment that a receipt produced on an engagement. The amount may be raised
// only as far as the receipt's remainder plus the payment's own old amount; "Aus&gleich" proposes
// what the engagement still needs; "Löschen" deletes the payment unless the journal has booked it
// (then only an amount of 0 cancels it, as the "Fibu:" line says). The dialog's script runs
// "onInit", "onShow" and "onOK"; it sees the amount box as "BetragEdit" and the engagement and its
// settlement figures as "EinsatzQuery" and "AbrechnungQuery".
//
//   TZahlungDatenFormV2 form(parent);
//   int id = zahlungID;
//   if (form.ShowMe(id, bmBearbeitung, QString(), -1)) ... saved, or deleted (LoeschenClicked)

#include "payments/collection/EinsatzZahlungDatenForm.h"

#include <QtSql/QSqlRecord>

#include <functional>
#include <memory>

namespace Ui {
class ZahlungDatenPanel;
}
class QLabel;
class QPushButton;
class TDatumFrameV2;
class TnoxEdit;

class TZahlungDatenFormV2 : public TEinsatzZahlungDatenForm
{
  Q_OBJECT

public:
  // The other texts of the "Fibu:" line.
  static const QString kBetragAngepasst;
  static const QString kGebuchtNichtLoeschen;

  explicit TZahlungDatenFormV2(QWidget* parent = nullptr);
  ~TZahlungDatenFormV2() override;

  int ZahlungseingangID() const { return fZahlungseingangID; }
  const TnoxBetrag& Zahlung() const { return fZahlung; }
  // Whether the dialog closed because the payment was deleted.
  bool LoeschenClicked() const { return FLoeschenClicked; }
  // Whether the journal has booked the payment (decided on showing).
  bool Gebucht() const { return fGebucht; }

  // Caps the amount at the receipt's remainder plus the payment's stored amount, with a message;
  // false when it had to be cut back.
  bool BetragPruefen();
  void AusgleichButtonClick();
  void LoeschenButtonClick();
  void OKClick();

  TnoxEdit* BetragEdit() const;
  QLabel* FibuLabel() const;
  QPushButton* AusgleichButton() const;
  QPushButton* LoeschenButton() const;
  TDatumFrameV2* DatumFrame() const;

protected:
  void showEvent(QShowEvent* event) override;
  void BeforePost() override;

private:
  TnoxBetrag GespeicherterBetrag() const;
  TnoxBetrag EinsatzRestbetrag() const;
  void BetragSetzen(const TnoxBetrag& betrag);

  std::unique_ptr<Ui::ZahlungDatenPanel> fUi;
  TnoxBetrag fZahlung;
  bool FLoeschenClicked = false;
  QSqlRecord fEinsatzQuery;
  QSqlRecord fAbrechnungQuery;
};
