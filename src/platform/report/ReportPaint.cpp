// Drawing of laid-out pages: the one painter for PDF and images.

#include "platform/report/ReportLayout.h"

#include <QtGui/QPainter>
#include <QtGui/QPen>

namespace {

QPen PenOf(const TReportObject& object)
{
  // Qt draws a pen of width 0 as a hairline, so a missing width must become no pen at all.
  if (object.LineWidth <= 0)
    return Qt::NoPen;
  QPen pen(object.Color);
  pen.setWidthF(object.LineWidth * kUnitsPerMm);
  // Flat caps end a line exactly at its end points instead of half a pen width beyond.
  pen.setCapStyle(Qt::FlatCap);
  return pen;
}

void PaintFrame(QPainter& painter, const TReportDrawItem& item)
{
  const TReportObject& object = *item.Object;
  // Filled before the lines are drawn, so the frame stays on top; a fill needs no frame.
  if (object.Fill.isValid())
    painter.fillRect(item.Rect, object.Fill);
  if (object.Frame.isEmpty() || object.LineWidth <= 0)
    return;
  // Tested separately from the side letters, since "all" itself contains only the letter for the
  // left side.
  const bool all = object.Frame == QLatin1String("all");
  painter.setPen(PenOf(object));
  const QRectF& r = item.Rect;
  if (all || object.Frame.contains(u'l'))
    painter.drawLine(r.topLeft(), r.bottomLeft());
  if (all || object.Frame.contains(u't'))
    painter.drawLine(r.topLeft(), r.topRight());
  if (all || object.Frame.contains(u'r'))
    painter.drawLine(r.topRight(), r.bottomRight());
  if (all || object.Frame.contains(u'b'))
    painter.drawLine(r.bottomLeft(), r.bottomRight());
}

void PaintItem(QPainter& painter, const TReportDrawItem& item)
{
  const TReportObject& object = *item.Object;
  switch (object.Kind) {
  case TReportObjectKind::Text: {
    PaintFrame(painter, item);
    // Set after PaintFrame, which may have left the frame's pen active.
    painter.setPen(object.Color);
    painter.setFont(ReportFont(object.Font));
    painter.drawText(item.Rect.adjusted(kTextInset, 0, -kTextInset, 0), ReportTextFlags(object), item.Text);
    break;
  }
  case TReportObjectKind::Line:
    painter.setPen(PenOf(object));
    // The line is the rectangle's diagonal; a height of 0 makes it horizontal.
    painter.drawLine(item.Rect.topLeft(), item.Rect.bottomRight());
    break;
  case TReportObjectKind::Rect:
    painter.setPen(PenOf(object));
    painter.setBrush(object.Fill.isValid() ? QBrush(object.Fill) : QBrush(Qt::NoBrush));
    painter.drawRect(item.Rect);
    painter.setBrush(Qt::NoBrush);
    break;
  case TReportObjectKind::Image: {
    if (item.Image.isNull())
      break;
    QRectF target = item.Rect;
    if (object.KeepAspect) {
      // The picture keeps the top left corner: 200 x 100 pixels in a 300 x 300 rectangle become
      // 300 x 150 at its top.
      const QSizeF fitted = QSizeF(item.Image.size()).scaled(target.size(), Qt::KeepAspectRatio);
      target.setSize(fitted);
    }
    painter.drawImage(target, item.Image);
    break;
  }
  }
}

} // namespace

void PaintReportPage(QPainter& painter, const TReportPage& page, double scale, bool background)
{
  painter.save();
  painter.scale(scale, scale);
  // Items are drawn in list order, so later ones cover earlier ones.
  for (const TReportDrawItem& item : page.Items) {
    if (!background && item.Object->Name == QLatin1String("_pagebackground"))
      continue;
    PaintItem(painter, item);
  }
  painter.restore();
}
