#pragma once
// Pictures of the master-data windows for a person to look at: with MIRANDOL_SCREENSHOTS naming a
// folder, each picture a test takes is also written there.

#include <QtCore/QDir>
#include <QtGui/QImage>

inline void KeepScreenshot(const QImage& image, const QString& name)
{
  const QString folder = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
  if (!folder.isEmpty() && QDir().mkpath(folder))
    image.save(QDir(folder).filePath(name));
}
