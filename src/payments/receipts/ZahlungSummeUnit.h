#pragma once
// "Summe für Zahlungsprotokoll": asks for the total that a batch of hand-keyed payments should
// reach, so that the payment protocol can show how much of it is still missing.

#include "framework/util/noxBetrag.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class ZahlungSummeForm;
}

class TZahlungSummeForm : public QDialog
{
  Q_OBJECT

public:
  explicit TZahlungSummeForm(QWidget* parent = nullptr);
  ~TZahlungSummeForm() override;

  Ui::ZahlungSummeForm& Controls() const { return *fUi; }

  // The typed total as a German number, rounded to cents. Raises ENoxError with a German message
  // when the text is no number, so that the caller keeps the total it had.
  TnoxBetrag Betrag() const;

private:
  std::unique_ptr<Ui::ZahlungSummeForm> fUi;
};
