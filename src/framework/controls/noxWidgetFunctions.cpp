#include "framework/controls/noxWidgetFunctions.h"

#include <QtCore/QPoint>
#include <QtCore/QRect>
#include <QtGui/QCursor>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QWidget>

bool IsMouseOverControl(const QWidget* control)
{
  if (!control)
    return false;
  return QRect(control->mapToGlobal(QPoint(0, 0)), control->size()).contains(QCursor::pos());
}

void LimitListRows(QComboBox& box, int rows)
{
  box.setMaxVisibleItems(rows);
  // the one switch that makes the style honour the row count
  box.setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
}
