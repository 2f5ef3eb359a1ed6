#pragma once
// Value label bound to a field of the window's current record: the window hands it the field's
// value whenever the record changes (`SetFieldValue`); a null value shows nothing. It draws a
// frame in `BorderColor` and places its text at the top, middle or bottom.

#include "framework/controls/TnoxValueLabel.h"

class TnoxDBLabel : public TnoxValueLabel
{
  Q_OBJECT
  Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
  Q_PROPERTY(QColor BorderColor READ BorderColor WRITE SetBorderColor)

public:
  enum TVerticalAlignment { vaTop, vaBottom, vaMiddle };

  explicit TnoxDBLabel(QWidget* parent = nullptr);

  const QString& DataField() const { return fDataField; }
  void SetDataField(const QString& name) { fDataField = name; }
  void SetFieldValue(const QVariant& value);
  QColor BorderColor() const { return fBorderColor; }
  void SetBorderColor(const QColor& color);
  TVerticalAlignment AlignmentVertical() const { return fAlignmentVertical; }
  void SetAlignmentVertical(TVerticalAlignment alignment);

  QColor PaintColor() const override;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString fDataField;
  QVariant fFieldValue;
  QColor fBorderColor;
  TVerticalAlignment fAlignmentVertical = vaTop;
};
