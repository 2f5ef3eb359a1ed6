/*
 * Packs files into a cabinet through libgcab and lists or unpacks one. Compress goes through
 * CABFileContents twice, first to check the sources and add up their sizes, then to queue them,
 * and only then opens the archive for writing. Listing and the three ways of extracting all run
 * through Process, which loads the cabinet, asks Wanted which entries to take and gives those to
 * WriteEntry. Packing failures raise ECABFileError; reading failures leave their text in
 * fLastError, which Process clears at its start.
 */
#include "platform/archive/cabfiles.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>

#include <libgcab.h>

#include <memory>

namespace {

// GLib objects and errors owned the C++ way.
struct TGObjectUnref
{
  void operator()(gpointer object) const
  {
    if (object)
      g_object_unref(object);
  }
};
template <typename T>
using TGObject = std::unique_ptr<T, TGObjectUnref>;

class TGError
{
public:
  TGError() = default;
  ~TGError()
  {
    if (fError)
      g_error_free(fError);
  }
  TGError(const TGError&) = delete;
  TGError& operator=(const TGError&) = delete;
  // GLib expects a null pointer at the start of a call, so one TGError may serve several calls
  // only while none has failed.
  GError** Out() { return &fError; }
  QString Text() const { return fError ? QString::fromUtf8(fError->message) : QString(); }

private:
  GError* fError = nullptr;
};

QString ArchiveErrorText(int code)
{
  // The code is the index here: Compress uses 1 for a source, 6 for the target file and 8 for
  // packing. Anything outside 0 to 8 gives "Unknown error".
  static const char* const texts[] = {"No error",
                                      "Failure opening file to be stored in cabinet",
                                      "Failure reading file to be stored in cabinet",
                                      "Insufficient memory in FCI",
                                      "Could not create a temporary file",
                                      "Unknown compression type",
                                      "Could not create cabinet file",
                                      "Client requested abort",
                                      "Failure compressing data"};
  return code >= 0 && code < int(std::size(texts)) ? QString::fromLatin1(texts[code]) : QStringLiteral("Unknown error");
}

[[noreturn]] void RaiseArchiveError(int code, const TGError& error)
{
  const QString detail = error.Text();
  throw ECABFileError(detail.isEmpty() ? ArchiveErrorText(code)
                                       : ArchiveErrorText(code) + QStringLiteral(": ") + detail);
}

GCabCompression CompressionOf(TCompressionType type)
{
  // libgcab writes no LZX; MSZIP is the nearest it offers.
  return type == TCompressionType::typNone ? GCAB_COMPRESSION_NONE : GCAB_COMPRESSION_MSZIP;
}

QByteArray NativePath(const QString& path)
{
  return QFile::encodeName(path);
}

// True when the relative path has no part that climbs up and no drive or root of its own.
bool IsSafeRelativePath(const QString& path)
{
  // Expects the result of LocalPath, which turns backslashes into slashes and drops one leading
  // separator. "\\server\a" arrives as "/server/a" and is refused here, as is "C:/x" for its
  // colon.
  if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':')))
    return false;
  // Parts are compared whole, so "a/../b" is refused and "a..b" is allowed.
  const QStringList parts = path.split(QLatin1Char('/'));
  return std::none_of(parts.cbegin(), parts.cend(), [](const QString& part) { return part == QLatin1String(".."); });
}

bool IsInsideFolder(const QString& folder, const QString& path)
{
  // canonicalFilePath resolves links and is empty for a path that does not exist, so the folder
  // must be made before this is asked. The slash after the root keeps "/ziel2" from counting as
  // inside "/ziel".
  const QString root = QFileInfo(folder).canonicalFilePath();
  const QString canonical = QFileInfo(path).canonicalFilePath();
  return !root.isEmpty() && !canonical.isEmpty()
         && (canonical == root || canonical.startsWith(root + QLatin1Char('/')));
}

} // namespace

// ---- entries -----------------------------------------------------------------------------------

TCABFileEntry& TCABFileContents::Add(const QString& name, const QString& relPath)
{
  TCABFileEntry entry;
  entry.Name = name;
  entry.RelPath = relPath;
  append(entry);
  return last();
}

