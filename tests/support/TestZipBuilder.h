#pragma once
// Archives that the program's own ZIP writer never makes: folder entries, symbolic links, encrypted
// entries and names that leave their folder, written with libzip directly so that tests can hand
// them to the readers that must refuse or skip them.

#include <zip.h>

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <vector>

struct TTestZipEntry
{
  enum class Kind { File, Folder, SymLink };
  QString Name;
  QByteArray Data; // a link's target for SymLink
  Kind Art = Kind::File;
  bool Encrypted = false;
};

inline void WriteTestZip(const QString& path, const std::vector<TTestZipEntry>& entries)
{
  int code = 0;
  zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
  if (!archive)
    throw std::runtime_error("test archive cannot be created");
  auto fail = [&](const char* what) {
    const std::string reason = std::string(what) + ": " + zip_strerror(archive);
    zip_discard(archive);
    throw std::runtime_error(reason);
  };
  for (const TTestZipEntry& entry : entries) {
    const QByteArray name = entry.Name.toUtf8();
    if (entry.Art == TTestZipEntry::Kind::Folder) {
      if (zip_dir_add(archive, name.constData(), ZIP_FL_ENC_UTF_8) < 0)
        fail("folder entry");
      continue;
    }
    void* copy = std::malloc(static_cast<size_t>(entry.Data.size()) + 1);
    std::memcpy(copy, entry.Data.constData(), static_cast<size_t>(entry.Data.size()));
    zip_source_t* source = zip_source_buffer(archive, copy, static_cast<zip_uint64_t>(entry.Data.size()), 1);
    const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      zip_source_free(source);
      fail("entry");
    }
    const auto at = static_cast<zip_uint64_t>(index);
    if (entry.Art == TTestZipEntry::Kind::SymLink
        && zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, (0120777u) << 16) != 0)
      fail("link attributes");
    if (entry.Encrypted && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "geheim") != 0)
      fail("encryption");
  }
  if (zip_close(archive) != 0)
    fail("write");
}
