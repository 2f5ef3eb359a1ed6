// ZIP archives: a round trip of several entries, a large entry read in pieces, an abandoned archive
// leaves the path as it was, and a damaged archive or entry or a missing entry gives a German error
// naming it.

#include "platform/archive/ZipArchive.h"
#include "support/ExpectThrow.h"
#include "support/TestZipBuilder.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <algorithm>
#include <stdexcept>

namespace {

class TZip : public ::testing::Test
{
protected:
  void SetUp() override { ASSERT_TRUE(fRoot.isValid()); }
  QString Path(const QString& name) const { return QDir(fRoot.path()).filePath(name); }

  QTemporaryDir fRoot;
};

TEST_F(TZip, EntriesComeBackByteForByteInArchiveOrder)
{
  const QByteArray big(200000, 'x');
  TZipWriter writer(Path(QStringLiteral("a.zip")));
  writer.Add(QStringLiteral("xl/workbook.xml"), QByteArrayLiteral("<workbook/>"));
  writer.Add(QStringLiteral("Verleih ä.xml"), big);
  writer.Add(QStringLiteral("leer"), QByteArray());
  writer.Commit();

  TZipReader reader(Path(QStringLiteral("a.zip")));
  EXPECT_EQ(reader.Names(),
            (QStringList{QStringLiteral("xl/workbook.xml"), QStringLiteral("Verleih ä.xml"), QStringLiteral("leer")}));
  EXPECT_EQ(reader.Read(QStringLiteral("xl/workbook.xml")), QByteArrayLiteral("<workbook/>"));
  EXPECT_EQ(reader.Read(QStringLiteral("Verleih ä.xml")), big);
  EXPECT_TRUE(reader.Read(QStringLiteral("leer")).isEmpty());
  EXPECT_TRUE(reader.Contains(QStringLiteral("leer")));
  EXPECT_FALSE(reader.Contains(QStringLiteral("fehlt")));
  EXPECT_LT(QFile(Path(QStringLiteral("a.zip"))).size(), 2000) << "entries are compressed";
}

TEST_F(TZip, AnArchiveNotCommittedLeavesTheOldFile)
{
  QFile old(Path(QStringLiteral("b.zip")));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("alt");
  old.close();
  {
    TZipWriter writer(Path(QStringLiteral("b.zip")));
    writer.Add(QStringLiteral("x"), QByteArrayLiteral("neu"));
  }
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArrayLiteral("alt"));
}

