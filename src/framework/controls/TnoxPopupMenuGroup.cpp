/*
 * Arranges up to four menu tiles around a title bar and masks the window to their outline. SetMenu
 * just records which tile belongs where; positions take effect in Activate, which makes the window
 * frameless, calls ArrangeTiles and then builds the mask from the resulting geometry. Tiles are
 * held by QPointer, so a destroyed one reads as an empty position.
 */
#include "framework/controls/TnoxPopupMenuGroup.h"

#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuItem.h"

#include <QtGui/QPainter>

TnoxPopupMenuGroup::TnoxPopupMenuGroup(QWidget* parent)
    : QWidget(parent), fColor(0, 84, 147), fOffset(TnoxPopupMenuItem::ReadPopupMenuOffset())
{
  resize(100, 24);
  QFont titleFont(QStringLiteral("Segoe UI"));
  titleFont.setPointSize(10);
  titleFont.setBold(true);
  setFont(titleFont);
}

void TnoxPopupMenuGroup::SetMenu(TPosition position, TnoxPopupMenu* menu)
{
  TnoxPopupMenu* old = fMenus.at(position);
  // One window width to the right puts the old tile outside the window's visible area.
  if (old && old != menu && window())
    old->move(window()->width(), old->y());
  // Runs before the assignment, which would otherwise be cleared along with the old positions. A
  // null menu simply empties the position.
  if (menu)
    for (QPointer<TnoxPopupMenu>& other : fMenus)
      if (other == menu)
        other = nullptr;
  fMenus[position] = menu;
}

void TnoxPopupMenuGroup::SetCaption(const QString& caption)
{
  fCaption = caption;
  update();
}

void TnoxPopupMenuGroup::SetColor(const QColor& color)
{
  fColor = color;
  update();
}

// Tile positions derive from the bar's own, so bar and tiles must share a parent. For a bar at
// (50, 200) and 24 high, an upper tile 130 high goes to y = 70 and a lower one to y = 224.
void TnoxPopupMenuGroup::ArrangeTiles()
{
  TnoxPopupMenu* topLeft = fMenus[TopLeft];
  TnoxPopupMenu* topRight = fMenus[TopRight];
  TnoxPopupMenu* bottomLeft = fMenus[BottomLeft];
  TnoxPopupMenu* bottomRight = fMenus[BottomRight];
  int groupWidth = 100;
  if (topLeft) {
    topLeft->move(x(), y() - topLeft->height());
    groupWidth = topLeft->width();
  }
  if (topRight) {
    // Without a left tile the right one stands where the left one would.
    const int left = topLeft ? topLeft->x() + topLeft->width() : x();
    topRight->move(left, y() - topRight->height());
    groupWidth += topRight->width();
  }
  if (bottomLeft) {
    bottomLeft->move(x(), y() + height());
    groupWidth = std::max(groupWidth, bottomLeft->width());
  }
  if (bottomRight) {
    const int left = bottomLeft ? bottomLeft->x() + bottomLeft->width() : x();
    bottomRight->move(left, y() + height());
    if (groupWidth < bottomRight->width())
      groupWidth += bottomRight->width();
  }
  // The bar's width is set last, when the tiles have been measured; its height stays.
  resize(groupWidth > 0 ? groupWidth : 100, height());
  for (TnoxPopupMenu* tile : fMenus)
    if (tile)
      tile->show();
}

// Union of the rectangles of bar and tiles, each shifted right and down by fOffset. It reads their
// current geometry, so ArrangeTiles must run first.
QRegion TnoxPopupMenuGroup::Shape() const
{
  QRegion shape(geometry().translated(fOffset, fOffset));
  for (TnoxPopupMenu* tile : fMenus)
    if (tile)
      shape += tile->geometry().translated(fOffset, fOffset);
  return shape;
}

QRegion TnoxPopupMenuGroup::Activate()
{
  QWidget* owner = window();
  // A bar without a parent is its own window and is neither made frameless nor masked. Testing the
  // flag spares later activations the hiding below.
  if (owner != this && !(owner->windowFlags() & Qt::FramelessWindowHint)) {
    const bool wasVisible = owner->isVisible();
    owner->setWindowFlags(owner->windowFlags() | Qt::FramelessWindowHint);
    // setWindowFlags hides the window, so a visible one must be shown again.
    if (wasVisible)
      owner->show();
  }
  ArrangeTiles();
  const QRegion shape = Shape();
  if (owner != this) {
    owner->setMask(shape);
    owner->update();
  }
  return shape;
}

void TnoxPopupMenuGroup::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), fColor);
  painter.setPen(fColor);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  painter.setFont(font());
  painter.setPen(Qt::white);
  painter.drawText(2, QFontMetrics(font()).ascent(), fCaption);
}
