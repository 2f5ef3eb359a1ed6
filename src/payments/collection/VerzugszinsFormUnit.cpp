/*
 * Puts the computed interest and its rate before the operator as a yes-or-no question. The caller
 * fills both labels before the modal run, and the pressed button comes back as the dialog result;
 * nothing is stored here, so acting on the answer is left to the caller.
 */
#include "payments/collection/VerzugszinsFormUnit.h"

#include "framework/controls/TnoxValueText.h"

#include "ui_VerzugszinsForm.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

TVerzugzinsForm::TVerzugzinsForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::VerzugszinsForm>())
{
  fUi->setupUi(this);
  // a plain question: no title-bar buttons, the two answers only
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  connect(fUi->UebernehmenButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->NichtUebernehmenButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defaulted here, where the generated Ui class is complete, because the unique_ptr needs its full
// type to delete it.
TVerzugzinsForm::~TVerzugzinsForm() = default;

void TVerzugzinsForm::SetVerzugzins(const TnoxDezimal& verzugzins)
{
  fUi->BetragLabel->setText(TnoxValueText::FormatNumber(QStringLiteral("#,##0.00"), verzugzins));
}

void TVerzugzinsForm::SetVerzugzinsSatz(const TnoxSatz& satz)
{
  // The fraction moves two decimal places to become a percentage: 0.1137 gives 11.37, and 0.05
  // keeps one decimal as 5.0.
  fUi->ZinssatzLabel->setText(TnoxValueText::FormatNumber(QStringLiteral("0.0#"), satz.ToDezimal().Shifted(2))
                              + QStringLiteral("%"));
}

QLabel* TVerzugzinsForm::BetragLabel() const
{
  return fUi->BetragLabel;
}

QLabel* TVerzugzinsForm::ZinssatzLabel() const
{
  return fUi->ZinssatzLabel;
}

QPushButton* TVerzugzinsForm::UebernehmenButton() const
{
  return fUi->UebernehmenButton;
}

QPushButton* TVerzugzinsForm::NichtUebernehmenButton() const
{
  return fUi->NichtUebernehmenButton;
}

bool VerzugszinsUebernehmen(const TnoxDezimal& verzugzins, const TnoxSatz& satz, QWidget* parent)
{
  TVerzugzinsForm form(parent);
  form.SetVerzugzins(verzugzins);
  form.SetVerzugzinsSatz(satz);
  // Escape ends a QDialog through reject, so it counts as a refusal.
  return form.exec() == QDialog::Accepted;
}
