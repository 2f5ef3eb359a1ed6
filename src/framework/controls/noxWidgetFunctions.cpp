#include "framework/controls/noxWidgetFunctions.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QCursor>
#include <QtWidgets/QWidget>

bool IsMouseOverControl(const QWidget* control)
{
  if (!control)
    return false;
  return QRect(control->mapToGlobal(QPoint(0, 0)), control->size()).contains(QCursor::pos());
}
