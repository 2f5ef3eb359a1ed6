/*
 * Holds a preset for creating keys and hands it out as plain values. The getters read the controls
 * at each call, so Spielwoche is the only state kept beside the widgets. The end label is derived
 * from that week and the week count, and is refreshed when either changes, when the window is
 * shown and on OK.
 */
#include "engagements/KDMMultiDatenUnit.h"

#include "engagements/KDMStatusUnit.h"
#include "framework/controls/TnoxRadioGroup.h"

#include "ui_KDMMultiDatenForm.h"

#include <QtWidgets/QPushButton>

TKDMMultiDatenForm::TKDMMultiDatenForm(QWidget* parent)
    : TnoxBasisForm(parent), fUi(std::make_unique<Ui::KDMMultiDatenForm>())
{
  fUi->setupUi(this);
  ScriptButton()->hide();
  fUi->ArtRadioGroup->SetItems({QStringLiteral("Ganze Spielwoche (Standard)"),
                                QStringLiteral("Nur tatsächliche Spieltage"),
                                QStringLiteral("Nur tatsächliche Spieltage (+1 Tag)")});
  // Art() returns the item index and not these values, so the order of the items is what callers
  // depend on.
  fUi->ArtRadioGroup->SetValues({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")});
  fUi->ArtRadioGroup->SetItemIndex(0);
  connect(fUi->WochenSpinEdit, &QSpinBox::valueChanged, this, [this] { DatumBisAnzeigen(); });
  connect(fUi->OKButton, &QPushButton::clicked, this, [this] {
    DatumBisAnzeigen();
    accept();
  });
  connect(fUi->AbbrechenButton, &QPushButton::clicked, this, &QDialog::reject);
  InitBasisForm();
}

TKDMMultiDatenForm::~TKDMMultiDatenForm() = default;

void TKDMMultiDatenForm::SetSpielwoche(const QDate& spielwoche)
{
  Spielwoche = spielwoche;
  DatumBisAnzeigen();
}

void TKDMMultiDatenForm::showEvent(QShowEvent* event)
{
  DatumBisAnzeigen();
  TnoxBasisForm::showEvent(event);
}

QDate TKDMMultiDatenForm::DatumBis() const
{
  // The first day counts too, hence the minus one: two weeks add 13 days, so a Thursday start ends
  // on a Wednesday. Without a valid play week the result is a null date.
  return Spielwoche.isValid() ? Spielwoche.addDays(7 * qint64(Wochen()) - 1) : QDate();
}

void TKDMMultiDatenForm::DatumBisAnzeigen()
{
  fUi->DatumBisLabel->setText(Spielwoche.isValid() ? QStringLiteral("bis ") + KDMTagLang(DatumBis()) : QString());
}

int TKDMMultiDatenForm::Wochen() const
{
  return fUi->WochenSpinEdit->value();
}

bool TKDMMultiDatenForm::Laenger() const
{
  return fUi->LaengerCheckBox->isChecked();
}

int TKDMMultiDatenForm::Art() const
{
  // A negative index, as with no item selected, counts as 0, the whole play week.
  return std::max(0, fUi->ArtRadioGroup->ItemIndex());
}

bool TKDMMultiDatenForm::Exportieren() const
{
  return fUi->ExportCheckBox->isChecked();
}

QString TKDMMultiDatenForm::VorgabeText() const
{
  // The order must match the items of ArtRadioGroup, because Art() is the index; std::min below
  // keeps it inside the array.
  static const char* const arten[] = {"Ganze Spielwoche<BR>", "Nur die Spieltage<BR>", "Spieltage + 1<BR>"};
  return QString::number(Wochen()) + QStringLiteral(" Woche(n) gültig<BR>")
         + (Laenger() ? QStringLiteral("Länger als Prol.<BR>") : QStringLiteral("Nicht länger als Prol.<BR>"))
         + QString::fromUtf8(arten[std::min(Art(), 2)]) + QStringLiteral(" bei Einsätzen weniger als ganze Woche<BR>")
         + (Exportieren() ? QStringLiteral("Mit Export<BR>") : QStringLiteral("Kein Export<BR>"));
}
