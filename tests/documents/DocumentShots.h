#pragma once
// Pictures of the print-job windows for a person to look at: with MIRANDOL_SCREENSHOTS naming a
// folder, each picture a test takes is also written there.

#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtWidgets/QWidget>

inline void KeepDocumentShot(QWidget& widget, const QString& name)
{
  const QString folder = qEnvironmentVariable("MIRANDOL_SCREENSHOTS");
  if (folder.isEmpty() || !QDir().mkpath(folder))
    return;
  widget.grab().toImage().save(QDir(folder).filePath(name));
}
