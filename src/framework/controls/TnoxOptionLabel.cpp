/*
 * Paints a framed indicator from a list of items and an integer key. Each paint first lets
 * PrepareKey refresh the key, then picks one of three layouts by the number of items and the
 * single-line flag; HighlightedRow turns the key into the row to light. The setters store their
 * value and schedule a paint, while SetItemKey paints at once.
 */
#include "framework/controls/TnoxOptionLabel.h"

#include <QtGui/QPainter>

TnoxOptionLabel::TnoxOptionLabel(QWidget* parent)
    : QWidget(parent), TnoxScriptable(this), fHighlightColor(224, 224, 224), fHighlightTextColor(Qt::black),
      fColor(Qt::white), fFontColor(Qt::gray)
{}

void TnoxOptionLabel::SetItems(const QStringList& items)
{
  fItems = items;
  update();
}

// Not const: the callback gets the stored key by reference, and what it writes stays for later
// reads and for HighlightedRow.
int TnoxOptionLabel::ItemKey()
{
  if (OnGetItemKey)
    OnGetItemKey(this, fItemKey);
  return fItemKey;
}

void TnoxOptionLabel::SetItemKey(int key)
{
  fItemKey = key;
  // The paint runs inside this call and starts with PrepareKey, so a callback can replace the key
  // just set before it is shown.
  repaint();
}

void TnoxOptionLabel::SetSingleLine(bool value)
{
  fSingleLine = value;
  update();
}

void TnoxOptionLabel::SetAlignment(Qt::Alignment alignment)
{
  fAlignment = alignment;
  update();
}

void TnoxOptionLabel::SetHighlightColor(const QColor& color)
{
  fHighlightColor = color;
  update();
}

void TnoxOptionLabel::SetHighlightTextColor(const QColor& color)
{
  fHighlightTextColor = color;
  update();
}

void TnoxOptionLabel::SetColor(const QColor& color)
{
  fColor = color;
  update();
}

void TnoxOptionLabel::SetFontColor(const QColor& color)
{
  fFontColor = color;
  update();
}

// Text before the first "=": "E-Mail=1" gives "E-Mail", and an item without "=" is its own name.
// The index must lie within the list.
QString TnoxOptionLabel::ItemName(int index) const
{
  const QString& item = fItems.at(index);
  const qsizetype equals = item.indexOf(QLatin1Char('='));
  return equals < 0 ? item : item.left(equals);
}

QString TnoxOptionLabel::ItemValue(int index) const
{
  const QString& item = fItems.at(index);
  const qsizetype equals = item.indexOf(QLatin1Char('='));
  // Splits at the first "=" as well, so "A=b=1" has the value "b=1".
  return equals < 0 ? QString() : item.mid(equals + 1);
}

int TnoxOptionLabel::HighlightedRow() const
{
  // A single item is not split at "="; any key but 0 lights it, unless the label is disabled. For
  // several items the enabled state is left to the painting methods.
  if (fItems.size() == 1)
    return isEnabled() && fItemKey != 0 ? 0 : -1;
  // Compared as text: key 1 matches "E-Mail=1" but not "E-Mail=01". The first of several equal
  // values wins.
  const QString key = QString::number(fItemKey);
  for (int i = 0; i < fItems.size(); ++i)
    if (ItemValue(i) == key)
      return i;
  return -1;
}

// An override that fetches the key should store it with SetItemKeySilently; SetItemKey would
// repaint from within the paint.
void TnoxOptionLabel::PrepareKey()
{
  if (OnGetItemKey)
    OnGetItemKey(this, fItemKey);
}

// Left edge of the text. For a row 100 wide starting at 0 and a text of 40, right alignment gives
// 60 and centring 30. The + 1 is needed because QRect::right() is the last pixel inside.
int TnoxOptionLabel::ColumnX(const QRect& row, int textWidth, int leftX) const
{
  if (fAlignment & Qt::AlignRight)
    return row.right() + 1 - row.left() - textWidth;
  if (fAlignment & Qt::AlignHCenter)
    return row.left() + (row.right() + 1 - textWidth) / 2;
  return leftX;
}

void TnoxOptionLabel::paintEvent(QPaintEvent*)
{
  PrepareKey();
  QPainter painter(this);
  painter.fillRect(rect(), fColor);
  if (PaintsOptions()) {
    if (fItems.size() == 1)
      PaintSingleItem(painter);
    else if (fItems.size() > 1 && fSingleLine)
      PaintSelectedName(painter);
    else if (fItems.size() > 1)
      PaintRows(painter);
  }
  // The frame comes last, since the fills of the layouts cover the edges.
  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TnoxOptionLabel::PaintSingleItem(QPainter& painter)
{
  const bool lit = HighlightedRow() == 0;
  painter.fillRect(rect(), lit ? fHighlightColor : fColor);
  painter.setPen(lit ? fHighlightTextColor : palette().color(QPalette::Disabled, QPalette::WindowText));
  const QFontMetrics metrics(font());
  const QString& text = fItems.first();
  painter.drawText(ColumnX(rect(), metrics.horizontalAdvance(text), 2), 2 + metrics.ascent(), text);
}

void TnoxOptionLabel::PaintSelectedName(QPainter& painter)
{
  const int row = HighlightedRow();
  // Without a match, or when disabled, just the background and the frame remain.
  if (!isEnabled() || row < 0)
    return;
  const QFontMetrics metrics(font());
  const QString name = ItemName(row);
  painter.setPen(fFontColor);
  painter.drawText(ColumnX(rect(), metrics.horizontalAdvance(name), 2), rect().top() + 1 + metrics.ascent(), name);
}

void TnoxOptionLabel::PaintRows(QPainter& painter)
{
  // Runs with two or more items, so the divisor is never 0. Division rounds down: 3 items in 50
  // pixels get rows of 16 at 1, 17 and 33, one pixel below the top frame line.
  const int rowHeight = height() / static_cast<int>(fItems.size());
  const int selected = HighlightedRow();
  const QFontMetrics metrics(font());
  for (int i = 0; i < fItems.size(); ++i) {
    const QRect row(0, rect().top() + i * rowHeight + 1, width(), rowHeight);
    QColor background = fColor;
    QColor text = fFontColor;
    // Disabled comes before selected, so a disabled label shows no highlighted row.
    if (!isEnabled()) {
      text = palette().color(QPalette::Disabled, QPalette::WindowText);
    } else if (i == selected) {
      background = fHighlightColor;
      text = fHighlightTextColor;
    }
    painter.fillRect(row, background);
    painter.setPen(text);
    const QString name = ItemName(i);
    const int x = ColumnX(row, metrics.horizontalAdvance(name), 2);
    const int y = (fAlignment & (Qt::AlignLeft | Qt::AlignRight)) ? row.top() + 2 : row.top();
    painter.drawText(x, y + metrics.ascent(), name);
  }
}
