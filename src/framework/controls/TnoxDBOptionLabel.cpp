#include "framework/controls/TnoxDBOptionLabel.h"

void TnoxDBOptionLabel::SetFieldValue(const QVariant& value)
{
  fFieldValue = value;
  update();
}

void TnoxDBOptionLabel::PrepareKey()
{
  if (!fDataField.isEmpty()) {
    const int key = fFieldValue.typeId() == QMetaType::Bool ? (fFieldValue.toBool() ? 1 : 0) : fFieldValue.toInt();
    // Set without the repaint SetItemKey does: this runs inside a paint.
    SetItemKeySilently(key);
  }
  TnoxOptionLabel::PrepareKey();
}
