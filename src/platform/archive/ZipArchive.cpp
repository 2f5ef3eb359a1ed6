/*
 * Reads and writes ZIP archives through a libzip handle that each reader or writer owns. A reader
 * opens the archive in its constructor, answers questions about names and entries from the
 * directory, and unpacks one entry at a time in pieces. A writer collects copies of the entries
 * through Add, and the file at its path changes only when Commit succeeds; Commit is the last call
 * on a writer.
 */
#include "platform/archive/ZipArchive.h"

#include <zip.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <cstdlib>
#include <cstring>

namespace {

QString Native(const QString& path)
{
  return QDir::toNativeSeparators(path);
}

QString ArchiveError(zip* archive)
{
  return QString::fromUtf8(zip_strerror(archive));
}

QString OpenError(int code)
{
  // A failed zip_open leaves no archive to ask, only a number, so a temporary zip_error_t turns it
  // into text. The QString copy must be made before zip_error_fini, which may free the text.
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  const QString text = QString::fromUtf8(zip_error_strerror(&error));
  zip_error_fini(&error);
  return text;
}

} // namespace

// ---- reading --------------------------------------------------------------------------------

TZipReader::TZipReader(const QString& path) : fPath(path)
{
  int code = 0;
  // ZIP_CHECKCONS adds libzip's consistency checks at opening, so an inconsistent archive fails in
  // the constructor and not at a later read.
  fArchive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
  if (!fArchive)
    throw EZipError(QStringLiteral("Das ZIP-Archiv ") + Native(path) + QStringLiteral(" kann nicht gelesen werden: ")
                    + OpenError(code));
}

TZipReader::~TZipReader()
{
  if (fArchive)
    zip_discard(fArchive);
}

QStringList TZipReader::Names() const
{
  QStringList names;
  const zip_int64_t count = zip_get_num_entries(fArchive, 0);
  // A name libzip cannot deliver is skipped, so a position in this list need not be the entry's
  // index in the archive.
  for (zip_int64_t i = 0; i < count; ++i)
    if (const char* name = zip_get_name(fArchive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_GUESS))
      names << QString::fromUtf8(name);
  return names;
}

bool TZipReader::Contains(const QString& name) const
{
  return zip_name_locate(fArchive, name.toUtf8().constData(), ZIP_FL_ENC_GUESS) >= 0;
}

QList<TZipEntryInfo> TZipReader::Entries() const
{
  QList<TZipEntryInfo> entries;
  const zip_int64_t count = zip_get_num_entries(fArchive, 0);
  entries.reserve(static_cast<qsizetype>(count));
  for (zip_int64_t i = 0; i < count; ++i) {
    const auto index = static_cast<zip_uint64_t>(i);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(fArchive, index, ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME))
      throw EZipError(QStringLiteral("Der Eintrag Nr. %1 des ZIP-Archivs ").arg(i + 1) + Native(fPath)
                      + QStringLiteral(" kann nicht gelesen werden: ") + ArchiveError(fArchive));
    TZipEntryInfo entry;
    entry.Name = QString::fromUtf8(stat.name);
    // A size the directory does not give becomes 0, so 0 does not prove that the entry is empty.
    entry.Size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    entry.Encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    entry.Directory = entry.Name.endsWith(QLatin1Char('/'));
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(fArchive, index, 0, &system, &attributes) == 0) {
      if (system == ZIP_OPSYS_UNIX) {
        // the high half holds the Unix mode bits
        const zip_uint32_t type = (attributes >> 16) & 0170000;
        // Attributes 0xA1FF0000 give the mode 0120777, whose type bits 0120000 mark a symbolic
        // link; 0x41ED0000 gives 040755, a folder.
        entry.SymLink = type == 0120000;
        entry.Directory = entry.Directory || type == 0040000;
      } else if (system == ZIP_OPSYS_DOS) {
        entry.Directory = entry.Directory || (attributes & 0x10) != 0;
      }
    }
    entries << entry;
  }
  return entries;
}

QByteArray TZipReader::Read(const QString& name) const
{
  QByteArray data;
  Read(name, [&data](const char* piece, qsizetype size) { data.append(piece, size); });
  return data;
}