void TCABFileContents::AddFiles(const QString& fileSpec, const QString& relativePath, bool subFolders)
{
  const QFileInfo spec(fileSpec);
  const QDir folder = spec.dir();
  // Qt would match "*.*" only against names with a dot; "*" also takes in a file such as "README".
  const QString mask = spec.fileName() == QLatin1String("*.*") ? QStringLiteral("*") : spec.fileName();
  const QDir::Filters filters = QDir::Files | QDir::Hidden | QDir::System;
  for (const QString& file : folder.entryList({mask}, filters, QDir::Name))
    Add(folder.filePath(file), relativePath);
  if (!subFolders)
    return;
  // Links are left out, so the recursion cannot run in a circle through one. With relativePath
  // "A", files of the subfolder "b" get "A\b".
  for (const QString& sub :
       folder.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name)) {
    const QString subRelative = relativePath.isEmpty() ? sub : relativePath + QLatin1Char('\\') + sub;
    AddFiles(QDir(folder.filePath(sub)).filePath(spec.fileName()), subRelative, true);
  }
}

const TCABFileEntry* TCABFileContents::Find(const QString& name) const
{
  // Case is ignored and the first match wins, so of two names that differ only in case the first
  // entry decides for both.
  for (const TCABFileEntry& entry : *this)
    if (entry.Name.compare(name, Qt::CaseInsensitive) == 0)
      return &entry;
  return nullptr;
}

bool TCABFileContents::IsInList(const QString& name) const
{
  return Find(name) != nullptr;
}

bool TCABFileContents::IsSelected(const QString& name) const
{
  const TCABFileEntry* entry = Find(name);
  return entry && entry->Selected;
}

void TCABFileContents::SetSelected(bool selected)
{
  for (TCABFileEntry& entry : *this)
    entry.Selected = selected;
}

// ---- archive ------------------------------------------------------------------------------------

double TCABFile::CompressionRatio() const
{
  if (fOriginalSize == 0)
    return 0;
  // The share saved, not the share left: 1000 bytes packed into 250 give 75. An archive larger
  // than its files gives a negative number.
  return 100.0 - double(fCompressedSize) / double(fOriginalSize) * 100.0;
}

QString TCABFile::StoredName(const TCABFileEntry& entry)
{
  const QString fileName = QFileInfo(entry.Name).fileName();
  if (entry.RelPath.isEmpty())
    return fileName;
  const QString folder = entry.RelPath.endsWith(QLatin1Char('\\')) ? entry.RelPath : entry.RelPath + QLatin1Char('\\');
  return folder + fileName;
}

QString TCABFile::LocalPath(const QString& storedName)
{
  QString path = storedName;
  path.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (path.startsWith(QLatin1Char('/')))
    path.remove(0, 1);
  return path;
}

bool TCABFile::Compress()
{
  fCompressedSize = 0;
  fOriginalSize = 0;
  // All sources are checked before the target is opened, so a missing file leaves an existing
  // archive untouched. The sum is also the total that OnCompressProgress gets.
  for (const TCABFileEntry& entry : CABFileContents) {
    const QFileInfo source(entry.Name);
    if (!source.isFile())
      RaiseArchiveError(1, TGError());
    fOriginalSize += source.size();
  }

  // libgcab writes all files into one cabinet folder (no new folder every 900000 bytes).
  TGObject<GCabCabinet> cabinet(gcab_cabinet_new());
  TGObject<GCabFolder> folder(gcab_folder_new(CompressionOf(CompressionType)));
  {
    TGError error;
    if (!gcab_cabinet_add_folder(cabinet.get(), folder.get(), error.Out()))
      RaiseArchiveError(8, error);
  }
  for (const TCABFileEntry& entry : CABFileContents) {
    TGError error;
    TGObject<GFile> file(g_file_new_for_path(NativePath(entry.Name).constData()));
    TGObject<GCabFile> cabFile(gcab_file_new_with_file(StoredName(entry).toUtf8().constData(), file.get()));
    if (!gcab_folder_add_file(folder.get(), cabFile.get(), FALSE, nullptr, error.Out()))
      RaiseArchiveError(1, error);
  }

  TGError error;
  TGObject<GFile> target(g_file_new_for_path(NativePath(CABFile).constData()));
  TGObject<GFileOutputStream> output(
      g_file_replace(target.get(), nullptr, FALSE, G_FILE_CREATE_NONE, nullptr, error.Out()));
  if (!output)
    RaiseArchiveError(6, error);
  // libgcab reports each file as it is packed, not each block.
  struct TProgress
  {
    TCABFile* Self;
    qint64 Processed;
  } progress{this, 0};
  // It must fit a C function pointer and so captures nothing; its state comes through data. For
  // files of 300 and 700 bytes the handler gets (1000, 300), then (1000, 1000).
  const auto filePacked = [](GCabFile* file, gpointer data) -> gboolean {
    auto* state = static_cast<TProgress*>(data);
    state->Processed += gcab_file_get_size(file);
    if (state->Self->OnCompressProgress)
      state->Self->OnCompressProgress(state->Self->fOriginalSize, state->Processed);
    return TRUE;
  };
  if (!gcab_cabinet_write(cabinet.get(), G_OUTPUT_STREAM(output.get()), filePacked, nullptr, &progress, nullptr,
                          error.Out()))
    RaiseArchiveError(8, error);
  // Closed explicitly because the last bytes may be written only here, and a failure would
  // otherwise go unseen. The size is read after this for the same reason.
  if (!g_output_stream_close(G_OUTPUT_STREAM(output.get()), nullptr, error.Out()))
    RaiseArchiveError(6, error);
  fCompressedSize = QFileInfo(CABFile).size();
  return true;
}

