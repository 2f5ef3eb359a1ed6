#pragma once
// Cabinet archives (the Microsoft CAB format): packing files into one archive, listing it, and
// unpacking all, one or the selected entries into a target folder. Entries are stored with
// backslash-separated relative names, as the format expects.

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <stdexcept>
#include <string>

enum class TCompressionType { typNone = 0, typMSZIP = 1, typLZX = 2 };
enum class TLZXMemory { lzxLowest = 0, lzxLower, lzxLow, lzxMedium, lzxHigh, lzxHigher, lzxHighest };

// A packing failure, with the text of the cabinet error.
class ECABFileError : public std::runtime_error
{
public:
  explicit ECABFileError(const QString& message) : std::runtime_error(message.toStdString()), fMessage(message) {}
  const QString& Message() const noexcept { return fMessage; }

private:
  QString fMessage;
};

struct TCABFileEntry
{
  // When packing: the source file's path. After reading an archive: the stored name.
  QString Name;
  // When packing: the folder inside the archive for this file.
  QString RelPath;
  qint64 Size = 0;
  QDateTime Date;
  bool DateCorrect = false;
  bool Selected = false;
};

// The entries to pack, or the entries found in an archive.
class TCABFileContents : public QList<TCABFileEntry>
{
public:
  TCABFileEntry& Add(const QString& name = {}, const QString& relPath = {});
  // Adds every file matching the mask (a path with wildcards); with subFolders also those of every
  // subfolder, with the relative path extended by the subfolder's name.
  void AddFiles(const QString& fileSpec, const QString& relativePath, bool subFolders);
  void AddFolder(const QString& fileSpec) { AddFiles(fileSpec, QString(), false); }
  void AddRelFolder(const QString& fileSpec, const QString& relativePath) { AddFiles(fileSpec, relativePath, false); }
  bool IsInList(const QString& name) const;
  bool IsSelected(const QString& name) const;
  void SelectAll() { SetSelected(true); }
  void SelectNone() { SetSelected(false); }

private:
  const TCABFileEntry* Find(const QString& name) const;
  void SetSelected(bool selected);
};

class TCABFile
{
public:
  TCABFileContents CABFileContents;
  QString CABFile;
  // LZX cannot be written here: an archive asked for with LZX is written with MSZIP.
  TCompressionType CompressionType = TCompressionType::typMSZIP;
  TLZXMemory LZXMemory = TLZXMemory::lzxLowest;
  QString TargetPath;
  bool ExtractRelative = true;

  std::function<void(qint64 totalSize, qint64 processed)> OnCompressProgress;
  std::function<void(const QString& fileName, qint64 fileSize, qint64 bytesDone)> OnDecompressProgress;
  std::function<void(const QString& fileName, bool& overwrite)> OnOverWriteFile;

  QString Version() const { return QStringLiteral("1.5.5.1"); }
  qint64 CompressedSize() const { return fCompressedSize; }
  qint64 OriginalSize() const { return fOriginalSize; }
  double CompressionRatio() const;
  // Why the last extract operation returned false (empty after success).
  const QString& LastError() const { return fLastError; }

  // Writes CABFile from the entries; raises ECABFileError when packing fails.
  bool Compress();
  // Fills CABFileContents with the entries of CABFile; nothing is extracted.
  void GetContents();
  // Extract into TargetPath. False when the archive is missing or unreadable, or an entry could not
  // be written or would land outside TargetPath (such entries are never written).
  bool ExtractAll();
  bool ExtractFile(const QString& name);
  bool ExtractSelected();
  // Self-extracting archives are a Windows program format: not offered here.
  bool ConvertToSFX() { return false; }
  bool MakeSFX() { return Compress(); }

  // The name under which an entry is stored: RelPath\file name.
  static QString StoredName(const TCABFileEntry& entry);
  // A stored name as a relative local path ("/" separators, no leading separator).
  static QString LocalPath(const QString& storedName);

private:
  enum class TProcessMode { pmContents = 0, pmExtractAll = 1, pmExtractFile = 2, pmExtractSelected = 3 };
  class TArchiveReader;

  bool Process(TProcessMode mode);
  bool Wanted(TProcessMode mode, const QString& storedName) const;
  bool WriteEntry(const QString& storedName, const QByteArray& bytes, const QDateTime& date);

  QString FExtractFile;
  qint64 fCompressedSize = 0;
  qint64 fOriginalSize = 0;
  QString fLastError;
};
