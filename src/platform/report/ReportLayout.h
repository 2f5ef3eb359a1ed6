#pragma once
// The pages of a laid-out report: what to draw where, in tenths of a point from the page's top left
// corner. The layout decides page breaks; the painter only draws.

#include "platform/report/ReportTemplate.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtGui/QFont>
#include <QtGui/QImage>

class QPainter;

// 1/720 inch: fine enough that fonts measure without rounding, and the resolution of the PDF.
constexpr double kUnitsPerInch = 720.0;
constexpr double kUnitsPerMm = kUnitsPerInch / 25.4;

struct TReportDrawItem
{
  const TReportObject* Object = nullptr; // style: font, colours, frame, alignment
  QRectF Rect;
  QString Text;
  QImage Image;
};

struct TReportPage
{
  QList<TReportDrawItem> Items;
  int Section = 0; // pages of one section share Page/TotalPages numbering
};

// The font a template object is drawn with: the mapped family, hinting off so that measuring and
// drawing agree on every device.
QFont ReportFont(const TReportFont& font);
// Text flags of an object (alignment, word wrap).
int ReportTextFlags(const TReportObject& object);
// The horizontal inset of text inside its frame.
constexpr double kTextInset = 15.0;

// Draws one page; `background` false leaves out the objects named "_pagebackground".
void PaintReportPage(QPainter& painter, const TReportPage& page, double scale, bool background);
