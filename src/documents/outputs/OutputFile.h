#pragma once
// The file an output writer writes, shared by the XML and JSON writers.

#include "framework/util/noxTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QFile>

// Writes the bytes in pieces through one open file and reports the first refusal: a full disk
// shows at a write or at the final flush, and either must fail the export. A plain file, not a save
// file: the target is the run's own fresh temporary file.
class TOutputFile
{
public:
  explicit TOutputFile(const QString& path) : fFile(path)
  {
    if (!fFile.open(QIODevice::WriteOnly | QIODevice::Truncate))
      Fail();
  }
  void Write(const QByteArray& bytes)
  {
    if (fFile.write(bytes) != bytes.size())
      Fail();
  }
  void Close()
  {
    if (!fFile.flush())
      Fail();
    fFile.close();
    if (fFile.error() != QFileDevice::NoError)
      Fail();
  }

private:
  [[noreturn]] void Fail()
  {
    const QString reason = fFile.errorString();
    fFile.close();
    throw ENoxError(reason);
  }
  QFile fFile;
};
