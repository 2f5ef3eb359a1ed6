#pragma once
// "Zahlungseingangs Assistent": lists the engagements whose booking numbers the receipt's
// reference text names, one row per number that exists, none ticked. OK pays the ticked ones from
// the receipt, in list order, each followed by the offer to take its operator over.

#include "framework/forms/noxBasisForm.h"
#include "framework/util/noxBetrag.h"
#include "payments/module/ZahlungAusTBDialoge.h"

#include <QtCore/QDate>

#include <memory>

namespace Ui {
class ZEAssistentForm;
}
class QTreeWidget;
class TDatumFrameV2;

class TZEAssistentForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TZEAssistentForm(QWidget* parent = nullptr);
  ~TZEAssistentForm() override;

  // Inputs.
  int ZahlungseingangID = 0;
  TnoxBetrag Restbetrag;
  QString Verwendungszweck;
  QString IBAN;
  QDate Belegdatum;
  QString Kontoinhaber;
  // The run of operator questions of one OK; tests give it their answers.
  TBetreiberUebernahmeLauf Lauf;

  // The payments made by the last OK.
  const QList<int>& NeueZahlungen() const { return fNeueZahlungen; }

  QTreeWidget* EinsatzListView() const;
  TDatumFrameV2* DatumFrame() const;
  void OKButtonClick();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void Fuellen();

  std::unique_ptr<Ui::ZEAssistentForm> fUi;
  QList<int> fNeueZahlungen;
};
