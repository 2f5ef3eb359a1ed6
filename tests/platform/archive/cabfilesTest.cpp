// Cabinet archives: byte-exact round trips, stored names, the extract variants, the overwrite
// question, and entries whose names would lead out of the target folder.

#include "platform/archive/cabfiles.h"
#include "support/ExpectThrow.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace {

// Packs small files into cabinets through TCABFile, unpacks them again and compares names, bytes
// and return values. Each test runs in a fresh temporary folder, with sources below "quelle" and
// extraction targets below "ziel". The usual path is Write for the sources, Pack or a direct
// Compress for the archive, then an extract call whose result is looked at with Read. CABFile and
// TargetPath have to be set before extracting, and the target folder exists beforehand.
// CABFileContents serves both directions: it lists what Compress stores, and GetContents fills it
// from an archive.
class TCabinet : public ::testing::Test
{
protected:
  void SetUp() override
  {
    // A fatal failure in SetUp keeps the test body from running, so nothing is written without a
    // valid root.
    ASSERT_TRUE(fRoot.isValid());
    QDir(fRoot.path()).mkpath(QStringLiteral("quelle/sub"));
    QDir(fRoot.path()).mkpath(QStringLiteral("ziel"));
  }

  QString Path(const QString& relative) const { return QDir(fRoot.path()).filePath(relative); }