TEST_F(TZip, DamagedArchivesAndMissingEntriesAreNamed)
{
  QFile junk(Path(QStringLiteral("kaputt.xlsx")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("kein Archiv");
  junk.close();
  ExpectThrowsWithMessage<EZipError>([&] { TZipReader reader(junk.fileName()); },
                                     testing::HasSubstr("kaputt.xlsx kann nicht gelesen werden"));

  TZipWriter writer(Path(QStringLiteral("c.zip")));
  writer.Add(QStringLiteral("da"), QByteArrayLiteral("1"));
  writer.Commit();
  TZipReader reader(Path(QStringLiteral("c.zip")));
  ExpectThrowsWithMessage<EZipError>([&] { reader.Read(QStringLiteral("fehlt")); },
                                     testing::HasSubstr("Der Eintrag fehlt des ZIP-Archivs"));
}

// A large entry is handed on in pieces, never whole; a sink that fails ends the read, and a damage
// found at the entry's end (its checksum) is still raised after the pieces before it.
TEST_F(TZip, ALargeEntryIsReadInPiecesAndItsDamageIsFoundAtTheEnd)
{
  QByteArray gross(3 * TZipReader::kReadPiece + 17, Qt::Uninitialized);
  quint32 zufall = 12345;
  for (char& c : gross) {
    zufall = zufall * 1103515245u + 12345u; // incompressible, so that the archive holds every byte
    c = static_cast<char>(zufall >> 24);
  }
  const QString pfad = Path(QStringLiteral("g.zip"));
  TZipWriter writer(pfad);
  writer.Add(QStringLiteral("g"), gross);
  writer.Commit();

  QList<qsizetype> stuecke;
  QByteArray gelesen;
  TZipReader(pfad).Read(QStringLiteral("g"), [&](const char* data, qsizetype size) {
    stuecke << size;
    gelesen.append(data, size);
  });
  EXPECT_EQ(gelesen, gross);
  EXPECT_GE(stuecke.size(), 4);
  EXPECT_LE(*std::max_element(stuecke.begin(), stuecke.end()), TZipReader::kReadPiece);

  int aufrufe = 0;
  EXPECT_THROW(TZipReader(pfad).Read(QStringLiteral("g"),
                                     [&](const char*, qsizetype) {
                                       ++aufrufe;
                                       throw std::runtime_error("Platte voll");
                                     }),
               std::runtime_error);
  EXPECT_EQ(aufrufe, 1);

  // one byte of the stored data changed: the pieces come, then the checksum refuses the entry
  QFile datei(pfad);
  ASSERT_TRUE(datei.open(QIODevice::ReadWrite));
  ASSERT_TRUE(datei.seek(datei.size() / 2));
  char byte = 0;
  ASSERT_TRUE(datei.getChar(&byte));
  ASSERT_TRUE(datei.seek(datei.size() / 2));
  ASSERT_TRUE(datei.putChar(static_cast<char>(byte ^ 0x20)));
  datei.close();
  qsizetype angekommen = 0;
  ExpectThrowsWithMessage<EZipError>(
      [&] { TZipReader(pfad).Read(QStringLiteral("g"), [&](const char*, qsizetype size) { angekommen += size; }); },
      testing::HasSubstr("Der Eintrag g des ZIP-Archivs"));
  EXPECT_GT(angekommen, 0);
}

// The directory records tell folders, links and encrypted entries apart before anything is read, so
// that an importer can refuse an archive whole instead of stopping half-way through unpacking it.
TEST_F(TZip, EntriesDescribeFoldersLinksEncryptionAndSizes)
{
  using Kind = TTestZipEntry::Kind;
  WriteTestZip(Path(QStringLiteral("e.zip")),
               {{QStringLiteral("ordner/"), {}, Kind::Folder},
                {QStringLiteral("ordner/a.xml"), QByteArray(70000, 'a'), Kind::File},
                {QStringLiteral("link"), QByteArrayLiteral("/etc/passwd"), Kind::SymLink},
                {QStringLiteral("geheim.xml"), QByteArrayLiteral("<x/>"), Kind::File, true}});

  const QList<TZipEntryInfo> entries = TZipReader(Path(QStringLiteral("e.zip"))).Entries();
  ASSERT_EQ(entries.size(), 4);
  struct Expected
  {
    const char* name;
    quint64 size;
    bool folder, link, encrypted;
  };
  const Expected expected[] = {{"ordner/", 0, true, false, false},
                               {"ordner/a.xml", 70000, false, false, false},
                               {"link", 11, false, true, false},
                               {"geheim.xml", 4, false, false, true}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(entries[i].Name, QString::fromUtf8(expected[i].name));
    EXPECT_EQ(entries[i].Size, expected[i].size);
    EXPECT_EQ(entries[i].Directory, expected[i].folder);
    EXPECT_EQ(entries[i].SymLink, expected[i].link);
    EXPECT_EQ(entries[i].Encrypted, expected[i].encrypted);
  }
}

TEST_F(TZip, AFolderThatDoesNotExistCannotTakeAnArchive)
{
  ExpectThrowsWithMessage<EZipError>(
      [&] {
        TZipWriter writer(Path(QStringLiteral("fehlt/d.zip")));
        writer.Add(QStringLiteral("x"), QByteArrayLiteral("1"));
        writer.Commit();
      },
      testing::HasSubstr("d.zip kann nicht"));
}

} // namespace
