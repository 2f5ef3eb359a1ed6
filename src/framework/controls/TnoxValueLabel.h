#pragma once
// What the value labels share: the value given in one of four forms, written by value kind and
// format mask, negative numbers in their own colour, an optional frame and the link behaviour.
// The concrete labels decide how the text is placed and coloured when painting.

#include "framework/controls/TnoxScriptable.h"
#include "framework/controls/noxControlTypes.h"

#include <QtCore/QUrl>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtWidgets/QLabel>

class TnoxValueLabel : public QLabel, public TnoxScriptable
{
  Q_OBJECT
  Q_PROPERTY(int DataType READ DataTypeValue WRITE SetDataTypeValue)
  Q_PROPERTY(QString Format READ Format WRITE SetFormat)
  Q_PROPERTY(QColor NegativeColor READ NegativeColor WRITE SetNegativeColor)
  Q_PROPERTY(bool SingleBorder READ SingleBorder WRITE SetSingleBorder)
  Q_PROPERTY(int LinkType READ LinkTypeValue WRITE SetLinkTypeValue)

public:
  explicit TnoxValueLabel(QWidget* parent = nullptr);
  // The text is painted 2 px lower and 5 px further right than a plain label's; the hints make room
  // for it, or descenders and the last letters would be cut off.
  QSize sizeHint() const override { return QLabel::sizeHint() + QSize(5, 3); }
  QSize minimumSizeHint() const override { return QLabel::minimumSizeHint() + QSize(5, 3); }
  int heightForWidth(int width) const override
  {
    const int height = QLabel::heightForWidth(width - 5);
    return height < 0 ? height : height + 3;
  }

  // Keeps the value and shows it by `DataType`; empty or null shows nothing.
  void SetVariantValue(const QVariant& value);
  const QVariant& VariantValue() const { return fVariantValue; }
  void SetFloatValue(double value);
  void SetIntValue(int value);
  void SetStringValue(const QString& value);

  noxDataType DataType() const { return fDataType; }
  void SetDataType(noxDataType type) { fDataType = type; }
  const QString& Format() const { return fFormat; }
  void SetFormat(const QString& format) { fFormat = format; }
  QColor NegativeColor() const { return fNegativeColor; }
  void SetNegativeColor(const QColor& color) { fNegativeColor = color; }
  bool SingleBorder() const { return fSingleBorder; }
  void SetSingleBorder(bool value);
  TnoxLinkType LinkType() const { return fLinkType; }
  void SetLinkType(TnoxLinkType type);

  // The address a click opens: the text itself (auto) or "mailto:" + text (mail); empty without link.
  QUrl LinkUrl() const;

  // The colour the value setters left: black, or the negative colour after a negative number.
  QColor ValueColor() const { return fValueColor; }
  // The text colour the label paints with now.
  virtual QColor PaintColor() const = 0;

protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Draws the text in `area` at the label's horizontal alignment, `y` being the top of the text.
  void DrawValueText(QPainter& painter, const QRect& area, int y, const QColor& color) const;
  void SetShownText(const QString& text);

private:
  int DataTypeValue() const { return fDataType; }
  void SetDataTypeValue(int value) { fDataType = static_cast<noxDataType>(value); }
  int LinkTypeValue() const { return fLinkType; }
  void SetLinkTypeValue(int value) { SetLinkType(static_cast<TnoxLinkType>(value)); }
  void SetSignColor(double value);
  void SetNumberValue(const QVariant& value);
  void OpenLink() const;

  QVariant fVariantValue;
  noxDataType fDataType = noxNone;
  QString fFormat;
  QColor fNegativeColor;
  QColor fValueColor;
  bool fSingleBorder = false;
  TnoxLinkType fLinkType = noxLinkNone;
};
