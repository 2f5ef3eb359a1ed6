#pragma once
// Pictures of the windows for a person to look at: with MIRANDOL_SCREENSHOTS naming a folder, each
// picture a test keeps is also written there.

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

inline void KeepScreenshot(const QImage& image, const QString& name)
{
  const QString folder = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
  if (!folder.isEmpty() && QDir().mkpath(folder))
    image.save(QDir(folder).filePath(name));
}

inline void KeepScreenshot(QWidget& widget, const QString& name)
{
  KeepScreenshot(widget.grab().toImage(), name);
}
