#pragma once
// "Verzugszinsen": shows the interest on arrears of a late payment with the yearly rate and asks
// whether to take it over ("Übernehmen") or not ("Nicht übernehmen").

#include "framework/util/noxBetrag.h"

#include <QtWidgets/QDialog>

#include <memory>

namespace Ui {
class VerzugszinsForm;
}
class QLabel;
class QPushButton;

class TVerzugzinsForm : public QDialog
{
  Q_OBJECT

public:
  explicit TVerzugzinsForm(QWidget* parent = nullptr);
  ~TVerzugzinsForm() override;

  // The interest, shown as "#,##0.00", and the rate per year as a fraction, shown in percent.
  void SetVerzugzins(const TnoxDezimal& verzugzins);
  void SetVerzugzinsSatz(const TnoxSatz& satz);

  QLabel* BetragLabel() const;
  QLabel* ZinssatzLabel() const;
  QPushButton* UebernehmenButton() const;
  QPushButton* NichtUebernehmenButton() const;

private:
  std::unique_ptr<Ui::VerzugszinsForm> fUi;
};

// Shows the window modally; true when the interest is to be taken over.
bool VerzugszinsUebernehmen(const TnoxDezimal& verzugzins, const TnoxSatz& satz, QWidget* parent);
