#pragma once
// Reading back a file that the code under test wrote, or a sample file of the tests, in one piece.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

// The whole content of the file; empty when it is missing or unreadable, so that the comparison with
// the expected content fails and shows what was there.
inline QByteArray ReadFileBytes(const QString& path)
{
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The same read as UTF-8 text.
inline QString ReadFileText(const QString& path)
{
  return QString::fromUtf8(ReadFileBytes(path));
}