void TCABFile::GetContents()
{
  Process(TProcessMode::pmContents);
}

bool TCABFile::ExtractAll()
{
  return Process(TProcessMode::pmExtractAll);
}

bool TCABFile::ExtractFile(const QString& name)
{
  // Wanted reads the name from this member. It must be the full stored name, such as
  // "Post\brief.txt"; "brief.txt" alone would not match that entry.
  FExtractFile = name;
  return Process(TProcessMode::pmExtractFile);
}

bool TCABFile::ExtractSelected()
{
  // The selection comes from CABFileContents, so GetContents and the marking of entries go first.
  // Process clears the list only when listing, which keeps the marks.
  return Process(TProcessMode::pmExtractSelected);
}

bool TCABFile::Wanted(TProcessMode mode, const QString& storedName) const
{
  switch (mode) {
  case TProcessMode::pmExtractAll: return true;
  case TProcessMode::pmExtractFile: return storedName.compare(FExtractFile, Qt::CaseInsensitive) == 0;
  case TProcessMode::pmExtractSelected: return CABFileContents.IsSelected(storedName);
  case TProcessMode::pmContents: return false;
  }
  return false;
}

bool TCABFile::Process(TProcessMode mode)
{
  fLastError.clear();
  if (mode == TProcessMode::pmContents)
    CABFileContents.clear();
  if (!QFileInfo(CABFile).isFile()) {
    fLastError = QStringLiteral("Das Archiv \"%1\" gibt es nicht.").arg(CABFile);
    return false;
  }
  TGError error;
  TGObject<GFile> archive(g_file_new_for_path(NativePath(CABFile).constData()));
  TGObject<GFileInputStream> input(g_file_read(archive.get(), nullptr, error.Out()));
  TGObject<GCabCabinet> cabinet(gcab_cabinet_new());
  if (!input || !gcab_cabinet_load(cabinet.get(), G_INPUT_STREAM(input.get()), nullptr, error.Out())) {
    fLastError = QStringLiteral("\"%1\" ist kein lesbares Cabinet-Archiv. %2").arg(CABFile, error.Text());
    return false;
  }

  struct TSelection
  {
    TCABFile* Self;
    TProcessMode Mode;
  } selection{this, mode};
  // libgcab unpacks only the entries for which this answers TRUE. The loop below asks Wanted again
  // with the same mode, so both agree on which entries have bytes.
  const auto wanted = [](GCabFile* file, gpointer data) -> gboolean {
    const auto* chosen = static_cast<TSelection*>(data);
    return chosen->Self->Wanted(chosen->Mode, QString::fromUtf8(gcab_file_get_name(file)));
  };
  // Unpacked into memory; every file is then written here, after its path has been checked.
  if (mode != TProcessMode::pmContents
      && !gcab_cabinet_extract(cabinet.get(), nullptr, wanted, nullptr, &selection, nullptr, error.Out())) {
    fLastError = QStringLiteral("Das Archiv \"%1\" kann nicht entpackt werden. %2").arg(CABFile, error.Text());
    return false;
  }

  bool complete = true;
  GPtrArray* folders = gcab_cabinet_get_folders(cabinet.get());
  for (guint f = 0; f < folders->len; ++f) {
    GSList* files = gcab_folder_get_files(GCAB_FOLDER(g_ptr_array_index(folders, f)));
    for (GSList* item = files; item; item = item->next) {
      GCabFile* file = GCAB_FILE(item->data);
      const QString storedName = QString::fromUtf8(gcab_file_get_name(file));
      GDateTime* stamp = gcab_file_get_date_time(file);
      const bool dateCorrect = stamp != nullptr;
      // Without a stored time the entry gets the current one; DateCorrect tells the two cases
      // apart.
      const QDateTime date = dateCorrect ? QDateTime::fromSecsSinceEpoch(g_date_time_to_unix(stamp), Qt::UTC)
                                         : QDateTime::currentDateTime();
      if (stamp)
        g_date_time_unref(stamp);
      if (mode == TProcessMode::pmContents) {
        TCABFileEntry& entry = CABFileContents.Add(storedName);
        entry.Size = gcab_file_get_size(file);
        entry.Date = date;
        entry.DateCorrect = dateCorrect;
      } else if (Wanted(mode, storedName)) {
        GBytes* bytes = gcab_file_get_bytes(file);
        gsize size = 0;
        const auto* data = bytes ? static_cast<const char*>(g_bytes_get_data(bytes, &size)) : nullptr;
        const QByteArray content = data ? QByteArray(data, qsizetype(size)) : QByteArray();
        // WriteEntry stands first so that it runs even after an earlier entry failed; fLastError
        // then holds the latest failure.
        complete = WriteEntry(storedName, content, date) && complete;
      }
    }
    // Frees only the list cells; the files belong to the folder.
    g_slist_free(files);
  }
  return complete;
}

