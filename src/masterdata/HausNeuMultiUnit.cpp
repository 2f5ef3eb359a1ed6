/*
 * Passes the two entries of a dialog to its caller, which reads them through Anzahl and Name once
 * the dialog is accepted; OK itself checks nothing, so a bad number comes to light only when
 * Anzahl is called.
 */
#include "masterdata/HausNeuMultiUnit.h"

#include "framework/controls/TnoxEdit.h"
#include "framework/util/noxTypes.h"

#include "ui_HausNeuMultiForm.h"

THausNeuMultiForm::THausNeuMultiForm(QWidget* parent) : QDialog(parent), fUi(std::make_unique<Ui::HausNeuMultiForm>())
{
  fUi->setupUi(this);
  connect(fUi->OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
}

THausNeuMultiForm::~THausNeuMultiForm() = default;

TnoxEdit* THausNeuMultiForm::AnzahlEdit() const
{
  return fUi->AnzahlEdit;
}

TnoxEdit* THausNeuMultiForm::NameEdit() const
{
  return fUi->NameEdit;
}

int THausNeuMultiForm::Anzahl() const
{
  // the edit's own check names what is wrong: nothing entered, or no integer
  if (!fUi->AnzahlEdit->Validate(false))
    throw ENoxError(QStringLiteral("Anzahl: ") + fUi->AnzahlEdit->ErrorText());
  return fUi->AnzahlEdit->text().trimmed().toInt();
}

// A blank entry comes back as an empty string and raises no error here, unlike Anzahl.
QString THausNeuMultiForm::Name() const
{
  return fUi->NameEdit->text().trimmed();
}
