/*
 * Writes and reads filter presets in one byte buffer. Writes append to the end of fData, while
 * reads advance fPosition and check the remaining bytes through Need first. Texts are converted
 * whole where possible and character by character only if that fails, using two shared converters.
 */
#include "framework/util/TFilterStream.h"

#include "framework/util/noxTypes.h"

#include <QtCore/QtEndian>

#include <iconv.h>

namespace {

// One iconv conversion descriptor, closed when it goes out of scope.
class TIconv
{
public:
  TIconv(const char* to, const char* from) : fHandle(iconv_open(to, from)) {}
  ~TIconv()
  {
    if (Valid())
      iconv_close(fHandle);
  }
  TIconv(const TIconv&) = delete;
  TIconv& operator=(const TIconv&) = delete;
  bool Valid() const { return fHandle != reinterpret_cast<iconv_t>(-1); }

  // Converts the whole input; false when a character cannot be converted.
  bool Convert(const QByteArray& input, QByteArray& output) const
  {
    if (!Valid())
      return false;
    // Resets the shared descriptor, which may hold state from an earlier conversion that failed.
    iconv(fHandle, nullptr, nullptr, nullptr, nullptr);
    // Four bytes per input byte suffice: a Windows-1252 byte needs at most three in UTF-8, as the
    // euro sign does.
    output.resize(input.size() * 4 + 4);
    QByteArray in = input;
    char* inPtr = in.data();
    size_t inLeft = size_t(in.size());
    char* outPtr = output.data();
    size_t outLeft = size_t(output.size());
    // On failure the output keeps its enlarged, partly filled buffer, so callers must discard it.
    if (iconv(fHandle, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1))
      return false;
    output.resize(output.size() - qsizetype(outLeft));
    return true;
  }

private:
  iconv_t fHandle;
};

const TIconv& ToCodePage()
{
  static const TIconv converter("WINDOWS-1252", "UTF-8");
  return converter;
}

const TIconv& FromCodePage()
{
  static const TIconv converter("UTF-8", "WINDOWS-1252");
  return converter;
}

bool IsUndefinedByte(uint value)
{
  return value == 0x81 || value == 0x8D || value == 0x8F || value == 0x90 || value == 0x9D;
}

char CodePageByte(char32_t codePoint)
{
  if (IsUndefinedByte(codePoint))
    return char(codePoint);
  QByteArray converted;
  if (ToCodePage().Convert(QString::fromUcs4(&codePoint, 1).toUtf8(), converted) && converted.size() == 1)
    return converted.at(0);
  return '?';
}

[[noreturn]] void ThrowReadError()
{
  throw ENoxError(QStringLiteral("Fehler beim Lesen des Filterpresets: die Daten sind unvollständig oder beschädigt."));
}

} // namespace

QByteArray TFilterStream::ToWindows1252(const QString& text)
{
  QByteArray result;
  if (ToCodePage().Convert(text.toUtf8(), result))
    return result;
  // Character by character, so that one foreign character costs only itself.
  result.clear();
  for (const char32_t codePoint : text.toUcs4())
    result.append(CodePageByte(codePoint));
  return result;
}

QString TFilterStream::FromWindows1252(const QByteArray& bytes)
{
  QByteArray converted;
  if (FromCodePage().Convert(bytes, converted))
    return QString::fromUtf8(converted);
  QString result;
  for (const char byte : bytes) {
    const uint value = uchar(byte);
    if (IsUndefinedByte(value) || !FromCodePage().Convert(QByteArray(1, byte), converted))
      result += QChar(value);
    else
      result += QString::fromUtf8(converted);
  }
  return result;
}

void TFilterStream::WriteInt(qint32 value)
{
  char bytes[4];
  qToLittleEndian(value, bytes);
  fData.append(bytes, 4);
}

void TFilterStream::WriteByte(quint8 value)
{
  fData.append(char(value));
}

void TFilterStream::WriteText(const QString& text)
{
  const QByteArray bytes = ToWindows1252(text);
  // The prefix counts converted bytes, which must match what ReadText skips: "Müller" counts 6,
  // though its UTF-8 form has 7.
  WriteInt(qint32(bytes.size()));
  fData.append(bytes);
}

void TFilterStream::Need(qsizetype count) const
{
  // Subtracting avoids the overflow that adding count to fPosition could cause. With 10 bytes and
  // position 8, a request for 4 fails because only 2 remain.
  if (count < 0 || fData.size() - fPosition < count)
    ThrowReadError();
}

qint32 TFilterStream::ReadInt()
{
  Need(4);
  const qint32 value = qFromLittleEndian<qint32>(fData.constData() + fPosition);
  fPosition += 4;
  return value;
}

quint8 TFilterStream::ReadByte()
{
  Need(1);
  return quint8(fData.at(fPosition++));
}

QString TFilterStream::ReadText()
{
  const qint32 length = ReadInt();
  // Must precede mid, which takes a length of -1 as "up to the end" and would accept a damaged
  // prefix.
  Need(length);
  const QByteArray bytes = fData.mid(fPosition, length);
  fPosition += length;
  return FromWindows1252(bytes);
}

void TFilterStream::ExpectTag(qint32 tag)
{
  // The four bytes are consumed even when the tag does not match.
  if (ReadInt() != tag)
    ThrowReadError();
}
