#pragma once
// Value label fed by the program through `VariantValue`: a value set in another form alone is not
// shown, since the text is emptied whenever `VariantValue` is empty.

#include "framework/controls/TnoxValueLabel.h"

class TnoxLabel : public TnoxValueLabel
{
  Q_OBJECT

public:
  explicit TnoxLabel(QWidget* parent = nullptr) : TnoxValueLabel(parent) {}

  const QString& Fieldname() const { return fFieldname; }
  void SetFieldname(const QString& name) { fFieldname = name; }

  QColor PaintColor() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString fFieldname;
};
