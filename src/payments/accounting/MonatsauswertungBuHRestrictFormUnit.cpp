/*
 * Turns the boxes and the payment choice of a small dialog into one WHERE clause, and hands out
 * the dialog as a single shared instance. The terms are joined with AND, so each further choice
 * narrows the result. The clause is built from the controls on every call, so it follows their
 * current state.
 */
#include "payments/accounting/MonatsauswertungBuHRestrictFormUnit.h"

#include "framework/controls/TnoxRadioGroup.h"

#include "ui_MonatsauswertungBuHRestrictForm.h"

#include <QtCore/QPointer>

TMonatsauswertungBuHRestrictForm::TMonatsauswertungBuHRestrictForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      fUi(std::make_unique<Ui::MonatsauswertungBuHRestrictForm>())
{
  fUi->setupUi(this);
  fUi->BezahltRadioGroup->SetItemIndex(0);
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

TMonatsauswertungBuHRestrictForm::~TMonatsauswertungBuHRestrictForm() = default;

QString TMonatsauswertungBuHRestrictForm::Bedingung() const
{
  const Ui::MonatsauswertungBuHRestrictForm& ui = *fUi;
  // The always-true term lets every later term begin with AND, whichever comes first; with nothing
  // chosen all rows remain.
  QString r = QStringLiteral(" WHERE 1=1 ");
  if (ui.KasseBesucherCheckBox->isChecked())
    r += QStringLiteral(" AND (AbrechnungBisher > 0 AND (Kasse <> KasseBisher OR Besucher <> BesucherBisher)) ");
  if (ui.FilmmieteRZCheckBox->isChecked())
    r += QStringLiteral(
        " AND (AbrechnungBisher > 0 AND (FilmmieteNetto <> FilmmieteNettoBisher OR RZNetto <> RZNettoBisher)) ");
  if (ui.RechnungsbetragCheckBox->isChecked())
    r += QStringLiteral(" AND (AbrechnungBisher > 0 AND Rechnungsbetrag <> RechnungsbetragBisher) ");
  // Unlike its neighbours this term does not ask for AbrechnungBisher > 0, so rows without an
  // earlier settlement pass too when the two payments differ.
  if (ui.ZahlungCheckBox->isChecked())
    r += QStringLiteral(" AND Zahlung <> ZahlungBisher ");
  if (ui.RestbetragCheckBox->isChecked())
    r += QStringLiteral(" AND (AbrechnungBisher > 0 AND Restbetrag <> RestbetragBisher) ");
  switch (ui.BezahltRadioGroup->ItemIndex()) {
  // With Rechnungsbetrag 100 and Restbetrag 0, a row with an earlier period passes if
  // RestbetragBisher was 40, but not if it was already 0.
  case 1:
    // paid in the month: settled and nothing left now, while before there was no state or an open rest
    r += QStringLiteral(" AND ((PeriodeBisher = 0 AND Restbetrag = 0.0 AND Rechnungsbetrag <> 0.0) OR "
                        "(PeriodeBisher <> 0 AND RestbetragBisher <> 0 AND Restbetrag = 0.0 AND Rechnungsbetrag <> "
                        "0.0)) ");
    break;
  case 2: r += QStringLiteral(" AND (Restbetrag <> 0.0) "); break;
  default: break;
  }
  return r;
}

TMonatsauswertungBuHRestrictForm* MonatsauswertungBuHRestrictFormInstanz()
{
  static QPointer<TMonatsauswertungBuHRestrictForm> form;
  // The QPointer turns null when the dialog is destroyed; the next call then makes a new one with
  // default choices.
  if (!form)
    form = new TMonatsauswertungBuHRestrictForm(nullptr);
  return form;
}