bool TCABFile::WriteEntry(const QString& storedName, const QByteArray& bytes, const QDateTime& date)
{
  const QString relative = LocalPath(storedName);
  if (!IsSafeRelativePath(relative)) {
    fLastError = QStringLiteral("Der Archiveintrag \"%1\" liegt außerhalb des Zielordners und wird nicht entpackt.")
                     .arg(storedName);
    return false;
  }
  const QDir target(TargetPath);
  const QString subFolder = QFileInfo(relative).path();
  const QString folder = subFolder == QLatin1String(".") ? target.path() : target.filePath(subFolder);
  // mkpath comes first because IsInsideFolder needs an existing folder. The second check catches
  // what the name cannot show: a subfolder that is a link to somewhere else.
  if (!QDir().mkpath(folder) || !IsInsideFolder(target.path(), folder)) {
    fLastError = QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(folder);
    return false;
  }
  // "Post\brief.txt" becomes Post/brief.txt below the target, or brief.txt directly in it with
  // ExtractRelative off. Then equal file names from different folders meet at one path, and the
  // later one counts as overwriting.
  const QString fileName = target.filePath(ExtractRelative ? relative : QFileInfo(relative).fileName());
  if (QFileInfo::exists(fileName)) {
    bool overwrite = true;
    if (OnOverWriteFile)
      OnOverWriteFile(target.filePath(relative), overwrite);
    // A refusal counts as success and leaves the old file alone. Without a handler, or if it does
    // not change the flag, the file is replaced.
    if (!overwrite)
      return true;
  }
  QSaveFile file(fileName);
  // QSaveFile collects the bytes in a temporary file and swaps it in at commit, so a failed write
  // leaves an earlier file whole.
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    fLastError = QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(fileName);
    return false;
  }
  if (OnDecompressProgress)
    OnDecompressProgress(storedName, bytes.size(), bytes.size());
  QFile written(fileName);
  // ReadWrite matters, since WriteOnly would empty the file just written. A date that cannot be
  // set does not make the entry fail.
  if (written.open(QIODevice::ReadWrite))
    written.setFileTime(date, QFileDevice::FileModificationTime);
  return true;
}
