#pragma once
// The binary stream of filter presets: 32-bit little-endian integers, single bytes and texts as a
// 32-bit character count followed by the text in Windows-1252. Reading past the end or a length
// that does not fit raises ENoxError, so a damaged stream never yields half a tree silently.

#include <QtCore/QByteArray>
#include <QtCore/QString>

class TFilterStream
{
public:
  TFilterStream() = default;
  explicit TFilterStream(const QByteArray& data) : fData(data) {}

  const QByteArray& Data() const { return fData; }
  qsizetype Position() const { return fPosition; }
  bool AtEnd() const { return fPosition >= fData.size(); }

  void WriteInt(qint32 value);
  void WriteByte(quint8 value);
  void WriteBool(bool value) { WriteByte(value ? 1 : 0); }
  void WriteText(const QString& text);

  qint32 ReadInt();
  quint8 ReadByte();
  bool ReadBool() { return ReadByte() != 0; }
  QString ReadText();
  // Reads a tag and raises unless it is the expected one.
  void ExpectTag(qint32 tag);

  // Windows-1252 conversions (iconv); characters outside the code page become "?". The five bytes
  // the code page leaves undefined map to the control characters of the same number and back.
  static QByteArray ToWindows1252(const QString& text);
  static QString FromWindows1252(const QByteArray& bytes);

private:
  void Need(qsizetype count) const;

  QByteArray fData;
  qsizetype fPosition = 0;
};
