#pragma once
// Indicator that shows one of several named options, or lights up a single option, by an integer
// key. Several items are lines "name=value" ("Brief=0", "E-Mail=1"); a single item is one text
// ("Aktiv") that lights up when the key is not 0.

#include "framework/controls/TnoxScriptable.h"

#include <QtCore/QStringList>
#include <QtGui/QColor>
#include <QtWidgets/QWidget>

#include <functional>

class TnoxOptionLabel : public QWidget, public TnoxScriptable
{
  Q_OBJECT
  Q_PROPERTY(QStringList Items READ Items WRITE SetItems)
  Q_PROPERTY(bool SingleLine READ SingleLine WRITE SetSingleLine)
  Q_PROPERTY(QColor HighlightColor READ HighlightColor WRITE SetHighlightColor)
  Q_PROPERTY(QColor HighlightTextColor READ HighlightTextColor WRITE SetHighlightTextColor)
  Q_PROPERTY(QColor Color READ Color WRITE SetColor)
  Q_PROPERTY(QColor FontColor READ FontColor WRITE SetFontColor)

public:
  // Lets the window compute or correct the key before every paint and every read.
  using TGetItemKeyEvent = std::function<void(QObject* sender, int& itemKey)>;

  explicit TnoxOptionLabel(QWidget* parent = nullptr);

  const QStringList& Items() const { return fItems; }
  void SetItems(const QStringList& items);
  int ItemKey();
  void SetItemKey(int key);
  bool SingleLine() const { return fSingleLine; }
  void SetSingleLine(bool value);
  Qt::Alignment Alignment() const { return fAlignment; }
  void SetAlignment(Qt::Alignment alignment);
  QColor HighlightColor() const { return fHighlightColor; }
  void SetHighlightColor(const QColor& color);
  QColor HighlightTextColor() const { return fHighlightTextColor; }
  void SetHighlightTextColor(const QColor& color);
  QColor Color() const { return fColor; }
  void SetColor(const QColor& color);
  QColor FontColor() const { return fFontColor; }
  void SetFontColor(const QColor& color);

  // The row of the option that is lit now, -1 when none (for several items); for a single item
  // 0 when it is lit, else -1.
  int HighlightedRow() const;

  TGetItemKeyEvent OnGetItemKey;

protected:
  void paintEvent(QPaintEvent* event) override;
  // Whether the label paints its options at all (a bound label without field does not).
  virtual bool PaintsOptions() const { return true; }
  // Run before every paint: the key may come from elsewhere.
  virtual void PrepareKey();
  void SetItemKeySilently(int key) { fItemKey = key; }

private:
  QString ItemName(int index) const;
  QString ItemValue(int index) const;
  int ColumnX(const QRect& row, int textWidth, int leftX) const;
  void PaintSingleItem(QPainter& painter);
  void PaintSelectedName(QPainter& painter);
  void PaintRows(QPainter& painter);

  QStringList fItems;
  int fItemKey = 0;
  bool fSingleLine = false;
  Qt::Alignment fAlignment = Qt::AlignHCenter;
  QColor fHighlightColor;
  QColor fHighlightTextColor;
  QColor fColor;
  QColor fFontColor;
};
