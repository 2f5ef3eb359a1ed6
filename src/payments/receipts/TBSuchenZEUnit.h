#pragma once
// "TB Nummer zuweisen": asks for the booking number or invoice number ("RE …") a payment of a
// receipt goes to. The receipt's document date stands locked beside it; the caller presets the
// number from the receipt's reference text and reads the results after OK.

#include "shell/TBNrSelectionFrameUnit.h"

#include <QtCore/QDate>
#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class TBSuchenZEDialog;
}
class TDatumFrameV2;

class TTBSuchenZEDialog : public QDialog
{
  Q_OBJECT

public:
  explicit TTBSuchenZEDialog(QWidget* parent = nullptr);
  ~TTBSuchenZEDialog() override;

  // Inputs.
  int BetreiberID = 0;
  QDate Belegdatum;
  // Results, set by OK.
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  int ReNr = 0;
  int ReJahr = 0;
  QString SQLWhere;

  // The number field's text, as the caller presets it.
  void SetTBNrText(const QString& text);
  // The document date the payment gets (the locked frame's).
  QDate Buchungsdatum() const;

  TTBNrSelectionFrame* Frame() const;
  TDatumFrameV2* DatumFrame() const;
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::unique_ptr<Ui::TBSuchenZEDialog> fUi;
};
