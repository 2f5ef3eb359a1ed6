/*
 * Paints a field's value with an optional frame. A value that is null, invalid or empty as text,
 * or that arrives while no data field is set, clears the label. Text and colour come from the
 * value held by the base class, so both follow `SetFieldValue`.
 */
#include "framework/controls/TnoxDBLabel.h"

#include <QtGui/QPainter>

TnoxDBLabel::TnoxDBLabel(QWidget* parent) : TnoxValueLabel(parent), fBorderColor(192, 192, 192) {}

void TnoxDBLabel::SetFieldValue(const QVariant& value)
{
  fFieldValue = value;
  // The value is taken at once so that text and colour are right before the next paint too.
  const bool hasValue = !fDataField.isEmpty() && value.isValid() && !value.isNull() && !value.toString().isEmpty();
  SetVariantValue(hasValue ? value : QVariant());
  update();
}

void TnoxDBLabel::SetBorderColor(const QColor& color)
{
  fBorderColor = color;
  update();
}

void TnoxDBLabel::SetAlignmentVertical(TVerticalAlignment alignment)
{
  fAlignmentVertical = alignment;
  update();
}

QColor TnoxDBLabel::PaintColor() const
{
  const QVariant& value = VariantValue();
  const bool number = DataType() == noxFloat || DataType() == noxInteger;
  // Zero counts as not negative and is black; a number field falls back to `ValueColor` only while
  // it has no value.
  if (number && value.isValid() && !value.isNull())
    return value.toDouble() >= 0 ? QColor(Qt::black) : NegativeColor();
  return ValueColor();
}

void TnoxDBLabel::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (SingleBorder()) {
    painter.setPen(fBorderColor);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  const QRect inner = rect().adjusted(1, 1, -1, -1);
  const int textHeight = QFontMetrics(font()).height();
  const int innerBottom = inner.bottom() + 1;
  int y = 2;
  // In a label 20 high `innerBottom` is 19; a text height of 13 then gives y = 4 at the bottom and
  // y = 3 in the middle.
  if (fAlignmentVertical == vaBottom)
    y = innerBottom - 2 - textHeight;
  else if (fAlignmentVertical == vaMiddle)
    y = inner.top() - 1 + (innerBottom - textHeight) / 2;
  DrawValueText(painter, inner, y, PaintColor());
}
