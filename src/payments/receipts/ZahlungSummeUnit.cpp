/*
 * Asks for one amount in a small dialog; OK closes it without looking at the text, which is parsed
 * when the caller asks for Betrag.
 */
#include "payments/receipts/ZahlungSummeUnit.h"

#include "framework/controls/TnoxValueText.h"
#include "framework/util/noxTypes.h"
#include "framework/util/noxUtilFunctions.h"

#include "ui_ZahlungSummeForm.h"

TZahlungSummeForm::TZahlungSummeForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::ZahlungSummeForm>())
{
  fUi->setupUi(this);
  fUi->BetragEdit->setText(TnoxValueText::FormatNumber(QStringLiteral("0.00"), TnoxDezimal{}));
  fUi->BetragEdit->selectAll();
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here, where the Ui type held by the unique_ptr is complete.
TZahlungSummeForm::~TZahlungSummeForm() = default;

TnoxBetrag TZahlungSummeForm::Betrag() const
{
  const QString text = fUi->BetragEdit->text();
  const std::optional<TnoxDezimal> zahl = DeutscheZahl(text);
  if (!zahl)
    throw ENoxError(QStringLiteral("\"%1\" ist keine gültige Zahl für die Summe.").arg(text.trimmed()));
  // Further decimals are rounded away, so 12,344 becomes 12,34.
  return TnoxBetrag::FromDezimal(RoundDecimals(2, *zahl));
}
