/*
 * Finds the folders by looking at the disk on each call; nothing is cached.
 */
#include "framework/util/noxProgramFiles.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QLibraryInfo>

QString ProgramDataFolder(const QString& programFolder)
{
  const QDir folder(QDir(programFolder).filePath(QStringLiteral("../share/mirandol")));
  // cleanPath resolves the ".." in the text: "/usr/bin/../share/mirandol" becomes
  // "/usr/share/mirandol".
  return folder.exists() ? QDir::cleanPath(folder.absolutePath()) : QString();
}

QString ProgramDataFolder()
{
  return ProgramDataFolder(QCoreApplication::applicationDirPath());
}

QString QtTranslationsFolder(const QString& programFolder)
{
  const QString data = ProgramDataFolder(programFolder);
  if (!data.isEmpty()) {
    const QDir own(QDir(data).filePath(QStringLiteral("translations")));
    // The file itself is tested, so a data folder without it still leads to Qt's folder.
    if (own.exists(QStringLiteral("qtbase_de.qm")))
      return own.absolutePath();
  }
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}
