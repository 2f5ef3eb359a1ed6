#pragma once
// The file an output writer writes and the reading of a field's value for it, shared by the XML
// and JSON writers.

#include "framework/util/noxTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QVariant>

// A field's value as a moment or a time of day: a value of such a type itself, or its ISO text;
// invalid where neither gives one, and the writer then refuses naming the field.
QDateTime OutputMoment(const QVariant& value);
QTime OutputTime(const QVariant& value);
// The refusal of a value that is not what its field asks for: `what` says what it is not ("kein
// Datum"), `kind` the file that was therefore not written ("XML").
[[noreturn]] void RaiseNotConvertible(const QVariant& value, const QString& field, const QString& what,
                                      const QString& kind);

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
