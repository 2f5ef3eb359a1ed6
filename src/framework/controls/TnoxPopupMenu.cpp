/*
 * Stacks header and command lines in a framed tile. AddHeader and AddCommand both create the line
 * through AddLine, which places it at fNextTop and extends the tile downwards, and then call
 * FitWidth once font and caption are final. A change of size passes through resizeEvent, which
 * stretches the lines to the new width.
 */
#include "framework/controls/TnoxPopupMenu.h"

#include "framework/controls/TnoxPopupMenuItem.h"

#include <QtGui/QPainter>

namespace {

constexpr int lineMargin = 4;

} // namespace

TnoxPopupMenu::TnoxPopupMenu(QWidget* parent)
    : QWidget(parent), fColor(240, 240, 240), fItemOffset(TnoxPopupMenuItem::ReadPopupMenuOffset())
{
  resize(100, 130);
  QPalette tilePalette = palette();
  // The lines take their background from the parent's Window colour, so the palette has to follow
  // fColor.
  tilePalette.setColor(QPalette::Window, fColor);
  setPalette(tilePalette);
}

void TnoxPopupMenu::SetColor(const QColor& color)
{
  fColor = color;
  QPalette tilePalette = palette();
  tilePalette.setColor(QPalette::Window, color);
  setPalette(tilePalette);
  update();
}

TnoxPopupMenuItem* TnoxPopupMenu::AddLine(const QString& caption, bool isMenuItem)
{
  auto* item = new TnoxPopupMenuItem(fItemOffset, this);
  item->SetIsMenuItem(isMenuItem);
  item->SetCaption(caption);
  item->setGeometry(0, fNextTop, width(), item->height());
  fNextTop += item->height() + lineMargin;
  if (height() < fNextTop + lineMargin)
    resize(width(), fNextTop + lineMargin);
  item->show();
  return item;
}

TnoxPopupMenuItem* TnoxPopupMenu::AddHeader(const QString& caption)
{
  TnoxPopupMenuItem* item = AddLine(caption, false);
  QFont bold = item->font();
  bold.setBold(true);
  item->setFont(bold);
  // Measured after the font is set, because bold text is wider.
  FitWidth(item);
  return item;
}

TnoxPopupMenuItem* TnoxPopupMenu::AddCommand(const QString& caption, QAction* action)
{
  TnoxPopupMenuItem* item = AddLine(caption, true);
  // Replaces the caption with the action's text, hence the width is fitted afterwards.
  if (action)
    item->SetAction(action);
  FitWidth(item);
  return item;
}

void TnoxPopupMenu::FitWidth(const TnoxPopupMenuItem* item)
{
  // The fonts of the desktop differ in width: the tile grows so that no caption is cut.
  const int needed = std::max(item->Offset(), 0) + QFontMetrics(item->font()).horizontalAdvance(item->Caption()) + 6;
  // Grows but never shrinks, so the widest line decides. A negative indent counts as 0 in the
  // needed width.
  if (width() < needed)
    resize(needed, height());
}

QList<TnoxPopupMenuItem*> TnoxPopupMenu::Items() const
{
  return findChildren<TnoxPopupMenuItem*>(Qt::FindDirectChildrenOnly);
}

TnoxPopupMenuItem* TnoxPopupMenu::Item(const QString& caption, int occurrence) const
{
  // The count drops on matching captions alone: occurrence 1 skips the first match and returns the
  // second.
  for (TnoxPopupMenuItem* item : Items())
    if (item->Caption() == caption && occurrence-- == 0)
      return item;
  return nullptr;
}

void TnoxPopupMenu::resizeEvent(QResizeEvent* event)
{
  QWidget::resizeEvent(event);
  for (TnoxPopupMenuItem* item : Items())
    item->setGeometry(0, item->y(), width(), item->height());
}

void TnoxPopupMenu::paintEvent(QPaintEvent*)
{
  QPainter painter(this);
  painter.fillRect(rect(), fColor);
  painter.setPen(Qt::black);
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
