/*
 * Gives a dialog its OK and Abbrechen buttons and a check box for suppressing it in future. The
 * choice lives as text in noxGlobals under fKey: showEvent reads it into the box, a click writes
 * it back. DoShow() only reports the flag; showEvent does not hold back a suppressed dialog.
 */
#include "framework/forms/noxDialogBasisForm.h"

#include "framework/db/noxGlobalsUnit.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

TnoxDialogBasisForm::TnoxDialogBasisForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
  OKButton = new QPushButton(QStringLiteral("&OK"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  AbbruchButton = new QPushButton(QStringLiteral("Abbrechen"), this);
  AbbruchButton->setObjectName(QStringLiteral("AbbruchButton"));
  AnzeigenCheckBox = new QCheckBox(QStringLiteral("Diesen Dialog nicht mehr anzeigen"), this);
  AnzeigenCheckBox->setObjectName(QStringLiteral("AnzeigenCheckBox"));

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AnzeigenCheckBox);
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(AbbruchButton);
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  layout->addLayout(buttons);

  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(AbbruchButton, &QPushButton::clicked, this, &QDialog::reject);
  // Bound to clicked, not toggled, so that setChecked() from code never writes the flag.
  connect(AnzeigenCheckBox, &QCheckBox::clicked, this, &TnoxDialogBasisForm::AnzeigenCheckBoxClick);

  SetDoShow(true);
  AnzeigenCheckBox->setChecked(false);
}

// Shows the dialog unless the stored text clearly says no: "False" and "0" suppress it, while
// "-1", an empty value or unreadable text such as "abc" let it appear.
bool TnoxDialogBasisForm::DoShow() const
{
  if (!noxGlobals || fKey.isEmpty())
    return true;
  const QString value = noxGlobals->GetString(fKey).trimmed();
  if (value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
    return false;
  if (value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
    return true;
  bool ok = false;
  const int number = value.toInt(&ok);
  return !ok || number != 0;
}

// A dialog whose key is not set yet has nowhere to keep the flag: nothing is stored under an
// empty name.
void TnoxDialogBasisForm::SetDoShow(bool value)
{
  if (!noxGlobals || fKey.isEmpty())
    return;
  noxGlobals->SetString(fKey, value ? QStringLiteral("-1") : QStringLiteral("0"));
}

void TnoxDialogBasisForm::showEvent(QShowEvent* event)
{
  AnzeigenCheckBox->setChecked(!DoShow());
  QDialog::showEvent(event);
}

void TnoxDialogBasisForm::AnzeigenCheckBoxClick(bool checked)
{
  // The box means the opposite of the flag. It is stored at once, so leaving with Abbrechen does
  // not undo it.
  SetDoShow(!checked);
}