  // Creates missing parent folders and replaces an existing file. The bytes are flushed when the
  // local QFile is destroyed, so they are on disk once this returns. The assertion leaves only
  // this helper, not the calling test.
  void Write(const QString& relative, const QByteArray& bytes) const
  {
    QDir().mkpath(QFileInfo(Path(relative)).path());
    QFile file(Path(relative));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  QByteArray Read(const QString& relative) const
  {
    QFile file(Path(relative));
    // The marker keeps a file that could not be opened apart from an empty one; otherwise the
    // check of the empty leer.txt would also pass if it had never been extracted.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }

  // An archive of the given entries: (source file below the root, folder inside the archive).
  QString Pack(const QList<QPair<QString, QString>>& entries, const QString& name = QStringLiteral("a.cab"))
  {
    TCABFile cab;
    cab.CABFile = Path(name);
    for (const auto& [file, folder] : entries)
      cab.CABFileContents.Add(Path(file), folder);
    // ASSERT_TRUE needs a function returning void, so a failed Compress is recorded here and the
    // path is returned all the same.
    EXPECT_TRUE(cab.Compress());
    return cab.CABFile;
  }

  QStringList StoredNames(const QString& archive) const
  {
    // A separate object makes sure the names come from the archive and not from the list that was
    // used to build it.
    TCABFile cab;
    cab.CABFile = archive;
    cab.GetContents();
    QStringList names;
    for (const TCABFileEntry& entry : cab.CABFileContents)
      names << entry.Name;
    return names;
  }

  QTemporaryDir fRoot;
};

// Gives the same bytes on each run. Every third byte, starting at index 0, is pseudo-random; the
// others follow a cycle of 'a' to 'g', e.g. index 1 is 'b' and index 7 is 'a'. The data is thus
// partly compressible, which the ratio check relies on.
QByteArray Sample(int size)
{
  QByteArray bytes;
  bytes.reserve(size);
  quint32 state = 12345;
  for (int i = 0; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    bytes += char(i % 3 == 0 ? (state >> 16) & 0xFF : 'a' + i % 7);
  }
  return bytes;
}

TEST_F(TCabinet, RoundTripRestoresFilesByteForByte)
{
  const QByteArray big = Sample(2500000); // many compressed blocks
  Write(QStringLiteral("quelle/gross.bin"), big);
  Write(QStringLiteral("quelle/leer.txt"), QByteArray());
  Write(QStringLiteral("quelle/sub/klein.txt"), "Hallo\r\n\xE4");

  for (const TCompressionType type :
       {TCompressionType::typMSZIP, TCompressionType::typNone, TCompressionType::typLZX}) {
    TCABFile cab;
    cab.CABFile = Path(QStringLiteral("rund.cab"));
    cab.CompressionType = type;
    cab.LZXMemory = TLZXMemory::lzxHighest;
    qint64 progressTotal = -1;
    qint64 progressDone = -1;
    cab.OnCompressProgress = [&progressTotal, &progressDone](qint64 total, qint64 processed) {
      progressTotal = total;
      progressDone = processed;
    };
    cab.CABFileContents.Add(Path(QStringLiteral("quelle/gross.bin")));
    cab.CABFileContents.Add(Path(QStringLiteral("quelle/leer.txt")), QStringLiteral("x"));
    // The trailing backslash must not be doubled: the stored name is expected as sub\klein.txt.
    cab.CABFileContents.Add(Path(QStringLiteral("quelle/sub/klein.txt")), QStringLiteral("sub\\"));
    ASSERT_TRUE(cab.Compress());
    // The 8 bytes are klein.txt, five letters, CR, LF and one byte 0xE4; leer.txt adds 0, giving
    // 2500008.
    EXPECT_EQ(cab.OriginalSize(), big.size() + 8);
    EXPECT_GT(cab.CompressedSize(), 0);
    if (type != TCompressionType::typNone) {
      EXPECT_GT(cab.CompressionRatio(), 0);
    }
    // Each progress call overwrites the two values, so these are the ones of the last call; -1
    // would mean that none came.
    EXPECT_EQ(progressTotal, cab.OriginalSize());
    EXPECT_EQ(progressDone, cab.OriginalSize());

    EXPECT_EQ(StoredNames(cab.CABFile), QStringList({QStringLiteral("gross.bin"), QStringLiteral("x\\leer.txt"),
                                                     QStringLiteral("sub\\klein.txt")}));
    // One target per compression type, so files left by an earlier pass cannot satisfy the reads
    // below.
    const QString target = QStringLiteral("ziel/%1").arg(int(type));
    cab.TargetPath = Path(target);
    QDir().mkpath(cab.TargetPath);
    ASSERT_TRUE(cab.ExtractAll()) << cab.LastError().toStdString();
    // Comparing inside EXPECT_TRUE keeps a failure from printing both arrays of 2.5 million bytes.
    EXPECT_TRUE(Read(target + QStringLiteral("/gross.bin")) == big);
    EXPECT_EQ(Read(target + QStringLiteral("/x/leer.txt")), QByteArray());
    EXPECT_EQ(Read(target + QStringLiteral("/sub/klein.txt")), QByteArray("Hallo\r\n\xE4"));
  }
}

TEST_F(TCabinet, AddFilesWithSubfoldersAndContents)
{
  Write(QStringLiteral("quelle/a.txt"), "a");
  Write(QStringLiteral("quelle/b.dat"), "b");
  Write(QStringLiteral("quelle/sub/c.txt"), "c");
  Write(QStringLiteral("quelle/sub/Übersicht.txt"), "ü");
  TCABFile cab;
  cab.CABFile = Path(QStringLiteral("baum.cab"));
  // The pattern also applies in subfolders, whose names are kept below "wurzel". b.dat does not
  // match, which leaves three entries.
  cab.CABFileContents.AddFiles(Path(QStringLiteral("quelle/*.txt")), QStringLiteral("wurzel"), true);
  ASSERT_EQ(cab.CABFileContents.size(), 3);
  ASSERT_TRUE(cab.Compress());
  // GetContents replaces the list rather than appending: the count stays 3 and does not become 6.
  cab.GetContents();
  ASSERT_EQ(cab.CABFileContents.size(), 3);
  EXPECT_EQ(cab.CABFileContents[0].Name, QStringLiteral("wurzel\\a.txt"));
  EXPECT_EQ(cab.CABFileContents[1].Name, QStringLiteral("wurzel\\sub\\c.txt"));
  EXPECT_EQ(cab.CABFileContents[2].Name, QStringLiteral("wurzel\\sub\\Übersicht.txt"));
  EXPECT_EQ(cab.CABFileContents[1].Size, 1);
  EXPECT_TRUE(cab.CABFileContents[0].DateCorrect);
  // the member keeps its file's time (the file system's clock, not the program's)
  EXPECT_LT(qAbs(cab.CABFileContents[0].Date.secsTo(QFileInfo(Path(QStringLiteral("quelle/a.txt"))).lastModified())),
            3600 * 26);
  EXPECT_TRUE(cab.CABFileContents.IsInList(QStringLiteral("WURZEL\\A.TXT")));
  // Entries read from an archive start unselected, so ExtractSelected needs the selection made
  // below.
  EXPECT_FALSE(cab.CABFileContents.IsSelected(QStringLiteral("wurzel\\a.txt")));

  cab.CABFileContents.SelectAll();
  cab.CABFileContents[0].Selected = false;
  cab.TargetPath = Path(QStringLiteral("ziel"));
  ASSERT_TRUE(cab.ExtractSelected());
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("ziel/wurzel/a.txt"))));
  EXPECT_EQ(Read(QStringLiteral("ziel/wurzel/sub/c.txt")), "c");
  EXPECT_EQ(Read(QStringLiteral("ziel/wurzel/sub/Übersicht.txt")), "ü");
}

TEST_F(TCabinet, ExtractFileIgnoresCaseAndFlatExtractStillCreatesFolder)
{
  Write(QStringLiteral("quelle/a.txt"), "a");
  Write(QStringLiteral("quelle/b.txt"), "b");
  const QString archive = Pack({{QStringLiteral("quelle/a.txt"), QStringLiteral("sub")},
                                {QStringLiteral("quelle/b.txt"), QStringLiteral("sub")}});
  TCABFile cab;
  cab.CABFile = archive;
  cab.TargetPath = Path(QStringLiteral("ziel"));
  // Without relative paths b.txt lands directly in the target, while its folder "sub" is still
  // created and stays empty.
  cab.ExtractRelative = false;
  int progress = 0;
  cab.OnDecompressProgress = [&progress](const QString& name, qint64 size, qint64 done) {
    ++progress;
    // The callback gets the name as stored, not the upper-case spelling of the request. The entry
    // passed over, a.txt, reports no progress.
    EXPECT_EQ(name, QStringLiteral("sub\\b.txt"));
    EXPECT_EQ(size, done);
  };
  ASSERT_TRUE(cab.ExtractFile(QStringLiteral("SUB\\B.TXT")));
  EXPECT_EQ(progress, 1);
  EXPECT_EQ(Read(QStringLiteral("ziel/b.txt")), "b");
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("ziel/a.txt"))));
  EXPECT_TRUE(QFileInfo(Path(QStringLiteral("ziel/sub"))).isDir());
  EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("ziel/sub/b.txt"))));
}

