#pragma once
// "Reklameliste": prints which engagements need which advertising material, through the template
// "Reklameliste" of folder 800026 over the session table tmp_Reklameliste (engagements not
// cancelled, of one distributor if chosen, for a supplementary list only those not yet reported).
// With "Als Gemeldet kennzeichnen" the listed engagements are marked as reported, and only after
// the run succeeded. The dialog stays open for further runs.

#include "framework/forms/noxBasisForm.h"

#include <memory>

namespace Ui {
class ReklamelisteFilterDialog;
}

class TReklamelisteFilterDialog : public TnoxBasisForm
{
  Q_OBJECT

public:
  explicit TReklamelisteFilterDialog(QWidget* parent = nullptr);
  ~TReklamelisteFilterDialog() override;

  Ui::ReklamelisteFilterDialog& Controls() const { return *fUi; }

  // The condition over qryReklameliste that the choices give.
  QString SQLWhere() const;
  // One run; true when the list was made (and, when asked for, the engagements marked).
  bool ReportButtonClick();

private:
  std::unique_ptr<Ui::ReklamelisteFilterDialog> fUi;
};
