/*
 * Runs a frameless tool window around one tile group and lays it out anew on each show. showEvent
 * lets PrepareMenus choose the tiles before ArrangeAndPlace measures them, because the tile
 * heights decide the group's position and the window's size. Once the visible window is no longer
 * active, changeEvent closes it.
 */
#include "framework/controls/TnoxBasisPopupForm.h"

#include "framework/controls/TnoxPopupMenu.h"
#include "framework/controls/TnoxPopupMenuGroup.h"

#include <QtCore/QEvent>
#include <QtGui/QCursor>

TnoxBasisPopupForm::TnoxBasisPopupForm(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      fPopupMenuGroup(new TnoxPopupMenuGroup(this))
{
  fPopupMenuGroup->setObjectName(QStringLiteral("PopupMenuGroup"));
  QPalette desktop = palette();
  desktop.setColor(QPalette::Window, QColor(58, 110, 165));
  setPalette(desktop);
  setAutoFillBackground(true);
}

void TnoxBasisPopupForm::showEvent(QShowEvent* event)
{
  PrepareMenus();
  ArrangeAndPlace();
  QWidget::showEvent(event);
  activateWindow();
}

void TnoxBasisPopupForm::ArrangeAndPlace()
{
  TnoxPopupMenuGroup* group = fPopupMenuGroup;
  int above = 0;
  int below = 0;
  for (auto position : {TnoxPopupMenuGroup::TopLeft, TnoxPopupMenuGroup::TopRight})
    if (TnoxPopupMenu* tile = group->Menu(position))
      above = std::max(above, tile->height());
  for (auto position : {TnoxPopupMenuGroup::BottomLeft, TnoxPopupMenuGroup::BottomRight})
    if (TnoxPopupMenu* tile = group->Menu(position))
      below = std::max(below, tile->height());
  group->move(0, above);
  const QRegion shape = group->Activate();
  const QRect bounds = shape.boundingRect();
  // QRect::right() is the last column inside the rectangle, so the width needs one more. A
  // negative Offset adds no height.
  resize(std::max(bounds.right() + 1, group->width()), above + group->height() + below + std::max(group->Offset(), 0));
  // The centre of the group lies under the mouse pointer.
  const QPoint pointer = QCursor::pos();
  // With the pointer at y 500, the group at y 120 and 40 high, the window's top goes to 360 and
  // the group's centre to 500.
  move(pointer.x() - group->x() - group->width() / 2, pointer.y() - group->y() - group->height() / 2);
}

void TnoxBasisPopupForm::changeEvent(QEvent* event)
{
  QWidget::changeEvent(event);
  if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
    close();
}