TEST_F(TCabinet, OverwriteRefusalKeepsTheOldFile)
{
  Write(QStringLiteral("quelle/a.txt"), "neu");
  Write(QStringLiteral("quelle/b.txt"), "neu b");
  const QString archive =
      Pack({{QStringLiteral("quelle/a.txt"), QString()}, {QStringLiteral("quelle/b.txt"), QString()}});
  Write(QStringLiteral("ziel/a.txt"), "alt");
  Write(QStringLiteral("ziel/b.txt"), "alt b");
  TCABFile cab;
  cab.CABFile = archive;
  cab.TargetPath = Path(QStringLiteral("ziel"));
  QStringList asked;
  cab.OnOverWriteFile = [&asked](const QString& name, bool& overwrite) {
    asked << QFileInfo(name).fileName();
    // The answer goes back through the reference. Refusing a.txt skips just that file: b.txt is
    // still asked about and replaced, and ExtractAll returns true.
    overwrite = !name.endsWith(QStringLiteral("a.txt"));
  };
  ASSERT_TRUE(cab.ExtractAll());
  EXPECT_EQ(asked, QStringList({QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
  EXPECT_EQ(Read(QStringLiteral("ziel/a.txt")), "alt");
  EXPECT_EQ(Read(QStringLiteral("ziel/b.txt")), "neu b");
}

TEST_F(TCabinet, EntriesLeavingTheTargetAreRefused)
{
  Write(QStringLiteral("quelle/x.txt"), "boese");
  Write(QStringLiteral("quelle/ok.txt"), "gut");
  // Relative climbs with both kinds of slash, a drive path and a network share. From ziel/tief,
  // ".." and "sub\..\.." would put x.txt into ziel, and "../.." into the root; the two existence
  // checks below cover these places.
  for (const QString& folder : {QStringLiteral(".."), QStringLiteral("sub\\..\\.."), QStringLiteral("C:\\Windows"),
                                QStringLiteral("\\\\server\\share"), QStringLiteral("../..")}) {
    const QString archive =
        Pack({{QStringLiteral("quelle/ok.txt"), QString()}, {QStringLiteral("quelle/x.txt"), folder}},
             QStringLiteral("b.cab"));
    TCABFile cab;
    cab.CABFile = archive;
    // Two levels deep, so that even "../.." would end inside the temporary root.
    cab.TargetPath = Path(QStringLiteral("ziel/tief"));
    QDir().mkpath(cab.TargetPath);
    EXPECT_FALSE(cab.ExtractAll()) << folder.toStdString();
    EXPECT_TRUE(cab.LastError().contains(QStringLiteral("außerhalb des Zielordners"))) << cab.LastError().toStdString();
    EXPECT_EQ(Read(QStringLiteral("ziel/tief/ok.txt")), "gut");
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("ziel/x.txt"))));
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("x.txt"))));
    // A refused entry does not spoil the object: a valid one can still be extracted afterwards.
    EXPECT_EQ(cab.ExtractFile(QStringLiteral("ok.txt")), true);
  }
}

TEST_F(TCabinet, MissingOrForeignArchivesFail)
{
  TCABFile cab;
  cab.CABFile = Path(QStringLiteral("fehlt.cab"));
  cab.TargetPath = Path(QStringLiteral("ziel"));
  EXPECT_FALSE(cab.ExtractAll());
  // Starts with the signature of a ZIP file, so the archive exists but is not a cabinet.
  Write(QStringLiteral("kein.cab"), "PK\x03\x04 not a cabinet");
  cab.CABFile = Path(QStringLiteral("kein.cab"));
  EXPECT_FALSE(cab.ExtractAll());
  cab.GetContents();
  // A foreign file leaves an empty list and raises nothing.
  EXPECT_TRUE(cab.CABFileContents.isEmpty());

  // Add accepts a path that does not exist; the missing source shows only in Compress, which
  // throws where the extract calls return false.
  cab.CABFileContents.Add(Path(QStringLiteral("quelle/fehlt.txt")));
  cab.CABFile = Path(QStringLiteral("neu.cab"));
  ExpectThrowsWithMessage<ECABFileError>([&] { cab.Compress(); },
                                         QStringLiteral("Failure opening file to be stored in cabinet"));
  EXPECT_FALSE(cab.ConvertToSFX());
}

} // namespace
