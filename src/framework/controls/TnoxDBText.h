#pragma once
// Plain field text of the current record that can be published to the window's script host.
// Its component name changes through `SetName` only while it is published, and the script name
// follows the component name when it was empty or equal to it.

#include "framework/controls/TnoxScriptable.h"

#include <QtWidgets/QLabel>

class TnoxDBText : public QLabel, public TnoxScriptable
{
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)

public:
  explicit TnoxDBText(QWidget* parent = nullptr) : QLabel(parent), TnoxScriptable(this) {}

  const QString& DataField() const { return fDataField; }
  void SetDataField(const QString& name) { fDataField = name; }
  // The field's value of the current record, shown as the program writes values in texts.
  void SetFieldValue(const QVariant& value);
  void SetName(const QString& name);

private:
  QString fDataField;
};
