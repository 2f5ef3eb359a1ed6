// Where the program finds its own files: beside its bin folder when installed or unpacked anywhere,
// Qt's own folder when it runs from a build folder or its copy of a file is missing.

#include "framework/util/noxProgramFiles.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLibraryInfo>
#include <QtCore/QTemporaryDir>

namespace {

TEST(ProgramFiles, FoundFromTheProgramsOwnFolder)
{
  const QString qt = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  const struct
  {
    const char* Layout;       // the folders and files made below the temporary folder
    const char* Program;      // the program's folder
    const char* Data;         // the expected data folder; empty: none
    const char* Translations; // the expected translations folder; empty: Qt's
  } cases[] = {
      // unpacked anywhere, as the package test does, or installed under /usr or /opt/x
      {"usr/bin/,usr/share/mirandol/translations/qtbase_de.qm", "usr/bin", "usr/share/mirandol",
       "usr/share/mirandol/translations"},
      {"opt/x/bin/,opt/x/share/mirandol/translations/qtbase_de.qm", "opt/x/bin", "opt/x/share/mirandol",
       "opt/x/share/mirandol/translations"},
      // an installation without its copy of Qt's texts still has its data folder
      {"usr/bin/,usr/share/mirandol/db/", "usr/bin", "usr/share/mirandol", ""},
      {"usr/bin/,usr/share/mirandol/translations/qtbase_fr.qm", "usr/bin", "usr/share/mirandol", ""},
      // a build folder has none
      {"build/ci/src/app/", "build/ci/src/app", "", ""},
      // another program's data beside the same bin folder is not taken
      {"usr/bin/,usr/share/anderes/translations/qtbase_de.qm", "usr/bin", "", ""},
  };
  for (const auto& c : cases) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QDir base(root.path());
    for (const QString& entry : QString::fromUtf8(c.Layout).split(QLatin1Char(','))) {
      if (entry.endsWith(QLatin1Char('/'))) {
        ASSERT_TRUE(base.mkpath(entry));
        continue;
      }
      ASSERT_TRUE(base.mkpath(QFileInfo(entry).path()));
      QFile file(base.filePath(entry));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString program = base.filePath(QString::fromUtf8(c.Program));
    const QString data = QString::fromUtf8(c.Data);
    const QString translations = QString::fromUtf8(c.Translations);
    EXPECT_EQ(ProgramDataFolder(program), data.isEmpty() ? QString() : base.filePath(data)) << c.Layout;
    EXPECT_EQ(QtTranslationsFolder(program), translations.isEmpty() ? qt : base.filePath(translations)) << c.Layout;
  }
}

} // namespace
