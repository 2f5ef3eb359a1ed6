#pragma once
// Where the module buttons of a button panel and the work area stand in the main window, one line
// per widget ("name x,y wxh"), so that a test compares the places before and after a step.

#include <QtCore/QPoint>
#include <QtCore/QStringList>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

inline QStringList ModulePlaces(const QWidget& mainWindow, const QWidget& panel, const QWidget& workArea)
{
  const auto place = [&mainWindow](const QWidget* widget) {
    const QPoint at = widget->mapTo(&mainWindow, QPoint(0, 0));
    return QStringLiteral("%1 %2,%3 %4x%5")
        .arg(widget->objectName())
        .arg(at.x())
        .arg(at.y())
        .arg(widget->width())
        .arg(widget->height());
  };
  QStringList places;
  for (const QToolButton* button : panel.findChildren<QToolButton*>())
    places.append(place(button));
  places.append(place(&workArea));
  return places;
}
