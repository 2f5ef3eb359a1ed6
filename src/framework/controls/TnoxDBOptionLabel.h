#pragma once
// Option label whose key comes from a field of the window's current record: a yes/no field gives
// 0 or 1, any other field its integer value. Without a bound field it paints no options.

#include "framework/controls/TnoxOptionLabel.h"

#include <QtCore/QVariant>

class TnoxDBOptionLabel : public TnoxOptionLabel
{
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

public:
  explicit TnoxDBOptionLabel(QWidget* parent = nullptr) : TnoxOptionLabel(parent) {}

  const QString& DataField() const { return fDataField; }
  void SetDataField(const QString& name) { fDataField = name; }
  // The field's value of the current record; repaints.
  void SetFieldValue(const QVariant& value);

protected:
  bool PaintsOptions() const override { return !fDataField.isEmpty(); }
  void PrepareKey() override;

private:
  QString fDataField;
  QVariant fFieldValue;
};