void TZipReader::Read(const QString& name, const std::function<void(const char* data, qsizetype size)>& sink) const
{
  const QByteArray utf8 = name.toUtf8();
  auto fail = [&](const QString& reason) {
    return EZipError(QStringLiteral("Der Eintrag ") + name + QStringLiteral(" des ZIP-Archivs ") + Native(fPath)
                     + QStringLiteral(" kann nicht gelesen werden: ") + reason);
  };
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat(fArchive, utf8.constData(), ZIP_FL_ENC_GUESS, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
    throw fail(ArchiveError(fArchive));
  const std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> file(zip_fopen(fArchive, utf8.constData(), ZIP_FL_ENC_GUESS),
                                                               zip_fclose);
  if (!file)
    throw fail(ArchiveError(fArchive));
  QByteArray piece(kReadPiece, Qt::Uninitialized);
  zip_uint64_t total = 0;
  for (;;) {
    // libzip checks the entry's CRC when it reaches the end, so a damage shows as a failed read there
    const zip_int64_t read = zip_fread(file.get(), piece.data(), static_cast<zip_uint64_t>(piece.size()));
    if (read < 0)
      throw fail(QString::fromUtf8(zip_error_strerror(zip_file_get_error(file.get()))));
    if (read == 0)
      break;
    total += static_cast<zip_uint64_t>(read);
    // Checked before the sink is called, so it never gets more than the declared size: with 10
    // bytes declared and 12 read, the piece is refused whole.
    if (total > stat.size)
      throw fail(QStringLiteral("länger als angegeben"));
    sink(piece.constData(), static_cast<qsizetype>(read));
  }
  // An entry that ends after 8 of 10 declared bytes leaves the loop normally and is caught only
  // here, when the sink already has the 8.
  if (total != stat.size)
    throw fail(QStringLiteral("unvollständig"));
}

// ---- writing --------------------------------------------------------------------------------

TZipWriter::TZipWriter(const QString& path) : fPath(path)
{
  int code = 0;
  fArchive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!fArchive)
    throw EZipError(QStringLiteral("Das ZIP-Archiv ") + Native(path) + QStringLiteral(" kann nicht angelegt werden: ")
                    + OpenError(code));
}

TZipWriter::~TZipWriter()
{
  if (fArchive)
    zip_discard(fArchive); // not committed: the path stays as it was
}

void TZipWriter::Add(const QString& name, const QByteArray& data)
{
  // libzip reads the source only when the archive is written; it owns (and frees) this copy. An
  // empty entry gets no buffer: libzip takes none of length 0 and would leave it unfreed.
  void* copy = nullptr;
  if (!data.isEmpty()) {
    copy = std::malloc(static_cast<size_t>(data.size()));
    if (!copy)
      throw std::bad_alloc();
    std::memcpy(copy, data.constData(), static_cast<size_t>(data.size()));
  }
  // The last argument hands the copy to libzip, which frees it with the source. If no source comes
  // back, the copy is still ours and is freed below.
  zip_source_t* source = zip_source_buffer(fArchive, copy, static_cast<zip_uint64_t>(data.size()), copy ? 1 : 0);
  if (!source) {
    std::free(copy);
    throw EZipError(QStringLiteral("Der Eintrag ") + name + QStringLiteral(" kann nicht angelegt werden: ")
                    + ArchiveError(fArchive));
  }
  const zip_int64_t index = zip_file_add(fArchive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
  if (index < 0) {
    // Only a successful zip_file_add takes over the source. After a failure, for example a name
    // already in the archive, it is freed here together with the copy.
    zip_source_free(source);
    throw EZipError(QStringLiteral("Der Eintrag ") + name + QStringLiteral(" kann nicht angelegt werden: ")
                    + ArchiveError(fArchive));
  }
  zip_set_file_compression(fArchive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0);
}

void TZipWriter::Commit()
{
  if (zip_close(fArchive) != 0)
    throw EZipError(QStringLiteral("Das ZIP-Archiv ") + Native(fPath)
                    + QStringLiteral(" kann nicht geschrieben werden: ") + ArchiveError(fArchive));
  // zip_close has freed the handle, so it is cleared to keep the destructor away from it. After a
  // failed close it stays set and the destructor discards it.
  fArchive = nullptr;
}
