#pragma once
// "Offene Posten": picks one engagement for a payment of a receipt, either among the open items of
// the receipt's operator (mode 1) or among the engagements of one invoice number (mode 2). The
// receipt module keeps one list, sets its inputs, shows it modally and, after OK, reads the picked
// engagement and the document date.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QDate>

#include <memory>

namespace Ui {
class OffenePostenListeForm;
}
class QPushButton;
class QTreeWidget;
class TDatumFrameV2;

// The orders of the two columns that do not sort as text: a booking number by year, number, week;
// a play period by its end date. True when `a` comes before `b`; texts that cannot be read count
// as equal.
bool TBAnzeigeVor(const QString& a, const QString& b);
bool TerminAnzeigeVor(const QString& a, const QString& b);

class TOffenePostenListeForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  enum TModus { mBetreiber = 1, mRechnung = 2 };
  enum TSpalte { sTB, sStatus, sTermin, sTitel, sRechnungsbetrag, sRestbetrag, sOPTage, sEinsatzID };

  explicit TOffenePostenListeForm(QWidget* parent = nullptr);
  ~TOffenePostenListeForm() override;

  // Inputs.
  int Modus = mBetreiber;
  int BetreiberID = 0;
  QDate Belegdatum;
  QString VerwendungsZweck;
  int ReNr = 0;
  int ReJahr = 0;
  // Results of OK: the picked row's booking number and engagement (0 when nothing was picked).
  int TBNr = 0;
  int TBWoche = 0;
  int TBJahr = 0;
  int EinsatzID = 0;

  // The document date of the payment (the locked frame's).
  QDate Buchungsdatum() const;

  QTreeWidget* OPGrid() const;
  QPushButton* OKButton() const;
  TDatumFrameV2* DatumFrame() const;
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void Fuellen();

  std::unique_ptr<Ui::OffenePostenListeForm> fUi;
};
