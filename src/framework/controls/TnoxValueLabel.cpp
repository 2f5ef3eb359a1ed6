/*
 * Shows a value as text formatted for its data type, and can act as a link. `SetVariantValue`
 * sends a value to the setter for its type; the number setters choose the colour by sign before
 * they set the text. `DrawValueText` lays the text out with its own margins and puts the link
 * colour above the colour it is given. A left click turns the text into a URL and opens it,
 * provided a link type is set.
 */
#include "framework/controls/TnoxValueLabel.h"

#include "framework/controls/TnoxControlLook.h"
#include "framework/controls/TnoxValueText.h"
#include "framework/util/noxTypes.h"

#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>

TnoxValueLabel::TnoxValueLabel(QWidget* parent)
    : QLabel(parent), TnoxScriptable(this), fNegativeColor(TnoxControlLook::NegativeText()), fValueColor(Qt::black)
{
  setAutoFillBackground(true);
}

void TnoxValueLabel::SetShownText(const QString& text)
{
  // An unchanged text is not set again, which spares the label needless work when the same value
  // arrives repeatedly.
  if (text != QLabel::text())
    setText(text);
}

void TnoxValueLabel::SetVariantValue(const QVariant& value)
{
  fVariantValue = value;
  // An empty value blanks the text and leaves the colour alone, as there is nothing to draw with
  // it.
  if (!value.isValid() || value.isNull()) {
    SetShownText(QString());
    return;
  }
  switch (fDataType) {
  case noxNone: SetStringValue(value.toString()); break;
  case noxDate:
  case noxDateTime: SetShownText(TnoxValueText::DateText(fDataType, fFormat, value.toDateTime())); break;
  case noxInteger: SetIntValue(value.toInt()); break;
  case noxFloat:
  case noxCurrency:
  case noxPercent:
  case noxDiscount: SetNumberValue(value); break;
  // The value is kept in `fVariantValue`, but the text on the label is left as it was.
  case noxEncrypted: break;
  }
}

void TnoxValueLabel::SetSignColor(double value)
{
  // Zero counts as positive and is black.
  fValueColor = value >= 0 ? QColor(Qt::black) : fNegativeColor;
  update();
}

void TnoxValueLabel::SetFloatValue(double value)
{
  SetSignColor(value);
  SetShownText(TnoxValueText::FloatText(fDataType, fFormat, value));
}

void TnoxValueLabel::SetNumberValue(const QVariant& value)
{
  // A numeric column arrives as text or double: shown from its exact decimal value; what is no
  // number at all shows as the double it reads as.
  TnoxDezimal number;
  try {
    number = TnoxDezimal::FromVariant(value);
  } catch (const ENoxError&) {
    SetFloatValue(value.toDouble());
    return;
  }
  // Only the sign matters for the colour, so -1 or 0 stands in for the number and no digits pass
  // through a double.
  SetSignColor(number.IsNegative() ? -1.0 : 0.0);
  SetShownText(TnoxValueText::FloatText(fDataType, fFormat, number));
}

void TnoxValueLabel::SetIntValue(int value)
{
  SetSignColor(value);
  SetShownText(TnoxValueText::IntText(fFormat, value));
}

void TnoxValueLabel::SetStringValue(const QString& value)
{
  SetShownText(value);
}

void TnoxValueLabel::SetSingleBorder(bool value)
{
  fSingleBorder = value;
  update();
}

void TnoxValueLabel::SetLinkType(TnoxLinkType type)
{
  fLinkType = type;
  // Type none also undoes the hand cursor and the underline of an earlier link type.
  setCursor(type == noxLinkNone ? Qt::ArrowCursor : Qt::PointingHandCursor);
  QFont underlined = font();
  underlined.setUnderline(type != noxLinkNone);
  setFont(underlined);
  update();
}

void TnoxValueLabel::DrawValueText(QPainter& painter, const QRect& area, int y, const QColor& color) const
{
  // A text of several lines (an address block) or a wrapping label is laid out as QLabel measured it.
  if (wordWrap() || text().contains(QLatin1Char('\n'))) {
    painter.setFont(font());
    painter.setPen(fLinkType != noxLinkNone ? TnoxControlLook::LinkText() : color);
    const int flags = int(alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop | (wordWrap() ? Qt::TextWordWrap : 0);
    // `bottom()` is the last row inside the area, hence the + 1: with a top of 0, a height of 40
    // and y at 3, the text gets 39 + 1 - 3 = 37 rows.
    painter.drawText(QRect(area.left() + 4, y, area.width() - 4, area.bottom() + 1 - y), flags, text());
    return;
  }
  const QFontMetrics metrics(font());
  const int textWidth = metrics.horizontalAdvance(text());
  // Left-aligned text starts at 5. In an area that begins at 0 and is 200 wide, a text 60 wide
  // starts at 140 when right-aligned and at 70 when centred.
  int x = 5;
  if (alignment() & Qt::AlignRight)
    x = area.right() + 1 - area.left() - textWidth;
  else if (alignment() & Qt::AlignHCenter)
    x = area.left() + (area.right() + 1 - textWidth) / 2;
  painter.setFont(font());
  painter.setPen(fLinkType != noxLinkNone ? TnoxControlLook::LinkText() : color);
  // `drawText` expects the baseline, while y is the top of the line, so the ascent is added.
  painter.drawText(x, y + metrics.ascent(), text());
}

void TnoxValueLabel::mouseReleaseEvent(QMouseEvent* event)
{
  QLabel::mouseReleaseEvent(event);
  // Releasing the button outside the label opens nothing, so a click can still be abandoned by
  // dragging away.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
    OpenLink();
}

QUrl TnoxValueLabel::LinkUrl() const
{
  // `fromUserInput` also accepts text without a scheme and completes it.
  if (fLinkType == noxLinkAuto)
    return QUrl::fromUserInput(text());
  if (fLinkType == noxLinkMail)
    return QUrl(QStringLiteral("mailto:") + text());
  return QUrl();
}

void TnoxValueLabel::OpenLink() const
{
  const QUrl url = LinkUrl();
  // Without a link type the URL is empty and a click has no effect.
  if (!url.isEmpty())
    QDesktopServices::openUrl(url);
}
