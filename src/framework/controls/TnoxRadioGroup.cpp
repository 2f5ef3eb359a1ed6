/*
 * Shows one radio button per item and translates between the checked button, its index and a
 * stored value. A button's id in the group is its position among the items, so it also indexes the
 * values; these must be set before a value is written.
 */
#include "framework/controls/TnoxRadioGroup.h"

#include "framework/util/noxTypes.h"

#include <QtWidgets/QButtonGroup>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

TnoxRadioGroup::TnoxRadioGroup(QWidget* parent)
    : QGroupBox(parent), TnoxScriptable(this), fButtons(new QButtonGroup(this)), fLayout(new QVBoxLayout(this))
{
  fLayout->setContentsMargins(8, 4, 8, 4);
  fLayout->setSpacing(2);
  connect(fButtons, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
    // Switching from one button to another toggles both; only the one now checked is reported.
    if (checked)
      Q_EMIT ItemIndexChanged(id);
  });
}

void TnoxRadioGroup::SetItems(const QStringList& items)
{
  // `buttons()` returns a list of its own, so removing buttons from the group does not disturb the
  // loop.
  for (QAbstractButton* button : fButtons->buttons()) {
    fButtons->removeButton(button);
    delete button;
  }
  fItems = items;
  for (int i = 0; i < items.size(); ++i) {
    auto* button = new QRadioButton(items.at(i), this);
    fButtons->addButton(button, i);
    fLayout->addWidget(button);
  }
}

int TnoxRadioGroup::ItemIndex() const
{
  return fButtons->checkedId();
}

void TnoxRadioGroup::SetItemIndex(int index)
{
  // An exclusive group cannot uncheck its last button; selecting nothing needs it briefly open.
  fButtons->setExclusive(false);
  for (QAbstractButton* button : fButtons->buttons())
    button->setChecked(fButtons->id(button) == index);
  fButtons->setExclusive(true);
}

QString TnoxRadioGroup::Value() const
{
  const int index = ItemIndex();
  if (index < 0)
    return QString();
  if (index >= fValues.size())
    throw ENoxError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
  return fValues.at(index);
}

void TnoxRadioGroup::SetValue(const QString& value)
{
  fValue = value;
  // A value not found gives -1, which unchecks every button. With values "0", "1", "1", writing
  // "1" picks index 1.
  SetItemIndex(static_cast<int>(fValues.indexOf(value)));
}
