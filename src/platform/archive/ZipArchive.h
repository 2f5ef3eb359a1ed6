#pragma once
// ZIP archives through libzip: reading the entries of an existing archive (an XLSX workbook is one)
// and writing a new archive whose entries are compressed with Deflate. Failures raise EZipError
// with a German text that names the archive and libzip's reason.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <stdexcept>

struct zip;

class EZipError : public std::runtime_error
{
public:
  explicit EZipError(const QString& message) : std::runtime_error(message.toStdString()), fMessage(message) {}
  const QString& Message() const noexcept { return fMessage; }

private:
  QString fMessage;
};

// What the archive's directory says of one entry, before a byte of it is unpacked: enough to refuse
// an archive whose entries would leave their folder, fill the disk or need a password.
struct TZipEntryInfo
{
  QString Name;
  quint64 Size = 0;       // uncompressed, as the archive declares it
  bool Directory = false; // a folder entry: its name ends with "/" or its attributes say so
  bool SymLink = false;   // a symbolic link (Unix attributes)
  bool Encrypted = false;
};

// An archive opened for reading. The file stays open while the object lives.
class TZipReader
{
public:
  explicit TZipReader(const QString& path); // raises EZipError when the file is no readable archive
  ~TZipReader();
  TZipReader(const TZipReader&) = delete;
  TZipReader& operator=(const TZipReader&) = delete;

  // The entry names in archive order.
  QStringList Names() const;
  bool Contains(const QString& name) const;
  // Every entry in archive order, with what its directory record declares.
  QList<TZipEntryInfo> Entries() const;
  // The uncompressed bytes of an entry; raises EZipError when it is missing or damaged.
  QByteArray Read(const QString& name) const;
  // The same bytes handed to `sink` in pieces of at most kReadPiece bytes, so that a large entry is
  // never held whole; an exception from the sink ends the read and passes on. A damage found at the
  // end (a wrong checksum, a short entry) raises EZipError after the pieces before it were handed on.
  static constexpr qsizetype kReadPiece = 256 * 1024;
  void Read(const QString& name, const std::function<void(const char* data, qsizetype size)>& sink) const;

private:
  QString fPath;
  zip* fArchive = nullptr;
};

// A new archive, written to `path` only by Commit (libzip writes a temporary file and renames it):
// an archive abandoned by an exception leaves the path as it was. An existing file is replaced.
class TZipWriter
{
public:
  explicit TZipWriter(const QString& path); // raises EZipError when the file cannot be created
  ~TZipWriter();
  TZipWriter(const TZipWriter&) = delete;
  TZipWriter& operator=(const TZipWriter&) = delete;

  // Adds an entry compressed with Deflate; the bytes are copied.
  void Add(const QString& name, const QByteArray& data);
  // Writes the archive; raises EZipError when it cannot be written.
  void Commit();

private:
  QString fPath;
  zip* fArchive = nullptr;
};
