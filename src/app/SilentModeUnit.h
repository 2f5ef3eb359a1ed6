#pragma once
// The two steps of the unattended box-office run: the box-office file moved into the run's working
// folder and imported there, and the result mail with the start-up log. Nothing here opens a
// window: every message goes to the start-up log (and the system log).

#include <QtCore/QString>

class TSilentModeData
{
public:
  // Copies the file into the working folder (made with its parents; an earlier copy is
  // overwritten), deletes it at its source and imports the copy through the installed box-office
  // import. True when the import read the file; a missing file, a folder that cannot be made, a
  // failed copy or a missing import give false and leave the file where it is.
  bool BoxofficeImport(const QString& aFilename, const QString& aWorkingDir);
  // True when the last BoxofficeImport also wrote the file's takings.
  bool ImportSucceeded() const { return fImportSucceeded; }

  // Sends the start-up log to the recipients of the run ("silent_command_mailto") as the active
  // company, with every file of `aDir` attached (none for an empty `aDir`). True when the mail
  // went out or nobody asked for it; a mail that could not be sent is logged and gives false.
  bool SendMail(const QString& aDir);

private:
  bool fImportSucceeded = false;
};

// The silent-mode module of the process; the program block creates it after the cache module.
extern TSilentModeData* SilentModeData;
