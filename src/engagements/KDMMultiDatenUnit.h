#pragma once
// The preset with which keys are created for many engagements at once: weeks for engagements that
// play whole weeks (and whether keys may run past the end of a booking), the validity kind for
// those that do not, and whether the keys are to be exported. Kept by the key window until it
// closes, so a confirmed preset can be applied again and again.

#include "framework/forms/noxBasisForm.h"

#include <QtCore/QDate>

#include <memory>

namespace Ui {
class KDMMultiDatenForm;
}

class TKDMMultiDatenForm : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TKDMMultiDatenForm(QWidget* parent = nullptr);
  ~TKDMMultiDatenForm() override;

  // The play week shown by the key window: the end label counts from it.
  QDate Spielwoche;
  void SetSpielwoche(const QDate& spielwoche);
  // The last valid day of a key of the chosen weeks from Spielwoche (without country offset).
  QDate DatumBis() const;

  int Wochen() const;
  bool Laenger() const;
  int Art() const;
  bool Exportieren() const;
  // The preset as the key window's preset box shows it (HTML).
  QString VorgabeText() const;

  Ui::KDMMultiDatenForm& Controls() const { return *fUi; }

protected:
  void showEvent(QShowEvent* event) override;

private:
  void DatumBisAnzeigen();

  std::unique_ptr<Ui::KDMMultiDatenForm> fUi;
};
