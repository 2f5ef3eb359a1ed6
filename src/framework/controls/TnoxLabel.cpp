/*
 * Paints the label from its variant value: background, optional grey frame, then the text in the
 * colour chosen by sign.
 */
#include "framework/controls/TnoxLabel.h"

#include <QtGui/QPainter>

QColor TnoxLabel::PaintColor() const
{
  // Only plain numbers turn negative-coloured here; amounts and rates stay black.
  const QVariant& value = VariantValue();
  const bool number = DataType() == noxFloat || DataType() == noxInteger;
  if (number && value.isValid() && !value.isNull() && value.toDouble() < 0)
    return NegativeColor();
  return QColor(Qt::black);
}

void TnoxLabel::paintEvent(QPaintEvent*)
{
  const QVariant& value = VariantValue();
  // Must run before the drawing below, or a text left from an earlier value would still appear.
  if (!value.isValid() || value.isNull())
    SetShownText(QString());
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::Window));
  if (SingleBorder()) {
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
  DrawValueText(painter, rect(), 2, PaintColor());
}
