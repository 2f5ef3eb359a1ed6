/*
 * Takes a box-office file through copy, delete and import, then mails the log that this leaves
 * behind. Both steps meet in the session's ZRLog: Log appends lines to it while the file is
 * handled, and SendMail joins the lines into the mail body. SendMail therefore has to run after
 * BoxofficeImport if the mail is to report on the import.
 */
#include "app/SilentModeUnit.h"

#include "framework/db/noxFunctions.h"
#include "framework/db/noxGlobalsUnit.h"
#include "framework/db/noxImplicitSession.h"
#include "framework/forms/noxRunStep.h"
#include "framework/util/noxUtilFunctions.h"
#include "shell/ShellFunctionsUnit.h"
#include "shell/SilentModeServices.h"
#include "shell/VerleihMailUnit.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

TSilentModeData* SilentModeData = nullptr;

namespace {

void Log(const QString& line)
{
  noxGlobals->ZRLog().append(line);
}

} // namespace

bool TSilentModeData::BoxofficeImport(const QString& aFilename, const QString& aWorkingDir)
{
  // Cleared before the first check, so that an early return cannot leave the result of a previous
  // call standing.
  fImportSucceeded = false;
  const auto& import = SilentModeServices().BoxofficeImport;
  if (!import) {
    LogMessage(QStringLiteral("Der Boxoffice-Import ist noch nicht verfügbar."));
    return false;
  }
  if (!QFileInfo(aFilename).isFile()) {
    LogMessage(QStringLiteral("File not found: ") + aFilename);
    return false;
  }
  if (!QDir().mkpath(aWorkingDir)) {
    LogMessage(QStringLiteral("Error creating ") + aWorkingDir);
    return false;
  }

  // Only the name part of the source is kept: "/in/a.txt" with the working folder "/run" gives
  // "/run/a.txt". QFile::copy refuses to overwrite, which is why an existing target is removed
  // first.
  const QString target = QDir(aWorkingDir).filePath(QFileInfo(aFilename).fileName());
  if (QFileInfo::exists(target))
    QFile::remove(target);
  // The source goes only once its copy stands.
  if (!QFile::copy(aFilename, target)) {
    LogMessage(QStringLiteral("Could not copy file ") + aFilename + QStringLiteral(" to ") + target);
    return false;
  }
  // The line ends in a line break of its own: an empty line follows it in the log.
  Log(QStringLiteral("File ") + aFilename + QStringLiteral(" copied to ") + target);
  Log(QString());
  // A source that cannot be deleted is only logged; the import works on the copy and goes on.
  if (!QFile::remove(aFilename))
    LogMessage(QStringLiteral("Could not delete file ") + aFilename);

  Log(QStringLiteral("Starte Import"));
  TSilentImportResult result;
  if (!RunStep([&] { result = import(target); }))
    return false;
  if (result.Loaded && result.Imported)
    Log(QStringLiteral("Datei enthielt Daten für ") + QString::number(result.Einsaetze) + QStringLiteral(" Einsätze"));
  // The two results can differ: a file that was loaded but not imported returns true here, while
  // ImportSucceeded() gives false.
  fImportSucceeded = result.Loaded && result.Imported;
  return result.Loaded;
}

bool TSilentModeData::SendMail(const QString& aDir)
{
  TnoxGlobals& session = *noxGlobals;
  const QString mailto = session.GetString(QStringLiteral("silent_command_mailto"));
  if (mailto.trimmed().isEmpty())
    return true;
  // Without the database there is no company to send as.
  if (!session.Connected())
    return false;
  // Stays false when the step ends before SendVerleihMail has given its answer.
  bool gesendet = false;
  RunStep([&] {
    const int verleihID = ExecSQL(QStringLiteral("SELECT VerleihID FROM Verleih WHERE IsActiveFirma = 1"));
    QString attachments;
    if (!aDir.isEmpty())
      ListFolderFiles(aDir, QStringLiteral("*.*"), false, attachments, true);
    gesendet = SendVerleihMail(verleihID, mailto, QString(), QString(),
                               QStringLiteral("Mirandol ") + session.GetString(QStringLiteral("silent_command")),
                               session.ZRLog().join(QLatin1Char('\n')), attachments, false);
  });
  return gesendet;
}
