/*
 * Lets the user edit a preset and writes it on OK, closing only after a successful save. SetDaten
 * keeps the whole record, including the id and stream that have no control, and Speichern lays the
 * controls' values over it. The form name that is stored comes from the member Filterformname,
 * which SetCaption sets, not from the record.
 */
#include "framework/filter/FilterPresetDatenFormUnit.h"

#include "framework/forms/noxFormServices.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxTypes.h"

#include "ui_FilterPresetDatenForm.h"

#include <QtWidgets/QPushButton>

TFilterPresetDatenForm::TFilterPresetDatenForm(QWidget* parent)
    : QDialog(parent), fUi(std::make_unique<Ui::FilterPresetDatenForm>())
{
  fUi->setupUi(this);
  connect(fUi->ButtonBox, &QDialogButtonBox::accepted, this, [this] {
    if (Speichern())
      accept();
  });
  connect(fUi->ButtonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

TFilterPresetDatenForm::~TFilterPresetDatenForm() = default;

void TFilterPresetDatenForm::SetCaption(const QString& text)
{
  const QString caption = QStringLiteral("Preset (") + text + QLatin1Char(')');
  setWindowTitle(caption);
  fUi->TitelLabel->setText(caption);
  Filterformname = text;
}

void TFilterPresetDatenForm::SetDaten(const TFilterPresetDaten& daten)
{
  fDaten = daten;
  fUi->FilterpresetEdit->setText(daten.Filterpreset);
  fUi->BeschreibungMemo->setPlainText(daten.Beschreibung);
  fUi->OeffentlichCheckBox->setChecked(daten.Oeffentlich);
}

bool TFilterPresetDatenForm::Speichern()
{
  // Working on a copy leaves fDaten as it was when the save fails. After a success it holds the
  // returned id, so saving again updates the same row.
  TFilterPresetDaten daten = fDaten;
  daten.Filterpreset = fUi->FilterpresetEdit->text().trimmed();
  daten.Beschreibung = fUi->BeschreibungMemo->toPlainText();
  daten.Oeffentlich = fUi->OeffentlichCheckBox->isChecked();
  daten.Filterformname = Filterformname;
  if (!RunStep([&] { daten.FilterpresetID = SaveFilterPreset(daten); }))
    return false;
  fDaten = daten;
  return true;
}
